// The normal edit tool's mouse handling in the event area: clicks select and
// move the cursor, Ctrl-clicks toggle, Shift-presses select a range of events
// from the anchor (the band follows the pointer), drags of an event move the
// selection, drags on empty space draw a time selection.
#pragma once

#include <windows.h>

#include "timeline/edit/maintimeline.h"

// Drag modes of the event area.
enum : int32_t {
  kModeIdle = 0,
  kModePendingEvent = 1,
  kModeRangeSelect = 2,
  kModeMove = 4,
  kModePendingEmpty = 16,
  kModeTimeSelect = 17,
  kModeConsumed = 19,
};

LRESULT TrackView_NormalToolMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM keys,
                                    LPARAM point);
