/*
 * Runs one edge-trim drag for the strip, from press to release or cancel. The begin fills a heap
 * record, opens the session on it and parks it in timeline->trim, which doubles as the sign that a
 * drag is running. Each tick turns the pointer into a time delta from the press, lets the session
 * clamp, snap and apply it, and repaints only when the applied delta changed. The end detaches the
 * record, closes the session and frees the record.
 */
#include "timeline/edit/trimdrag.h"

#include <algorithm>
#include <new>

#include "framework/appprefs.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/edit/trims/edgetrimsession.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// Repaints the row strip of one event in the event area: its box with the
// outline pixel either side, over the full height of its track's row.
void InvalidateEventBox(TrackViewContext* ctx, const QZEVENT* event) {
  // An event without a track has no row to repaint. With its edges at x 100 and 200 the box is 99
  // to 202, and as the right side of a RECT is exclusive, pixels 99 to 201 are painted.
  if (!event || !event->track) return;
  int index = -1;
  for (int i = 0; i < TrackView_TrackCount(ctx) && index < 0; ++i)
    if (TrackView_TrackAt(ctx, i) == event->track) index = i;
  TrackRowLayout layout{};
  if (index < 0 || !TrackView_LayoutTrackRow(ctx, index, &layout)) return;
  RECT box{TrackView_TimeToX(ctx, event->start) - 1, layout.row.top,
           TrackView_TimeToX(ctx, event->start + event->length) + 2, layout.row.bottom};
  const RECT& area = ctx->panes[kPaneEventArea]->rect;
  RECT shown;
  // An event scrolled out of the event area has an empty intersection and causes no repaint.
  if (IntersectRect(&shown, &box, &area)) InvalidateRect(ctx->window, &shown, FALSE);
}

// A slip changes only what the slipped events show (their edges stay), so
// only their boxes are repainted; every other edit repaints the event area.
void InvalidateTrimmed(TrackViewContext* ctx, const EdgeTrimRecord* record) {
  if (record->mode != kEdgeModeSlip || !record->session || !ctx->window) {
    MainTimeline_InvalidateEvents(ctx);
    return;
  }
  ctx->interaction |= kInteractHitStale;
  InvalidateEventBox(ctx, record->session->main.event);
  for (const EdgeTrimSaved& member : record->session->members) InvalidateEventBox(ctx, member.event);
}

}  // namespace

// These are the same nine modes that EdgeTrim_Begin accepts; a mode added to only one of the two
// lists would be refused by the other.
bool TrackView_IsEdgeTrimMode(int mode) {
  switch (mode) {
    case kEdgeModeSlip:
    case kEdgeModeTrimStart:
    case kEdgeModeTrimEnd:
    case kEdgeModeStretchStart:
    case kEdgeModeStretchEnd:
    case kEdgeModeSlipTrimStart:
    case kEdgeModeSlipTrimEnd:
    case kEdgeModeSlide:
    case kEdgeModeRoll:
      return true;
    default:
      return false;
  }
}

int TrackView_BeginEdgeTrim(TrackViewContext* ctx, int mode, QZEVENT* event, QZEVENT* partner, BOOL includeGroups,
                            uint32_t flags) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  // One drag at a time: a record still in timeline->trim refuses the new one, so it is neither
  // overwritten nor leaked.
  if (!timeline || !ctx->project || !event || timeline->trim) return 0;
  auto* record = new (std::nothrow) EdgeTrimRecord{};
  if (!record) return 0;
  record->window = ctx->window;
  record->event = event;
  record->eventIndex = Track_IndexOfEvent(event->track, event);
  record->partner = partner;
  record->pressTime = timeline->press.time;
  record->snapTolerance = TrackView_SnapDistance(ctx);
  record->snapStart = &TrackView_SnapTrimStart;
  record->snapEnd = &TrackView_SnapTrimEnd;
  record->snapContext = ctx;
  const QZEVENT* trimmed[] = {event, partner};
  // Both events of a shared edge take part in the quantize test when a partner is given.
  // EdgeTrim_Begin then clears record->partner and, for a roll, finds the predecessor itself.
  record->flags = flags | (TrackView_QuantizesEditOf(trimmed, partner ? 2 : 1) ? kEdgeTrimQuantize : 0u);
  // Frame durations are in 100 ns units: 400000 gives 25 frames per second. A duration of 1 or
  // less gives 0.0.
  record->frameRate = ctx->frameDuration > 1.0 ? 1e7 / ctx->frameDuration : 0.0;
  // The trim snapping reads the drag mode and the quantize switch of the strip.
  const int previousMode = ctx->dragMode;
  ctx->dragMode = mode;
  timeline->move.quantize = (record->flags & kEdgeTrimQuantize) != 0;
  if (!EdgeTrim_Begin(ctx->project, record, mode, includeGroups)) {
    ctx->dragMode = previousMode;
    delete record;
    return 0;
  }
  timeline->trim = record;
  // The limits and the anchor exist only after EdgeTrim_Begin has worked them out. The range
  // always includes 0, the unmoved edge.
  timeline->move.lowestDelta = record->lowestDelta;
  timeline->move.highestDelta = record->highestDelta;
  timeline->move.anchorOffset = record->anchorOffset;
  timeline->move.appliedDelta = 0;
  return 1;
}

void TrackView_EdgeTrimTick(TrackViewContext* ctx, int x, int noSnap) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !timeline->trim) return;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  // A pointer outside the event area counts as its nearest column; with left 100 and width 500, x
  // is held to 100 to 599.
  const int cx = std::clamp<int>(x, area.rect.left, area.rect.left + area.width - 1);
  // The delta is the whole distance from the press, not from the last tick, so a missed mouse move
  // loses nothing.
  const int64_t delta = TrackView_XToTime(ctx, cx) - timeline->press.time;
  EdgeTrimRecord* record = timeline->trim;
  record->snapTolerance = TrackView_SnapDistance(ctx);
  // A trimmed edge of an event with a take also snaps to the take's loop
  // points (the ends of its media), with the snapping switch off too.
  const int takeSnap = record->event && record->event->activeTake ? 1 : 0;
  const int64_t applied = EdgeTrim_Step(ctx->project, record, record->mode, delta, noSnap ? 0 : 1, takeSnap);
  if (record->limited) TrackView_ClearSnapIndicator(ctx);
  // Past a limit the pointer moves without repaints: with a highest delta of 300 already applied,
  // requests for 400 and 450 both come back as 300.
  if (applied != timeline->move.appliedDelta) {
    timeline->move.appliedDelta = applied;
    InvalidateTrimmed(ctx, record);
  }
}

void TrackView_EndEdgeTrim(TrackViewContext* ctx, BOOL cancel) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !timeline->trim) return;
  EdgeTrimRecord* record = timeline->trim;
  // Detached before the session closes, so code reached from here on finds no drag running and a
  // second call returns at the check above.
  timeline->trim = nullptr;
  TrackView_StopAutoScroll(ctx);
  EdgeTrim_End(ctx->project, record, record->mode, cancel);
  // EdgeTrim_End frees the session but not the record, which belongs to the strip.
  delete record;
  timeline->move.appliedDelta = 0;
  timeline->move.quantize = 0;
  if (ctx->project) Project_UpdateLength(ctx->project, TRUE, FALSE);
  TrackView_ClearSnapIndicator(ctx);
  MainTimeline_InvalidateEvents(ctx);
}
