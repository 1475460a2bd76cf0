// Input of the marker bars: what lies under the mouse, clicks on flags and
// the loop strip, marker focus and selection, and the marker bar's keys.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

// Hit parts of a bar (the low 16 bits of a hit code).
enum : uint32_t {
  kBarPartNone = 0,
  kBarPartLoopBody = 8,
  kBarPartLoopStart = 9,
  kBarPartLoopEnd = 10,
  kBarPartLoopBit = 0x8,
  kBarPartMarker = 16,
  kBarPartMarkerLabel = 20,
  kBarPartRegionBody = 32,
  kBarPartRegionStart = 33,
  kBarPartRegionEnd = 34,
  kBarPartRegionLabel = 37,
};

// Focus modes.
enum : int {
  kFocusOnly = 0,
  kFocusRange = 1,
  kFocusToggle = 2,
  kFocusClick = 4,
};

// The hovered marker of the strip's bars (set by hit testing).
_qzmarker* MarkerBar_HoveredMarker(const TrackViewContext* ctx);

uint32_t MarkerBar_HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int y);
LRESULT MarkerBar_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT MarkerBar_OnNotify(TrackViewContext* ctx, TrackViewPane* pane, UINT code, WPARAM wparam, LPARAM lparam);

void MarkerBar_FocusMarker(TrackViewContext* ctx, TrackViewPane* pane, int index, int mode);
void MarkerBar_FocusMarkerItem(TrackViewContext* ctx, TrackViewPane* pane, const _qzmarker* marker, int mode);
void MarkerBar_MoveFocus(TrackViewContext* ctx, TrackViewPane* pane, int step, bool extend);
_qzmarker* MarkerBar_GetFocusedMarker(const TrackViewContext* ctx, const TrackViewPane* pane);
void MarkerBar_SelectOnly(TrackViewContext* ctx, TrackViewPane* pane, const _qzmarker* marker);
bool MarkerBar_IsSelected(const TrackViewPane* pane, int index);
bool MarkerBar_HasMultipleSelected(const TrackViewPane* pane, const TrackViewContext* ctx);
// The marker number a lone 0 key goes to.
constexpr uint32_t kMarkerDigitAloneZero = 10;
// The first marker of the bar with the number: a region becomes the time
// selection, a marker takes the cursor; with extend the selection reaches it.
// 1 when the number exists, else 0.
int MarkerBar_GoToMarkerNumber(TrackViewContext* ctx, TrackViewPane* pane, uint32_t number, bool extend);
int MarkerBar_IndexOf(const TrackViewContext* ctx, const TrackViewPane* pane, const _qzmarker* marker);
