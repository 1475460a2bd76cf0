/*
 * Answers where a bar's part lies and which help topic belongs to a point. Both orientations first
 * refresh the thumb, then turn the stored boundary positions into adjoining spans, so each part
 * ends where its neighbour starts. TrackView_BarPartRect picks the orientation and serves the
 * item-rectangle request, while the help functions go the other way, from a point to a part code
 * through the bars' hit tests.
 */
#include "timeline/view/trackviewbarparts.h"

#include <algorithm>

#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/trackviewvbar.h"

namespace {

// The part code sits in the low 16 bits of a hit-test result; the rest must be masked off before
// comparing.
constexpr uint32_t kBarPartMask = 0xffff;

// [from, to) along the bar, across its whole breadth.
bool BarPartSpan(const TrackViewPane& pane, bool horizontal, LONG from, LONG to, RECT* rect) {
  // An empty span, such as 40 to 40, means the part is not shown; rect is then left untouched.
  if (from >= to) return false;
  if (horizontal) *rect = {from, pane.rect.top, to, pane.rect.top + pane.height};
  else *rect = {pane.rect.left, from, pane.rect.left + pane.width, to};
  return true;
}

// The thumb's parts along a bar: the edge zones reach `reach` pixels outside
// the thumb and `zone` into it (as the bars' hit tests find them).
struct BarThumbSpans {
  // Four cuts that split the track into page back, start edge, body, end edge and page forward.
  LONG pageBackEnd, bodyStart, bodyEnd, pageForwardStart;
};
// A thumb from 100 to 160 with reach 6 and zone 8 gives 94, 108, 152 and 166: the start edge is 94
// to 108, the body 108 to 152 and the end edge 152 to 166.
BarThumbSpans BarThumbSpansOf(LONG from, LONG to, int reach, int zone) {
  return {from - reach, from + zone, to - zone, to + reach};
}

constexpr int kBarPartEdgeReach = 6;
// Without edge zones the reach is 0, so the page parts run right up to the thumb.
int BarPartReach(const TrackViewPane* pane) { return (pane->flags & kBarFlagNoEdgeZones) ? 0 : kBarPartEdgeReach; }

bool HorizontalBarPart(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, RECT* rect) {
  TrackView_HBarComputeThumb(ctx);
  const TrackViewHorizontalData& bar = pane->data.horizontal;
  const LONG left = pane->rect.left, right = pane->rect.left + pane->width;
  const int e = BarPartReach(pane);
  // The zone inside the thumb grows with its length up to three times the reach. With reach 6, a
  // thumb of kBarMinThumb gets 4 pixels, one 30 longer gets 14, and from 42 longer on it stays at
  // 18.
  const BarThumbSpans t = BarThumbSpansOf(bar.thumb.left, bar.thumb.right, e,
                               std::min<int>(3 * e, (bar.thumb.right - bar.thumb.left - kBarMinThumb) / 3 + 4));
  const bool thumb = bar.timelineLength > 0;
  switch (part) {
    case kBarArrowBack: return BarPartSpan(*pane, true, left, bar.trackStartX, rect);
    // With no thumb the whole track counts as page back, and the thumb parts and page forward
    // report false.
    case kBarPageBack: return BarPartSpan(*pane, true, bar.trackStartX, thumb ? t.pageBackEnd : bar.trackEndX, rect);
    case kBarThumbStartEdge: return thumb && BarPartSpan(*pane, true, t.pageBackEnd, t.bodyStart, rect);
    case kBarThumbBody: return thumb && BarPartSpan(*pane, true, t.bodyStart, t.bodyEnd, rect);
    case kBarThumbEndEdge: return thumb && BarPartSpan(*pane, true, t.bodyEnd, t.pageForwardStart, rect);
    case kBarPageForward: return thumb && BarPartSpan(*pane, true, t.pageForwardStart, bar.trackEndX, rect);
    case kBarArrowForward: return BarPartSpan(*pane, true, bar.trackEndX, bar.zoomInX, rect);
    case kBarZoomIn: return BarPartSpan(*pane, true, bar.zoomInX, bar.sliderX, rect);
    case kBarZoomSlider: return BarPartSpan(*pane, true, bar.sliderX, bar.zoomOutX, rect);
    case kBarZoomOut: return BarPartSpan(*pane, true, bar.zoomOutX, bar.cornerX, rect);
    case kBarCorner: return BarPartSpan(*pane, true, bar.cornerX, right, rect);
    default: return false;
  }
}

bool VerticalBarPart(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, RECT* rect) {
  // Refreshes bar.thumb, which the spans below are cut from.
  TrackView_VBarComputeThumb(ctx, pane);
  const TrackViewVerticalData& bar = pane->data.vertical;
  // The divider band at the top belongs to no part, so the parts start below it.
  const LONG top = pane->rect.top + TrackView_VBarDividerHeight(ctx, pane), bottom = pane->rect.top + pane->height;
  // The second box, when there is one, follows the marker box.
  const LONG boxesEnd = std::max<LONG>(bar.boxMarkerEndY, bar.boxSecondEndY);
  const int e = BarPartReach(pane);
  // The zone is capped so that a thin thumb keeps a body: at height 10 it is 4, leaving 2 pixels
  // between the edges; from height 14 on it is the full 6.
  const BarThumbSpans t =
      BarThumbSpansOf(bar.thumb.top, bar.thumb.bottom, e, std::min<int>(e, (bar.thumb.bottom - bar.thumb.top - 2) / 2));
  const bool thumb = bar.contentExtent > 0;
  switch (part) {
    case kBarMarkerBox: return BarPartSpan(*pane, false, top, bar.boxMarkerEndY, rect);
    // The maximum keeps the span from starting above the divider's lower end when the marker box
    // ends higher up.
    case kBarSecondBox: return BarPartSpan(*pane, false, std::max<LONG>(top, bar.boxMarkerEndY), boxesEnd, rect);
    case kBarArrowBack: return BarPartSpan(*pane, false, std::max<LONG>(top, boxesEnd), bar.trackStartY, rect);
    case kBarPageBack: return BarPartSpan(*pane, false, bar.trackStartY, thumb ? t.pageBackEnd : bar.trackEndY, rect);
    case kBarThumbStartEdge: return thumb && BarPartSpan(*pane, false, t.pageBackEnd, t.bodyStart, rect);
    case kBarThumbBody: return thumb && BarPartSpan(*pane, false, t.bodyStart, t.bodyEnd, rect);
    case kBarThumbEndEdge: return thumb && BarPartSpan(*pane, false, t.bodyEnd, t.pageForwardStart, rect);
    case kBarPageForward: return thumb && BarPartSpan(*pane, false, t.pageForwardStart, bar.trackEndY, rect);
    case kBarArrowForward: return BarPartSpan(*pane, false, bar.trackEndY, bar.zoomInY, rect);
    case kBarZoomIn: return BarPartSpan(*pane, false, bar.zoomInY, bar.sliderY, rect);
    case kBarZoomSlider: return BarPartSpan(*pane, false, bar.sliderY, bar.zoomOutY, rect);
    case kBarZoomOut: return BarPartSpan(*pane, false, bar.zoomOutY, bar.cornerY, rect);
    case kBarCorner: return BarPartSpan(*pane, false, bar.cornerY, bottom, rect);
    default: return false;
  }
}

bool IsBarZoomPart(uint32_t part) { return part == kBarZoomIn || part == kBarZoomSlider || part == kBarZoomOut; }

}  // namespace

bool TrackView_BarPartRect(TrackViewContext* ctx, TrackViewPane* pane, uint32_t part, RECT* rect) {
  if (!ctx || !pane || !rect || pane->width <= 0 || pane->height <= 0 || (pane->flags & kPaneFlagNoHitTest))
    return false;
  // Every pane other than the horizontal bar is read as a vertical one, so callers must pass only
  // bar panes.
  return pane == ctx->panes[kPaneHorizontalBar] ? HorizontalBarPart(ctx, pane, part, rect)
                                                : VerticalBarPart(ctx, pane, part, rect);
}

LRESULT TrackView_BarAnswerItemRect(TrackViewContext* ctx, TrackViewPane* pane, LPARAM lparam) {
  // The same RECT carries the question in and the answer out. The result is built in a local, so a
  // failed request leaves the caller's RECT as it was.
  RECT* asked = reinterpret_cast<RECT*>(lparam);
  if (!asked) return 0;
  RECT found;
  if (!TrackView_BarPartRect(ctx, pane, static_cast<uint32_t>(asked->left), &found)) return 0;
  *asked = found;
  return 1;
}

// Only x matters, as the parts of this bar differ only along its length.
LRESULT TrackView_HBarHelp(TrackViewContext* ctx, TrackViewPane*, WPARAM x, LPARAM) {
  const uint32_t part = TrackView_HBarPartAt(ctx, static_cast<int>(x)) & kBarPartMask;
  return IsBarZoomPart(part) || part == kBarCorner ? kBarZoomHelpTopic : kBarScrollHelpTopic;
}

LRESULT TrackView_VBarHelp(TrackViewContext* ctx, TrackViewPane* pane, WPARAM, LPARAM y) {
  // Any vertical bar but the main one gets the scrolling topic without a hit test.
  if (pane != ctx->panes[kPaneVerticalBar]) return kBarScrollHelpTopic;
  // The pane goes along because the hit test serves more than one vertical bar.
  const uint32_t part = TrackView_VBarPartAt(ctx, static_cast<int>(y), pane) & kBarPartMask;
  if (IsBarZoomPart(part)) return kBarZoomHelpTopic;
  return part == kBarMarkerBox ? kBarMarkerToolHelpTopic : kBarScrollHelpTopic;
}
