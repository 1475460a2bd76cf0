#include "kernel/ui/qztutorignore.h"

namespace {
// Any non-null handle marks the window.
const HANDLE kMarked = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1));
}  // namespace

void QzTutor_SetIgnoreWndProp(HWND window) {
  if (window) SetPropW(window, kTutorIgnoreProperty, kMarked);
}

void QzTutor_RemoveIgnoreWndProp(HWND window) {
  if (window) RemovePropW(window, kTutorIgnoreProperty);
}

bool QzTutor_IsIgnoredWnd(HWND window) { return window && GetPropW(window, kTutorIgnoreProperty) != nullptr; }
