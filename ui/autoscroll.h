// Scrolls a window while the mouse rests near or beyond its edges during a
// drag: after the keyboard's repeat delay, and then at its repeat rate, the
// owner gets line scroll messages toward the edge. The owner passes its
// messages through HandleMessage.
#pragma once

#include <windows.h>

enum QZAUTOSCROLLZONE : int {
  QZAUTOSCROLL_LEFT = 1,
  QZAUTOSCROLL_TOP = 2,
  QZAUTOSCROLL_RIGHT = 4,
  QZAUTOSCROLL_BOTTOM = 8,
};

class CQzAutoScroll {
 public:
  static constexpr UINT_PTR kInitialTimer = 0x5A51;
  static constexpr UINT_PTR kRepeatTimer = 0x5A52;

  CQzAutoScroll();
  virtual ~CQzAutoScroll() = default;
  CQzAutoScroll(const CQzAutoScroll&) = delete;
  CQzAutoScroll& operator=(const CQzAutoScroll&) = delete;

  // Either pointer may be null.
  virtual void GetDelays(UINT* initial, UINT* repeat);
  virtual void OnAutoScroll(HWND window);

  // Each rectangle gives the four widths (left, top, right, bottom) of its zones; null keeps them.
  void SetZones(const RECT* inner, const RECT* outer);
  void Enable(HWND window, BOOL on);
  int HitZone(HWND window, POINT point) const;
  // Whether the timer runs afterwards (1 when switched off).
  BOOL SetActive(HWND window, BOOL on);
  void Track(HWND window, POINT point);
  // Non-zero when it consumed a timer message of its own.
  BOOL HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  UINT_PTR TimerId() const { return timerId_; }
  BOOL IsEnabled() const { return enabled_; }

 private:
  UINT_PTR timerId_ = 0;
  BOOL enabled_ = FALSE;
  RECT inner_{};
  RECT outer_{};
  POINT last_{0, 0};  // where the mouse was last seen, in client coordinates
};
