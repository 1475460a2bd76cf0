#include "ui/autoscroll.h"

namespace {

constexpr UINT kDefaultInitialDelay = 750;
constexpr UINT kDefaultRepeatPeriod = 200;
constexpr UINT kDelayStep = 250;
constexpr UINT kMillisecondsPerSecond = 1000;

}  // namespace

CQzAutoScroll::CQzAutoScroll() {
  const int across = GetSystemMetrics(SM_CXHSCROLL), down = GetSystemMetrics(SM_CYVSCROLL);
  inner_ = RECT{across, down, across, down};
  outer_ = inner_;
}

void CQzAutoScroll::GetDelays(UINT* initial, UINT* repeat) {
  if (initial) {
    int delay = 0;
    *initial = SystemParametersInfoW(SPI_GETKEYBOARDDELAY, 0, &delay, 0) ? kDelayStep * delay + kDelayStep
                                                                          : kDefaultInitialDelay;
  }
  if (repeat) {
    DWORD speed = 0;
    *repeat = SystemParametersInfoW(SPI_GETKEYBOARDSPEED, 0, &speed, 0) ? kMillisecondsPerSecond / (speed + 2)
                                                                        : kDefaultRepeatPeriod;
  }
}

void CQzAutoScroll::OnAutoScroll(HWND window) {
  const int zone = HitZone(window, last_);
  if (zone & QZAUTOSCROLL_LEFT)
    PostMessageW(window, WM_HSCROLL, SB_LINELEFT, 0);
  else if (zone & QZAUTOSCROLL_RIGHT)
    PostMessageW(window, WM_HSCROLL, SB_LINERIGHT, 0);
  if (zone & QZAUTOSCROLL_TOP)
    PostMessageW(window, WM_VSCROLL, SB_LINEUP, 0);
  else if (zone & QZAUTOSCROLL_BOTTOM)
    PostMessageW(window, WM_VSCROLL, SB_LINEDOWN, 0);
}

void CQzAutoScroll::SetZones(const RECT* inner, const RECT* outer) {
  if (inner) inner_ = *inner;
  if (outer) outer_ = *outer;
}

void CQzAutoScroll::Enable(HWND window, BOOL on) {
  enabled_ = on ? TRUE : FALSE;
  if (!on) SetActive(window, FALSE);
}

int CQzAutoScroll::HitZone(HWND window, POINT p) const {
  RECT c{};
  if (!window || !GetClientRect(window, &c)) return 0;
  const bool inBand = c.left - outer_.left < p.x && p.x <= c.right + outer_.right && c.top - outer_.top < p.y &&
                      p.y <= c.bottom + outer_.bottom;
  if (!inBand) return 0;
  int zone = 0;
  if (p.x <= c.left + inner_.left) zone |= QZAUTOSCROLL_LEFT;
  if (p.y <= c.top + inner_.top) zone |= QZAUTOSCROLL_TOP;
  if (p.x > c.right - inner_.right) zone |= QZAUTOSCROLL_RIGHT;
  if (p.y > c.bottom - inner_.bottom) zone |= QZAUTOSCROLL_BOTTOM;
  return zone;
}

BOOL CQzAutoScroll::SetActive(HWND window, BOOL on) {
  if (!on) {
    if (timerId_ && window) KillTimer(window, timerId_);
    timerId_ = 0;
    return TRUE;
  }
  if (!timerId_ && window) {
    UINT initial = kDefaultInitialDelay;
    GetDelays(&initial, nullptr);
    timerId_ = SetTimer(window, kInitialTimer, initial, nullptr) ? kInitialTimer : 0;
  }
  return timerId_ != 0;
}

void CQzAutoScroll::Track(HWND window, POINT point) {
  last_ = point;
  if (enabled_) SetActive(window, HitZone(window, point) != 0);
}

BOOL CQzAutoScroll::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kInitialTimer && timerId_ == kInitialTimer) {
        KillTimer(window, kInitialTimer);
        UINT repeat = kDefaultRepeatPeriod;
        GetDelays(nullptr, &repeat);
        timerId_ = SetTimer(window, kRepeatTimer, repeat, nullptr) ? kRepeatTimer : 0;
        return TRUE;
      }
      if (wParam == kRepeatTimer && timerId_ == kRepeatTimer) {
        OnAutoScroll(window);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
    case WM_CANCELMODE:
      SetActive(window, FALSE);
      return FALSE;
    case WM_MOUSEMOVE:
      if (enabled_) Track(window, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return FALSE;
    default:
      return FALSE;
  }
}
