/*
 * Turns track indices and vertical units into pixel rectangles, splits a row into lanes, converts
 * between x and timeline time, and adjusts colours. Vertical data flows from row units through
 * their running sum to pixels, with the strip's scroll position and zoom read from the
 * TrackViewContext. A strip can supply a rowUnitsOf callback for rows of differing height; without
 * it each row takes kRowUnits. Lane splitting is separate and works in pixels from the row's top,
 * and hit testing reuses it so that both agree on lane bounds. The layout and x conversions need
 * the event area pane to be set in the context.
 */
#include "timeline/view/layout/trackrowlayout.h"

#include <algorithm>
#include <cmath>

#include "kernel/ui/qzuifont.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

constexpr int kTransitionFont = 110;
constexpr int kTransitionPad = 7;
constexpr int kUiRowHeightCollapsed = 14;
constexpr int kUiRowHeightExpanded = 14;
// Lifts a quotient that floating point left just under a half, so it still rounds up.
constexpr double kRoundNudge = 1.5e-8;
constexpr double kCeilNudge = 0.499999985;

// Minimized overrides the expanded flag, which stays stored and takes effect again once the track
// is no longer minimized.
bool LayersExpanded(uint32_t flags) {
  return (flags & kTrackFlagLayersExpanded) && !(flags & kTrackFlagMinimized);
}
bool KeyframesExpanded(uint32_t flags) {
  return (flags & kTrackFlagKeyframesExpanded) && !(flags & kTrackFlagMinimized);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int64_t RoundNearest(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }

// Clamps while still in 64 bits, so a time far outside the view cannot wrap when narrowed.
int32_t ClampX(int64_t x) {
  return static_cast<int32_t>(std::clamp<int64_t>(x, kTimeToXMin, kTimeToXMax));
}

int TransitionFontHeight() {
  const int h = QzGetUIFontTextHeight(kTransitionFont, L"Ag");
  return h > 0 ? h : 13;
}

// The summary is discarded; a negative result from the query counts as no rows.
int KeyframeRowCount(QZTRACK* track) {
  TrackMotionSummary summary{};
  return track ? std::max(0, Track_GetMotionState(track, TRUE, &summary)) : 0;
}

}  // namespace

int32_t TrackView_RowPixelHeight(const TrackViewContext* ctx) {
  if (!ctx || ctx->verticalExtent <= 0) return 1;
  const int64_t h = static_cast<int64_t>(ctx->height) * kRowUnits / ctx->verticalExtent;
  return static_cast<int32_t>(std::max<int64_t>(h, 1));
}

int32_t TrackView_RowUnitsAt(const TrackViewContext* ctx, int index, int32_t* groupHeaderUnits) {
  int32_t units = kRowUnits, header = 0;
  // The defaults set above remain for whatever the callback does not write.
  if (ctx && ctx->rowUnitsOf) ctx->rowUnitsOf(ctx, index, &units, &header);
  if (groupHeaderUnits) *groupHeaderUnits = header;
  return units;
}

// With a callback this walks the rows before the index, so the cost grows with the index.
int64_t TrackView_RowTopUnits(const TrackViewContext* ctx, int index) {
  if (!ctx || !ctx->rowUnitsOf) return static_cast<int64_t>(index) * kRowUnits;
  int64_t top = 0;
  for (int i = 0; i < index; ++i) top += TrackView_RowUnitsAt(ctx, i);
  return top;
}

int TrackView_RowAtUnits(const TrackViewContext* ctx, int64_t units) {
  const int count = ctx && ctx->project && ctx->project->tracks ? ctx->project->tracks->count : 0;
  if (units < 0) return -1;
  if (!ctx || !ctx->rowUnitsOf) return static_cast<int>(std::min<int64_t>(units / kRowUnits, count));
  int64_t top = 0;
  for (int i = 0; i < count; ++i) {
    top += TrackView_RowUnitsAt(ctx, i);
    // The strict comparison passes over rows of zero units, because their top equals their end.
    if (units < top) return i;
  }
  return count;
}

int64_t TrackView_TotalRowUnits(const TrackViewContext* ctx) {
  const int count = ctx && ctx->project && ctx->project->tracks ? ctx->project->tracks->count : 0;
  return TrackView_RowTopUnits(ctx, count);
}

bool TrackView_LayoutTrackRow(const TrackViewContext* ctx, int index, TrackRowLayout* out) {
  if (!ctx || !out || !ctx->project || !ctx->project->tracks) return false;
  if (index < 0 || index >= ctx->project->tracks->count || ctx->verticalExtent <= 0) return false;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  // Rounded to the nearest pixel, as TrackView_RowUnitsToY does: a row
  // keeps its stored pixel height through the units.
  auto y = [&](int64_t units) {
    // Numerator and divisor are both doubled so that adding the extent adds exactly one half. For
    // 512 units, height 300 and extent 1000: (307200 + 1000) / 2000 = 154, from 153.6. Negative
    // values are negated first, because integer division truncates toward zero.
    const int64_t scaled = (units - ctx->verticalPosition) * ctx->height * 2;
    const int64_t twice = 2 * int64_t(ctx->verticalExtent);
    const int64_t rounded = scaled >= 0 ? (scaled + ctx->verticalExtent) / twice : -((-scaled + ctx->verticalExtent) / twice);
    const int64_t v = area.rect.top + rounded;
    // Half the int32 range leaves room to subtract one edge from another without overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  const int64_t topUnits = TrackView_RowTopUnits(ctx, index);
  int32_t headerUnits = 0;
  const int32_t units = TrackView_RowUnitsAt(ctx, index, &headerUnits);
  const int32_t t = y(topUnits);
  // Rows of their own height end where the next begins; uniform rows keep
  // the strip's one pixel height.
  const int32_t b = ctx->rowUnitsOf ? y(topUnits + units) : t + TrackView_RowPixelHeight(ctx);
  // Without a header h equals the row top, so groupHeader is empty and the events start at the
  // top. A header taller than the row is cut at its bottom.
  const int32_t h = headerUnits > 0 ? std::min(y(topUnits + headerUnits), b) : t;
  out->row = {area.rect.left, t, area.rect.left + area.width, b};
  out->groupHeader = {out->row.left, out->row.top, out->row.right, h};
  out->eventArea = {out->row.left, h, out->row.right, b};
  out->laneArea = {out->row.left, out->row.bottom, out->row.right, out->row.bottom};
  return true;
}

// Keyframe rows take the bottom, and the rest is divided between the layers and the transition
// strip. Example with layers and keyframes expanded, H 120, two rows of 14, font 13: e = 29, d =
// min(20, 22) = 20, h = 71 / 2 = 35. Upper is 0 to 35, transition 35 to 55, lower 55 to 90,
// keyframes 91 to 120; the odd pixel belongs to no lane.
void Track_SplitRowHeightFor(uint32_t flags, int keyframeRows, int uiRowHeight, int fontHeight, int H, int lane,
                             int* offset, int* height) {
  int e = 0;
  if (keyframeRows > 0) {
    e = KeyframesExpanded(flags) ? keyframeRows * uiRowHeight + 1 : uiRowHeight;
    // Keyframes yield to the events: in a row of 50 they get at most 7 pixels, and at 43 or less
    // none.
    if (H - e < kMinEventAreaHeight) e = std::max(H - kMinEventAreaHeight, 0);
  }
  const bool expanded = LayersExpanded(flags);
  const int k = expanded ? 2 : 1;
  const int d = expanded ? std::min(fontHeight + kTransitionPad, (H - e) / 4) : 0;
  const int h = (H - d - e) / k;
  int o = 0, n = H;
  switch (lane) {
    case kLaneUpper: o = 0; n = h; break;
    case kLaneLower: o = expanded ? d + h : 0; n = h; break;
    case kLaneTransition: o = expanded ? h : 0; n = expanded ? d : h; break;
    case kLaneKeyframes: o = H - e; n = e; break;
    // An unlisted lane value yields the whole row.
    default: break;
  }
  if (offset) *offset = o;
  if (height) *height = n;
}

void Track_SplitRowHeight(QZTRACK* track, int rowHeight, int lane, int* offset, int* height) {
  const uint32_t flags = track ? track->flags : 0;
  const int rows = KeyframeRowCount(track);
  const int ui = KeyframesExpanded(flags) ? kUiRowHeightExpanded : kUiRowHeightCollapsed;
  Track_SplitRowHeightFor(flags, rows, ui, TransitionFontHeight(), rowHeight, lane, offset, height);
}

int Track_PartAtYFor(uint32_t flags, int keyframeRows, int uiRowHeight, int fontHeight, int rowHeight, int y,
                     bool splitStrip) {
  // The keyframe lane is not tested, so a y inside it gives kLaneNone. While layers are collapsed
  // the three ranges coincide and the upper lane answers first.
  for (int lane : {kLaneUpper, kLaneLower, kLaneTransition}) {
    int o = 0, h = 0;
    Track_SplitRowHeightFor(flags, keyframeRows, uiRowHeight, fontHeight, rowHeight, lane, &o, &h);
    if (y < o || y >= o + h) continue;
    if (lane != kLaneTransition) return lane;
    if (!LayersExpanded(flags)) return kLaneUpper;
    if (!splitStrip) return kLaneTransition;
    // With splitStrip the strip's top half counts as upper and the rest as lower.
    return y < o + h / 2 ? kLaneUpper : kLaneLower;
  }
  return kLaneNone;
}

bool Track_IsLayersExpanded(const QZTRACK* track) { return track && LayersExpanded(track->flags); }
bool Track_AreKeyframeRowsExpanded(const QZTRACK* track) { return track && KeyframesExpanded(track->flags); }
int Track_KeyframeRowCount(QZTRACK* track) { return KeyframeRowCount(track); }
int Track_KeyframeRowHeight(const QZTRACK* track) {
  return track && KeyframesExpanded(track->flags) ? kUiRowHeightExpanded : kUiRowHeightCollapsed;
}

int64_t Paint_XToTime(int x, const TrackViewContext* ctx) {
  if (!ctx || ctx->width <= 0) return ctx ? ctx->visibleStart : 0;
  const double d = static_cast<double>(x - ctx->panes[kPaneEventArea]->rect.left) *
                   static_cast<double>(ctx->visibleDuration) / ctx->width;
  return ctx->visibleStart + RoundNearest(d + kRoundNudge);
}

// Adds the nudge, then rounds to the nearest integer.
static int32_t TimeToXWith(int64_t time, const TrackViewContext* ctx, double nudge) {
  if (!ctx || ctx->visibleDuration == 0) return -1;
  // The product is formed in double, so a long time span times the width cannot overflow an
  // integer.
  const double q =
      static_cast<double>(time - ctx->visibleStart) * ctx->width / static_cast<double>(ctx->visibleDuration);
  return ClampX(ctx->panes[kPaneEventArea]->rect.left + RoundNearest(q + nudge));
}

int32_t Paint_TimeToX(int64_t time, const TrackViewContext* ctx) { return TimeToXWith(time, ctx, kRoundNudge); }
int32_t Paint_TimeToXCeil(int64_t time, const TrackViewContext* ctx) { return TimeToXWith(time, ctx, kCeilNudge); }

COLORREF ColorRef_Lighten(COLORREF c) {
  return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}
COLORREF ColorRef_Halve(COLORREF c) { return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2); }

// Goes through hue, saturation and lightness, keeping hue and lightness. (200, 100, 100) with
// factor 0.5 becomes (175, 125, 125). Greys have zero saturation and stay grey at any factor.
COLORREF ColorRef_ScaleSaturation(COLORREF c, double factor) {
  const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (mx > mn) {
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Adding 6 keeps the hue from going negative when blue exceeds green.
    if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  s = std::clamp(s * factor, 0.0, 1.0);
  auto hue = [](double p, double q, double t) {
    // The thirds added to or taken from the hue can leave 0 to 1, so t is wrapped back once.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double rr = l, gg = l, bb = l;
  if (s > 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    rr = hue(p, q, h + 1.0 / 3);
    gg = hue(p, q, h);
    bb = hue(p, q, h - 1.0 / 3);
  }
  auto byte = [](double v) { return static_cast<BYTE>(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return RGB(byte(rr), byte(gg), byte(bb));
}

// Compares instead of subtracting, since a difference could overflow or lose its sign when
// narrowed to int.
int Int64_Compare(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
