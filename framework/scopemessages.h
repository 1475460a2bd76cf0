// Thin wrappers that send the kernel scope control's messages to its window.
#pragma once

#include <windows.h>

// Each wrapper here returns only after the window's procedure has answered, even when that window
// belongs to another thread.
LRESULT QzScope_SetPos(HWND window, LPARAM value);
LRESULT QzScope_SetRange(HWND window, LPARAM value);
LRESULT QzScope_SetColors(HWND window, UINT index, LPARAM value);
LRESULT QzScope_SetTicks(HWND window, UINT index, LPARAM value);
LRESULT QzScope_GetStyle(HWND window);
LRESULT QzScope_SetStyle(HWND window, WPARAM first, LPARAM second);
LRESULT QzScope_GetCount(HWND window);
// Note the order: first travels as the LPARAM, while second goes into the WPARAM cut to 16 bits.
LRESULT QzScope_SetCount(HWND window, LPARAM first, UINT second);
LRESULT QzScope_SetFade(HWND window, LPARAM value);
LRESULT QzScope_SetEnabled(HWND window, LPARAM value);
LRESULT QzScope_Reset(HWND window, LPARAM first, UINT second);
