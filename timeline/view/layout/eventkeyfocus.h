// The key focus of a strip's events: the edge of one event that the event
// area's keys trim, kept by the event's identity so that it outlives changes
// of the event lists. The event area's keys (timeline/edit/eventkeys.cpp)
// move it; the event painting shows it as brackets.
#pragma once

#include <cstdint>

#include "timeline/view/layout/trackviewtypes.h"

struct QZEVENT;

// The focus edge's direction (-1 start, +1 end, 0 none) and its event.
int TrackView_GetFocusEvent(TrackViewContext* ctx, QZEVENT** event);
// Gives the key focus to the start (-1) or end (+1) edge of the event.
void TrackView_SetKeyFocus(const TrackViewContext* ctx, const QZEVENT* event, int edge);
// Drops the key focus (a mouse press in the event area, a project change).
void TrackView_ClearKeyFocus(TrackViewContext* ctx);

// A strip's key focus set aside (a play) and given back later; the edge of
// an event deleted meanwhile is not given back.
struct SavedKeyFocus {
  int64_t identity = 0;
  int edge = 0;  // 0: nothing was saved
};
SavedKeyFocus TrackView_SaveKeyFocus(TrackViewContext* ctx);
void TrackView_RestoreKeyFocus(TrackViewContext* ctx, const SavedKeyFocus& saved);
