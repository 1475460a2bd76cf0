// The normal edit tool's mouse handling in the event area: clicks select and
// move the cursor, Ctrl-clicks toggle, Shift-presses select a range of events
// from the anchor (the band follows the pointer), drags of an event move the
// selection (with Ctrl a copy, with the right button through the drop menu),
// drags of its edges trim, slip, stretch or roll it, Alt and Ctrl+Alt drags of
// its body slip or slide it, drags on empty space draw a time selection, and
// double clicks select the time between event edges.
#pragma once

#include <windows.h>

#include "timeline/view/layout/maintimelinestate.h"

// Drag modes of the event area.
enum : int32_t {
  kModeIdle = 0,
  kModePendingEvent = 1,
  kModeRangeSelect = 2,
  kModeMove = 4,
  kModeSlip = 5,
  kModeTrimStart = 6,
  kModeTrimEnd = 7,
  kModePendingEmpty = 16,
  kModeTimeSelect = 17,
  kModeConsumed = 19,
  kModeDoubleClickSelect = 20,
  kModeStretchStart = 21,
  kModeStretchEnd = 22,
  kModeSlipTrimStart = 25,
  kModeSlipTrimEnd = 26,
  kModeSlide = 27,
  kModeRoll = 28,
};

LRESULT TrackView_NormalToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                    LPARAM point);
