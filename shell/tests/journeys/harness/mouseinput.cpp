/*
 * Builds SendInput records from screen pixels; MouseInputAt first converts client coordinates to
 * screen ones, then shares MouseInput's scaling.
 */
#include "shell/tests/journeys/harness/mouseinput.h"

#include <algorithm>

namespace journey {

INPUT MouseInput(POINT screen, DWORD flags) {
  // Absolute inputs run from 0 to 65535 across the whole virtual desktop.
  constexpr int kAbsoluteSpan = 65535;
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // The last pixel must reach 65535, hence the minus one: with left 0 and 1920 pixels, x 1919
  // gives 1919 * 65535 / 1919 = 65535. The floor of 1 keeps the divisor from being zero.
  const int width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1);
  const int height = std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(screen.x - left, kAbsoluteSpan, width);
  in.mi.dy = MulDiv(screen.y - top, kAbsoluteSpan, height);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  return in;
}

INPUT MouseInputAt(HWND window, POINT client, DWORD flags) {
  ClientToScreen(window, &client);
  return MouseInput(client, flags);
}

}  // namespace journey
