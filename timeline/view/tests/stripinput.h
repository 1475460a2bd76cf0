// Input for the tests' strip windows as the message queue delivers it: the
// thread's modifier keys held for a scope, and a fixture base whose window
// gets posted mouse and key messages that are then run. Only the timer
// messages the tests send themselves reach the strip: queued ones for
// windows are dropped.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace strip_input
