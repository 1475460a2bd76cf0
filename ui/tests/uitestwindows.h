// Windows for the toolkit's tests: a top-level parent that records the
// WM_COMMAND and WM_NOTIFY messages reaching it, a plain visible popup
// parent, message pumping, and real mouse clicks posted to a window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

struct RecordedNotify {
  HWND from;
  UINT code;
  UINT_PTR id;
};

class RecordingParent {
 public:
  explicit RecordingParent(int width = 400, int height = 200) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kClass, L"Parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width, height,
                              nullptr, nullptr, wc.hInstance, this);
  }
  ~RecordingParent() {
    DestroyWindow(window_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  HWND Window() const { return window_; }
  std::vector<WPARAM> commands;
  std::vector<RecordedNotify> notifies;

 private:
  static constexpr const wchar_t* kClass = L"TavroUiTestParent";
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<RecordingParent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_COMMAND) self->commands.push_back(wParam);
    if (self && message == WM_NOTIFY) {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      self->notifies.push_back({h->hwndFrom, h->code, h->idFrom});
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

// A visible popup of a class of its own that only the system's procedure
// answers: the parent of a box that takes the keyboard.
class PopupParent {
 public:
  explicit PopupParent(const wchar_t* className) : class_(className) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, class_, L"Parent", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                              wc.hInstance, nullptr);
  }
  ~PopupParent() {
    DestroyWindow(window_);
    UnregisterClassW(class_, GetModuleHandleW(nullptr));
  }
  PopupParent(const PopupParent&) = delete;
  PopupParent& operator=(const PopupParent&) = delete;
  HWND Window() const { return window_; }

 private:
  const wchar_t* class_;
  HWND window_ = nullptr;
};

inline void PumpMessages() {
  MSG msg;
  for (int round = 0; round < 3; ++round)
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
}

// A left click at a client point, as the system delivers it.
inline void ClickAt(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  SendMessageW(window, WM_MOUSEMOVE, 0, at);
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(window, WM_LBUTTONUP, 0, at);
  PumpMessages();
}

// The colour a window paints at a client point when asked to erase and paint into a memory DC.
inline COLORREF ErasedColourAt(HWND window, int x, int y) {
  RECT client;
  GetClientRect(window, &client);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right + 1, client.bottom + 1);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  const COLORREF colour = GetPixel(memory, x, y);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return colour;
}
