/*
 * Reads a track's playback segments as spans with a start, an end and up to three events, and
 * derives from them the layer of an event and the lane rectangles of an expanded video row.
 * Callers bring the segments up to date with TrackOverlaps_Update first. The readers go through
 * TrackOverlaps_Count, which gives 0 for stale segments, so they never follow event pointers an
 * edit may have left behind. Segments are ordered by start, which both the time search and the
 * layer search rely on.
 */
#include "timeline/view/layout/overlapsegments.h"

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/projectlength.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// Spans of one event look this far ahead for the event's own span.
constexpr int kLayerLookAhead = 8;

const PlaybackSegment* SegmentAt(const QZTRACK* track, int i) {
  return QzList_Item<PlaybackSegment>(track->playbackSegments, i);
}

int CompareStarts(void*, const void* a, const void* b) {
  const int64_t x = static_cast<const PlaybackSegment*>(a)->start;
  const int64_t y = static_cast<const PlaybackSegment*>(b)->start;
  return x < y ? -1 : x > y ? 1 : 0;
}

int64_t EndOf(const QZEVENT* e) { return e->start + e->length; }

// A segment's event lies in the lower layer when its lane is lane A: the
// builder starts every track's events in lane B and alternates from there.
int LayerOfKind(int32_t kind) { return (kind & QZSEGMENT_LANE_A) ? kLaneLower : kLaneUpper; }

}  // namespace

bool TrackOverlaps_Update(QZTRACK* track) {
  if (!track) return false;
  // A stale track without a project cannot be recomputed; it stays stale and the count below is
  // then 0.
  if ((track->flags & QZTRACK_F_DIRTY) && track->project) Project_UpdateLength(track->project, FALSE, FALSE);
  return TrackOverlaps_Count(track) > 0;
}

bool TrackOverlaps_Current(const QZTRACK* track) {
  return track && !(track->flags & QZTRACK_F_DIRTY) && track->playbackSegments;
}

int TrackOverlaps_Count(const QZTRACK* track) {
  return TrackOverlaps_Current(track) ? track->playbackSegments->count : 0;
}

bool TrackOverlaps_Span(const QZTRACK* track, int index, OverlapSpan* out) {
  const int count = TrackOverlaps_Count(track);
  if (index < 0 || index >= count) return false;
  const PlaybackSegment* s = SegmentAt(track, index);
  // The closing entry is included in the count but is no span, so a loop over the count must
  // expect false here.
  if (s->start >= QZSEGMENT_SENTINEL_START) return false;
  OverlapSpan span{};
  span.index = index;
  span.start = s->start;
  // A span has no stored end. With starts 0 and 100 before the closing entry, the first span ends
  // at 100 and the second where its first event ends; a gap in last place gets its own start as
  // its end.
  if (index + 1 < count && SegmentAt(track, index + 1)->start < QZSEGMENT_SENTINEL_START)
    span.end = SegmentAt(track, index + 1)->start;
  else
    span.end = s->eventA ? EndOf(s->eventA) : s->start;
  span.first = s->eventA;
  span.second = s->eventB;
  // The tail is reported only when it is a third event, so none is named twice.
  span.third = s->tail != s->eventA && s->tail != s->eventB ? s->tail : nullptr;
  span.fadeOutSide = (s->kind & QZSEGMENT_FADE_OUT) != 0;
  span.fadeZone = s->eventA && s->voiceA.rampLength > 0;
  span.firstLayer = LayerOfKind(s->kind);
  *out = span;
  return true;
}

int TrackOverlaps_IndexAt(const QZTRACK* track, int64_t time) {
  const int count = TrackOverlaps_Count(track);
  if (count == 0) return -1;
  PlaybackSegment probe{};
  probe.start = time;
  int index = QzList_FindSortedInsertIndexRange(track->playbackSegments, &probe, 0, -1, CompareStarts);
  // The insert place follows equal starts: the span holding the time is the one before it.
  while (index < count && SegmentAt(track, index)->start <= time) ++index;
  // Step back to the last span that starts at or before the time; -1 means the time lies before
  // the first span.
  --index;
  OverlapSpan span{};
  if (index < 0 || !TrackOverlaps_Span(track, index, &span)) return -1;
  // A last gap has no length, so it is accepted for times from its start on, up to the closing
  // entry.
  return time < span.end || span.end == span.start ? index : -1;
}

bool OverlapSpan_IsOverlap(const OverlapSpan& span) {
  // Both events must cover the whole span: for a span of 100 to 200, an event that ends at 150
  // does not count.
  if (!span.first || !span.second || span.end <= span.start) return false;
  return span.first->start <= span.start && EndOf(span.first) >= span.end && span.second->start <= span.start &&
         EndOf(span.second) >= span.end;
}

int TrackOverlaps_EventLayer(const QZTRACK* track, const QZEVENT* event) {
  if (!event || !Track_IsLayersExpanded(track)) return kLaneUpper;
  const int count = TrackOverlaps_Count(track);
  if (count == 0) return kLaneUpper;
  int index = TrackOverlaps_IndexAt(track, event->start);
  if (index < 0) index = 0;
  // The span at the event's start may carry another event as its first, so the next few are
  // searched for one that has this event first. If none is found, the upper layer is the answer.
  for (int i = index; i < count && i < index + kLayerLookAhead; ++i) {
    const PlaybackSegment* s = SegmentAt(track, i);
    // Starts only grow from here, so later spans cannot belong to the event either.
    if (s->start > EndOf(event)) break;
    if (s->eventA == event) return LayerOfKind(s->kind);
  }
  return kLaneUpper;
}

namespace {

QZTRACK* ExpandedVideoTrack(const TrackViewContext* ctx, int index) {
  const tQZLIST* tracks = ctx && ctx->project ? ctx->project->tracks : nullptr;
  if (!tracks || index < 0 || index >= tracks->count) return nullptr;
  QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, index);
  return track && track->type == QZTRACK_VIDEO && Track_IsLayersExpanded(track) ? track : nullptr;
}

}  // namespace

bool TrackView_ExpandedLaneRect(const TrackViewContext* ctx, int index, int lane, RECT* out) {
  QZTRACK* track = ExpandedVideoTrack(ctx, index);
  TrackRowLayout row{};
  if (!track || !TrackView_LayoutTrackRow(ctx, index, &row)) return false;
  const int height = row.eventArea.bottom - row.eventArea.top;
  int offset = 0, laneHeight = 0;
  Track_SplitRowHeight(track, height, lane, &offset, &laneHeight);
  // A lane without height yields false and leaves the caller's rectangle as it was.
  if (laneHeight <= 0) return false;
  *out = RECT{row.eventArea.left, row.eventArea.top + offset, row.eventArea.right,
              row.eventArea.top + offset + laneHeight};
  return true;
}

int TrackView_ExpandedLaneAtY(const TrackViewContext* ctx, int index, int y) {
  for (int lane : {kLaneUpper, kLaneTransition, kLaneLower}) {
    RECT r{};
    // The bottom edge is exclusive: where one lane ends at 40 and the next begins there, y 40
    // belongs to the next.
    if (TrackView_ExpandedLaneRect(ctx, index, lane, &r) && y >= r.top && y < r.bottom) return lane;
  }
  return kLaneNone;
}
