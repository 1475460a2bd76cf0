// The motion windows' button tooltips: one tooltip window per window whose
// tools are its toolbar's buttons, each naming what its button does while
// the pointer rests on it.
#pragma once

#include <windows.h>

// A tooltip window for the window's buttons (owned by no window: the
// window's destruction destroys it); null when it cannot be made (the
// buttons then show no tips).
HWND ButtonTips_Create(HWND window);
// The button becomes a tool of the tooltip with its text; nothing for a
// null tooltip or button.
void ButtonTips_Add(HWND tips, HWND button, const wchar_t* text);
// Destroys the tooltip window and clears the handle.
void ButtonTips_Destroy(HWND* tips);
