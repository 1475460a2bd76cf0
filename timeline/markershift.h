// Moving the markers and regions of the main timeline after a time.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/vocabulary/refreshflags.h"

// On the main timeline view (TrackView_Current) only: moves the markers and
// regions of the current project that start at or after `from` by `amount`
// (>= 0), later with `direction` 1, earlier with 0 (never before 0), and keeps
// the list in time order. With `recordUndo` the list is recorded into the
// open undo step before the first marker moves. Sets change bit 0x100 and
// repaints when anything moved (S_OK); S_FALSE when nothing moved; 0 for
// another view.
HRESULT TimelineMarkers_Shift(void* view, int64_t from, int64_t amount, int direction, BOOL recordUndo,
                              BOOL repaint);
