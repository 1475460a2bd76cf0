/*
 * Hit-tests and paints the transitions between overlapping events, with the small buttons that
 * stand on them. The work rests on a track's overlap spans: a span with both `first` and `second`
 * set is an overlap, one with `first` alone is a single event. The lane and band tests turn x into
 * a time, pick a span, store its event in the timeline's hit and return a part code. Expanded
 * tracks show buttons in their transition lane, others on label strips. Painting and hit testing
 * take button centres from the same helpers, so a change there moves both together.
 */
#include "timeline/edit/transitionlane.h"

#include <algorithm>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzuifont.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/paint/transitionlabels.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

// A transition's button stands 11 pixels left of its end, 7 above the
// lane's bottom, on transitions wider than 28 pixels.
constexpr int kButtonInsetFromEnd = 11;
constexpr int kButtonAboveBottom = 7;
constexpr int kMinButtonSpanPixels = 28;
constexpr UINT IDS_TRANSITION_LANE_TRANSITION_BUTTON = 2014;
constexpr int kTransitionLanePieceInset = 2;  // event pieces stand 2 pixels inside the row, 3 above its bottom
constexpr int kTransitionLanePieceBottomInset = 3;
// Neighbouring spans examined on either side of the one under the pointer.
constexpr int kNeighbourSpans = 2;
// The transition band of a row not expanded: a line of the label font and
// three pixels, at most half the event's height, across the event's middle.
constexpr int kBandFont = 110;
constexpr int kBandExtraPixels = 3;
// Stands in for the label font's height when measuring it gives zero or less.
constexpr int kBandFallbackTextHeight = 13;

// The end is exclusive, so a lookup that must land inside the event uses this value minus 1.
int64_t TransitionLaneEndOf(const QZEVENT* e) { return e->start + e->length; }

// Whether the first event lies wholly within the second, shared ends included: 100 to 200 is
// nested in 50 to 200. The test runs one way, so a first event that encloses the second does not
// count. Both events must be set.
bool Nested(const OverlapSpan& span) {
  return span.second->start <= span.first->start && TransitionLaneEndOf(span.first) <= TransitionLaneEndOf(span.second);
}

uint32_t ButtonPartOf(const OverlapSpan& span) {
  return span.fadeOutSide ? kPartTransitionOutButton : kPartTransitionInButton;
}

// The button of a two-event span on row `index`, when it is shown.
bool SpanButton(const TrackViewContext* ctx, const OverlapSpan& span, int index, POINT* centre) {
  // A span of a single event has no second event and so gets no button, which lets the painter
  // pass in spans of either kind.
  if (!g_appPrefs.editing.showEventButtons || !span.first || !span.second) return false;
  const int xs = TrackView_TimeToX(ctx, span.start);
  const int xe = TrackView_TimeToX(ctx, span.end);
  RECT lane{};
  // The width test is strict: a span from x 100 to 128 has no button, while 100 to 129 has one
  // centred at x 118.
  if (xe - xs <= kMinButtonSpanPixels || !TrackView_ExpandedLaneRect(ctx, index, kLaneTransition, &lane)) return false;
  *centre = POINT{xe - kButtonInsetFromEnd, lane.bottom - kButtonAboveBottom};
  return true;
}

// A video track that is not expanded names an event's transition in a label
// strip at the event's top; its button stands at the strip's right end.
bool LabelButton(const TrackViewContext* ctx, const QZEVENT* event, int index, int side, POINT* centre) {
  // The counterpart of SpanButton: this one refuses expanded tracks, so a track shows buttons in
  // one of the two places and not in both.
  if (!g_appPrefs.editing.showEventButtons || !event || !event->track || Track_IsLayersExpanded(event->track))
    return false;
  TrackRowLayout row{};
  if (!TrackView_LayoutTrackRow(ctx, index, &row)) return false;
  const int top = row.eventArea.top + kTransitionLanePieceInset;
  const int bottom = row.eventArea.bottom - kTransitionLanePieceBottomInset;
  int64_t from = 0, to = 0;
  int stripHeight = 0;
  // The strip's height is worked out from the height of the event piece, so the row has to be laid
  // out before this call. Side 0 is the fade-in, 1 the fade-out.
  if (!Transition_LabelSpan(event, side, bottom - top, &from, &to, &stripHeight)) return false;
  const int xs = TrackView_TimeToX(ctx, from);
  const int xe = TrackView_TimeToX(ctx, to);
  if (xe - xs <= kMinButtonSpanPixels) return false;
  *centre = POINT{xe - kButtonInsetFromEnd, top + 1 + stripHeight - kButtonAboveBottom};
  return true;
}

// The square is half-open on both axes: the left and top borders hit, the right and bottom ones do
// not, which makes it exactly twice the half size wide.
bool InButton(POINT c, int x, int y) {
  return x >= c.x - kEventButtonHitHalf && x < c.x + kEventButtonHitHalf && y >= c.y - kEventButtonHitHalf &&
         y < c.y + kEventButtonHitHalf;
}

void DrawButton(HDC dc, POINT c, bool held) {
  RECT r{c.x - kEventButtonSize / 2 + 1, c.y - kEventButtonSize / 2 + 1, c.x + kEventButtonSize / 2 - 1,
         c.y + kEventButtonSize / 2 - 1};
  const ToolButtonState state{true, false, held, false, false};
  DrawToolButtonFace(dc, &r, state);
  DrawToolButtonFrame(dc, &r, state);
  // Two crossing ramps: the picture of a transition.
  const int d = held ? 1 : 0;
  // A held button's picture moves one pixel right and down, so that it looks pressed in.
  const int cx = c.x + d, cy = c.y + d;
  // The division rounds toward zero, so k of -1, 0 and 1 share the centre row. At k = -4 the two
  // boxes stand 2 pixels below and 2 above the centre, and at k = 4 they have changed places.
  for (int k = -4; k <= 4; ++k) {
    FillBox(dc, cx + k, cy - k / 2, cx + k + 1, cy - k / 2 + 1, RGB(0, 0, 0));
    FillBox(dc, cx + k, cy + k / 2, cx + k + 1, cy + k / 2 + 1, RGB(0, 0, 0));
  }
}

// Event and part must both match, which keeps the in and out buttons of one event apart. A null
// timeline gives false.
bool Held(const MainTimeline* timeline, const QZEVENT* event, uint32_t part) {
  return timeline && timeline->buttonEvent == event && timeline->buttonPart == part &&
         (timeline->buttonInside || timeline->buttonOpen);
}

// Index and pointer are written together so that they name the same event. The timeline must not
// be null.
void Choose(MainTimeline* timeline, QZTRACK* track, QZEVENT* event) {
  timeline->hit.eventIndex = Track_IndexOfEvent(track, event);
  timeline->hit.event = event;
}

// A span of two events: the transition itself, a nested event's edge, the
// transition's button or one of its ends.
uint32_t TransitionTest(TrackViewContext* ctx, MainTimeline* timeline, QZTRACK* track, int index,
                        const OverlapSpan& span, int x, int y, int64_t t, int64_t slop) {
  // Chosen before any test, so that whichever part is returned, the hit already names the span's
  // first event.
  Choose(timeline, track, span.first);
  uint32_t part = kPartTransition;
  if (Nested(span)) part = span.fadeOutSide ? kPartEventRightEdge : kPartEventLeftEdge;
  POINT c{};
  // The button is tested before the ends because it stands close to the span's end, where the
  // end's slop could otherwise take its clicks.
  if (SpanButton(ctx, span, index, &c) && InButton(c, x, y)) {
    TrackView_SetHitTooltip(ctx, IDS_TRANSITION_LANE_TRANSITION_BUTTON);
    return ButtonPartOf(span);
  }
  const int xs = TrackView_TimeToX(ctx, span.start);
  const int xe = TrackView_TimeToX(ctx, span.end);
  // In a narrow span the two end zones would crowd out the middle, so the whole span answers as
  // one part.
  if (xe - xs < kTransitionEndZoneMinPixels) return part;
  const bool autoCrossfade = g_appPrefs.autoCrossfade != 0;
  // The end is tested before the start and wins where both are within the slop. A nested event
  // offers its far end as a fade edge whatever the preference; a plain overlap has separate ends
  // only with automatic crossfades on, and otherwise answers as the transition itself.
  if (std::llabs(t - span.end) <= slop) {
    if (part == kPartEventLeftEdge) return kPartTransitionFadeInEdge;
    if (part == kPartTransition && autoCrossfade) return kPartTransitionCrossfadeEnd;
  } else if (std::llabs(t - span.start) <= slop) {
    if (part == kPartEventRightEdge) return kPartTransitionFadeOutEdge;
    if (part == kPartTransition && autoCrossfade) return kPartEventLeftEdge;
  }
  return part;
}

// The cut at the start of span `j`: the event before it ends where this one
// begins, with no overlap between them.
uint32_t CutTest(MainTimeline* timeline, QZTRACK* track, const OverlapSpan& span, int j) {
  OverlapSpan before{};
  if (j <= 0 || !span.first || !TrackOverlaps_Span(track, j - 1, &before)) return 0;
  // The span before must hold one event, and a different one: a gap is no cut, nor is the same
  // event carrying on. The hit is left untouched on these early returns.
  if (!before.first || before.second || before.first == span.first) return 0;
  Choose(timeline, track, span.first);
  // The earlier event still running past the later one's start: its start is an edge of its own.
  return TransitionLaneEndOf(before.first) > span.first->start ? uint32_t{kPartEventLeftEdge} : uint32_t{kPartTransitionCut};
}

}  // namespace

// Returns kPartTrackRow when nothing is hit. It reads the overlap list as it stands, unlike
// TransitionLane_BandHit, which brings a stale one up to date first.
uint32_t TransitionLane_HitTest(TrackViewContext* ctx, MainTimeline* timeline, QZTRACK* track, int index, int x,
                                int y) {
  const int count = TrackOverlaps_Count(track);
  if (count == 0) return kPartTrackRow;
  const int64_t t = TrackView_XToTime(ctx, x);
  const int64_t slop = TrackView_PixelsToDuration(ctx, kEdgeSlopPixels);
  int at = TrackOverlaps_IndexAt(track, t);
  // A pointer just left of a span may find none at its own time, so a second lookup one slop
  // further right still reaches the span's start.
  if (at < 0) at = TrackOverlaps_IndexAt(track, t + slop);
  if (at < 0) return kPartTrackRow;
  // The span under the pointer first, then the nearer neighbours that start within the slop.
  int order[1 + 2 * kNeighbourSpans] = {at, at - 1, at + 1, at - 2, at + 2};
  for (int j : order) {
    OverlapSpan span{};
    if (!TrackOverlaps_Span(track, j, &span)) continue;
    // The span under the pointer is always examined; a neighbour needs one of its ends within the
    // slop. Indexes that run off the list were dropped by the failed lookup above.
    const bool nearEdge = std::llabs(span.start - t) <= slop || std::llabs(span.end - t) <= slop;
    if (j != at && !nearEdge) continue;
    if (span.first && span.second) {
      if (j != at && !(t >= span.start - slop && t <= span.end + slop)) continue;
      return TransitionTest(ctx, timeline, track, index, span, x, y, t, slop);
    }
    // Cuts are looked for at span starts alone. A pointer just left of a cut lies in the earlier
    // event's span, and the cut can then be found as the start of the next neighbour.
    if (std::llabs(span.start - t) <= slop)
      if (const uint32_t cut = CutTest(timeline, track, span, j)) return cut;
  }
  return kPartTrackRow;
}

// Answers 0 for a miss, not kPartTrackRow as the lane's test does. No neighbours are tried: the
// pointer's time must fall in an overlap.
uint32_t TransitionLane_BandHit(TrackViewContext* ctx, MainTimeline* timeline, QZTRACK* track, int index, int x,
                                int y) {
  if (!ctx || !timeline || !track || track->type != QZTRACK_VIDEO || Track_IsLayersExpanded(track)) return 0;
  // A stale overlap list is not rebuilt in the middle of a drag; the test gives up instead, as it
  // does when the update fails.
  if (!TrackOverlaps_Current(track) && (ctx->dragMode != 0 || !TrackOverlaps_Update(track))) return 0;
  const int64_t t = TrackView_XToTime(ctx, x);
  OverlapSpan span{};
  if (!TrackOverlaps_Span(track, TrackOverlaps_IndexAt(track, t), &span) || !span.first || !span.second) return 0;
  // The transition plays on the shown event's side of the span, through its progress envelope.
  const EnvelopeList* progress = &span.first->video.transitionEnvelopes[span.fadeOutSide ? 1 : 0];
  // One progress envelope with a point is enough to count as a transition. An overlap without any
  // has no band to hit.
  bool hasPoints = false;
  for (int32_t i = 0; i < EnvelopeList_Count(progress) && !hasPoints; ++i)
    hasPoints = Envelope_PointCount(EnvelopeList_At(progress, i)) > 0;
  if (!hasPoints) return 0;
  TrackRowLayout row{};
  if (!TrackView_LayoutTrackRow(ctx, index, &row)) return 0;
  const int top = row.eventArea.top + kTransitionLanePieceInset;
  const int bottom = row.eventArea.bottom - kTransitionLanePieceBottomInset;
  const int text = QzGetUIFontTextHeight(kBandFont, L"Ag");
  // With a text height of 13 and a piece from y 10 to 50, the band is 16 high and covers y 22 to
  // 37. A piece from 10 to 30 caps it at 10, starting at y 15.
  const int height = std::min((text > 0 ? text : kBandFallbackTextHeight) + kBandExtraPixels, (bottom - top) / 2);
  const int bandTop = (top + bottom - height) / 2;
  // A row too low to leave any height has no band.
  if (height <= 0 || y < bandTop || y >= bandTop + height) return 0;
  return TransitionTest(ctx, timeline, track, index, span, x, y, t,
                        TrackView_PixelsToDuration(ctx, kEdgeSlopPixels));
}

// Returns 0 off the buttons and does not set the timeline's hit. The fade-in side is tried first,
// so it wins if the two squares overlap.
uint32_t TransitionLane_LabelButtonHit(TrackViewContext* ctx, const QZEVENT* event, int index, int x, int y) {
  for (int side = 0; side < 2; ++side) {
    POINT c{};
    if (LabelButton(ctx, event, index, side, &c) && InButton(c, x, y)) {
      TrackView_SetHitTooltip(ctx, IDS_TRANSITION_LANE_TRANSITION_BUTTON);
      return side ? kPartTransitionOutButton : kPartTransitionInButton;
    }
  }
  return 0;
}

// Any part other than the out button is taken as the in button. False means that no button is
// shown there, and the centre must not be used.
bool TransitionLane_ButtonCentre(const TrackViewContext* ctx, const QZEVENT* event, int index, uint32_t part,
                                 POINT* centre) {
  if (!event || !event->track) return false;
  const QZTRACK* track = event->track;
  const bool fadeOut = part == kPartTransitionOutButton;
  if (!Track_IsLayersExpanded(track)) return LabelButton(ctx, event, index, fadeOut ? 1 : 0, centre);
  int j = TrackOverlaps_IndexAt(track, fadeOut ? TransitionLaneEndOf(event) - 1 : event->start);
  // The span at the event's edge may belong to another event, so the search walks inward,
  // backwards from the end or forwards from the start, over at most five spans.
  for (int n = 0; j >= 0 && n < 2 * kNeighbourSpans + 1; ++n, fadeOut ? --j : ++j) {
    OverlapSpan span{};
    if (!TrackOverlaps_Span(track, j, &span)) break;
    if (span.first == event && span.second && span.fadeOutSide == fadeOut) return SpanButton(ctx, span, index, centre);
  }
  return false;
}

// Null unless `first` is the span's first event and the other event reaches the span's end: for a
// span ending at 200, a second event ending at 180 is no partner.
QZEVENT* TransitionLane_Partner(QZTRACK* track, const QZEVENT* first, int64_t time) {
  OverlapSpan span{};
  const int j = TrackOverlaps_IndexAt(track, time);
  if (j < 0 || !TrackOverlaps_Span(track, j, &span) || span.first != first || !span.second) return nullptr;
  return TransitionLaneEndOf(span.second) >= span.end ? span.second : nullptr;
}

void TransitionLane_PaintButtons(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  if (!g_appPrefs.editing.showEventButtons || !ctx->project) return;
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int left = std::max<int>(clip ? clip->left : area.rect.left, area.rect.left);
  const int right = std::min<int>(clip ? clip->right : area.rect.left + area.width, area.rect.left + area.width);
  // Widened by a button's size on both sides, so that a button partly under the clip's edge is
  // painted too.
  const int64_t from = TrackView_XToTime(ctx, left - kEventButtonSize);
  const int64_t to = TrackView_XToTime(ctx, right + kEventButtonSize);
  const int rows = TrackView_TrackCount(ctx);
  for (int index = 0; index < rows; ++index) {
    TrackRowLayout row{};
    if (!TrackView_LayoutTrackRow(ctx, index, &row)) break;
    // Rows run downwards: one above the area or clip is skipped, and the first one below ends the
    // loop. The clip is given a button's size of slack here as well.
    if (row.row.bottom <= area.rect.top || (clip && row.row.bottom + kEventButtonSize <= clip->top)) continue;
    if (row.row.top >= area.rect.top + area.height || (clip && row.row.top - kEventButtonSize >= clip->bottom)) break;
    QZTRACK* track = TrackView_TrackAt(ctx, index);
    if (!track || track->type != QZTRACK_VIDEO || !track->events) continue;
    if (!Track_IsLayersExpanded(track)) {
      // The label strips' buttons, at the strips' right ends.
      const int first = std::max(Track_FindInsertIndexForTime(track, from) - kVisibleLookBack, 0);
      // The walk starts some events early because an event that began before the range can still
      // reach into it. Stopping at the first later start relies on the events being in order of
      // start time.
      for (int i = first; i < track->events->count; ++i) {
        const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
        if (event->start > to) break;
        if (event->start + event->length < from) continue;
        for (int side = 0; side < 2; ++side) {
          POINT c{};
          const uint32_t part = side ? kPartTransitionOutButton : kPartTransitionInButton;
          if (LabelButton(ctx, event, index, side, &c)) DrawButton(dc, c, Held(timeline, event, part));
        }
      }
      continue;
    }
    // When no span holds the range's start the index is negative, and the walk begins at the first
    // span.
    int j = std::max(TrackOverlaps_IndexAt(track, from), 0);
    for (OverlapSpan span{}; TrackOverlaps_Span(track, j, &span) && span.start <= to; ++j) {
      POINT c{};
      // Spans that end before the range are passed over, as are single events and narrow overlaps,
      // for which SpanButton answers false.
      if (span.end < from || !SpanButton(ctx, span, index, &c)) continue;
      DrawButton(dc, c, Held(timeline, span.first, ButtonPartOf(span)));
    }
  }
}
