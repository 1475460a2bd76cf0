/*
 * Keeps two records of the event selection in step: the context's selectedEvents list and the
 * kEventSelected flag on the events themselves. Adds run through AddOne, removals through
 * TrackView_DeselectEvent or ClearListThroughProject, and SelectionChanged then marks grouped
 * events and asks for a refresh. A plain hit stores an anchor track and time in the MainTimeline,
 * from which a later range selection is measured. The double-click functions at the end select
 * time instead of events: the press stores a first span, and the drag widens it from event edge to
 * event edge.
 */
#include "timeline/edit/eventselection.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "model/core/projectaccessors.h"
#include "model/storage/subrecordstream.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr uint32_t kRefreshSelectionViews = REFRESH_UI_COMMAND_STATE;
constexpr uint32_t kChangeSelection = 0x40;
constexpr int kRefreshMaskSelection = REFRESH_WORD_UI;

QZEVENT* EventAt(const TrackViewContext* ctx, int trackIndex, int eventIndex) {
  QZTRACK* track = TrackView_TrackAt(ctx, trackIndex);
  if (!track || !track->events || eventIndex < 0 || eventIndex >= track->events->count) return nullptr;
  return *QzList_Item<QZEVENT*>(track->events, eventIndex);
}

// Compares pointers in a linear scan. A missing list gives the same -1 as an event that is not in
// it.
int IndexInList(const TrackViewContext* ctx, const QZEVENT* event) {
  if (!ctx->selectedEvents) return -1;
  for (int i = 0; i < ctx->selectedEvents->count; ++i)
    if (*QzList_Item<QZEVENT*>(ctx->selectedEvents, i) == event) return i;
  return -1;
}

// TrackView_AddToSelection and TrackView_DeselectEvent leave this call to their callers, so a
// batch such as a rectangle marks the groups and refreshes once, after its last change.
void SelectionChanged(TrackViewContext* ctx) {
  if (ctx->project) Project_MarkGroupedEvents(ctx->project, ctx->selectedEvents);
  RefreshFlags_Or(kRefreshMaskSelection, kRefreshSelectionViews);
}

// Step 1 of an add: the event itself.
void AddOne(TrackViewContext* ctx, QZEVENT* event) {
  // These events carry the flag alone, so code that walks the list does not meet them.
  if (event->flags & kEventNoSelectList) {
    event->flags |= kEventSelected;
    return;
  }
  if (!ctx->selectedEvents || IndexInList(ctx, event) >= 0) return;
  // The flag follows a successful insert; a failed one leaves the event both unlisted and
  // unflagged.
  if (SUCCEEDED(QzList_InsertList(ctx->selectedEvents, ctx->selectedEvents->count, &event, 1))) event->flags |= kEventSelected;
}

// Empties the list, clearing the flags through the project.
void ClearListThroughProject(TrackViewContext* ctx) {
  if (!ctx->selectedEvents || ctx->selectedEvents->count == 0) return;
  if (ctx->project) Project_ChangeFlagsOfObjects(ctx->project, ctx->selectedEvents, 0, kEventSelected);
  // The flags have to be cleared while the list still holds the events, since the list is the way
  // to reach them.
  for (int i = 0; i < ctx->selectedEvents->count; ++i)
    (*QzList_Item<QZEVENT*>(ctx->selectedEvents, i))->flags &= ~kEventSelected;
  QzList_DeleteList(ctx->selectedEvents, 0, ctx->selectedEvents->count, 0);
  ++ctx->selectionChangeCount;
}

}  // namespace

QZEVENT* TrackView_SelectedEventAt(const TrackViewContext* ctx, int index) {
  if (!ctx->selectedEvents || index < 0 || index >= ctx->selectedEvents->count) return nullptr;
  return *QzList_Item<QZEVENT*>(ctx->selectedEvents, index);
}

// Answers from the event's flag, but an empty or missing list gives 0 before the flag is read.
// Indices out of range also give 0.
int TrackView_IsEventSelected(TrackViewContext* ctx, int trackIndex, int eventIndex) {
  if (!ctx->selectedEvents || ctx->selectedEvents->count == 0) return 0;
  const QZEVENT* event = EventAt(ctx, trackIndex, eventIndex);
  return event && (event->flags & kEventSelected) ? 1 : 0;
}

void TrackView_AddToSelection(TrackViewContext* ctx, QZEVENT* event) {
  if (!ctx || !event) return;
  AddOne(ctx, event);
  // Grouping goes one level deep: members are added with AddOne, so their own groups are not
  // looked up in turn. The preference that ignores grouping, or a group without the select-all
  // flag, leaves just the event itself.
  if (ctx->project && !g_appPrefs.editing.ignoreEventGrouping) {
    int position = 0;
    QZEVENTGROUP* group = Project_FindGroupOfEvent(ctx->project, &position, event);
    if (group && (group->flags & QZEVENTGROUP_F_SELECT_ALL) && group->members) {
      for (int i = 0; i < group->members->count; ++i) {
        const uint32_t* pair = QzList_Item<uint32_t>(group->members, i);
        // Groups hold members as pairs of ids, not pointers, so each is looked up in the project;
        // a pair that finds no event is skipped.
        QZEVENT* member = Project_FindEventById(ctx->project, nullptr, pair[0], pair[1]);
        if (!member || (member->flags & kEventSelected)) continue;
        AddOne(ctx, member);
      }
    }
  }
  Project_SetChanged(ctx->project, kChangeSelection);
}

// Returns 1 when an event was hit and 0 on empty track space, where the old selection is still
// cleared and the anchor still moves.
int TrackView_SelectHitEvent(TrackViewContext* ctx, const EventHitRecord* hit, int64_t anchorTime) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  ClearListThroughProject(ctx);
  if (timeline) {
    timeline->anchorTrack = hit->trackIndex;
    int64_t anchor = anchorTime;
    // Negative times are codes for an edge of the hit event. For an event at 1000 with length 500,
    // kAnchorEventStart gives 1000 and kAnchorEventEnd gives 1500; without an event the code is
    // clamped to 0 below.
    if (anchor < 0 && hit->event)
      anchor = anchor == kAnchorEventStart ? hit->event->start : hit->event->start + hit->event->length;
    timeline->anchorTime = std::max<int64_t>(anchor, 0);
    // Forgets the last range, so that the next TrackView_SelectRange is not taken for a repeat of
    // one measured from the old anchor.
    timeline->rangeRow = -1;
    timeline->rangeTime = -1;
  }
  // The event's track takes the focus, selected alone unless it is selected already.
  if (hit->track && hit->trackIndex >= 0) TrackView_SetFocusTrack(ctx, hit->trackIndex, kFocusKeepSelected);
  if (hit->event && !(hit->event->flags & kEventNoSelectList)) TrackView_AddToSelection(ctx, hit->event);
  SelectionChanged(ctx);
  return hit->event ? 1 : 0;
}

// Takes out this one event and leaves the other members of its group selected. The flag is cleared
// even when the event was not in the list.
void TrackView_DeselectEvent(TrackViewContext* ctx, QZEVENT* event) {
  const int index = IndexInList(ctx, event);
  if (index >= 0) QzList_DeleteList(ctx->selectedEvents, index, 1, 0);
  event->flags &= ~kEventSelected;
  ++ctx->selectionChangeCount;
  Project_SetChanged(ctx->project, kChangeSelection);
}

int TrackView_ToggleEventSelection(TrackViewContext* ctx, int trackIndex, int eventIndex) {
  QZEVENT* event = EventAt(ctx, trackIndex, eventIndex);
  if (!event || (event->flags & kEventNoSelectList)) return 0;
  // List membership decides the direction. Adding may bring in the event's group, while removing
  // affects the single event.
  if (IndexInList(ctx, event) < 0) TrackView_AddToSelection(ctx, event);
  else TrackView_DeselectEvent(ctx, event);
  SelectionChanged(ctx);
  return 1;
}

void TrackView_SelectRange(TrackViewContext* ctx, int row, int64_t time) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return;
  // Pointer moves that stay on the same row and time would rebuild an identical selection, so they
  // stop here.
  if (row == timeline->rangeRow && time == timeline->rangeTime) return;
  timeline->rangeRow = row;
  timeline->rangeTime = time;
  const int64_t from = std::min(timeline->anchorTime, time);
  const int64_t to = std::max(timeline->anchorTime, time);
  // The anchor may lie on either side of the pointer: anchor track 4 and row 2 give rows 2 to 4. A
  // negative row counts as 0 when the other one is valid; when both are negative the range takes
  // in all tracks.
  int first = std::max(std::min(timeline->anchorTrack, row), 0);
  int last = std::max(timeline->anchorTrack, row);
  if (timeline->anchorTrack < 0 && row < 0) {
    first = 0;
    last = TrackView_TrackCount(ctx) - 1;
  }
  last = std::min(last, TrackView_TrackCount(ctx) - 1);
  ClearListThroughProject(ctx);
  for (int r = first; r <= last; ++r) {
    QZTRACK* track = TrackView_TrackAt(ctx, r);
    int64_t overlap[2];
    // Each search resumes one past the last find and ends on a negative index. AddOne is used
    // directly, so a range does not pull in group members that lie outside it.
    for (int i = Track_FindEventInRange(ctx->project, track, 0, from, to - from, overlap); i >= 0;
         i = Track_FindEventInRange(ctx->project, track, i + 1, from, to - from, overlap))
      AddOne(ctx, *QzList_Item<QZEVENT*>(track->events, i));
  }
  if (ctx->selectedEvents && ctx->selectedEvents->count > 0) {
    Project_ChangeFlagsOfObjects(ctx->project, ctx->selectedEvents, kEventSelected, kEventSelected);
    SelectionChanged(ctx);
  }
}

// Adds to the existing selection instead of replacing it. The corners may come in any order, and a
// rectangle with no width in time or no valid row changes nothing.
void TrackView_SelectInRect(TrackViewContext* ctx, int64_t timeA, int64_t timeB, int rowA, int rowB, int toggle) {
  const int64_t from = std::min(timeA, timeB);
  const int64_t to = std::max(timeA, timeB);
  const int first = std::max(std::min(rowA, rowB), 0);
  const int last = std::min(std::max(rowA, rowB), TrackView_TrackCount(ctx) - 1);
  if (from >= to || first > last) return;
  bool changed = false;
  for (int r = first; r <= last; ++r) {
    QZTRACK* track = TrackView_TrackAt(ctx, r);
    if (!track || !track->events) continue;
    // The range excludes its end, so to - 1 is the last time it covers. The walk goes backward
    // from the event before that insert position; an index of 0 still tests the first event, and
    // an empty track fails the loop condition.
    const int end = Track_FindInsertIndexForTime(track, to - 1);
    for (int i = std::max(end - 1, 0); i >= 0 && i < track->events->count; --i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (event->start >= to) continue;
      // The walk cannot stop here: with events at 0 to 1000 and 100 to 150, a range from 500 to
      // 600 misses the second but still meets the first.
      if (event->start + event->length <= from) {
        // Events start in order; an earlier one can still reach the range only if it is longer.
        continue;
      }
      if (event->flags & kEventSelected) {
        if (toggle) {
          TrackView_DeselectEvent(ctx, event);
          changed = true;
        }
      } else {
        TrackView_AddToSelection(ctx, event);
        changed = true;
      }
    }
  }
  if (!changed) return;
  TrackView_Invalidate(ctx, 0);
  SelectionChanged(ctx);
}

void TrackView_SelectToEnd(TrackViewContext* ctx) {
  if (!ctx->selectedEvents) return;
  // The count is fixed before anything is added. New events go to the end of the list, so a group
  // member pulled in on another track does not in turn select everything after it there.
  const int count = ctx->selectedEvents->count;
  for (int k = 0; k < count; ++k) {
    QZEVENT* from = *QzList_Item<QZEVENT*>(ctx->selectedEvents, k);
    QZTRACK* track = from->track;
    if (!track || !track->events) continue;
    for (int i = 0; i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      // Strictly later starts count, so an event that begins at the same time is left as it is.
      if (event->start > from->start && !(event->flags & kEventSelected)) TrackView_AddToSelection(ctx, event);
    }
  }
  SelectionChanged(ctx);
}

void TrackView_ClearSelectionAndRepaint(TrackViewContext* ctx) {
  TrackView_ClearSelection(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

// Sets the flags alone and touches no list entry, so TrackView_SyncSelectedEvents has to follow
// the loop.
void TrackView_SelectAllEvents(TrackViewContext* ctx) {
  for (int r = 0; r < TrackView_TrackCount(ctx); ++r) {
    QZTRACK* track = TrackView_TrackAt(ctx, r);
    for (int i = 0; track->events && i < track->events->count; ++i)
      (*QzList_Item<QZEVENT*>(track->events, i))->flags |= kEventSelected;
  }
  TrackView_SyncSelectedEvents(ctx);
  MainTimeline_InvalidateEvents(ctx);
}

// Needs an undo step already open and has to run before the events change. A run of listed events
// on one track records that track once.
void TrackView_RecordSelectionTracksForUndo(TrackViewContext* ctx) {
  if (!ctx->selectedEvents || !ctx->project) return;
  QZTRACK* last = nullptr;
  for (int i = 0; i < ctx->selectedEvents->count; ++i) {
    QZTRACK* track = (*QzList_Item<QZEVENT*>(ctx->selectedEvents, i))->track;
    if (!track || track == last) continue;
    UndoRecordTrack(ctx->project, track, kUndoKindEventList, 0);
    last = track;
  }
}

namespace {

// Flags of the double-click selection's cursor settings.
constexpr uint32_t kDoubleClickFirstFlags = kSelectLoopFollows;
// The press sets its span without kSelectNoHistory and the drag adds it, so the moves in between
// do not count as separate selections; the release alone adds kSelectJumpPlayback.
constexpr uint32_t kDoubleClickExtendFlags = kSelectLoopFollows | kSelectNoHistory;
constexpr uint32_t kDoubleClickFinalFlags = kDoubleClickExtendFlags | kSelectJumpPlayback;

void SetSpan(TrackViewContext* ctx, int64_t a, int64_t b, uint32_t flags) {
  if (b < a) std::swap(a, b);
  TrackView_SetCursorAndSelection(ctx, a, b - a, flags);
}

// Whether two events of the track both cover `time` (a crossfade or any
// overlap): a double click there takes the span between the edges around it.
bool OverlapAtTime(QZTRACK* track, int64_t time) {
  // The track's segments are brought up to date before the index and span are read from them.
  if (!track || !TrackOverlaps_Update(track)) return false;
  OverlapSpan span{};
  return TrackOverlaps_Span(track, TrackOverlaps_IndexAt(track, time), &span) && OverlapSpan_IsOverlap(span);
}

}  // namespace

int64_t TrackView_EventEdgeNear(TrackViewContext* ctx, const QZTRACK* track, int64_t time, int direction) {
  // These are the results when no edge qualifies. The found flag lets the first real edge replace
  // them; without it, a forward default of 0 would beat every later edge.
  int64_t best = direction < 0 ? 0 : (ctx->project ? Project_GetLength(ctx->project) : 0);
  bool found = false;
  if (track && track->events) {
    for (int i = 0; i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      for (int64_t edge : {e->start, e->start + e->length}) {
        // An edge exactly at the time is passed over. With events at 0 to 100 and 100 to 250, time
        // 100 gives 0 backward and 250 forward.
        if (direction < 0 ? edge >= time : edge <= time) continue;
        if (!found || (direction < 0 ? edge > best : edge < best)) best = edge;
        found = true;
      }
    }
  }
  // Past the end of the project its length lies before the time, so the time itself is returned
  // and a forward search never goes backward.
  if (!found && direction >= 0) best = std::max(best, time);
  return best;
}

void TrackView_BeginDoubleClickSelection(TrackViewContext* ctx, WPARAM /*keys*/, int x) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return;
  const int64_t time = TrackView_XToTime(ctx, x);
  const EventHitRecord& hit = timeline->press.hit;
  const QZEVENT* e = hit.event;
  int64_t start, end;
  const uint32_t part = timeline->press.part;
  // The tests run from narrow to wide. An event at 1000 with length 500 and a fade-out of 100
  // gives 1400 to 1500 at its right edge; without a fade that edge gives the whole event, 1000 to
  // 1500. A press on the body inside an overlap falls through to the edges around it.
  if (e && part == kPartEventLeftEdge && e->fade.fadeIn > 0) {
    start = e->start;
    end = e->start + e->fade.fadeIn;
  } else if (e && part == kPartEventRightEdge && e->fade.fadeOut > 0) {
    start = e->start + e->length - e->fade.fadeOut;
    end = e->start + e->length;
  } else if (e && (part == kPartEventLeftEdge || part == kPartEventRightEdge ||
                   ((part == kPartEventBody || part == kPartLockedEvent) && !OverlapAtTime(hit.track, time)))) {
    start = e->start;
    end = e->start + e->length;
  } else {
    start = TrackView_EventEdgeNear(ctx, hit.track, time, -1);
    end = TrackView_EventEdgeNear(ctx, hit.track, time, 1);
  }
  timeline->doubleClickTime = time;
  timeline->doubleClickTrack = hit.track;
  // TrackView_ExtendDoubleClickSelection reads these fields on each move, so they must be stored
  // before the drag starts.
  timeline->doubleClickFirstStart = start;
  timeline->doubleClickFirstEnd = end;
  ctx->dragMode = 20;
  SetSpan(ctx, start, end, kDoubleClickFirstFlags);
}

void TrackView_ExtendDoubleClickSelection(TrackViewContext* ctx, int x, BOOL final) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return;
  const int64_t time = TrackView_XToTime(ctx, x);
  const int64_t press = timeline->doubleClickTime;
  const QZTRACK* track = timeline->doubleClickTrack;
  int64_t a, b;
  // The edge on the press side is searched from the press and the other from the pointer, so the
  // span covers both whichever way the drag goes.
  if (time >= press) {
    a = TrackView_EventEdgeNear(ctx, track, press, -1);
    b = TrackView_EventEdgeNear(ctx, track, time, 1);
  } else {
    a = TrackView_EventEdgeNear(ctx, track, time, -1);
    b = TrackView_EventEdgeNear(ctx, track, press, 1);
  }
  if (b < a) std::swap(a, b);
  // Joins the result with the first span. If that was 100 to 250 and the pointer moves into an
  // event at 300 to 500, the selection becomes 100 to 500; moving back shrinks it to 100 to 250
  // and no further.
  a = std::min(a, timeline->doubleClickFirstStart);
  b = std::max(b, timeline->doubleClickFirstEnd);
  SetSpan(ctx, a, b, final ? kDoubleClickFinalFlags : kDoubleClickExtendFlags);
}
