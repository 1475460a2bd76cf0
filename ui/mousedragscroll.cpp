// The mouse handler's scrolling while the user holds the mouse: a drag held
// outside the client area scrolls toward it, faster the further out; after a
// middle click the window scrolls by the cursor's distance from the click.
// Both run on the ticks the application's loop gives its active drag handler.
#include "ui/mousehandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/application.h"

namespace {

// The maximum is the last position that can be scrolled to, not the end of the range: with nMax 99
// and a page of 20 it is 99 - 19 = 80. Content smaller than the page can give a maximum below the
// minimum. If the bar cannot be read, the outputs keep the caller's values.
void ReadBar(HWND window, int bar, int64_t* position, int64_t* minimum, int64_t* maximum) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(window, bar, &info)) return;
  *position = info.nPos;
  *minimum = info.nMin;
  *maximum = info.nPage >= 2 ? info.nMax - static_cast<int>(info.nPage - 1) : info.nMax;
}

}  // namespace

void CQzMouseHandler::SetDragTick(HWND window, BOOL on) {
  if (on) {
    dragTickActive_ = TRUE;
    dragWindow_ = window;
    if (g_pQzApp) g_pQzApp->SetMouseHandler(this, reinterpret_cast<LONG_PTR>(window));
    return;
  }
  if (!dragTickActive_) return;
  dragTickActive_ = FALSE;
  dragWindow_ = nullptr;
  // Another handler may have registered since, and its registration must stay.
  if (g_pQzApp && g_pQzApp->GetMouseHandler() == this) g_pQzApp->ClearMouseHandler();
}

// An axis without a scroll bar keeps 0 for both minimum and maximum, which the callers read as not
// scrollable.
void CQzMouseHandler::GetScrollState(HWND window, QZSCROLLSTATE* state) {
  *state = QZSCROLLSTATE{};
  state->xScale = state->yScale = 1.0;
  const DWORD style = GetWindowLongW(window, GWL_STYLE);
  if (style & WS_HSCROLL) ReadBar(window, SB_HORZ, &state->x, &state->xMin, &state->xMax);
  if (style & WS_VSCROLL) ReadBar(window, SB_VERT, &state->y, &state->yMin, &state->yMax);
}

void CQzMouseHandler::SetScrollState(HWND window, const QZSCROLLSTATE* old, int64_t x, int64_t y) {
  const DWORD style = GetWindowLongW(window, GWL_STYLE);
  if ((style & WS_HSCROLL) && x != old->x) {
    SetScrollPos(window, SB_HORZ, static_cast<int>(x), TRUE);
    // The content moves against the position: going from 10 to 30 shifts the pixels by -20. The
    // uncovered strip is invalidated for repainting.
    ScrollWindowEx(window, static_cast<int>(old->x - x), 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    // The message has room for only the low 16 bits of the position; the bar already holds the new
    // one when it arrives.
    SendMessageW(window, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(x)), 0);
  }
  if ((style & WS_VSCROLL) && y != old->y) {
    SetScrollPos(window, SB_VERT, static_cast<int>(y), TRUE);
    ScrollWindowEx(window, 0, static_cast<int>(old->y - y), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(y)), 0);
  }
}

BOOL CQzMouseHandler::QueryWheelScroll(HWND window, QZWHEELSCROLL* wheel) {
  QZSCROLLSTATE state;
  GetScrollState(window, &state);
  wheel->canScrollX = state.xMin < state.xMax;
  wheel->canScrollY = state.yMin < state.yMax;
  return TRUE;
}

bool CQzMouseHandler::InWheelOrigin(int x, int y) const {
  return std::abs(x - wheel_.origin.x) <= kWheelOriginRadius && std::abs(y - wheel_.origin.y) <= kWheelOriginRadius;
}

void CQzMouseHandler::StartWheelScroll(HWND window, int x, int y) {
  wheel_ = QZWHEELSCROLL{window, POINT{x, y}, FALSE, FALSE};
  // Checked before focus, capture or state change, so a window that cannot scroll is left
  // undisturbed.
  if (!QueryWheelScroll(window, &wheel_) || (!wheel_.canScrollX && !wheel_.canScrollY)) {
    wheel_ = QZWHEELSCROLL{};
    return;
  }
  if (options_ & QZMOUSE_TAKEFOCUS) SetFocus(window);
  SetCapture(window);
  SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  state_ = QZGESTURE_WHEELSCROLL;
}

void CQzMouseHandler::EndWheelScroll(HWND window) {
  state_ = 0;  // first: releasing the capture comes back as a cancel
  if (GetCapture() == window) ReleaseCapture();
  SetDragTick(window, FALSE);
  wheel_ = QZWHEELSCROLL{};
}

// Handles a mouse move during a drag: passes it on, then decides whether the tick should run.
// Leaving the scrolling zone stops the tick, and entering it starts the tick with fresh scroll
// values.
void CQzMouseHandler::StartDragScroll(HWND window, BOOL nonClient, int x, int y, DWORD keys) {
  if (nonClient)
    OnNcMouseMove(window, x, y, keys, state_);
  else
    OnMouseMove(window, x, y, keys, state_);
  // Read after the move handler, which may have changed state_.
  const bool wheel = state_ == QZGESTURE_WHEELSCROLL;
  RECT client;
  GetClientRect(window, &client);
  const POINT point{x, y};
  if (wheel) {
    if (InWheelOrigin(x, y)) {
      SetDragTick(window, FALSE);
      return;
    }
  } else {
    // The limits are added to the client edges, so left and top must be negative to reach outward.
    // With -50 and 50 on a 200 pixel wide client, scrolling works from x = -50 to 249.
    const RECT limit{client.left + settings_.limit.left, client.top + settings_.limit.top,
                     client.right + settings_.limit.right, client.bottom + settings_.limit.bottom};
    if (PtInRect(&client, point) || ((keys & MK_CONTROL) && !(settings_.flags & QZDRAGSCROLLSETTINGS::kWhileControl)) ||
        !PtInRect(&limit, point)) {
      SetDragTick(window, FALSE);
      return;
    }
  }
  // Each move drops the fractions gathered so far, along with the old scroll position.
  accX_ = accY_ = 0;
  edgeMode_ = !wheel;
  nonClientDrag_ = nonClient;
  scrollState_ = QZSCROLLSTATE{};
  scrollState_.xScale = scrollState_.yScale = 1.0;
  mouseX_ = x;
  mouseY_ = y;
  mouseKeys_ = keys;
  if (wheel) {
    originX_ = wheel_.origin.x;
    originY_ = wheel_.origin.y;
  }
  GetScrollState(window, &scrollState_);
  if (enabled_ && (scrollState_.xMin < scrollState_.xMax || scrollState_.yMin < scrollState_.yMax)) {
    SetDragTick(window, TRUE);
    // The first step need not wait for the loop, but the interval check still applies, so rapid
    // mouse moves do not speed up the scrolling.
    OnDragTick(nullptr);
  } else {
    SetDragTick(window, FALSE);
  }
}

// The answer depends only on whether a message was passed, not on whether anything scrolled.
BOOL CQzMouseHandler::OnDragTick(MSG* msg) {
  const BOOL answer = msg ? FALSE : TRUE;
  HWND window = dragWindow_;
  if (!enabled_ || !dragTickActive_ || !window) return answer;
  const DWORD now = TickNow();
  // Unsigned subtraction stays correct when the tick counter wraps around to 0.
  if (ticked_ && now - lastTick_ < settings_.tickInterval) return answer;
  lastTick_ = now;
  ticked_ = TRUE;

  double dx = 0, dy = 0;
  // Speed grows with the distance outside the client area. The right and bottom edges are
  // exclusive, hence the + 1: at x = c.right the mouse is already one pixel out.
  if (edgeMode_) {
    RECT c;
    GetClientRect(window, &c);
    if (settings_.flags & QZDRAGSCROLLSETTINGS::kHorizontal)
      dx = mouseX_ < c.left ? (mouseX_ - c.left) * settings_.speed
           : mouseX_ >= c.right ? (mouseX_ - c.right + 1) * settings_.speed : 0;
    if (settings_.flags & QZDRAGSCROLLSETTINGS::kVertical)
      dy = mouseY_ < c.top ? (mouseY_ - c.top) * settings_.speed
           : mouseY_ >= c.bottom ? (mouseY_ - c.bottom + 1) * settings_.speed : 0;
    const DWORD axes = settings_.flags & (QZDRAGSCROLLSETTINGS::kHorizontal | QZDRAGSCROLLSETTINGS::kVertical);
    // With just one axis enabled, distance from the press point along the other axis multiplies
    // the speed. At speed 0.5 and factor 0.1, 4 pixels out and 30 across give 4 * 0.5 * 30 * 0.1 =
    // 6. No movement across gives 0 and stops the tick below.
    if ((settings_.flags & QZDRAGSCROLLSETTINGS::kCrossAxis) && axes != 0 &&
        axes != (QZDRAGSCROLLSETTINGS::kHorizontal | QZDRAGSCROLLSETTINGS::kVertical)) {
      if (axes == QZDRAGSCROLLSETTINGS::kHorizontal) dx *= std::abs(mouseY_ - pressY_) * settings_.crossFactor;
      else dy *= std::abs(mouseX_ - pressX_) * settings_.crossFactor;
    }
    dx *= scrollState_.xScale;
    dy *= scrollState_.yScale;
  } else {
    dx = (mouseX_ - originX_) * settings_.speed * scrollState_.xScale;
    dy = (mouseY_ - originY_) * settings_.speed * scrollState_.yScale;
  }
  if (dx == 0 && dy == 0) {
    SetDragTick(window, FALSE);
    return answer;
  }
  accX_ += dx;
  accY_ += dy;
  // Only whole units scroll and the rest is carried over: at 0.4 per tick the sums are 0.4, 0.8
  // and 1.2, so the third tick moves 1 and keeps 0.2. Truncation treats both directions alike.
  const double wholeX = std::trunc(accX_), wholeY = std::trunc(accY_);
  if (wholeX == 0 && wholeY == 0) return answer;
  accX_ -= wholeX;
  accY_ -= wholeY;
  // std::clamp requires its upper bound not to be below the lower one, and a page larger than the
  // content can break that; std::max restores it.
  const int64_t newX = std::clamp<int64_t>(scrollState_.x + static_cast<int64_t>(wholeX), scrollState_.xMin,
                                           std::max(scrollState_.xMin, scrollState_.xMax));
  const int64_t newY = std::clamp<int64_t>(scrollState_.y + static_cast<int64_t>(wholeY), scrollState_.yMin,
                                           std::max(scrollState_.yMin, scrollState_.yMax));
  if (newX == scrollState_.x && newY == scrollState_.y) {
    SetDragTick(window, FALSE);  // the content's end in every scrolled direction
    return answer;
  }
  // scrollState_ is read when the drag starts and then tracked here, so it must be updated after
  // every scroll.
  const QZSCROLLSTATE old = scrollState_;
  SetScrollState(window, &old, newX, newY);
  scrollState_.x = newX;
  scrollState_.y = newY;
  // The content has moved under a mouse that may be still, so the move is repeated for the gesture
  // to catch up, with the keys held now.
  if (nonClientDrag_)
    OnNcMouseMove(window, mouseX_, mouseY_, QzMouse_GetKeys(), state_);
  else
    OnMouseMove(window, mouseX_, mouseY_, QzMouse_GetKeys(), state_);
  return answer;
}
