// Mouse messages for the tool-window tests as the system delivers them: a
// press goes through the hit test to the client or non-client button
// message, moves and the release go to the window holding the capture.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace dock_test {

inline LPARAM Point(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

inline RECT WindowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// A point on a floating window's caption: just above its client area.
inline POINT CaptionPoint(HWND w) {
  POINT client{0, 0};
  ClientToScreen(w, &client);
  return POINT{WindowRect(w).left + 30, client.y - 4};
}

// A left press at a screen point.
inline void Press(HWND target, POINT screen) {
  const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, Point(screen));
  if (hit == HTCLIENT) {
    POINT client = screen;
    ScreenToClient(target, &client);
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, Point(client));
  } else {
    SendMessageW(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), Point(screen));
  }
}

inline void MoveTo(POINT screen, WPARAM keys = MK_LBUTTON) {
  HWND captured = GetCapture();
  ASSERT_NE(captured, nullptr);
  POINT client = screen;
  ScreenToClient(captured, &client);
  SendMessageW(captured, WM_MOUSEMOVE, keys, Point(client));
}

inline void Release(POINT screen) {
  HWND captured = GetCapture();
  ASSERT_NE(captured, nullptr);
  POINT client = screen;
  ScreenToClient(captured, &client);
  SendMessageW(captured, WM_LBUTTONUP, 0, Point(client));
}

// A press at `from`, four moves on the way to `to` and the release there.
inline void Drag(HWND target, POINT from, POINT to, WPARAM keys = MK_LBUTTON) {
  Press(target, from);
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    MoveTo(POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps}, keys);
  }
  Release(to);
}

}  // namespace dock_test
