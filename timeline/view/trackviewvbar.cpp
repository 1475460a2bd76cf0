/*
 * Lays out, hit-tests, paints and operates a vertical scroll bar with zoom buttons, a zoom slider
 * and tool boxes. One set of functions serves two panes, the strip's bar and the bus rows' bar;
 * small helpers such as RangeOf, SetRange and Zoom choose between the strip and the installed
 * bus-row table. Layout stores the part boundaries, the thumb is computed from the range before
 * painting, and hit testing reads both. A press records the part and a drag origin, mouse moves or
 * a repeat timer act on them, and release or cancel clears them.
 */
#include "timeline/view/trackviewvbar.h"

#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "timeline/view/layout/trackviewbarpaint.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/trackviewbarparts.h"
#include "timeline/view/trackviewbartools.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kMinBarWidth = 15;
constexpr int kMinCornerHeight = 14;
constexpr int kTrackViewVBarMinZoomButton = 14;
constexpr int kSliderHeight = 6;
constexpr int kTrackViewVBarEdgeReach = 6;
constexpr int kInactiveHeight = 9;
constexpr int kZoomStepDivisor = 15;
constexpr int kRepeatZoomDivisor = 5;
constexpr int kRepeatZoomMin = 5;
constexpr int kRepeatReach = 10;

// The low 16 bits name the part and the bits above come from the pane's hitBase, so a hit code
// must be cut down before it is compared with a kBar part value.
uint32_t TrackViewVBarPart(uint32_t hit) { return hit & 0xffff; }

// Each helper loads the pointer once into a local, so the null test and the call use the same
// table. Until a table is installed the bus bar has a zero range and its scroll and zoom calls do
// nothing.
std::atomic<const TrackViewBusBarRows*> g_busRows{nullptr};

bool IsBusBar(const TrackViewContext* ctx, const TrackViewPane* pane) {
  return ctx && pane && pane == ctx->panes[kPaneBusVerticalBar];
}

// What a bar scrolls: the strip's vertical range (pane 3) or the bus rows' (pane 14).
struct BarRange {
  // 64 bits keep sums such as position + extent + drag distance from overflowing before they are
  // narrowed to 32.
  int64_t position, extent;
  int64_t minimum;  // the least extent an edge drag leaves
  int32_t line;
};

BarRange RangeOf(const TrackViewContext* ctx, const TrackViewPane* pane) {
  if (!IsBusBar(ctx, pane)) return {ctx->verticalPosition, ctx->verticalExtent, ctx->height, ctx->rowUnit};
  TrackViewBusBarRange r{};
  const TrackViewBusBarRows* rows = g_busRows.load();
  if (rows && rows->range) rows->range(ctx, &r);
  // The bus rows' present extent is also the minimum, so dragging an edge inward leaves the extent
  // alone while the range lies within the content.
  return {r.position, r.extent, r.extent, r.line};
}

// The bus-row bar's range and zoom as the bus rows have them now.
void SyncBusBar(const TrackViewContext* ctx, TrackViewPane* pane) {
  // The bus rows own these values and the pane holds only a copy, so it is refreshed before
  // messages, repeat ticks and thumb computation, and after a zoom. The strip's bar is left
  // untouched.
  if (!IsBusBar(ctx, pane)) return;
  TrackViewBusBarRange r{};
  const TrackViewBusBarRows* rows = g_busRows.load();
  if (rows && rows->range) rows->range(ctx, &r);
  TrackViewVerticalData& bar = pane->data.vertical;
  bar.contentExtent = r.content;
  bar.zoomLevel = r.zoomLevel;
  bar.zoomLimit = r.zoomLimit;
}

void SetRange(TrackViewContext* ctx, const TrackViewPane* pane, int32_t position, int32_t extent, uint32_t flags) {
  if (!IsBusBar(ctx, pane)) {
    TrackView_SetVerticalRangeOrHost(ctx, position, extent, flags);
    return;
  }
  const TrackViewBusBarRows* rows = g_busRows.load();
  if (rows && rows->setRange) rows->setRange(ctx, position, extent);
}

int ScrollBy(TrackViewContext* ctx, const TrackViewPane* pane, int32_t delta) {
  if (!IsBusBar(ctx, pane)) return TrackView_ScrollBy(ctx, 0, delta);
  const TrackViewBusBarRows* rows = g_busRows.load();
  return rows && rows->scrollBy && rows->scrollBy(ctx, delta) ? 1 : 0;
}

// A negative step zooms in and a positive one out. The result tells callers whether anything
// changed: a press on a zoom button is dropped and a held one ended when it is 0.
int Zoom(TrackViewContext* ctx, TrackViewPane* pane, int32_t step) {
  if (!IsBusBar(ctx, pane)) return TrackView_RequestZoom(ctx, 0, step);
  const TrackViewBusBarRows* rows = g_busRows.load();
  const int did = rows && rows->zoom && rows->zoom(ctx, step) ? 1 : 0;
  SyncBusBar(ctx, pane);
  return did;
}

void TrackViewVBarRepaintBar(TrackViewContext* ctx, bool now) {
  TrackView_Invalidate(ctx, kBandVerticalBars | kBandKeepEventArea | (now ? kBandUpdateNow : 0));
}

// One press moves a fifteenth of the level, at least 1: level 60 gives 4, level 20 gives 1. Bars
// that zoom by level move by 1.
int ZoomStep(const TrackViewPane* pane) {
  const int step = pane->data.vertical.zoomLevel / kZoomStepDivisor;
  return (step < 2 || (pane->flags & kBarFlagZoomByLevel)) ? 1 : step;
}

// The range a drag of the pressed thumb part to y gives.
void DragRange(TrackViewContext* ctx, const TrackViewPane* pane, int y, int32_t* position, int32_t* extent) {
  const TrackViewVerticalData& bar = pane->data.vertical;
  // Turns pointer travel in pixels into content units: 10 pixels on a usable length of 200 with a
  // content extent of 4000 make 200 units.
  const int64_t dv = MulDivRound(y - ctx->dragStartY, bar.contentExtent, bar.usableLength);
  const BarRange range = RangeOf(ctx, pane);
  const int64_t pos = range.position, ext = range.extent, h = range.minimum;
  int64_t p = pos, e = ext;
  switch (TrackViewVBarPart(bar.pressedPart)) {
    case kBarThumbStartEdge: {
      // The lower end, pos + ext, stays fixed while the top moves. With position 100, extent 300
      // and minimum 200, a drag asking for top 250 stops at 200 and leaves extent 200; a drag past
      // the start gives top 0 and extent 400.
      int64_t top = std::min<int64_t>(ctx->dragStartVertical + dv, pos + ext - h);
      if (top <= 0) top = 0;
      p = top;
      e = std::max<int64_t>(pos + ext - top, h);
      break;
    }
    case kBarThumbBody:
      // Only the position moves. The outer max wins when the extent exceeds the content, giving 0
      // instead of a negative position.
      p = std::max<int64_t>(std::min<int64_t>(ctx->dragStartVertical + dv, bar.contentExtent - ext), 0);
      break;
    case kBarThumbEndEdge: {
      // dragStartVertical holds the lower end here, not the position. The position stays put, and
      // the extent stops at the end of the content.
      const int64_t bottom = std::max<int64_t>(ctx->dragStartVertical + dv, pos + h);
      e = std::min<int64_t>(bottom - pos, bar.contentExtent - pos);
      break;
    }
    default:
      break;
  }
  *position = static_cast<int32_t>(p);
  *extent = static_cast<int32_t>(e);
}

void SliderTo(TrackViewContext* ctx, TrackViewPane* pane, int y) {
  TrackViewVerticalData& bar = pane->data.vertical;
  // The travel is negative because moving up raises the level. dragStartY is the pointer position
  // that means level 0, so a pointer half the travel above it gives about half of zoomLimit.
  const int level = std::clamp(MulDiv(y - ctx->dragStartY, bar.zoomLimit, -kVBarSliderTravel), 0, bar.zoomLimit);
  if (IsBusBar(ctx, pane)) {
    const TrackViewBusBarRows* rows = g_busRows.load();
    if (level != bar.zoomLevel && rows && rows->setZoomLevel) rows->setZoomLevel(ctx, level);
    bar.zoomLevel = level;
    return;
  }
  // A host with this callback is told of every move, even at an unchanged level, and applies the
  // zoom itself; the code below is for strips without one.
  if (ctx->host && ctx->host->OnVerticalZoomSlider) {
    ctx->host->OnVerticalZoomSlider(ctx, ctx->dragStartVertical, level);
    bar.zoomLevel = level;
    return;
  }
  if (level == bar.zoomLevel) return;
  bar.zoomLevel = level;
  if (pane->flags & kBarFlagZoomByLevel) {
    TrackView_Invalidate(ctx, kBandsEverything | kBandUpdateNow);
    return;
  }
  TrackView_SetVerticalRangeOrHost(ctx, ctx->dragStartVertical, TrackView_ExtentForRowLevel(ctx, level), 4);
}

void TrackViewVBarPress(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  TrackViewVerticalData& bar = pane->data.vertical;
  const BarRange range = RangeOf(ctx, pane);
  // The press trusts ctx->hitCode, so a hit test for this point must have run before the button
  // message arrives.
  bar.pressedPart = ctx->hitCode;
  switch (TrackViewVBarPart(ctx->hitCode)) {
    case kBarArrowBack:
    case kBarArrowForward:
    case kBarPageBack:
    case kBarPageForward: {
      const bool arrow = TrackViewVBarPart(ctx->hitCode) == kBarArrowBack || TrackViewVBarPart(ctx->hitCode) == kBarArrowForward;
      const bool back = TrackViewVBarPart(ctx->hitCode) == kBarArrowBack || TrackViewVBarPart(ctx->hitCode) == kBarPageBack;
      const int32_t step = static_cast<int32_t>(arrow ? range.line : range.extent);
      // Capture keeps the moves and the release coming when the pointer leaves the window; the
      // message handler also takes it as the sign that a press is in progress.
      SetCapture(ctx->window);
      if (arrow) ctx->dragMode = kDragModeBar;
      // The first step happens at once and the timer started below repeats it while the button is
      // held.
      ScrollBy(ctx, pane, back ? -step : step);
      TrackViewVBarRepaintBar(ctx, false);
      TrackView_StartHostTimer(ctx, TrackView_BarRepeatTick);
      return;
    }
    case kBarZoomIn:
    case kBarZoomOut: {
      const int step = ZoomStep(pane);
      // A zoom that changes nothing ends the press here, before capture and timer, so the button
      // does not stay drawn down.
      if (!Zoom(ctx, pane, TrackViewVBarPart(ctx->hitCode) == kBarZoomIn ? -step : step)) {
        bar.pressedPart = 0;
        return;
      }
      ctx->dragMode = kDragModeBar;
      TrackViewVBarRepaintBar(ctx, false);
      SetCapture(ctx->window);
      TrackView_StartHostTimer(ctx, TrackView_BarRepeatTick);
      return;
    }
    case kBarZoomSlider:
      if (bar.zoomLimit <= 0) return;
      ctx->dragStartX = x;
      // Shifts the origin by the present level so that the slider does not jump when grabbed: at
      // half of zoomLimit the origin lies half the travel below the pointer, and SliderTo gives
      // the same level back for an unmoved pointer.
      ctx->dragStartY = y - MulDiv(bar.zoomLevel, -kVBarSliderTravel, bar.zoomLimit);
      ctx->dragStartVertical = static_cast<int32_t>(range.position);
      ctx->dragMode = kDragModeBar;
      TrackViewVBarRepaintBar(ctx, false);
      SetCapture(ctx->window);
      return;
    case kBarCorner:
      SetCapture(ctx->window);
      return;
    case kBarMarkerBox:
    case kBarSecondBox:
      // The bus-row bar's divider band takes no press.
      if (IsBusBar(ctx, pane)) {
        bar.pressedPart = 0;
        return;
      }
      SetCapture(ctx->window);
      ctx->dragMode = kDragModeBar;
      TrackViewVBarRepaintBar(ctx, false);
      return;
    case kBarThumbStartEdge:
    case kBarThumbBody:
    case kBarThumbEndEdge:
      ctx->dragStartX = x;
      ctx->dragStartY = y;
      // The origin is the edge being dragged: the range's end for the lower edge, its position for
      // the upper edge and the body. DragRange adds the pointer travel to it.
      ctx->dragStartVertical =
          static_cast<int32_t>(range.position + (TrackViewVBarPart(ctx->hitCode) == kBarThumbEndEdge ? range.extent : 0));
      SetCapture(ctx->window);
      return;
    default:
      return;
  }
}

// Shows a button as pressed only while the pointer is over the part where the press began. Leaving
// it sets pressedPart to 0 and returning restores it, so a release elsewhere starts no tool.
// ctx->hitCode must keep the value of the press meanwhile.
void FollowPressed(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  TrackViewVerticalData& bar = pane->data.vertical;
  const bool inside = x >= pane->rect.left && x < pane->rect.left + pane->width;
  const uint32_t under = inside ? TrackView_VBarPartAt(ctx, y, pane) : 0;
  const uint32_t pressed = under == ctx->hitCode ? under : 0;
  if (pressed != bar.pressedPart) {
    bar.pressedPart = pressed;
    TrackViewVBarRepaintBar(ctx, false);
  }
}

bool IsVerticalZoomToolCorner(const TrackViewPane* pane) { return (pane->flags & kBarFlagCornerKindMask) == kBarCornerZoomTool; }

// The zoom-tool button's double click: the remembered tool back and both
// zooms fully out; the rows of the bar minimised where the host does that
// (the track rows; the bus rows keep theirs).
void CornerDoubleClick(TrackViewContext* ctx, TrackViewPane* pane) {
  if (!IsBusBar(ctx, pane)) {
    TrackView_BarZoomAllOut(ctx);
    return;
  }
  TrackView_RestoreRememberedTool(ctx);
  TrackView_RequestZoom(ctx, kZoomFullyOut, 0);
  Zoom(ctx, pane, kZoomFullyOut);
}

bool IsThumb(uint32_t part) {
  return part == kBarThumbStartEdge || part == kBarThumbBody || part == kBarThumbEndEdge;
}

}  // namespace

// Rounds halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives -4. The product is held in
// 128 bits, a result beyond 64 bits is held at the limit, and a zero divisor gives 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  const __int128 p = static_cast<__int128>(a) * b;
  const __int128 half = (c < 0 ? -c : c) / 2;
  const bool negative = (p < 0) != (c < 0);
  const __int128 q = negative ? -((((p < 0) ? -p : p) + half) / (c < 0 ? -c : c))
                              : ((((p < 0) ? -p : p) + half) / (c < 0 ? -c : c));
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}

void TrackView_VBarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  int w = std::max(GetSystemMetrics(SM_CXVSCROLL), kMinBarWidth);
  // A free area narrower than the bar gives width 0, and the free rectangle then keeps its right
  // edge. Otherwise the bar takes its width off the right: 0 to 800 with width 17 leaves 0 to 783
  // for the panes laid out next.
  if (free->right - free->left < w) w = 0;
  pane->rect.left = std::max<LONG>(free->right - w, free->left);
  pane->rect.top = free->top;
  pane->width = w;
  pane->height = std::max<LONG>(free->bottom - free->top, 0);
  pane->rect.right = pane->rect.left + w;
  pane->rect.bottom = pane->rect.top + pane->height;
  free->right = pane->rect.left;
  TrackView_VBarComputeParts(ctx, pane);
}

int TrackView_VBarDividerHeight(const TrackViewContext* ctx, const TrackViewPane* pane) {
  return ctx && pane && pane == ctx->panes[kPaneBusVerticalBar] ? kBusBarDividerHeight : 0;
}

// Stacks corner, zoom out, slider, zoom in and forward arrow upward from the bottom, and divider,
// boxes and back arrow downward from the top; the track is what remains. With height 300 from 0,
// all metrics and t at 17, corner and zoom but no boxes or divider, the edges are corner 283, zoom
// out 266, slider 260, zoom in 243, track 17 to 226.
void TrackView_VBarComputeParts(TrackViewContext* ctx, TrackViewPane* pane) {
  TrackViewVerticalData& bar = pane->data.vertical;
  const int k = std::max(GetSystemMetrics(SM_CYHSCROLL), kMinCornerHeight);
  int b = GetSystemMetrics(SM_CYVSCROLL);
  const int t = std::max(GetSystemMetrics(SM_CYVTHUMB), kBarMinThumb);
  const int z = std::max(GetSystemMetrics(SM_CYVSCROLL), kTrackViewVBarMinZoomButton);
  const int divider = std::min<int>(TrackView_VBarDividerHeight(ctx, pane), std::max<int>(pane->height, 0));
  int top = pane->rect.top + divider;
  int d = pane->height - divider;
  const int zoomNeed = t + 2 * (z + b) + kSliderHeight;
  bar.cornerY = top + d;
  // As the bar gets shorter the corner goes first, then the zoom parts, then the arrows. A part
  // left out gets equal start and end edges, which hit testing and painting both take as absent.
  if ((pane->flags & kBarFlagCornerKindMask) != 0 && d >= zoomNeed + k) bar.cornerY -= k;
  if (!(pane->flags & kBarFlagNoZoom) && d >= zoomNeed) {
    bar.zoomOutY = bar.cornerY - z;
    bar.sliderY = bar.zoomOutY - kSliderHeight;
    bar.zoomInY = bar.sliderY - z;
  } else {
    bar.zoomOutY = bar.sliderY = bar.zoomInY = bar.cornerY;
  }
  if (d < 2 * b + kBarMinThumb) b = 0;
  bar.boxMarkerEndY = bar.boxSecondEndY = top;
  if ((pane->flags & kBarFlagMarkerBox) && d > 3 * b + kBarMinThumb) {
    top += b;
    bar.boxMarkerEndY = top;
    d -= b;
  }
  // Without a second box its end is the marker box's: the up arrow, drawn
  // from there, leaves the marker box in sight.
  bar.boxSecondEndY = top;
  if ((pane->flags & kBarFlagSecondBox) && d > 3 * b + kBarMinThumb) {
    top += b;
    bar.boxSecondEndY = top;
  }
  bar.trackEndY = bar.zoomInY - b;
  bar.trackStartY = top + b;
  // At least 1, because drags divide by this length.
  bar.usableLength = std::max(bar.trackEndY - bar.trackStartY, 1);
}

void TrackView_VBarComputeThumb(TrackViewContext* ctx, TrackViewPane* pane) {
  SyncBusBar(ctx, pane);
  TrackViewVerticalData& bar = pane->data.vertical;
  const int64_t R = bar.contentExtent;
  if (R <= 0) return;
  const BarRange range = RangeOf(ctx, pane);
  const int64_t p = std::clamp<int64_t>(range.position, 0, R);
  const int64_t end = std::clamp<int64_t>(p + range.extent, 0, R);
  const int64_t u = bar.usableLength;
  // Both ends are scaled to the track and rounded. With content 1000, usable length 200, position
  // 250, extent 500 and a track starting at 17, the thumb runs from 67 to 167.
  int64_t top = bar.trackStartY + (u * p + R / 2) / R;
  int64_t bottom = bar.trackStartY + (u * end + R / 2) / R;
  const int64_t rest = R - (end - p);
  if (bottom - top < kBarMinThumb && rest > 0) {
    // A thumb below the minimum grows upward in proportion to the scroll position: not at all at
    // the start, by the whole shortfall at the end. Six missing pixels move the top by 3 halfway,
    // so the thumb still reaches both ends of the track.
    top -= (p * (kBarMinThumb - (bottom - top)) + rest / 2) / rest;
    bottom = std::min<int64_t>(top + kBarMinThumb, bar.trackEndY);
    top = std::max<int64_t>(top, bar.trackStartY);
  }
  bar.thumb = {pane->rect.left, static_cast<LONG>(top), pane->rect.left + pane->width, static_cast<LONG>(bottom)};
}

// The order of the tests matters: each one relies on those before it having ruled out the parts
// nearer to the ends. Only y is looked at, so callers that care about x check it themselves.
uint32_t TrackView_VBarPartAt(TrackViewContext* ctx, int y, const TrackViewPane* pane) {
  const TrackViewVerticalData& bar = pane->data.vertical;
  const uint32_t base = pane->hitBase;
  if (y < pane->rect.top || y >= pane->rect.top + pane->height) return 0;
  if (y < pane->rect.top + TrackView_VBarDividerHeight(ctx, pane)) return base | kBarMarkerBox;
  if (y < bar.boxMarkerEndY) return base | kBarMarkerBox;
  if (y < bar.boxSecondEndY) return base | kBarSecondBox;
  if (y < bar.trackStartY) return base | kBarArrowBack;
  if (y >= bar.cornerY) return base | kBarCorner;
  if (y >= bar.zoomOutY) return base | kBarZoomOut;
  if (y >= bar.sliderY) return base | kBarZoomSlider;
  if (y >= bar.zoomInY) return base | kBarZoomIn;
  if (y >= bar.trackEndY) return base | kBarArrowForward;
  const int e = (pane->flags & kBarFlagNoEdgeZones) ? 0 : kTrackViewVBarEdgeReach;
  if (y < bar.thumb.top - e) return base | kBarPageBack;
  if (y >= bar.thumb.bottom + e) return base | kBarPageForward;
  // Edge zones reach outside the thumb by e and inside by at most e, less on a short thumb so that
  // the body keeps two rows: a thumb 10 high gets zones of 4.
  const int zone = std::min<int>(e, (bar.thumb.bottom - bar.thumb.top - 2) / 2);
  if (y < bar.thumb.top + zone) return base | kBarThumbStartEdge;
  if (y < bar.thumb.bottom - zone) return base | kBarThumbBody;
  return base | kBarThumbEndEdge;
}

LRESULT TrackView_VBarMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                              LPARAM lparam) {
  TrackViewVerticalData& bar = pane->data.vertical;
  if (message == kMsgPaneItemRect) return TrackView_BarAnswerItemRect(ctx, pane, lparam);
  SyncBusBar(ctx, pane);
  // A bar this low, or one without content, leaves the message to Windows; a bar that zooms by
  // level works without content. The item rectangle request is answered before this test.
  if (pane->height <= kInactiveHeight || (bar.contentExtent <= 0 && !(pane->flags & kBarFlagZoomByLevel)))
    return DefWindowProcW(ctx->window, message, wparam, lparam);
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const bool held = GetCapture() == ctx->window;
  switch (message) {
    case WM_LBUTTONDOWN:
      TrackViewVBarPress(ctx, pane, x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (TrackViewVBarPart(ctx->hitCode) == kBarCorner && IsVerticalZoomToolCorner(pane)) {
        CornerDoubleClick(ctx, pane);
        return 0;
      }
      if (TrackViewVBarPart(ctx->hitCode) == kBarThumbBody) {
        // Zooms fully out or, when that changes nothing, back to the default, so repeated double
        // clicks toggle. The press that follows lets the second click start a drag and makes fast
        // clicks on the arrows count singly.
        if (!Zoom(ctx, pane, kZoomFullyOut)) Zoom(ctx, pane, kZoomDefault);
        UpdateWindow(ctx->window);
      }
      TrackViewVBarPress(ctx, pane, x, y);
      return 0;
    case WM_MOUSEMOVE: {
      if (!held) {
        TrackView_SetHoverFrame(ctx, &pane->rect, ctx->hitCode, TrackView_RepaintHoverItem, &pane->rect);
        return 0;
      }
      const uint32_t part = TrackViewVBarPart(bar.pressedPart);
      if (part == kBarZoomSlider) {
        SliderTo(ctx, pane, y);
        return 0;
      }
      if (!IsThumb(part)) {
        FollowPressed(ctx, pane, x, y);
        return 0;
      }
      int32_t position, extent;
      DragRange(ctx, pane, y, &position, &extent);
      const BarRange range = RangeOf(ctx, pane);
      // Skipped when the drag gives the range already set, as when the pointer moves along a
      // limit.
      if (position != range.position || extent != range.extent) SetRange(ctx, pane, position, extent, 0);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!held) return 0;
      // Read before pressedPart is cleared, since the end of the drag and the choice of tool below
      // depend on it.
      const uint32_t part = TrackViewVBarPart(bar.pressedPart);
      const BarRange range = RangeOf(ctx, pane);
      int32_t position = static_cast<int32_t>(range.position), extent = static_cast<int32_t>(range.extent);
      if (IsThumb(part)) DragRange(ctx, pane, y, &position, &extent);
      // Thumb and slider presses start no repeat timer, so there is none to stop for them.
      if (part != kBarZoomSlider && !IsThumb(part)) TrackView_StopHostTimer(ctx);
      bar.pressedPart = 0;
      // The tool buttons, released where they were pressed (the pressed part follows the mouse).
      if (part == kBarCorner && IsVerticalZoomToolCorner(pane)) TrackView_EngageBarTool(ctx, kToolZoom);
      if (part == kBarMarkerBox && !IsBusBar(ctx, pane)) TrackView_EngageBarTool(ctx, kToolTransient);
      ctx->dragMode = 0;
      ReleaseCapture();
      if (position != range.position || extent != range.extent) SetRange(ctx, pane, position, extent, 0);
      TrackViewVBarRepaintBar(ctx, true);
      // The pointer may have ended over another part while the press held the hit code, so the hit
      // is taken afresh.
      TrackView_HitTest(ctx, x, y);
      return 0;
    }
    case WM_CANCELMODE:
      // Ends the press without starting a tool. Scrolling or zooming already done stays as it is.
      if (held) {
        bar.pressedPart = 0;
        ctx->dragMode = 0;
        TrackView_StopHostTimer(ctx);
        ReleaseCapture();
      }
      UpdateWindow(ctx->window);
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

void TrackView_VBarRepeatTick(TrackViewContext* ctx) {
  TrackViewPane* pane = ctx->panes[TrackView_HitPane(ctx->hitCode) == kPaneBusVerticalBar ? kPaneBusVerticalBar
                                                                                          : kPaneVerticalBar];
  SyncBusBar(ctx, pane);
  const BarRange range = RangeOf(ctx, pane);
  TrackViewVerticalData& bar = pane->data.vertical;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(ctx->window, &p);
  const bool closeToBar = p.x >= pane->rect.left - kRepeatReach && p.x < pane->rect.left + pane->width + kRepeatReach;
  // Skips this tick but leaves the timer running, so repeating resumes when the pointer comes
  // back. It also ends paging at the right place: once the thumb arrives under the pointer, the
  // part there is no longer the page area.
  if (!closeToBar || TrackView_VBarPartAt(ctx, p.y, pane) != bar.pressedPart) return;
  int did = 0;
  // A held button zooms faster than a single press: a fifth of the level, at least 5, so level 60
  // steps by 12. Bars that zoom by level step by 1 in and 5 out.
  const int zoomStep = std::max(bar.zoomLevel / kRepeatZoomDivisor, kRepeatZoomMin);
  const bool byLevel = pane->flags & kBarFlagZoomByLevel;
  switch (TrackViewVBarPart(bar.pressedPart)) {
    case kBarArrowBack: did = ScrollBy(ctx, pane, -range.line); break;
    case kBarArrowForward: did = ScrollBy(ctx, pane, range.line); break;
    case kBarPageBack: did = ScrollBy(ctx, pane, static_cast<int32_t>(-range.extent)); break;
    case kBarPageForward: did = ScrollBy(ctx, pane, static_cast<int32_t>(range.extent)); break;
    case kBarZoomIn:
    case kBarZoomOut: {
      const bool in = TrackViewVBarPart(bar.pressedPart) == kBarZoomIn;
      const int step = byLevel ? (in ? -1 : kRepeatZoomMin) : (in ? -zoomStep : zoomStep);
      did = Zoom(ctx, pane, step);
      // A refused zoom means there is nothing left to repeat, so the whole press ends here without
      // waiting for the button to come up.
      if (!did) {
        ReleaseCapture();
        ctx->dragMode = 0;
        bar.pressedPart = 0;
        TrackView_StopHostTimer(ctx);
      }
      break;
    }
    default:
      break;
  }
  if (did) TrackViewVBarRepaintBar(ctx, true);
}

void TrackView_VBarPaint(TrackViewContext* ctx, TrackViewPane* pane, HDC dc, const RECT* clip) {
  if (!ctx || !pane || !dc || pane->width <= 0 || pane->height <= 0 || (pane->flags & kPaneFlagNoHitTest)) return;
  RECT all = {pane->rect.left, pane->rect.top, pane->rect.left + pane->width, pane->rect.top + pane->height};
  RECT visible;
  if (clip && !IntersectRect(&visible, &all, clip)) return;
  TrackViewVerticalData& bar = pane->data.vertical;
  // Must precede every style of painting, because the painters and later hit tests read bar.thumb.
  TrackView_VBarComputeThumb(ctx, pane);
  const TrackViewBarStyle style = TrackView_ChooseBarStyle();
  const int divider = std::min<int>(TrackView_VBarDividerHeight(ctx, pane), pane->height);
  const RECT band = {all.left, all.top, all.right, all.top + divider};
  if (style == TrackViewBarStyle::kBitmap || style == TrackViewBarStyle::kThemed) {
    const int saved = SaveDC(dc);
    if (clip) IntersectClipRect(dc, all.left, std::max(all.top, clip->top), all.right, std::min(all.bottom, clip->bottom));
    // The bitmap painter counts as having drawn, while the themed one may report failure; the
    // plain system drawing below then takes over. The saved state is restored first, so the
    // narrowed clip does not carry over.
    const bool drawn = style == TrackViewBarStyle::kBitmap ? (TrackView_BarPaintBitmap(ctx, pane, dc, true), true)
                                                           : TrackView_BarPaintThemed(ctx, pane, dc, true);
    if (drawn && divider > 0) Bar_DrawBusDivider(ctx, dc, band, style == TrackViewBarStyle::kThemed);
    RestoreDC(dc, saved);
    if (drawn) return;
  }
  all.top += divider;
  const uint32_t pressed = TrackViewVBarPart(bar.pressedPart);
  auto button = [&](LONG top, LONG bottom, bool down) {
    RECT r = {all.left, top, all.right, bottom};
    // Parts left out by the layout have equal edges and end here, so the calls below need no
    // checks of their own.
    if (r.top >= r.bottom) return;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, down ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RECT);
  };
  RECT track = {all.left, bar.trackStartY, all.right, bar.trackEndY};
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  if (bar.contentExtent > 0) button(bar.thumb.top, bar.thumb.bottom, pressed == kBarThumbBody);
  // The marker-tool box stays down while its tool is on.
  button(all.top, bar.boxMarkerEndY, pressed == kBarMarkerBox || TrackView_GetEditTool(ctx) == kToolTransient);
  button(bar.boxMarkerEndY, bar.boxSecondEndY, pressed == kBarSecondBox);
  button(bar.boxSecondEndY, bar.trackStartY, pressed == kBarArrowBack);
  button(bar.trackEndY, bar.zoomInY, pressed == kBarArrowForward);
  button(bar.zoomInY, bar.sliderY, pressed == kBarZoomIn);
  button(bar.sliderY, bar.zoomOutY, pressed == kBarZoomSlider);
  button(bar.zoomOutY, bar.cornerY, pressed == kBarZoomOut);
  RECT corner = {all.left, bar.cornerY, all.right, all.bottom};
  FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  if (divider > 0) Bar_DrawBusDivider(ctx, dc, band, false);
}

static uint32_t VBarHitTest(TrackViewContext* ctx, TrackViewPane* pane, int, int y) {
  const uint32_t part = TrackView_VBarPartAt(ctx, y, pane);
  if (pane != ctx->panes[kPaneVerticalBar]) return part;  // the bus-row bar shows none
  switch (part & 0xffff) {
    case kBarZoomIn: TrackView_SetHitTooltip(ctx, kIdsTipZoomInHeight); break;
    case kBarZoomSlider: TrackView_SetHitTooltip(ctx, kIdsTipHeightZoom); break;
    case kBarZoomOut: TrackView_SetHitTooltip(ctx, kIdsTipZoomOutHeight); break;
    case kBarMarkerBox: TrackView_SetHitTooltip(ctx, kIdsTipMarkerTool); break;
    default: break;
  }
  return part;
}

static const TrackViewPaneHandlers kVBarHandlers = {
    nullptr, TrackView_VBarLayout, VBarHitTest, TrackView_VBarMessage, TrackView_VBarPaint,
    TrackView_BarGetCursor, nullptr, nullptr, TrackView_VBarHelp};

const TrackViewPaneHandlers* TrackView_VBarHandlers() { return &kVBarHandlers; }

void TrackView_BusVBarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT*) {
  TrackViewPane* bar = ctx->panes[kPaneVerticalBar];
  const TrackViewPane* rows = ctx->panes[kPaneBusRows];
  const int bottom = bar->rect.top + bar->height;
  // Splits the strip's bar at the top of the bus rows: a bar from 0 to 400 with rows starting at
  // 300 keeps 0 to 300, and this pane gets 300 to 400. Without rows it has height 0 at the bottom.
  // The strip's bar and the bus rows must be laid out first, as their rectangles are read here.
  const int top = rows->height > 0 ? std::clamp<int>(rows->rect.top, bar->rect.top, bottom) : bottom;
  pane->rect.left = bar->rect.left;
  pane->width = bar->width;
  pane->rect.top = top;
  pane->height = std::max(bottom - top, 0);
  pane->rect.right = pane->rect.left + pane->width;
  pane->rect.bottom = pane->rect.top + pane->height;
  if (pane->height > 0) {
    bar->height = top - bar->rect.top;
    bar->rect.bottom = top;
    // The shortened bar's part edges still belong to its old height and must be computed again.
    TrackView_VBarComputeParts(ctx, bar);
  }
  TrackView_VBarComputeParts(ctx, pane);
}

static const TrackViewPaneHandlers kBusVBarHandlers = {
    nullptr, TrackView_BusVBarLayout, VBarHitTest, TrackView_VBarMessage, TrackView_VBarPaint,
    TrackView_BarGetCursor, nullptr, nullptr, TrackView_VBarHelp};

const TrackViewPaneHandlers* TrackView_BusVBarHandlers() { return &kBusVBarHandlers; }

// Stores the pointer, not a copy, so the table must outlive its use by the bar. Null takes the bus
// rows away again.
void TrackView_InstallBusBarRows(const TrackViewBusBarRows* rows) { g_busRows.store(rows); }
