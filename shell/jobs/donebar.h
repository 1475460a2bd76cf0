// The done bar: the progress control of the status bar, a bar filled to its
// position over its range with a text drawn over it, or a moving block while
// the progress is unknown (marquee). It stands in for the kernel's done-bar
// control of the same class name and messages until the kernel has one.
// Before it paints it asks its parent to (kernel/ui/qzctlcustomdraw.h).
#pragma once

#include <windows.h>

extern const wchar_t kDoneBarClassName[];  // "QzKrn_DoneBar_Class"

enum : UINT {
  DONEBAR_GETPOS = 1546,    // → the position
  DONEBAR_SETPOS = 1548,    // wParam the position
  DONEBAR_SETRANGE = 1549,  // wParam low, lParam high
  DONEBAR_SETSKINNED = 1552,
};

enum : int {
  DONEBAR_STYLE_NORMAL = 1,
  DONEBAR_STYLE_MARQUEE = 2,
};

// Registers the class (once per process; 0 when it fails).
ATOM DoneBar_Register(HINSTANCE instance);
void DoneBar_Unregister(HINSTANCE instance);
// The bar's style; `speed` the marquee's step time in milliseconds.
void QzDoneBar_SetStyle(HWND bar, int style, int speed);
int QzDoneBar_GetStyle(HWND bar);
