// The frame a chain window draws round the control a drag would land on
// (the strip of the plug-in chain window, the tab row of the video FX
// window): 3 pixels wide, just outside the control, inverted on the
// window's own device context, so that drawing it again takes it away.
#pragma once

#include <windows.h>

// Inverts the frame round `control` on `window` (its parent).
void DropFrame_Invert(HWND window, HWND control);

// The frame shown or taken away; `*shown` remembers which, so that each
// state change draws once.
void DropFrame_Show(HWND window, HWND control, bool* shown, bool on);
