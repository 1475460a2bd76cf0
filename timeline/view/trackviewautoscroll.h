// Edge auto-scrolling while a pane drags: the view scrolls toward the side
// where the pointer left the active rectangle, faster the further out it is.
// The strip paces the steps with its own timer and reads the point the
// dragging pane last reported.
#pragma once

#include "timeline/view/layout/trackviewtypes.h"

// Argument flags of TrackView_CheckAutoScroll beside the kAuto* bits 0x1 to 0x10.
enum : uint32_t {
  kAutoArgPastEnd = 0x20,
  kAutoArgMiddleButton = 0x40,
};

constexpr UINT kAutoScrollPeriodMs = 20;

void TrackView_CheckAutoScroll(TrackViewContext* ctx, int x, int y, const RECT* inner, const RECT* margins,
                               uint32_t flags);
// One step; 1 when the pointer was back inside (scrolling stopped).
int TrackView_AutoScrollTick(TrackViewContext* ctx);
void TrackView_StopAutoScroll(TrackViewContext* ctx);
int TrackView_IsAutoScrolling(const TrackViewContext* ctx);

// Middle-button panning: a press in the event area arms it, leaving the
// origin area around the press scrolls toward the pointer, a click or the
// button's release after moving ends it.
constexpr int kMiddleOriginHalf = 16;
LRESULT TrackView_OnMiddleButton(TrackViewContext* ctx, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void TrackView_StopMiddleScroll(TrackViewContext* ctx);
