// The wheel where the pointer is: the system hands WM_MOUSEWHEEL to the
// window with the keyboard, so a window of the program that gets the wheel
// while the pointer rests over another of the program's windows hands it
// there (the list under the pointer scrolls, the view under it zooms)
// rather than acting on it itself.
#pragma once

#include <windows.h>

// When the screen point of a WM_MOUSEWHEEL's lParam lies over another
// enabled, shown window of the calling thread that is not `window` nor one of
// its parents (which the default handling reaches anyway), sends the message
// there and answers TRUE: `window` then does nothing more with it. FALSE when
// `window` is to handle the wheel itself, and for a wheel sent on while an
// earlier one is being handed over (no window hands it around again).
BOOL QzWheel_PassToHover(HWND window, WPARAM wParam, LPARAM lParam);

// The whole notches of a WM_MOUSEWHEEL's delta (positive for a forward turn)
// added to the part notch `*remainder` kept from the turns before, which
// keeps what is left: a wheel or touchpad that turns by part notches scrolls
// once its parts make a notch, not never.
int QzWheel_TakeNotches(WPARAM wParam, int* remainder);
