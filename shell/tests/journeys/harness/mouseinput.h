// The mouse as a user moves it in a journey: inputs for the system's input
// queue (SendInput), each moving the pointer to its point first.
#pragma once

#include <windows.h>

namespace journey {

// One mouse input at a point of the screen: `flags` (a button's press or
// release, MOUSEEVENTF_WHEEL, or 0 for a move alone) with the pointer moved
// there.
INPUT MouseInput(POINT screen, DWORD flags);
// The same at a point of the window's client area.
INPUT MouseInputAt(HWND window, POINT client, DWORD flags);

}  // namespace journey
