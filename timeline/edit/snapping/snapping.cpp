#include "timeline/edit/snapping/snapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "skins/skincolours.h"
#include "timeline/edit/trims/edgetrim.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/timequantize.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/trackviewwindow.h"


namespace {

constexpr int kSnapPointGrowth = 64;
constexpr int kSnapEnvelopeTool = 1;            // the edit tool whose points are targets
constexpr int kUnpaintedEnvelopeHeight = 2;     // a display rectangle of a list never painted
constexpr uint32_t kEnvelopeHiddenAtPaint = 0x8;  // set by the paint from the visibility masks
constexpr uint32_t kStatePlayingFollowMask = kStatePlaying | kStateFollowSuspended;

// Colour index of each snap kind in the snap colour table.
constexpr int kKindColour[] = {0, 0, 0, 2, 3, 11, 4, 5, 6, 7, 8, 9, 10, 9, 10, 10, 4, 5, 4, 1};

// The state an entry works with: the strip, its main timeline record, the
// tolerance and whether this edit snaps at all.
struct Snapper {
  TrackViewContext* ctx;
  MainTimeline* timeline;
  int64_t tol;

  bool Near(int64_t t, int64_t target) const { return t - tol <= target && target <= t + tol; }

  void Hit(int32_t kind, int64_t time, int top, int bottom) {
    if (!timeline) return;
    SnapIndicator& s = timeline->snap;
    s.kind = kind;
    s.time = time;
    s.colour = TrackView_SnapColour(kKindColour[std::clamp(kind, 0, 19)]);
    s.wholeHeight = top < 0 ? 1 : 0;
    s.top = top;
    s.bottom = bottom;
  }
  void HitWhole(int32_t kind, int64_t time) { Hit(kind, time, -1, -1); }
  void HitRow(int32_t kind, int64_t time, int row) {
    TrackRowLayout layout{};
    if (TrackView_LayoutTrackRow(ctx, row, &layout)) Hit(kind, time, layout.row.top, layout.row.bottom);
    else HitWhole(kind, time);
  }
};

bool FollowingPlayback(const TrackViewContext* ctx) {
  return (ctx->state & kStatePlayingFollowMask) == kStatePlaying;
}

bool SnappingOn(int snapState) { return (g_appPrefs.editing.enableSnapping != 0) == (snapState != 0); }

void UpdateIndicator(TrackViewContext* ctx) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return;
  SnapIndicator& s = timeline->snap;
  if (s.kind == s.shownKind && s.time == s.shownTime) return;
  s.shownKind = s.kind;
  s.shownTime = s.time;
  TrackView_Invalidate(ctx, 0);
  s.repaintPending = 1;
}

void ClearIndicatorKind(TrackViewContext* ctx) {
  if (MainTimeline* timeline = MainTimeline_FromContext(ctx)) timeline->snap.kind = kSnapNone;
}

Snapper Begin(TrackViewContext* ctx) {
  ClearIndicatorKind(ctx);
  UpdateIndicator(ctx);
  return Snapper{ctx, MainTimeline_FromContext(ctx), TrackView_SnapDistance(ctx)};
}

int64_t Finish(Snapper& s, int64_t t, bool quantize) {
  UpdateIndicator(s.ctx);
  if (!quantize) return t;
  return TrackView_QuantizeToFrame(s.ctx, t);
}

// Rules 1 to 4 of the target order.
bool SnapCursor(Snapper& s, int64_t* t) {
  if (FollowingPlayback(s.ctx) || !s.Near(*t, s.ctx->cursor)) return false;
  *t = s.ctx->cursor;
  s.HitWhole(kSnapCursor, *t);
  return true;
}

bool SnapCursorOrSelectionEnd(Snapper& s, int64_t* t) {
  int64_t target = s.ctx->cursor;
  if (!s.Near(*t, target)) {
    if (s.ctx->selectionLength == 0) return false;
    target = s.ctx->cursor + s.ctx->selectionLength;
    if (!s.Near(*t, target)) return false;
  }
  *t = target;
  s.HitWhole(kSnapCursorOrSelectionEnd, *t);
  return true;
}

bool SnapLoopEdges(Snapper& s, int64_t* t) {
  if (g_appPrefs.editing.loopRegionLink >= 2 || s.ctx->selectionLength != 0 || !(s.ctx->state & kStateLoopOn))
    return false;
  int64_t target = s.ctx->loopStart;
  if (!s.Near(*t, target)) {
    target = s.ctx->loopStart + s.ctx->loopLength;
    if (!s.Near(*t, target)) return false;
  }
  *t = target;
  s.HitWhole(kSnapLoopEdge, *t);
  return true;
}

bool SnapDragOrigin(Snapper& s, int64_t* t) {
  if (!s.timeline || s.ctx->dragMode != kDragModeEventMove || FollowingPlayback(s.ctx)) return false;
  const int64_t target = s.timeline->press.time - s.timeline->move.anchorOffset;
  if (!s.Near(*t, target)) return false;
  *t = target;
  s.HitWhole(kSnapDragOrigin, *t);
  return true;
}

// Snap points: the project's markers (kind 6) and region starts and ends (kind 7).
void RebuildSnapPoints(TrackViewContext* ctx, MainTimeline* timeline) {
  timeline->snapPointCount = 0;
  timeline->snapPointsStale = 0;
  const tQZLIST* markers = ctx->project ? ctx->project->markers : nullptr;
  auto add = [&](int64_t time, int32_t kind) {
    if (timeline->snapPointCount == timeline->snapPointCapacity) {
      const int grown = timeline->snapPointCapacity + kSnapPointGrowth;
      auto* bigger = static_cast<SnapPoint*>(realloc(timeline->snapPoints, sizeof(SnapPoint) * grown));
      if (!bigger) return;
      timeline->snapPoints = bigger;
      timeline->snapPointCapacity = grown;
    }
    timeline->snapPoints[timeline->snapPointCount++] = SnapPoint{time, kind};
  };
  // The marker bars add the CD items and command markers they show.
  for (const MarkerSnapPoint& p : MarkerBar_SnapPoints(ctx))
    if (p.kind != kSnapMarker && p.kind != kSnapRegion) add(p.time, p.kind);
  for (int i = 0; markers && i < markers->count; ++i) {
    const _qzmarker* marker = *QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(markers), i);
    if (!marker) continue;
    if (marker->length > 0) {
      add(marker->position, kSnapRegion);
      add(marker->position + marker->length, kSnapRegion);
    } else {
      add(marker->position, kSnapMarker);
    }
  }
  std::stable_sort(timeline->snapPoints, timeline->snapPoints + timeline->snapPointCount,
                   [](const SnapPoint& a, const SnapPoint& b) { return a.time < b.time; });
}

const SnapPoint* SnapPoints(TrackViewContext* ctx, MainTimeline* timeline, int* count) {
  if (timeline->snapPointsStale || timeline->snapPointCapacity == 0) RebuildSnapPoints(ctx, timeline);
  *count = timeline->snapPointCount;
  return timeline->snapPoints;
}

int64_t TimelineEnd(const TrackViewContext* ctx) {
  return ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
}

// The n-th snap point after (n > 0) or before (n < 0) t; index -1 when none.
int64_t SearchSnapPoint(TrackViewContext* ctx, MainTimeline* timeline, int n, int64_t t, int* index, int* kind) {
  int count = 0;
  const SnapPoint* points = SnapPoints(ctx, timeline, &count);
  int64_t end = TimelineEnd(ctx);
  if (count > 0) end = std::max(end, points[count - 1].time);
  *index = -1;
  if (n == 0) return std::min(t, end);
  if (n > 0) {
    const SnapPoint* at = std::upper_bound(points, points + count, t,
                                           [](int64_t v, const SnapPoint& p) { return v < p.time; });
    const int i = static_cast<int>(at - points) + n - 1;
    if (i >= count) return end;
    *index = i;
    *kind = points[i].kind;
    return points[i].time;
  }
  const SnapPoint* at =
      std::lower_bound(points, points + count, t, [](const SnapPoint& p, int64_t v) { return p.time < v; });
  const int i = static_cast<int>(at - points) + n;
  if (i < 0) return 0;
  *index = i;
  *kind = points[i].kind;
  return points[i].time;
}

bool SnapToSnapPoints(Snapper& s, int64_t* t) {
  if (!g_appPrefs.editing.snapToMarkers || !s.timeline) return false;
  int index = -1, kind = 0;
  int64_t p = SearchSnapPoint(s.ctx, s.timeline, -1, *t, &index, &kind);
  if (index < 0 || !s.Near(*t, p)) {
    p = SearchSnapPoint(s.ctx, s.timeline, 1, *t, &index, &kind);
    if (index < 0 || !s.Near(*t, p)) {
      p = SearchSnapPoint(s.ctx, s.timeline, 1, *t - 1, &index, &kind);
      if (index < 0 || !s.Near(*t, p)) return false;
    }
  }
  *t = p;
  s.HitWhole(kind, p);
  return true;
}

// Rule 6: the edges of one event by mask.
bool SnapEventEdges(Snapper& s, const QZEVENT* event, uint32_t mask, int row, int64_t* t) {
  const int64_t fade = g_appPrefs.transitions.defaultSize;
  const int64_t start = event->start;
  const int64_t end = event->start + event->length;
  struct Candidate {
    uint32_t need;
    int64_t time;
    int32_t kind;
    bool allowed;
  };
  const Candidate candidates[] = {
      {kEdgeStart, start, kSnapEventStart, true},
      {kEdgesStarts, start + fade, kSnapEventStartPlusFade, event->length > fade},
      {kEdgeEnd, end, kSnapEventEnd, true},
      {kEdgesEnds, end - fade, kSnapEventEndLessFade, event->length > fade},
  };
  for (const Candidate& c : candidates) {
    if ((mask & c.need) != c.need || !c.allowed || !s.Near(*t, c.time)) continue;
    *t = c.time;
    s.HitRow(c.kind, c.time, row);
    return true;
  }
  return false;
}

// An excluded value that is no event: moving events are targets too.
const QZEVENT* const kExcludeNoneKeepMoving = reinterpret_cast<const QZEVENT*>(1);

bool Skipped(const QZEVENT* event, const QZEVENT* excluded) {
  if (excluded == kExcludeNoneKeepMoving) return false;
  if (excluded) return event == excluded;
  return (event->flags & kEventMoving) != 0;
}

// Rule 7: events of one track whose edges lie near t. The events are in start
// order: the walk starts at the insertion point of the window's low end less
// the transition size and looks back over a bounded run of earlier events for
// long ones whose end still reaches the window (the strip's visible list looks
// back the same way).
bool SnapTrackEvents(Snapper& s, int row, uint32_t mask, const QZEVENT* excluded, int64_t* t) {
  QZTRACK* track = TrackView_TrackAt(s.ctx, row);
  if (!track || !track->events || track->events->count == 0) return false;
  const int64_t fade = g_appPrefs.transitions.defaultSize;
  const int64_t low = *t - s.tol - fade;
  const int64_t high = *t + s.tol + fade;
  const int count = track->events->count;
  const int first = std::clamp(Track_FindInsertIndexForTime(track, low), 0, count);
  const int back = std::max(first - kVisibleLookBack, 0);
  for (int i = back; i < count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event->start > high) break;
    if (event->start + event->length < low) continue;
    if (Skipped(event, excluded)) continue;
    if (SnapEventEdges(s, event, mask, row, t)) return true;
  }
  return false;
}

int VisibleMiddleRow(const TrackViewContext* ctx) {
  const int count = TrackView_TrackCount(ctx);
  if (count == 0) return 0;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int first = TrackView_TrackIndexAtY(ctx, area.rect.top);
  int last = TrackView_TrackIndexAtY(ctx, area.rect.top + area.height - 1);
  if (first < 0) return 0;
  if (last < 0) last = count - 1;
  return (first + last) / 2;
}

// Whether a row has an event (not skipped) that starts or ends at t.
bool RowHasEdgeAt(const TrackViewContext* ctx, int row, const QZEVENT* excluded, int64_t t) {
  const QZTRACK* track = TrackView_TrackAt(ctx, row);
  for (int i = 0; track && track->events && i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event->start > t) break;
    if (!Skipped(event, excluded) && (event->start == t || event->start + event->length == t)) return true;
  }
  return false;
}

// The indicator of an all-events hit runs over every row with an edge at
// the snapped time, and over the row the search was centred on when given.
void WidenIndicatorOverEdges(Snapper& s, int givenRow, const QZEVENT* excluded, int64_t t) {
  if (!s.timeline || s.timeline->snap.wholeHeight) return;
  SnapIndicator& indicator = s.timeline->snap;
  for (int row = 0; row < TrackView_TrackCount(s.ctx); ++row) {
    if (row != givenRow && !RowHasEdgeAt(s.ctx, row, excluded, t)) continue;
    TrackRowLayout layout{};
    if (!TrackView_LayoutTrackRow(s.ctx, row, &layout)) continue;
    indicator.top = std::min<int>(indicator.top, layout.row.top);
    indicator.bottom = std::max<int>(indicator.bottom, layout.row.bottom);
  }
}

// Rule 8: all tracks, centre first, alternating outward.
bool SnapAllEvents(Snapper& s, int centre, uint32_t mask, const QZEVENT* excluded, int64_t* t) {
  if (!g_appPrefs.editing.snapToAllEvents) return false;
  const int count = TrackView_TrackCount(s.ctx);
  if (count == 0) return false;
  const int givenRow = centre >= 0 && centre < count ? centre : -1;
  if (givenRow < 0) centre = VisibleMiddleRow(s.ctx);
  const int steps = 2 * std::max(centre, count - centre) + 1;
  for (int k = 0; k < steps; ++k) {
    const int offset = (k + 1) / 2;
    const int row = (k % 2 == 1) ? centre + offset : centre - offset;
    if (row < 0 || row >= count) continue;
    if (SnapTrackEvents(s, row, mask, excluded, t)) {
      WidenIndicatorOverEdges(s, givenRow, excluded, *t);
      return true;
    }
  }
  return false;
}

// Rule 10: with the envelope tool, the first point of the current envelope
// (of a shown type, as the last paint found it) of the track under the
// pointer that is not before the window's start.
bool SnapEnvelopePoints(Snapper& s, const POINT* point, int64_t* t) {
  if (!point || TrackView_GetEditTool(s.ctx) != kSnapEnvelopeTool) return false;
  const QZTRACK* track = TrackView_TrackAt(s.ctx, TrackView_TrackIndexAtY(s.ctx, point->y));
  if (!track || EnvelopeList_Count(&track->envelopes) <= 0) return false;
  const EnvelopeList& list = track->envelopes;
  if (list.displayRect.bottom - list.displayRect.top == kUnpaintedEnvelopeHeight) return false;
  const Envelope* e = EnvelopeList_At(&list, list.currentEnvelope >= 0 ? list.currentEnvelope : 0);
  if (!e || (e->flags & kEnvelopeHiddenAtPaint)) return false;
  const tQZENVELOPE_PT* points = Envelope_Points(e);
  for (int32_t i = 0; i < Envelope_PointCount(e); ++i) {
    const int64_t time = list.start + points[i].time;
    if (time < *t - s.tol) continue;
    if (time > *t + s.tol) return false;
    *t = time;
    s.Hit(kSnapEnvelopePoint, time, list.displayRect.top, list.displayRect.bottom);
    return true;
  }
  return false;
}

// Rule 11: the boundaries of the envelope's track nearest t, the one at or
// before it first. A boundary where an event starts gives that start; one
// where an event only ends gives the unit before it (never below 0).
bool SnapEventBoundaries(Snapper& s, int row, int64_t* t) {
  const QZTRACK* track = TrackView_TrackAt(s.ctx, row);
  if (!track || !track->events) return false;
  int64_t before = INT64_MIN, after = INT64_MAX;
  bool beforeStarts = false, afterStarts = false;
  int boundaries = 0;
  const auto consider = [&](int64_t b, bool starts) {
    ++boundaries;
    if (b <= *t && b >= before) {
      beforeStarts = b == before ? (beforeStarts || starts) : starts;
      before = b;
    }
    if (b > *t && b <= after) {
      afterStarts = b == after ? (afterStarts || starts) : starts;
      after = b;
    }
  };
  for (int i = 0; i < track->events->count; ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    consider(event->start, true);
    consider(event->start + event->length, false);
  }
  if (boundaries < 2) return false;
  for (const auto& [b, starts] : {std::pair{before, beforeStarts}, std::pair{after, afterStarts}}) {
    if (b == INT64_MIN || b == INT64_MAX) continue;
    const int64_t target = starts ? b : std::max<int64_t>(b - 1, 0);
    if (!s.Near(*t, target)) continue;
    *t = target;
    s.HitRow(kSnapEventBoundary, target, row);
    return true;
  }
  return false;
}

bool SnapGrid(Snapper& s, int64_t* t) {
  if (!g_appPrefs.editing.snapToGrid || s.ctx->gridSpacing == 0.0) return false;
  const int64_t g = TrackView_SnapToGrid(s.ctx, *t);
  if (!s.Near(*t, g)) return false;
  *t = g;
  s.HitWhole(kSnapGrid, g);
  return true;
}

int RowOf(const TrackViewContext* ctx, const QZTRACK* track) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (TrackView_TrackAt(ctx, i) == track) return i;
  return -1;
}

int64_t SnapOffsetOf(const QZEVENT* event) { return event ? event->snapOffset : 0; }

}  // namespace

void TrackView_InvalidateSnapPoints(TrackViewContext* ctx) {
  if (MainTimeline* timeline = MainTimeline_FromContext(ctx)) timeline->snapPointsStale = 1;
}

int64_t TrackView_SnapTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time) {
  Snapper s = Begin(ctx);
  int64_t t = time;
  if (SnappingOn(snapState)) {
    SnapEnvelopePoints(s, point, &t) || SnapLoopEdges(s, &t) || SnapToSnapPoints(s, &t) || SnapAllEvents(s, -1, kEdgesBoth, nullptr, &t) ||
        SnapGrid(s, &t);
  }
  return Finish(s, t, true);
}

int64_t TrackView_SnapTimeWithCursor(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* track) {
  Snapper s{ctx, MainTimeline_FromContext(ctx), TrackView_SnapDistance(ctx)};
  int64_t t = time;
  if (SnappingOn(snapState)) {
    SnapCursor(s, &t) || SnapCursorOrSelectionEnd(s, &t) || SnapLoopEdges(s, &t) || SnapToSnapPoints(s, &t) ||
        SnapAllEvents(s, track ? RowOf(ctx, track) : -1, kEdgesBoth, nullptr, &t) || SnapGrid(s, &t);
  }
  return Finish(s, t, true);
}

int64_t TrackView_SnapTimeFresh(TrackViewContext* ctx, int snapState, int64_t time, QZTRACK* /*track*/) {
  ClearIndicatorKind(ctx);
  return TrackView_SnapTimeWithCursor(ctx, snapState, time, nullptr);
}

int64_t TrackView_SnapSelectionTime(TrackViewContext* ctx, int snapState, const POINT* point, int64_t time) {
  Snapper s = Begin(ctx);
  int64_t t = time;
  if (SnappingOn(snapState))
    SnapEnvelopePoints(s, point, &t) || SnapToSnapPoints(s, &t) || SnapAllEvents(s, -1, kEdgesBoth, nullptr, &t) || SnapGrid(s, &t);
  return Finish(s, t, true);
}

int64_t TrackView_SnapEventDrag(TrackViewContext* ctx, int snapState, const QZEVENT* lead, const QZEVENT* first,
                                const QZEVENT* last, int64_t time) {
  Snapper s = Begin(ctx);
  MainTimeline* timeline = s.timeline;
  const bool quantize = timeline && timeline->move.quantize;
  if (!lead || !SnappingOn(snapState)) return Finish(s, time, quantize);
  if (!first) first = lead;
  if (!last) last = lead;
  // The four candidate points and the offset of each from the lead's start.
  const int64_t offsets[4] = {SnapOffsetOf(lead), first->start - lead->start + SnapOffsetOf(first), lead->length,
                              last->start - lead->start + last->length};
  const int rows[4] = {RowOf(ctx, lead->track), RowOf(ctx, first->track), RowOf(ctx, lead->track),
                       RowOf(ctx, last->track)};
  const uint32_t trackMasks[4] = {kEdgesEnds, kEdgesEnds, kEdgesStarts, kEdgesStarts};
  auto stage = [&](auto&& rule) {
    for (int i = 0; i < 4; ++i) {
      int64_t p = time + offsets[i];
      if (rule(i, &p)) return p - offsets[i];
    }
    return INT64_MIN;
  };
  int64_t result = INT64_MIN;
  auto run = [&](auto&& rule) {
    if (result == INT64_MIN) result = stage(rule);
  };
  run([&](int, int64_t* p) { return SnapCursor(s, p); });
  run([&](int, int64_t* p) { return SnapCursorOrSelectionEnd(s, p); });
  run([&](int, int64_t* p) { return SnapLoopEdges(s, p); });
  run([&](int, int64_t* p) { return SnapToSnapPoints(s, p); });
  run([&](int i, int64_t* p) { return SnapTrackEvents(s, rows[i], trackMasks[i], nullptr, p); });
  run([&](int i, int64_t* p) { return SnapAllEvents(s, rows[i], kEdgesBoth, nullptr, p); });
  run([&](int i, int64_t* p) { return i < 2 && SnapGrid(s, p); });
  return Finish(s, result == INT64_MIN ? time : result, quantize);
}

namespace {

constexpr int32_t kDragModeRoll = 28;
constexpr int32_t kDragModeTrimStart = 6;
constexpr int32_t kDragModeTrimEnd = 7;
constexpr int32_t kDragModeSlide = 27;

// A start edge meets the media's markers in trims, slides and rolls, an end
// edge in plain end trims.
bool MediaMarkersForTrim(int dragMode, bool startEdge) {
  if (startEdge) return dragMode == kDragModeTrimStart || dragMode == kDragModeSlide || dragMode == kDragModeRoll;
  return dragMode == kDragModeTrimEnd;
}

// Rule 13: the loop points of the event's active take, one-sided towards
// the trimmed side (direction -1 for a start, +1 for an end). The take's
// loops repeat every media span from the event's start less its offset, both
// as they were when the trim began; only a looping event has points past the
// first loop's end.
bool SnapTakeLoopPoints(Snapper& s, const QZEVENT* event, int direction, int64_t* t) {
  const QZTAKE* take = event->activeTake;
  if (!take) return false;
  const int64_t L = Take_MediaSpan(event, take);
  if (L <= 0) return false;
  int64_t S = event->start, O = take->offset;
  if (s.timeline && s.timeline->trim && s.timeline->trim->event == event) {
    S = s.timeline->trim->beginStart;
    O = s.timeline->trim->beginTakeOffset;
  }
  const int64_t d = std::clamp(direction, -1, 1);
  const int64_t lo = *t - s.tol - d * s.tol, hi = *t + s.tol - d * s.tol;
  const bool loops = (event->flags & QZEVENT_F_LOOP) != 0;
  int64_t target = 0;
  if (EnvelopeList_Find(&event->envelopes, kEnvVelocity) != nullptr) {
    // A velocity envelope bends the media's time: the loop point is where
    // the loop count of the media position changes, found by halving the
    // window.
    auto loopOf = [&](int64_t u) {
      double velocity = 1.0;
      int point = -1;
      const int64_t m = Event_VelocityIntegral(event, u - S, &velocity, &point) + O;
      return m >= 0 ? m / L : -((-m + L - 1) / L);
    };
    int64_t a = lo, b = hi;
    const int64_t first = loopOf(a), last = loopOf(b);
    if (first == last) return false;
    while (b - a > 1) {
      const int64_t mid = a + (b - a) / 2;
      if (loopOf(mid) != first) b = mid;
      else a = mid;
    }
    const int64_t n = std::max(loopOf(b), first);
    if (!loops && (n < 0 || n > 1)) return false;
    target = b;
  } else {
    const int64_t x = *t - S + O + L / 2;
    int64_t n = x / L;
    if (x % L != 0 && x < 0) --n;
    if (!loops) n = std::clamp<int64_t>(n, 0, 1);
    target = n * L + S - O;
  }
  if (target < lo || target > hi) return false;
  *t = target;
  TrackRowLayout layout{};
  if (TrackView_LayoutTrackRow(s.ctx, RowOf(s.ctx, event->track), &layout))
    s.Hit(kSnapTakeLoopPoint, target, layout.row.top, layout.row.top + (layout.row.bottom - layout.row.top) / 3);
  else
    s.HitWhole(kSnapTakeLoopPoint, target);
  return true;
}

// Rule 14 without a velocity envelope: the media position of timeline time
// t, wrapped into the stream on a looping event, else kept inside it.
int64_t MediaPositionAt(const QZEVENT* event, int64_t streamLength, int64_t t) {
  const double rate = event->rate > 0.0 ? event->rate : 1.0;
  // A velocity envelope bends the event's time before the take's offset and rate apply.
  const int64_t played = Event_VelocityIntegral(event, t - event->start, nullptr, nullptr);
  int64_t p = static_cast<int64_t>(std::floor(static_cast<double>(played + event->activeTake->offset) * rate));
  if (event->flags & QZEVENT_F_LOOP) {
    p %= streamLength;
    if (p < 0) p += streamLength;
  }
  return std::clamp<int64_t>(p, 0, streamLength - 1);
}

// Rule 12: the marker table entry of the event's media whose position lies
// inside the mapped window and nearest the mapped time; then the timeline
// time at which the media reaches it, by halving the window.
bool SnapMediaMarkers(Snapper& s, const QZEVENT* event, int64_t* t) {
  if (!event || !g_appPrefs.editing.snapToMarkers || !g_appPrefs.editing.showEventMediaMarkers) return false;
  const QZTAKE* take = event->activeTake;
  QZMEDIA* media = take ? take->media : nullptr;
  if (!media) return false;
  const MediaStream* stream = Take_GetStream(take);
  const int64_t streamLength = stream && stream->length > 0 ? stream->length : 0;
  if (streamLength <= 0) return false;
  const MediaMarkerTable* table = media->GetMarkerTable();
  if (!table || table->empty()) return false;
  const int64_t lo = *t - s.tol, hi = *t + s.tol;
  const int64_t mlo = MediaPositionAt(event, streamLength, lo), mhi = MediaPositionAt(event, streamLength, hi);
  const int64_t mt = MediaPositionAt(event, streamLength, *t);
  const MediaMarkerTableEntry* best = nullptr;
  for (const MediaMarkerTableEntry& m : *table) {
    if (m.position < std::min(mlo, mhi) || m.position > std::max(mlo, mhi)) continue;
    if (!best || std::llabs(m.position - mt) < std::llabs(best->position - mt)) best = &m;
  }
  if (!best) return false;
  // The half of the window in which the media position passes the marker.
  int64_t a = lo, b = hi;
  while (b - a > 1) {
    const int64_t mid = a + (b - a) / 2;
    const int64_t pa = MediaPositionAt(event, streamLength, a), pm = MediaPositionAt(event, streamLength, mid);
    if (best->position >= std::min(pa, pm) && best->position <= std::max(pa, pm)) b = mid;
    else a = mid;
  }
  const int64_t target = MediaPositionAt(event, streamLength, a) >= best->position ? a : b;
  *t = TrackView_QuantizeToFrame(s.ctx, target);
  s.HitRow(best->kind == kMarkerTableMarker ? kSnapMediaMarker : kSnapMediaRegion, *t, RowOf(s.ctx, event->track));
  return true;
}

// The trim entries: cursor, cursor or selection end, loop edges, snap
// points, the other events of the trimmed event's track (ends then starts for
// a start edge, starts then ends for an end edge; a roll's start edge skips
// the ends, which are its partner's moving edge), all events, grid.
int64_t SnapTrimEdge(void* context, int snapState, int takeSnap, const QZEVENT* event, int64_t time,
                     bool startEdge) {
  auto* ctx = static_cast<TrackViewContext*>(context);
  Snapper s = Begin(ctx);
  const bool quantize = s.timeline && s.timeline->move.quantize;
  const int direction = startEdge ? -1 : 1;
  int64_t t = time;
  if (event && !SnappingOn(snapState)) {
    // Snapping off for this edit: the take's loop points still hold when
    // asked, unless Shift turned the switch off.
    if (takeSnap && snapState == 1) SnapTakeLoopPoints(s, event, direction, &t);
    return Finish(s, t, quantize);
  }
  if (!event) return Finish(s, time, quantize);
  const int row = RowOf(ctx, event->track);
  const bool roll = ctx->dragMode == kDragModeRoll;
  const uint32_t firstMask = startEdge ? kEdgesEnds : kEdgesStarts;
  const uint32_t secondMask = startEdge ? kEdgesStarts : kEdgesEnds;
  SnapCursor(s, &t) || SnapCursorOrSelectionEnd(s, &t) || SnapLoopEdges(s, &t) || SnapToSnapPoints(s, &t) ||
      (takeSnap && snapState == 1 && SnapTakeLoopPoints(s, event, direction, &t)) ||
      (!(startEdge && roll) && SnapTrackEvents(s, row, firstMask, event, &t)) ||
      SnapTrackEvents(s, row, secondMask, event, &t) ||
      (MediaMarkersForTrim(ctx->dragMode, startEdge) &&
       !(startEdge && EnvelopeList_Find(&event->envelopes, kEnvVelocity) != nullptr) && SnapMediaMarkers(s, event, &t)) ||
      SnapAllEvents(s, row, startEdge && roll ? kEdgeStart : kEdgesBoth, event, &t) || SnapGrid(s, &t);
  return Finish(s, t, quantize);
}

}  // namespace

bool TrackView_SnapToMediaMarkers(TrackViewContext* ctx, const QZEVENT* event, int64_t time, int64_t* out) {
  Snapper s = Begin(ctx);
  int64_t t = time;
  const bool hit = SnapMediaMarkers(s, event, &t);
  UpdateIndicator(ctx);
  if (hit && out) *out = t;
  return hit;
}

int64_t TrackView_SnapTrimStart(void* ctx, int snapState, int takeSnap, const QZEVENT* event, int64_t time) {
  return SnapTrimEdge(ctx, snapState, takeSnap, event, time, true);
}

int64_t TrackView_SnapTrimEnd(void* ctx, int snapState, int takeSnap, const QZEVENT* event, int64_t time) {
  return SnapTrimEdge(ctx, snapState, takeSnap, event, time, false);
}

int64_t TrackView_SnapRange(TrackViewContext* ctx, int snapState, QZTRACK* track, int64_t start, int64_t length) {
  Snapper s = Begin(ctx);
  if (!SnappingOn(snapState)) return Finish(s, start, true);
  const int row = track ? RowOf(ctx, track) : -1;
  int64_t t = start;
  auto onStart = [&](auto&& rule) {
    int64_t p = start;
    if (!rule(&p)) return false;
    t = p;
    return true;
  };
  auto onEnd = [&](auto&& rule) {
    int64_t p = start + length;
    if (!rule(&p)) return false;
    t = p - length;
    return true;
  };
  auto cursor = [&](int64_t* p) { return SnapCursor(s, p); };
  auto cursorEnd = [&](int64_t* p) { return SnapCursorOrSelectionEnd(s, p); };
  auto loop = [&](int64_t* p) { return SnapLoopEdges(s, p); };
  auto points = [&](int64_t* p) { return SnapToSnapPoints(s, p); };
  auto ends = [&](int64_t* p) { return SnapTrackEvents(s, row, kEdgesEnds, kExcludeNoneKeepMoving, p); };
  auto starts = [&](int64_t* p) { return SnapTrackEvents(s, row, kEdgesStarts, kExcludeNoneKeepMoving, p); };
  auto all = [&](int64_t* p) { return SnapAllEvents(s, row, kEdgesBoth, kExcludeNoneKeepMoving, p); };
  auto origin = [&](int64_t* p) { return SnapDragOrigin(s, p); };
  auto grid = [&](int64_t* p) { return SnapGrid(s, p); };
  onStart(cursor) || onStart(origin) || onEnd(cursor) || onStart(cursorEnd) || onEnd(cursorEnd) || onStart(loop) ||
      onEnd(loop) || onStart(points) || onEnd(points) || onStart(ends) || onEnd(starts) || onStart(all) ||
      onEnd(all) || onStart(grid);
  return Finish(s, t, true);
}

bool TrackView_EditSnaps(int snapState) { return SnappingOn(snapState); }

int64_t TrackView_SnapEnvelopeTime(TrackViewContext* ctx, QZTRACK* track, int64_t time) {
  if (!ctx) return time;
  Snapper s{ctx, MainTimeline_FromContext(ctx), TrackView_SnapDistance(ctx)};
  int64_t t = time;
  const int row = track ? RowOf(ctx, track) : -1;
  SnapCursor(s, &t) || SnapCursorOrSelectionEnd(s, &t) || SnapLoopEdges(s, &t) || SnapToSnapPoints(s, &t) ||
      (row >= 0 && SnapEventBoundaries(s, row, &t)) || SnapAllEvents(s, row, kEdgesBoth, nullptr, &t) ||
      SnapGrid(s, &t);
  return Finish(s, t, false);
}

int64_t TrackView_SnapTimeToTargets(TrackViewContext* ctx, int64_t time, int direction, int* found) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  int index = -1, kind = 0;
  const int n = direction >= 0 ? 1 : -1;
  int64_t c = timeline ? SearchSnapPoint(ctx, timeline, n, time, &index, &kind)
                       : (n > 0 ? TimelineEnd(ctx) : 0);
  bool any = index >= 0;
  if (g_appPrefs.editing.loopRegionLink < 2 && (ctx->state & kStateLoopOn)) {
    const int64_t ls = ctx->loopStart, le = ctx->loopStart + ctx->loopLength;
    if (n > 0) {
      if (time < ls && ls < c) c = ls, any = true;
      if (time < le && le < c) c = le, any = true;
    } else if (c < le && le < time) {
      c = le, any = true;
    } else if (c < ls && ls < time) {
      c = ls, any = true;
    }
  }
  if (found) *found = any ? 1 : 0;
  return c;
}

void TrackView_ClearSnapIndicator(TrackViewContext* ctx) {
  ClearIndicatorKind(ctx);
  UpdateIndicator(ctx);
}

int32_t TrackView_SnapKind(const TrackViewContext* ctx) {
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  return timeline ? timeline->snap.kind : kSnapNone;
}

void TrackView_PaintSnapIndicator(TrackViewContext* ctx, HDC dc) {
  MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline) return;
  SnapIndicator& s = timeline->snap;
  s.repaintPending = 0;
  if (s.kind == kSnapNone) return;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int x = TrackView_TimeToX(ctx, s.time);
  if (x < area.rect.left || x >= area.rect.left + area.width) return;
  const int top = s.wholeHeight ? area.rect.top : s.top;
  const int bottom = s.wholeHeight ? area.rect.top + area.height : s.bottom;
  HBRUSH brush = CreateSolidBrush(s.colour);
  if (!brush) return;
  RECT line = {x, top, x + 1, bottom};
  FillRect(dc, &line, brush);
  DeleteObject(brush);
}

bool TrackView_QuantizesEditOf(const QZEVENT* const* events, int count) {
  if (!g_appPrefs.editing.quantizeToFrames) return false;
  if (!g_appPrefs.editing.noFrameQuantizeForAudioOnly) return true;
  for (int i = 0; i < count; ++i)
    if (events[i] && events[i]->type != QZTRACK_AUDIO) return true;
  return count == 0;
}

COLORREF TrackView_SnapColour(int index) {
  // The snap colours follow the track colours in the colour set's envelope part.
  static const int first = [] {
    for (int i = 0; i < kEnvelopeColourCount; ++i)
      if (lstrcmpW(SkinColors_EnvelopeKey(i), L"SnapCursor") == 0) return i;
    return -1;
  }();
  if (first < 0 || index < 0 || first + index >= kEnvelopeColourCount) return RGB(255, 255, 255);
  return SkinColors_LiveSet().envelope.colours[first + index];
}
