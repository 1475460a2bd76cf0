// The bus rows' headers below the track headers: the part of the track
// list's column that the bus rows own. The bus rows (timeline/edit/busrows)
// install what the track list calls for that part: its rectangle, its
// painting, hit testing and mouse. Without it the column has no bus part.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct TrackListBusArea {
  RECT (*rect)(const TrackViewContext* ctx);
  // True when the area takes the message (a drag of its own, or a message about one of its parts).
  bool (*takesMessage)(const TrackViewContext* ctx, UINT message);
  uint32_t (*hitTest)(TrackViewContext* ctx, int x, int y);
  LRESULT (*onMouse)(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wParam, LPARAM lParam);
  void (*paint)(TrackViewContext* ctx, HDC dc, const RECT* clip);
  // The meter pass over the area's headers (time in 100-ns units; `clear`: no signal): the meters drawn.
  int (*updateMeters)(TrackViewContext* ctx, int64_t time, BOOL clear);
  // A track takes the keyboard focus: the area's focused row lets it go
  // (repainted). True when a row of the area had it.
  bool (*loseFocus)(TrackViewContext* ctx);
  // The area's headers follow their automation at the time (see
  // TrackView_UpdateControlsAtTime); true when a parameter changed.
  bool (*refreshFromAutomation)(TrackViewContext* ctx, int64_t time, BOOL full);
};

// Installs the area (null takes it back).
void TrackList_InstallBusArea(const TrackListBusArea* area);
// The area's rectangle (empty without one), and the calls that go to it.
RECT TrackList_BusAreaRect(const TrackViewContext* ctx);
bool TrackList_BusAreaTakes(const TrackViewContext* ctx, UINT message);
uint32_t TrackList_BusAreaHitTest(TrackViewContext* ctx, int x, int y);
LRESULT TrackList_BusAreaMouse(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wParam, LPARAM lParam);
void TrackList_BusAreaPaint(TrackViewContext* ctx, HDC dc, const RECT* clip);
int TrackList_BusAreaUpdateMeters(TrackViewContext* ctx, int64_t time, BOOL clear);
bool TrackList_BusAreaLoseFocus(TrackViewContext* ctx);
bool TrackList_BusAreaRefreshFromAutomation(TrackViewContext* ctx, int64_t time, BOOL full);
