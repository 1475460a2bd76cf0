#include "shell/app/notifywindow.h"

namespace {
HWND g_window = nullptr;
DWORD g_timeout = 0;
}  // namespace

void NotifyWindow_Set(HWND window) { g_window = (window && IsWindow(window)) ? window : nullptr; }
HWND NotifyWindow_Get() { return (g_window && IsWindow(g_window)) ? g_window : nullptr; }
void NotifyWindow_SetTimeout(DWORD milliseconds) { g_timeout = milliseconds; }
DWORD NotifyWindow_Timeout() { return g_timeout ? g_timeout : kNotifyDefaultTimeoutMs; }

BOOL NotifyWindow_SendData(HWND sender, ULONG_PTR code, const void* data, DWORD size) {
  HWND window = NotifyWindow_Get();
  if (!window) return FALSE;
  COPYDATASTRUCT copy{code, data ? size : 0, const_cast<void*>(data)};
  DWORD_PTR answer = 0;
  // A hung listener must not stop the program.
  constexpr UINT kSendTimeoutMs = 5000;
  return SendMessageTimeoutW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&copy),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer) != 0;
}

BOOL NotifyWindow_SendText(HWND sender, ULONG_PTR code, const wchar_t* text) {
  const DWORD bytes = text ? static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)) : 0;
  return NotifyWindow_SendData(sender, code, text, bytes);
}
