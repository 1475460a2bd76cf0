// The Track Motion window's button tooltips: one tooltip window whose tools
// are the toolbar's buttons, each naming what its button does while the
// pointer rests on it.
#pragma once

#include <windows.h>

// A tooltip window owned by the window's top-level window; null when it
// cannot be made (the buttons then show no tips).
HWND TrackMotionTips_Create(HWND window);
// The button becomes a tool of the tooltip with its text; nothing for a
// null tooltip or button.
void TrackMotionTips_Add(HWND tips, HWND button, const wchar_t* text);
// Destroys the tooltip window and clears the handle.
void TrackMotionTips_Destroy(HWND* tips);
