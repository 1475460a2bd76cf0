/*
 * Forwards to the common controls' subclass functions. Setting and removing read the last error
 * right after the call and store it again, so a caller can query it when FALSE comes back.
 */
#include "ui/subclass.h"

BOOL Window_SetSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  const BOOL done = SetWindowSubclass(window, procedure, id, data);
  const DWORD error = GetLastError();
  SetLastError(error);
  return done;
}

BOOL Window_RemoveSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  const BOOL done = RemoveWindowSubclass(window, procedure, id);
  const DWORD error = GetLastError();
  SetLastError(error);
  return done;
}

LRESULT Window_DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(window, message, wParam, lParam);
}
