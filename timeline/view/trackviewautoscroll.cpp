/*
 * Scrolls the track view on a timer while the pointer stays outside a rectangle.
 * TrackView_CheckAutoScroll records the rectangle, pointer and flags in the context and starts the
 * timer; TrackView_AutoScrollTick turns elapsed time and distance from the rectangle into a time
 * shift and a row step for TrackView_ScrollBy. The middle-button pan feeds the same two steps,
 * using a small square around the press as its rectangle. Both share autoFlags and autoRunning, so
 * the pan has to be armed by a press before moves reach the scroller.
 */
#include "timeline/view/trackviewautoscroll.h"

#include <algorithm>
#include <cmath>

#include "framework/appprefs.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"

namespace {

constexpr uint32_t kArgumentDirectBits = 0x1f;
constexpr int32_t kStepDivisor = 240;
constexpr double kFastDivisor = 2000.0;
constexpr double kSlowDivisor = 8000.0;
constexpr uint32_t kRowIntervalBase = 60000;

uint32_t Now(const TrackViewContext* ctx) { return ctx->clock ? ctx->clock() : GetTickCount(); }

bool AtEnd(const TrackViewContext* ctx) {
  return ctx->visibleStart + ctx->visibleDuration >= TrackView_GetTimelineLengthOf(ctx);
}

// A limit of 0 or below means no limit, here and in RightLimited.
bool LeftLimited(const TrackViewContext* ctx) {
  return ctx->visibleStart <= 0 || (ctx->autoLimits[0] > 0 && ctx->visibleStart <= ctx->autoLimits[0]);
}

// kAutoPastEnd lifts only the stop at the timeline's end; a positive autoLimits[1] still holds.
bool RightLimited(const TrackViewContext* ctx) {
  if (!(ctx->autoFlags & kAutoPastEnd) && AtEnd(ctx)) return true;
  return ctx->autoLimits[1] > 0 && ctx->visibleStart + ctx->visibleDuration >= ctx->autoLimits[1];
}

}  // namespace

void TrackView_StopAutoScroll(TrackViewContext* ctx) {
  if (!ctx) return;
  ctx->autoFlags &= ~(kAutoNoBlit | kAutoMiddleButton);
  if (ctx->autoRunning && ctx->window) KillTimer(ctx->window, kTimerAutoScroll);
  ctx->autoRunning = FALSE;
}

int TrackView_IsAutoScrolling(const TrackViewContext* ctx) { return ctx && ctx->autoRunning ? 1 : 0; }

// PtInRect leaves out the right and bottom edges, so a pointer at x == right already scrolls. Null
// margins count as zero.
void TrackView_CheckAutoScroll(TrackViewContext* ctx, int x, int y, const RECT* inner, const RECT* margins,
                               uint32_t flags) {
  if (!ctx || !inner) return;
  const RECT zero = {0, 0, 0, 0};
  const RECT& m = margins ? *margins : zero;
  ctx->autoRect = {inner->left - m.left, inner->top - m.top, inner->right + m.right, inner->bottom + m.bottom};
  ctx->autoPoint = {x, y};
  const POINT p = {x, y};
  if (PtInRect(&ctx->autoRect, p)) {
    TrackView_StopAutoScroll(ctx);
    return;
  }
  // kAutoSlow is carried over from the earlier flags; the other bits are rebuilt from the argument
  // on each call.
  ctx->autoFlags = (ctx->autoFlags & kAutoSlow) | (flags & kArgumentDirectBits);
  if (flags & kAutoArgPastEnd) ctx->autoFlags |= kAutoPastEnd;
  if (flags & kAutoArgMiddleButton) ctx->autoFlags |= kAutoMiddleButton;
  // With horizontal scrolling alone there is nothing to do at the end of the range, so no timer is
  // started. When rows may scroll too, the timer is still needed.
  if ((flags & (kAutoHorizontal | kAutoRows)) == kAutoHorizontal && !(flags & kAutoArgMiddleButton)) {
    if (x < ctx->autoRect.left && ctx->visibleStart <= 0) {
      TrackView_StopAutoScroll(ctx);
      return;
    }
    if (x >= ctx->autoRect.right && !(flags & kAutoArgPastEnd) && AtEnd(ctx)) {
      TrackView_StopAutoScroll(ctx);
      return;
    }
  }
  ctx->autoSpeed = g_appPrefs.dragScrollRate;
  ctx->autoStepDivisor = kStepDivisor;
  // The ticks are set only at the start. Resetting them on each pointer move would keep cutting
  // the elapsed time that the next tick measures.
  if (!ctx->autoRunning) {
    ctx->autoLastTick = Now(ctx);
    ctx->autoLastStepTick = ctx->autoLastTick;
    ctx->autoRunning = ctx->window && SetTimer(ctx->window, kTimerAutoScroll, kAutoScrollPeriodMs, nullptr);
  }
}

// Returns 1 only when the pointer turns out to be inside the rectangle, which also ends the
// scroll; otherwise 0.
int TrackView_AutoScrollTick(TrackViewContext* ctx) {
  if (!ctx || !ctx->autoRunning) return 0;
  if (ctx->offscreenNesting > 0) {
    TrackView_StopAutoScroll(ctx);
    return 0;
  }
  // This index selects the pane that gets the message below, so it is checked against the pane
  // count first.
  const uint32_t hitPane = (ctx->hitCode >> 16) & 0x1f;
  if (hitPane >= static_cast<uint32_t>(kTrackViewPaneCount)) return 0;
  const POINT p = ctx->autoPoint;
  const RECT& r = ctx->autoRect;
  if (PtInRect(&r, p)) {
    TrackView_StopAutoScroll(ctx);
    return 1;
  }
  const uint32_t now = Now(ctx);
  if (now == ctx->autoLastTick) return 0;
  // Pixels to scroll per pixel of distance. With autoSpeed 100 and 50 ms elapsed k is 2.5, so a
  // pointer 10 pixels out moves the view 25 pixels; with kAutoSlow k is 0.625.
  const double k = static_cast<double>(now - ctx->autoLastTick) * ctx->autoSpeed /
                   ((ctx->autoFlags & kAutoSlow) ? kSlowDivisor : kFastDivisor);
  ctx->autoLastTick = now;

  int32_t rowStep = 0;
  double g = 0.0;
  const int above = p.y < r.top ? r.top - p.y : 0;
  const int below = p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
  if (ctx->autoFlags & kAutoRows) {
    rowStep = above ? -ctx->rowUnit : below ? ctx->rowUnit : 0;
  } else {
    // Without row scrolling, vertical distance adds to the horizontal speed instead.
    g = k * (above + below);
  }
  if (ctx->autoFlags & kAutoHorizontal) {
    if (p.x < r.left) {
      // At least one pixel per tick, however short the elapsed time.
      g = std::min(-g - k * (r.left - p.x), -1.0);
      if (LeftLimited(ctx)) {
        // At the limit the scroll ends only if no row step is wanted; otherwise just the
        // horizontal part is dropped.
        if (!rowStep) {
          TrackView_StopAutoScroll(ctx);
          return 0;
        }
        g = 0.0;
      }
    } else if (p.x >= r.right) {
      g = std::max(g + k * (p.x - r.right + 1), 1.0);
      if (RightLimited(ctx)) {
        if (!rowStep) {
          TrackView_StopAutoScroll(ctx);
          return 0;
        }
        g = 0.0;
      }
    } else {
      g = 0.0;
    }
    if (ctx->autoFlags & kAutoReverse) g = -g;
  } else {
    g = 0.0;
  }
  // Pixels to time: 25 pixels in a view 1000 wide showing 10 s give 0.25 s.
  const int64_t dt = TrackView_Round(static_cast<double>(ctx->visibleDuration) * g / std::max(ctx->width, 1));
  if (dt == 0 && rowStep == 0) return 0;
  if (rowStep) {
    // Rows move in whole steps at intervals: 60000 / 240 is 250 ms. In the middle-button pan the
    // interval shrinks with distance, from 416 ms down to 104 ms at 150 pixels or more.
    uint32_t interval = kRowIntervalBase / static_cast<uint32_t>(std::max(ctx->autoStepDivisor, 1));
    if (ctx->autoFlags & kAutoMiddleButton) {
      const int distance = std::min((above + below) / 2, 75);
      interval = static_cast<uint32_t>((100000 - distance * 1000) / std::max(ctx->autoStepDivisor, 1));
    }
    if (now - ctx->autoLastStepTick >= interval)
      ctx->autoLastStepTick = now;
    else
      rowStep = 0;
  }
  TrackView_ScrollBy(ctx, dt, rowStep);
  // The dragging pane follows. The middle-button pan is the strip's own drag:
  // no pane drags along (a pane's tool stops a scroll whose drag it does not
  // know).
  if (ctx->dragMode != kDragModeMiddleScroll) {
    TrackViewPane* pane = ctx->panes[hitPane];
    pane->handlers->OnMessage(ctx, pane, kMsgAutoScrollTick, 0, MAKELPARAM(p.x, p.y));
  }
  if ((ctx->autoFlags & kAutoUpdateEachStep) && ctx->window) UpdateWindow(ctx->window);
  return 0;
}

namespace {

RECT OriginArea(const TrackViewContext* ctx) {
  return {ctx->dragStartX - kMiddleOriginHalf, ctx->dragStartY - kMiddleOriginHalf,
          ctx->dragStartX + kMiddleOriginHalf, ctx->dragStartY + kMiddleOriginHalf};
}

}  // namespace

// The state bit is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a nested
// call then returns at the first test.
void TrackView_StopMiddleScroll(TrackViewContext* ctx) {
  if (!ctx || !(ctx->state & kStateMiddleScrolling)) return;
  TrackView_StopAutoScroll(ctx);
  if (ctx->dragMode == kDragModeMiddleScroll) ctx->dragMode = 0;
  ctx->state &= ~kStateMiddleScrolling;
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
  if (ctx->window) {
    InvalidateRect(ctx->window, nullptr, FALSE);
    UpdateWindow(ctx->window);
  }
}

// A press arms the pan and leaving the origin square starts it. A release after that ends it,
// while a release still inside the square leaves it armed, to follow the pointer with no button
// held until the next press.
LRESULT TrackView_OnMiddleButton(TrackViewContext* ctx, HWND /*window*/, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!ctx) return 0;
  // The cast through short keeps negative coordinates, which occur once the mouse is captured.
  const int x = static_cast<short>(LOWORD(lparam));
  const int y = static_cast<short>(HIWORD(lparam));
  const bool active = ctx->state & kStateMiddleScrolling;
  if (message == WM_MBUTTONDOWN) {
    if (active) {
      TrackView_StopMiddleScroll(ctx);
      return 0;
    }
    if (((ctx->hitCode >> 16) & 0x1f) != kPaneEventArea) return 0;
    const int64_t length = ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength;
    // Only directions with content outside the view are panned; Shift leaves out the rows.
    const bool horizontal = ctx->visibleStart != 0 || ctx->visibleDuration < length;
    const bool vertical = !(wparam & MK_SHIFT) &&
                          (ctx->verticalPosition != 0 ||
                           ctx->verticalExtent < ctx->panes[kPaneVerticalBar]->data.vertical.contentExtent);
    if (!horizontal && !vertical) return 0;
    if (ctx->window) SetFocus(ctx->window);
    ctx->dragStartX = x;
    ctx->dragStartY = y;
    ctx->autoFlags = (horizontal ? kAutoHorizontal : 0) | (vertical ? kAutoRows : 0);
    ctx->state |= kStateMiddleScrolling;
    return 0;
  }
  if (!active) return 0;
  const RECT origin = OriginArea(ctx);
  const POINT p = {x, y};
  if (message == WM_MOUSEMOVE) {
    if (!ctx->autoRunning && !PtInRect(&origin, p)) {
      ctx->dragMode = kDragModeMiddleScroll;
      if (ctx->window) SetCapture(ctx->window);
      // Limits left by another drag must not hold back the pan.
      for (int64_t& limit : ctx->autoLimits) limit = 0;
    }
    if (ctx->dragMode == kDragModeMiddleScroll) {
      // Read before the call, which rebuilds autoFlags.
      const uint32_t directions = ctx->autoFlags & (kAutoHorizontal | kAutoRows);
      TrackView_CheckAutoScroll(ctx, x, y, &origin, nullptr, kAutoArgMiddleButton | directions);
      // Inside the origin again the pan pauses but stays armed.
      ctx->autoFlags |= directions;
    }
    return 0;
  }
  if (message == WM_MBUTTONUP) {
    if (ctx->dragMode != kDragModeMiddleScroll && PtInRect(&origin, p)) return 0;
    TrackView_StopMiddleScroll(ctx);
  }
  return 0;
}
