// Event selection on the main timeline: select-only, add (with the members of
// groups that select together), toggle, Shift range selection from the
// anchor, rectangle selection, select to end, clear and select all. The
// selected-event list of the strip mirrors the events' selected flag.
#pragma once

#include <cstdint>

#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewselection.h"

// Event flag of events that take the selected flag but never enter the list.
constexpr uint32_t kEventNoSelectList = 0x400;
// Anchor times of TrackView_SelectHitEvent that stand for the event's edges.
constexpr int64_t kAnchorEventStart = -1;
constexpr int64_t kAnchorEventEnd = -2;

int TrackView_IsEventSelected(TrackViewContext* ctx, int trackIndex, int eventIndex);
void TrackView_AddToSelection(TrackViewContext* ctx, QZEVENT* event);
int TrackView_SelectHitEvent(TrackViewContext* ctx, const EventHitRecord* hit, int64_t anchorTime);
int TrackView_ToggleEventSelection(TrackViewContext* ctx, int trackIndex, int eventIndex);
void TrackView_DeselectEvent(TrackViewContext* ctx, QZEVENT* event);
void TrackView_SelectRange(TrackViewContext* ctx, int row, int64_t time);
void TrackView_SelectInRect(TrackViewContext* ctx, int64_t timeA, int64_t timeB, int rowA, int rowB, int toggle);
void TrackView_SelectToEnd(TrackViewContext* ctx);
void TrackView_ClearSelectionAndRepaint(TrackViewContext* ctx);
void TrackView_SelectAllEvents(TrackViewContext* ctx);
// Records the event list of every selected event's track into the open undo step.
void TrackView_RecordSelectionTracksForUndo(TrackViewContext* ctx);
// The selected events in list order (the strip's list).
QZEVENT* TrackView_SelectedEventAt(const TrackViewContext* ctx, int index);

// The nearest event edge of the track strictly before (direction < 0) or
// after the time: 0 backward and the project length forward when none.
int64_t TrackView_EventEdgeNear(TrackViewContext* ctx, const QZTRACK* track, int64_t time, int direction);
// The time selection of a double click at x: the fade region or the whole of
// the hit event, or the span between the edges around the press on the row
// (also on an event where two events overlap, as in a crossfade).
void TrackView_BeginDoubleClickSelection(TrackViewContext* ctx, WPARAM keys, int x);
// Extends it to the edges around the pointer, never narrower than the first
// selection; `final` at the release.
void TrackView_ExtendDoubleClickSelection(TrackViewContext* ctx, int x, BOOL final);
