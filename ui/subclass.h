// Window subclassing through the common controls: the program's wrappers of
// SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc, which keep the
// last-error value of the call they make.
#pragma once

#include <windows.h>
#include <commctrl.h>

BOOL Window_SetSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL Window_RemoveSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT Window_DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
