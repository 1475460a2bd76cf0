// The time ruler pane of a strip (pane 6): its handler table, layout,
// painting of ticks, labels, the time selection and the cursor handle, its
// cursor and help, and the event area's grid drawn from the ruler's ticks.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/rulers/timerulerticks.h"
#include "timeline/view/layout/trackviewtypes.h"

constexpr int kRulerFontId = 110;
constexpr int kRulerExtraHeight = 6;
constexpr LRESULT kTimeRulerHelpTopic = 37600;
// The cursor handle drawn at the ruler's bottom edge.
constexpr int kCursorHandleWidth = 9;
constexpr int kCursorHandleHeight = 5;
// Raster operations of the dotted grid outside and inside the time selection.
constexpr DWORD kGridRopOutside = 0xA000C9;
constexpr DWORD kGridRopInside = 0xAF0229;

// What the ruler pane keeps in its pane record.
struct TimeRulerData {
  double rulerInterval;     // the interval of the last grid paint
  double gridQuantizeRate;  // the tick quantize rate when the grid follows the ruler
  int32_t handleX;          // the cursor handle's x at the last paint
};
static_assert(sizeof(TimeRulerData) <= sizeof(TrackViewPane::data), "ruler data fits the pane record");

TimeRulerData* TimeRuler_Data(TrackViewPane* pane);

// The handler table every strip installs in its ruler pane.
const TrackViewPaneHandlers* TimeRuler_PaneHandlers();

void TimeRuler_Layout(TrackViewContext* ctx, TrackViewPane* pane, RECT* freeRect);
void TimeRuler_Paint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip);
LPCWSTR TimeRuler_GetCursor(TrackViewContext* ctx, TrackViewPane* pane, uint32_t hitCode);
LRESULT TimeRuler_OnHelp(TrackViewContext* ctx, TrackViewPane* pane, WPARAM wparam, LPARAM lparam);
// Ticks and labels over [start, start + span) of the pane rectangle.
void TimeRuler_PaintTicks(TrackViewContext* ctx, const RECT* pane, int64_t start, int64_t span, uint32_t flags,
                          HDC dc, const RECT* clip, TimeRulerLabelFunction label);
// The event area's grid from the ruler's interval; records the ruler interval
// (and, when the grid follows the ruler marks, the grid spacing).
void TimeRuler_PaintGridLines(TrackViewContext* ctx, HDC dc, const RECT* area);

// Paints of any ruler so far, and the ruler's cursor handle x at the last one.
extern uint32_t g_timeRulerRepaintCount;
extern int32_t g_timeRulerHandleX;
