/*
 * Lays out the horizontal bar, maps between time and pixels on it, and turns mouse input on its
 * parts into scrolling, zooming and range changes. A press records the part in pressedPart and,
 * for most parts, captures the mouse; moves and the repeat timer then act on pressedPart until
 * release, cancel or a refused zoom ends the interaction. Layout must run before the thumb is
 * computed, and both before hit testing, because each reads the positions stored by the one
 * before. The repeat tick and the cursor choice also serve the vertical bars.
 */
#include <windowsx.h>

#include <algorithm>

#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/trackviewbarparts.h"
#include "timeline/view/trackviewbartools.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewvbar.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int kMinBarHeight = 14;
constexpr int kMinCornerWidth = 15;
constexpr int kMinZoomButton = 15;
constexpr int kSliderWidth = 6;
// Pixels by which a thumb edge can be grabbed from outside the thumb; three times this is the
// widest an edge zone gets inside it.
constexpr int kEdgeReach = 6;
constexpr int kClippedThumbKeep = 8;
// A bar this wide or narrower passes its mouse messages to the default window procedure.
constexpr int kInactiveWidth = 9;
constexpr int kArrowStepDivisor = 20;
constexpr uint32_t kHitPaneBits = 0x1f0000;

TrackViewHorizontalData& Bar(TrackViewContext* ctx) { return ctx->panes[kPaneHorizontalBar]->data.horizontal; }
// A hit code holds the part in its low 16 bits and the pane above them; part constants compare
// only with the masked value.
uint32_t Part(uint32_t hit) { return hit & 0xffff; }
bool IsZoomToolCorner(const TrackViewPane* pane) { return (pane->flags & kBarFlagCornerKindMask) == kBarCornerZoomTool; }
int32_t MinDuration(const TrackViewContext* ctx) {
  // The product is formed in 64 bits and capped, so a wide window cannot overflow the 32-bit
  // result.
  return static_cast<int32_t>(std::min<int64_t>(int64_t(ctx->width) * kUnitsPerPixelAtLevel0, INT32_MAX));
}

// The release sets the range as the moves did, so that a view dragged past
// the end of a strip that allows it stays there.
uint32_t RangeFlags(const TrackViewContext* ctx) {
  return (ctx->panes[kPaneEventArea]->flags & kPaneFlagRunPastEnd) ? kRangeMayRunPastEnd : 0;
}

void RepaintBar(TrackViewContext* ctx, bool now) {
  TrackView_Invalidate(ctx, kBandHorizontalBar | kBandKeepEventArea | (now ? kBandUpdateNow : 0));
}

// The new range of a drag of the pressed part to x.
void DragRange(TrackViewContext* ctx, int x, int64_t* start, int64_t* duration) {
  // Parts without a case get the current range back, so callers can run this for any pressed part
  // and compare. The slider case also changes bar.zoomLevel.
  TrackViewHorizontalData& bar = Bar(ctx);
  const TrackViewPane& pane = *ctx->panes[kPaneHorizontalBar];
  // Measured from the press and not from the last move, so rounding does not add up over a long
  // drag.
  const int64_t dt = TrackView_HBarXToTime(ctx, x - ctx->dragStartX);
  const int64_t m = MinDuration(ctx);
  *start = ctx->visibleStart;
  *duration = ctx->visibleDuration;
  switch (Part(bar.pressedPart)) {
    case kBarZoomSlider: {
      if (bar.zoomOutLimit < 1) break;
      // dragStartX is where the slider would stand at level 0, so the distance maps straight to a
      // level. With a limit of 10 and a travel of 50 pixels, 30 pixels give level 6.
      const int level = std::clamp(MulDiv(x - ctx->dragStartX, bar.zoomOutLimit, kHBarSliderTravel), 0,
                                   bar.zoomOutLimit);
      // An unchanged level keeps the current range, so the view is not centred again on every
      // small move.
      if (level == bar.zoomLevel) break;
      bar.zoomLevel = level;
      // A bar that zooms by level only stores the level here. Otherwise the new duration is
      // centred on the cursor: cursor 1000 and duration 600 start at 700, while cursor 200 would
      // give -100 and starts at 0.
      if (pane.flags & kBarFlagZoomByLevel) break;
      *duration = std::max<int64_t>(TrackView_ZoomDuration(ctx, level), m);
      *start = std::clamp<int64_t>(ctx->cursor - *duration / 2, 0, std::max<int64_t>(bar.timelineLength, 0));
      break;
    }
    case kBarThumbStartEdge: {
      // The end of the view stays fixed while the start moves. With a view of 1000 to 5000 and a
      // minimum of 500, a drag to 5200 stops at 4500 and leaves a duration of 500.
      const int64_t end = ctx->visibleStart + ctx->visibleDuration;
      int64_t s = std::min(ctx->dragAnchor + dt, end - m);
      if (s <= 0) s = 0;
      *start = s;
      *duration = std::max(end - s, m);
      break;
    }
    // A quarter of the view stays on the timeline: length 10000 and duration 4000 allow a start of
    // at most 9000. The outer limit of 0 wins when the timeline is shorter than that quarter.
    case kBarThumbBody:
      *start = std::max<int64_t>(
          std::min(ctx->dragAnchor + dt, bar.timelineLength - ctx->visibleDuration / 4), 0);
      break;
    case kBarThumbEndEdge: {
      // dragAnchor is the view's end at the press. With start 1000 and a minimum of 500, a drag
      // back to 1200 is raised to 1500; the timeline's length then caps the end.
      const int64_t end = std::max(ctx->dragAnchor + dt, ctx->visibleStart + m);
      *duration = std::min(end - ctx->visibleStart, bar.timelineLength - ctx->visibleStart);
      break;
    }
    default:
      break;
  }
}

uint32_t FollowPressed(TrackViewContext* ctx, int x, int y) {
  TrackViewHorizontalData& bar = Bar(ctx);
  const TrackViewPane& pane = *ctx->panes[kPaneHorizontalBar];
  // The part lookup knows only x, so the vertical test has to be made here.
  const bool inside = y >= pane.rect.top && y <= pane.rect.top + pane.height;
  const uint32_t under = inside ? TrackView_HBarPartAt(ctx, x) : 0;
  // A button counts as pressed only while the pointer is over the part in ctx->hitCode. Sliding
  // off clears pressedPart and sliding back sets it again.
  const uint32_t pressed = under == ctx->hitCode ? under : 0;
  if (pressed != bar.pressedPart) {
    bar.pressedPart = pressed;
    RepaintBar(ctx, false);
  }
  return pressed;
}

void Press(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  TrackViewHorizontalData& bar = pane->data.horizontal;
  ctx->state |= kStateBarHoldsMouse;
  bar.pressedPart = ctx->hitCode;
  const bool byLevel = pane->flags & kBarFlagZoomByLevel;
  switch (Part(ctx->hitCode)) {
    case kBarArrowBack:
    case kBarArrowForward:
    case kBarPageBack:
    case kBarPageForward: {
      const bool arrow = Part(ctx->hitCode) == kBarArrowBack || Part(ctx->hitCode) == kBarArrowForward;
      const bool back = Part(ctx->hitCode) == kBarArrowBack || Part(ctx->hitCode) == kBarPageBack;
      // An arrow moves a twentieth of the view and a page click half of it: for a duration of
      // 8000, 400 or 4000.
      const int64_t step = arrow ? ctx->visibleDuration / kArrowStepDivisor : ctx->visibleDuration / 2;
      SetCapture(ctx->window);
      if (arrow) ctx->dragMode = kDragModeBar;
      // The first step is made at once; the timer only adds the repeats while the button is held.
      TrackView_ScrollBy(ctx, back ? -step : step, 0);
      RepaintBar(ctx, false);
      TrackView_StartHostTimer(ctx, TrackView_BarRepeatTick);
      return;
    }
    case kBarZoomIn:
    case kBarZoomOut:
      // A zoom that returns 0 ends the press before the mouse is captured or the timer started, so
      // there is nothing to repeat.
      if (!TrackView_RequestZoom(ctx, Part(ctx->hitCode) == kBarZoomIn ? -1 : 1, 0)) {
        bar.pressedPart = 0;
        return;
      }
      ctx->dragMode = kDragModeBar;
      RepaintBar(ctx, true);
      // Makes the release, or the end of the repetition, finish the work even if the range no
      // longer differs by then.
      if (!byLevel) ctx->state |= kStateBarFinalRangeDue;
      SetCapture(ctx->window);
      TrackView_StartHostTimer(ctx, TrackView_BarRepeatTick);
      return;
    case kBarZoomSlider:
      // A limit below 1 leaves no levels to choose from and would make the division below
      // meaningless.
      if (bar.zoomOutLimit < 1) return;
      // Shifts the origin to the slider's level 0 position, so it does not jump when grabbed. At
      // level 4 of 10 with a travel of 50 pixels the offset is 20: a press at 300 stores 280.
      ctx->dragStartX = x - MulDiv(bar.zoomLevel, kHBarSliderTravel, bar.zoomOutLimit);
      ctx->dragStartY = y;
      ctx->dragMode = kDragModeBar;
      if (!byLevel) ctx->state |= kStateBarFinalRangeDue;
      RepaintBar(ctx, true);
      SetCapture(ctx->window);
      return;
    case kBarCorner:
      ctx->dragMode = kDragModeBar;
      RepaintBar(ctx, true);
      SetCapture(ctx->window);
      return;
    case kBarThumbStartEdge:
    case kBarThumbBody:
    case kBarThumbEndEdge:
      SetCapture(ctx->window);
      ctx->state |= kStateBarFinalRangeDue;
      ctx->dragStartX = x;
      ctx->dragStartY = y;
      // The anchor is the time of the edge being dragged: the view's end for the end edge, its
      // start for the start edge and the body.
      ctx->dragAnchor = ctx->visibleStart + (Part(ctx->hitCode) == kBarThumbEndEdge ? ctx->visibleDuration : 0);
      return;
    default:
      return;
  }
}

// Shared end of a release and a cancel. A cancel drops the final range that is still due; the
// release has already read and cleared that flag itself.
void EndInteraction(TrackViewContext* ctx, bool cancelled) {
  ctx->state &= ~kStateBarHoldsMouse;
  ctx->dragMode = 0;
  if (cancelled) ctx->state &= ~kStateBarFinalRangeDue;
  TrackView_Invalidate(ctx, kBandsEverything);
  // Comes after the state is cleared, because ReleaseCapture sends WM_CAPTURECHANGED before it
  // returns. The test avoids releasing a capture that the window does not hold.
  if (GetCapture() == ctx->window) ReleaseCapture();
}

void DoubleClick(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  // No capture is taken here, so the button-up that follows is ignored and does not toggle the
  // tool once more.
  if (Part(ctx->hitCode) == kBarCorner && IsZoomToolCorner(pane)) {
    TrackView_BarZoomAllOut(ctx);
    return;
  }
  if (Part(ctx->hitCode) == kBarThumbBody) {
    // Tries the full zoom-out first. If that returns 0 on a bar that does not zoom by level, the
    // selection is tried, and failing that the view goes to time 0 with its duration unchanged.
    if (TrackView_RequestZoom(ctx, kZoomFullyOut, 0) || (pane->flags & kBarFlagZoomByLevel)) {
      RepaintBar(ctx, false);
      return;
    }
    if (!TrackView_ZoomToSelection(ctx)) TrackView_SetVisibleRange(ctx, 0, ctx->visibleDuration, kRangeKeepFollowing);
    RepaintBar(ctx, false);
    return;
  }
  // On the other parts the second click of a pair is an ordinary press, so quick clicking on an
  // arrow loses no steps.
  Press(ctx, pane, x, y);
}

// A zoom button held at the end of the zoom range: the repetition ends, with
// the full repaint that was due.
void EndZoomRepeat(TrackViewContext* ctx) {
  // With the capture gone the later button-up returns early, so all that the release would have
  // cleared must be cleared here, the timer included.
  ReleaseCapture();
  ctx->state &= ~kStateBarHoldsMouse;
  ctx->dragMode = 0;
  if (ctx->state & kStateBarFinalRangeDue) {
    ctx->state &= ~kStateBarFinalRangeDue;
    TrackView_Invalidate(ctx, kBandsEverything | kBandUpdateNow);
  }
  Bar(ctx).pressedPart = 0;
  TrackView_StopHostTimer(ctx);
}

}  // namespace

void TrackView_HBarLayout(TrackViewContext* ctx, TrackViewPane* pane, RECT* free) {
  int h = std::max(GetSystemMetrics(SM_CYHSCROLL), kMinBarHeight);
  const int c = std::max(GetSystemMetrics(SM_CXVSCROLL), kMinCornerWidth);
  int a = GetSystemMetrics(SM_CXHSCROLL);
  const int t = std::max(GetSystemMetrics(SM_CXHTHUMB), kBarMinThumb);
  const int z = std::max(GetSystemMetrics(SM_CXHSCROLL), kMinZoomButton);
  // Without room for its full height the bar collapses to height 0 instead of being cut.
  if (free->bottom - free->top < h) h = 0;
  pane->rect.left = free->left;
  pane->width = std::max<int>(free->right - free->left, 0);
  pane->height = h;
  pane->rect.top = std::max<int>(free->bottom - h, free->top);
  pane->rect.right = pane->rect.left + pane->width;
  pane->rect.bottom = pane->rect.top + h;
  // The bar takes its height from the free area only when it takes part in hit testing.
  if (!(pane->flags & kPaneFlagNoHitTest)) free->bottom = pane->rect.top;
  TrackViewHorizontalData& bar = pane->data.horizontal;
  // Room for the smallest thumb, two zoom buttons, two arrows and the slider. With t 20, z 17 and
  // a 17 this is 94; a corner of 17 is added only from 111 upwards.
  const int need = t + 2 * z + 2 * a + kSliderWidth;
  const int right = pane->rect.left + pane->width;
  bar.cornerX = right;
  if ((pane->flags & kBarFlagCornerKindMask) != 0 && pane->width >= need + c) bar.cornerX -= c;
  if (pane->width >= need) {
    // Parts are placed from the right. For a bar from 0 to 400 with a 17 pixel corner and z 17:
    // cornerX 383, zoomOutX 366, sliderX 360, zoomInX 343.
    bar.zoomOutX = bar.cornerX - z;
    bar.sliderX = bar.cornerX - z - kSliderWidth;
    bar.zoomInX = bar.cornerX - 2 * z - kSliderWidth;
  } else {
    // A bar that is too narrow gives these parts zero width by putting them at one x, so the hit
    // test needs no special case.
    bar.zoomOutX = bar.sliderX = bar.zoomInX = bar.cornerX;
  }
  // The arrows go next, when the thumb and both arrows no longer fit.
  if (pane->width < t + 2 * a) a = 0;
  bar.trackEndX = bar.zoomInX - a;
  bar.trackStartX = pane->rect.left + a;
  const int usable = bar.zoomInX - 2 * a - pane->rect.left;
  // The minimum thumb is taken off because the thumb's right edge always has it added. The floor
  // of 1 keeps the divisor in the pixel-to-time mapping positive.
  bar.usableLength = usable >= kBarMinThumb + 1 ? usable - kBarMinThumb : 1;
  (void)ctx;
}

// The result is an offset from trackStartX, not a window coordinate. With a length of 10000 and
// 300 usable pixels, time 5000 gives 150.
int64_t TrackView_HBarTimeToX(int64_t time, const TrackViewContext* ctx) {
  const TrackViewHorizontalData& bar = ctx->panes[kPaneHorizontalBar]->data.horizontal;
  if (bar.timelineLength <= 0) return 0;
  return MulDiv64(time, bar.usableLength, bar.timelineLength);
}

// The inverse mapping, for distances: with the same numbers 30 pixels are 1000 units of time, and
// a negative dx gives a negative time.
int64_t TrackView_HBarXToTime(const TrackViewContext* ctx, int64_t dx) {
  const TrackViewHorizontalData& bar = ctx->panes[kPaneHorizontalBar]->data.horizontal;
  if (bar.usableLength <= 0) return 0;
  return MulDiv64(bar.timelineLength, dx, bar.usableLength);
}

void TrackView_HBarComputeThumb(TrackViewContext* ctx) {
  TrackViewPane& pane = *ctx->panes[kPaneHorizontalBar];
  TrackViewHorizontalData& bar = pane.data.horizontal;
  // An empty timeline leaves the previous thumb rectangle as it was.
  if (bar.timelineLength <= 0) return;
  RECT r;
  // With trackStartX 17, 300 usable pixels and length 10000, a view from 2000 to 3000 runs from 77
  // to 107 plus the minimum thumb. A view of the whole timeline ends exactly at trackEndX.
  r.left = bar.trackStartX + static_cast<LONG>(TrackView_HBarTimeToX(ctx->visibleStart, ctx));
  r.right = bar.trackStartX +
            static_cast<LONG>(TrackView_HBarTimeToX(ctx->visibleStart + ctx->visibleDuration, ctx)) + kBarMinThumb;
  if (r.right > bar.trackEndX) {
    r.right = bar.trackEndX;
    // A view running past the end still keeps 8 pixels of thumb to grab: with trackEndX 337 and a
    // left of 335, left moves to 329.
    if (bar.trackEndX < r.left + kClippedThumbKeep) r.left = std::max(bar.trackEndX - kClippedThumbKeep, 0);
  }
  r.top = pane.rect.top;
  r.bottom = pane.rect.top + pane.height;
  bar.thumb = r;
}

uint32_t TrackView_HBarPartAt(TrackViewContext* ctx, int x) {
  const TrackViewPane& pane = *ctx->panes[kPaneHorizontalBar];
  const TrackViewHorizontalData& bar = pane.data.horizontal;
  const uint32_t base = pane.hitBase;
  if (x < pane.rect.left || x >= pane.rect.left + pane.width) return 0;
  if (x < bar.trackStartX) return base | kBarArrowBack;
  // From here the tests run from right to left, each relying on the ones before it to exclude what
  // lies further right. Without a corner cornerX equals the right edge, so this one never matches.
  if (x >= bar.cornerX) return base | kBarCorner;
  if (x >= bar.zoomOutX) return base | kBarZoomOut;
  if (x >= bar.sliderX) return base | kBarZoomSlider;
  if (x >= bar.zoomInX) return base | kBarZoomIn;
  if (x >= bar.trackEndX) return base | kBarArrowForward;
  const int e = (pane.flags & kBarFlagNoEdgeZones) ? 0 : kEdgeReach;
  if (x < bar.thumb.left - e) return base | kBarPageBack;
  if (x >= bar.thumb.right + e) return base | kBarPageForward;
  // The edge zones grow with the thumb: 12 pixels over the minimum give 12 / 3 + 4 = 8, and 42
  // over reach the cap of 18. With edge zones off, e is 0 and so is the cap, which makes the whole
  // thumb its body.
  const int zone = std::min<int>(3 * e, (bar.thumb.right - bar.thumb.left - kBarMinThumb) / 3 + 4);
  if (x < bar.thumb.left + zone) return base | kBarThumbStartEdge;
  if (x < bar.thumb.right - zone) return base | kBarThumbBody;
  return base | kBarThumbEndEdge;
}

int TrackView_RequestZoom(TrackViewContext* ctx, int horizontal, int vertical) {
  if (!ctx) return 0;
  // A host with its own Zoom replaces the built-in one completely. Callers take a result of 0 to
  // mean that nothing was zoomed and stop repeating.
  if (ctx->host && ctx->host->Zoom) return ctx->host->Zoom(ctx, horizontal, vertical);
  return TrackView_Zoom(ctx, horizontal, vertical);
}

LRESULT TrackView_HBarMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam,
                              LPARAM lparam) {
  TrackViewHorizontalData& bar = pane->data.horizontal;
  // Answered before the size test, so it works even for a bar too narrow to use.
  if (message == kMsgPaneItemRect) return TrackView_BarAnswerItemRect(ctx, pane, lparam);
  if (bar.timelineLength < 0 || pane->width <= kInactiveWidth) return DefWindowProcW(ctx->window, message, wparam, lparam);
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const bool held = GetCapture() == ctx->window;
  switch (message) {
    case WM_LBUTTONDOWN:
      Press(ctx, pane, x, y);
      return 0;
    case WM_LBUTTONDBLCLK:
      DoubleClick(ctx, pane, x, y);
      return 0;
    case WM_MOUSEMOVE: {
      if (!held) {
        TrackView_SetHoverFrame(ctx, &pane->rect, ctx->hitCode, TrackView_RepaintHoverItem, &pane->rect);
        return 0;
      }
      const uint32_t part = Part(bar.pressedPart);
      // The slider and thumb keep hold of the pointer wherever it goes. A pressedPart of 0 also
      // gets here, which lets a button be pressed again when the pointer returns.
      if (part != kBarZoomSlider && part != kBarThumbStartEdge && part != kBarThumbBody && part != kBarThumbEndEdge)
        FollowPressed(ctx, x, y);
      int64_t start, duration;
      DragRange(ctx, x, &start, &duration);
      if (start != ctx->visibleStart || duration != ctx->visibleDuration)
        TrackView_SetVisibleRange(ctx, start, duration, RangeFlags(ctx));
      RepaintBar(ctx, !(wparam & MK_CONTROL));
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!held) return 0;
      int64_t start, duration;
      // Must run before pressedPart is cleared, since the pressed part decides how the range is
      // computed.
      DragRange(ctx, x, &start, &duration);
      const uint32_t part = Part(bar.pressedPart);
      if (part == kBarThumbStartEdge || part == kBarThumbBody || part == kBarThumbEndEdge) {
        bar.pressedPart = pane->hitBase;
      } else {
        bar.pressedPart = 0;
        // The thumb and the slider never start the repeat timer, so only the other parts stop it.
        if (part != kBarZoomSlider) TrackView_StopHostTimer(ctx);
      }
      // Released on the zoom-tool button (a release elsewhere after pressing it leaves no part pressed).
      if (part == kBarCorner && IsZoomToolCorner(pane)) TrackView_ToggleBarZoomTool(ctx);
      // Read before the flag is cleared and kept in a local, because the range is set only after
      // the interaction has ended.
      const bool due = ctx->state & kStateBarFinalRangeDue;
      ctx->state &= ~kStateBarFinalRangeDue;
      EndInteraction(ctx, false);
      // The last move has usually applied this range already, so a comparison alone would skip the
      // call; the due flag forces it.
      if (due || start != ctx->visibleStart || duration != ctx->visibleDuration)
        TrackView_SetVisibleRange(ctx, start, duration, RangeFlags(ctx));
      UpdateWindow(ctx->window);
      // The pointer may now be over another part without having moved, so the hit is worked out
      // again.
      TrackView_HitTest(ctx, x, y);
      return 0;
    }
    // The range from before the drag is not brought back: the view stays where the last move left
    // it.
    case WM_CANCELMODE:
      bar.pressedPart = 0;
      TrackView_StopHostTimer(ctx);
      EndInteraction(ctx, true);
      UpdateWindow(ctx->window);
      return 0;
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

void TrackView_BarRepeatTick(TrackViewContext* ctx) {
  // A tick that arrives after the capture has gone does nothing.
  if (!ctx || GetCapture() != ctx->window) return;
  const int pane = TrackView_HitPane(ctx->hitCode);
  if (pane == kPaneVerticalBar || pane == kPaneBusVerticalBar) {
    TrackView_VBarRepeatTick(ctx);
    return;
  }
  if (pane != kPaneHorizontalBar) return;
  TrackViewHorizontalData& bar = Bar(ctx);
  POINT p;
  // A timer tick carries no pointer position, so the current one is fetched.
  GetCursorPos(&p);
  ScreenToClient(ctx->window, &p);
  // Repeats pause while the pointer is off the pressed part and go on when it returns. For a page
  // click they also stop once the thumb has reached the pointer, since the part there is then
  // another one.
  if (TrackView_HBarPartAt(ctx, p.x) != bar.pressedPart) return;
  int did = 0;
  switch (Part(bar.pressedPart)) {
    case kBarArrowBack: did = TrackView_ScrollBy(ctx, -ctx->visibleDuration / kArrowStepDivisor, 0); break;
    case kBarArrowForward: did = TrackView_ScrollBy(ctx, ctx->visibleDuration / kArrowStepDivisor, 0); break;
    case kBarPageBack: did = TrackView_ScrollBy(ctx, -ctx->visibleDuration / 2, 0); break;
    case kBarPageForward: did = TrackView_ScrollBy(ctx, ctx->visibleDuration / 2, 0); break;
    case kBarZoomIn:
    case kBarZoomOut:
      did = TrackView_RequestZoom(ctx, Part(bar.pressedPart) == kBarZoomIn ? -1 : 1, 0);
      // The scroll cases simply do nothing at their limit, but a refused zoom ends the whole
      // interaction while the button is still down.
      if (!did) EndZoomRepeat(ctx);
      break;
    default: break;
  }
  if (did) RepaintBar(ctx, true);
}

LPCWSTR TrackView_BarGetCursor(TrackViewContext*, TrackViewPane*, uint32_t hit) {
  // Part codes are shared by the horizontal and vertical bars, so the pane bits of the hit code
  // decide the axis.
  const bool horizontal = (hit & kHitPaneBits) == (uint32_t(kPaneHorizontalBar) << 16);
  switch (Part(hit)) {
    // The zoom sliders drag along their bar: the cursors of a resize that way.
    case kBarZoomSlider:
      return horizontal ? IDC_SIZEWE : IDC_SIZENS;
    case kBarThumbStartEdge:
    case kBarThumbEndEdge:
      return horizontal ? IDC_SIZEWE : IDC_SIZENS;
    default:
      return IDC_ARROW;
  }
}

// Sets the tooltip as a side effect of the hit test; arrows, page areas and the thumb set none.
static uint32_t HBarHitTest(TrackViewContext* ctx, TrackViewPane*, int x, int) {
  const uint32_t part = TrackView_HBarPartAt(ctx, x);
  switch (part & 0xffff) {
    case kBarZoomIn: TrackView_SetHitTooltip(ctx, kIdsTipZoomInTime); break;
    case kBarZoomSlider: TrackView_SetHitTooltip(ctx, kIdsTipTimeZoom); break;
    case kBarZoomOut: TrackView_SetHitTooltip(ctx, kIdsTipZoomOutTime); break;
    case kBarCorner: TrackView_SetHitTooltip(ctx, kIdsTipZoomTool); break;
    default: break;
  }
  return part;
}

// The entries are matched by position to the fields of TrackViewPaneHandlers, so the null places
// must stay where they are.
static const TrackViewPaneHandlers kHBarHandlers = {
    nullptr, TrackView_HBarLayout, HBarHitTest, TrackView_HBarMessage, TrackView_HBarPaint,
    TrackView_BarGetCursor, nullptr, nullptr, TrackView_HBarHelp};

const TrackViewPaneHandlers* TrackView_HBarHandlers() { return &kHBarHandlers; }
