#include "timeline/edit/splittrim.h"

#include <cstdlib>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/services/undorecorder.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventselection.h"
#include "timeline/edit/clipboard/rangeedits.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/trackviewselection.h"

namespace {

constexpr int kNormalSnapState = 1;

// The selected event on the track, which after the split is the piece right
// of the press; null when none is selected there.
QZEVENT* SelectedOnTrack(TrackViewContext* ctx, const QZTRACK* track) {
  const int count = TrackView_GetSelectedEventCount(ctx);
  for (int i = 0; i < count; ++i) {
    QZEVENT* e = TrackView_SelectedEventAt(ctx, i);
    if (e && e->track == track) return e;
  }
  return nullptr;
}

void Close(MainTimeline* timeline, QZPROJECT* project, BOOL rollback) {
  if (!timeline->splitTrimOpen) return;
  timeline->splitTrimOpen = 0;
  if (project) UndoEnd(project, rollback);
}

}  // namespace

bool SplitTrim_Begin(TrackViewContext* ctx, MainTimeline* timeline) {
  EventPressState& press = timeline->press;
  QZPROJECT* project = ctx->project;
  if (!project || !press.hit.event || timeline->splitTrimOpen) return false;
  if (FAILED(UndoBegin(project, kUndoOpSplitTrim, nullptr))) return false;
  timeline->splitTrimOpen = 1;
  TrackView_SelectHitEvent(ctx, &press.hit, press.time);
  // The Shift of the gesture is no snapping override: the split snaps to a
  // media marker of the event, else as a plain click would.
  int64_t at = 0;
  if (!TrackView_SnapToMediaMarkers(ctx, press.hit.event, press.time, &at))
    at = TrackView_SnapTimeWithCursor(ctx, kNormalSnapState, press.time, press.hit.track);
  // A split at 0 would mean "at the selection" to the split command.
  if (at > 0) TrackView_Split(ctx, at);
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
  return true;
}

int SplitTrim_ChooseDirection(TrackViewContext* ctx, MainTimeline* timeline, int x) {
  EventPressState& press = timeline->press;
  if (press.part != kPartEventBody && press.part != kPartEventLeftEdge && press.part != kPartEventRightEdge)
    return 0;
  if (!press.hit.track) return 0;
  QZEVENT* right = SelectedOnTrack(ctx, press.hit.track);
  if (x > press.x) {
    if (!right) return 0;
    press.hit.event = right;
    press.hit.eventIndex = Track_IndexOfEvent(right->track, right);
    press.part = kPartEventLeftEdge;
    return 6;  // trim start
  }
  // The left-hand piece is the event that was pressed: the split keeps it.
  QZEVENT* left = press.hit.event;
  if (!left || left->track != press.hit.track) return 0;
  press.hit.eventIndex = Track_IndexOfEvent(left->track, left);
  press.part = kPartEventRightEdge;
  return 7;  // trim end
}

void SplitTrim_End(TrackViewContext* ctx, MainTimeline* timeline) {
  if (!timeline->splitTrimOpen) return;
  QZPROJECT* project = ctx->project;
  std::vector<QZEVENT*> events = TrackView_CollectEditEvents(ctx, 0);
  bool allEmpty = !events.empty();
  for (const QZEVENT* e : events) allEmpty = allEmpty && e->length <= kSplitTrimEmptyLength;
  if (allEmpty && project) {
    UndoBegin(project, kUndoDelete, nullptr);
    if (TrackView_DeleteEventsRipple(ctx, events, 0) > 0) UndoMarkModified(project);
    UndoEnd(project, FALSE);
    TrackView_SyncSelectedEvents(ctx);
  }
  Close(timeline, project, FALSE);
  MainTimeline_InvalidateEvents(ctx);
}

void SplitTrim_Cancel(TrackViewContext* ctx, MainTimeline* timeline) {
  if (!timeline->splitTrimOpen) return;
  Close(timeline, ctx->project, TRUE);
  TrackView_SyncSelectedEvents(ctx);
  MainTimeline_InvalidateEvents(ctx);
}
