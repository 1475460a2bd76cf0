#include "kernel/ui/qzwheel.h"

#include <windowsx.h>

namespace {

// Set while a wheel is handed over, so that the window given it handles it.
thread_local bool t_handingOver = false;

bool IsParentOf(HWND parent, HWND window) {
  for (HWND h = GetParent(window); h; h = GetParent(h))
    if (h == parent) return true;
  return false;
}

}  // namespace

BOOL QzWheel_PassToHover(HWND window, WPARAM wParam, LPARAM lParam) {
  if (t_handingOver || !window) return FALSE;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HWND under = WindowFromPoint(at);
  if (!under || under == window || IsParentOf(under, window)) return FALSE;
  if (GetWindowThreadProcessId(under, nullptr) != GetCurrentThreadId()) return FALSE;
  if (!IsWindowVisible(under) || !IsWindowEnabled(under)) return FALSE;
  t_handingOver = true;
  SendMessageW(under, WM_MOUSEWHEEL, wParam, lParam);
  t_handingOver = false;
  return TRUE;
}

int QzWheel_TakeNotches(WPARAM wParam, int* remainder) {
  if (!remainder) return 0;
  *remainder += GET_WHEEL_DELTA_WPARAM(wParam);
  const int notches = *remainder / WHEEL_DELTA;  // toward zero: the part notch stays, either way
  *remainder -= notches * WHEEL_DELTA;
  return notches;
}
