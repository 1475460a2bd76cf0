// The lane icons are drawn here as small glyphs: the skin engine has no lane
// image list yet, whose icons 2, 3 and 4 replace these when it does.
#include "timeline/view/paint/laneicons.h"

#include <algorithm>

#include "model/core/track.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"

namespace {

constexpr int kIconColour = 16;      // the separator colour
constexpr int kMinLaneHeight = 15;   // lanes of 14 pixels or less show no icon
constexpr int kIconOffset = 5;       // pixels right of the icon's time

}  // namespace

int64_t LaneIcons_Step(int64_t visibleDuration) {
  int64_t power = 2;
  while (power < visibleDuration && power < (int64_t(1) << 62)) power <<= 1;
  return power / 2;
}

void LaneIcons_Draw(HDC dc, int icon, int x, int y) {
  if (!dc) return;
  const COLORREF ink = Skin_GetColor(kIconColour);
  const int r = x + kLaneIconWidth, b = y + kLaneIconHeight;
  switch (icon) {
    case kLaneIconUpper:
    case kLaneIconLower: {
      // A frame with the half of its layer filled.
      FillBox(dc, x, y, r, y + 1, ink);
      FillBox(dc, x, b - 1, r, b, ink);
      FillBox(dc, x, y, x + 1, b, ink);
      FillBox(dc, r - 1, y, r, b, ink);
      const int middle = y + kLaneIconHeight / 2;
      if (icon == kLaneIconUpper) FillBox(dc, x, y, r, middle, ink);
      else FillBox(dc, x, middle, r, b, ink);
      break;
    }
    case kLaneIconTransition:
      // Two ramps crossing.
      for (int i = 0; i < kLaneIconWidth; ++i) {
        const int rise = i * (kLaneIconHeight - 1) / (kLaneIconWidth - 1);
        FillBox(dc, x + i, b - 1 - rise, x + i + 1, b - rise, ink);
        FillBox(dc, x + i, y + rise, x + i + 1, y + rise + 1, ink);
      }
      break;
    default: break;
  }
}

void LaneIcons_PaintRow(TrackViewContext* ctx, HDC dc, const RECT* clip, const VisibleItem& row) {
  const auto* track = static_cast<const QZTRACK*>(row.subject);
  if (!ctx || !dc || !clip || !track || !(row.flags & kItemLayersExpanded) || ctx->visibleDuration <= 0) return;
  const int64_t step = LaneIcons_Step(ctx->visibleDuration);
  const int64_t last = TrackView_XToTime(ctx, clip->right);
  // From the multiple of the step at or before the visible start (or the
  // clip's left, for icons further right), so that every paint agrees.
  const int64_t from = std::max(ctx->visibleStart, TrackView_XToTime(ctx, clip->left - kIconOffset - kLaneIconWidth));
  const int64_t origin = (from >= 0 ? from : from - step + 1) / step * step;
  const struct {
    int lane, icon;
  } lanes[] = {{kLaneUpper, kLaneIconUpper}, {kLaneTransition, kLaneIconTransition}, {kLaneLower, kLaneIconLower}};
  for (const auto& l : lanes) {
    RECT lane{};
    if (!TrackView_ExpandedLaneRect(ctx, track->listIndex, l.lane, &lane)) continue;
    if (lane.bottom - lane.top < kMinLaneHeight) continue;
    const int y = lane.top + (lane.bottom - lane.top - kLaneIconHeight) / 2;
    RECT visible{};
    if (!IntersectRect(&visible, &lane, clip)) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    for (int64_t t = origin; t <= last; t += step) LaneIcons_Draw(dc, l.icon, TrackView_TimeToX(ctx, t) + kIconOffset, y);
    RestoreDC(dc, saved);
  }
}
