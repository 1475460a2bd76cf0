// The notify window named on the command line: it hears of start-up, idle
// states, job progress and message-box texts by WM_COPYDATA.
#pragma once

#include <windows.h>

constexpr DWORD kNotifyDefaultTimeoutMs = 60000;

// A handle that is not a window is ignored (null clears it).
void NotifyWindow_Set(HWND window);
HWND NotifyWindow_Get();
// The least interval between two progress reports.
void NotifyWindow_SetTimeout(DWORD milliseconds);
DWORD NotifyWindow_Timeout();
// Sends WM_COPYDATA with `code` and the text including its terminator (no
// data for null); the sender's window goes in wParam. FALSE without a window.
BOOL NotifyWindow_SendText(HWND sender, ULONG_PTR code, const wchar_t* text);
BOOL NotifyWindow_SendData(HWND sender, ULONG_PTR code, const void* data, DWORD size);
