// Input for the tests' strip windows as the message queue delivers it: the
// thread's modifier keys held for a scope, and a fixture base whose window
// gets posted mouse and key messages that are then run. Only the timer
// messages the tests send themselves reach the strip: queued ones for
// windows are dropped.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace strip_input {

// Sets the thread's view of the modifier keys for its lifetime.
class ScopedModifiers {
 public:
  ScopedModifiers(bool shift, bool ctrl, bool alt = false) {
    GetKeyboardState(saved_);
    BYTE state[256];
    memcpy(state, saved_, sizeof(state));
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
  }
  ~ScopedModifiers() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

class StripWindowTest : public ::testing::Test {
 protected:
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && msg.hwnd) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  void Post(UINT message, WPARAM wparam, LPARAM lparam) {
    PostMessageW(window, message, wparam, lparam);
    Pump();
  }
  // Fixtures whose windows want more with each mouse message override it.
  virtual void Mouse(UINT message, int x, int y, WPARAM keys = 0) { Post(message, keys, MAKELPARAM(x, y)); }
  void Key(UINT key) {
    Post(WM_KEYDOWN, key, 1);
    Post(WM_KEYUP, key, 0xC0000001);
  }

  HWND window = nullptr;
};

// This thread's tooltip window that shows, or null.
inline HWND VisibleToolTip() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM out) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(w, name, 32);
        if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(w)) return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs every queued message, the tooltips' own timers too.
inline void RunAllMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Moves the pointer onto the window's client point as a user does: the cursor
// goes there (the system's own mouse move with it) and the window gets the
// moves; then the queue runs.
inline void MovePointer(HWND window, int x, int y) {
  POINT screen = {x, y};
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  for (int i = 0; i < 2; ++i) PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  RunAllMessages();
}

// Rests the pointer on the point and runs the queue until one of this
// thread's tooltip windows shows or the wait ends. Gives the shown tooltip's
// text, or empty.
inline std::wstring HoverToolTipText(HWND window, int x, int y, DWORD waitMs = 5000) {
  MovePointer(window, x, y);
  const DWORD start = GetTickCount();
  HWND tip = nullptr;
  while (!(tip = VisibleToolTip()) && GetTickCount() - start < waitMs) {
    Sleep(5);
    RunAllMessages();
  }
  wchar_t text[256] = {};
  if (tip) GetWindowTextW(tip, text, 256);
  return text;
}

}  // namespace strip_input
