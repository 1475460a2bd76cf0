// Program entry point. Until the application shell is built this shows the
// empty main frame and runs its message loop.
#include <windows.h>
#include <commctrl.h>

#include "kernel/tavro100k.h"
#include "shell/programservices.h"

namespace {

const wchar_t kFrameClass[] = L"Tavro.Class.Frame";

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      // Posts WM_QUIT, which makes GetMessageW in wWinMain return 0 and so ends the loop once the
      // frame is gone.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  QzLang_DefineToken(L"AppName", L"Tavro");

  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A class background may be a system colour index plus one; the added one keeps index 0 apart
  // from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = kFrameClass;
  if (!RegisterClassExW(&wc)) return 1;

  HWND frame = CreateWindowExW(0, kFrameClass, L"Tavro", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               1024, 700, nullptr, nullptr, instance, nullptr);
  if (!frame) {
    QzErrorHandler_MsgBox(nullptr, MB_OK, 0, QzErrorHandler_TranslateWin(GetLastError()), nullptr, 0);
    return 1;
  }
  ProgramServices_Install();
  ShowWindow(frame, show);
  UpdateWindow(frame);

  MSG msg;
  // GetMessageW returns -1 on failure, which a plain truth test would take for a message;
  // comparing with 0 ends the loop then too.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ProgramServices_Uninstall();
  // WM_QUIT carries the PostQuitMessage code in wParam, here 0.
  return static_cast<int>(msg.wParam);
}
