// How far back from a time a strip must look for events that still reach
// it: the longest event of each track, kept per strip between paints. An
// entry is measured again when its track's event list, event count or end
// time changed, or the project's undo history moved on (every edit records
// there); lengths met on the way only raise it.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZTRACK;

// The longest event length of the track (0 without events).
int64_t TrackView_LongestEvent(TrackViewContext* ctx, const QZTRACK* track);
// Raises the track's entry to `length` when that is longer.
void TrackView_NoteEventLength(TrackViewContext* ctx, const QZTRACK* track, int64_t length);
void TrackView_FreeReachCache(TrackViewContext* ctx);
