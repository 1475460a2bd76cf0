// The full-screen video settings the Video page's hidden button opens: the
// full-screen video monitor on or off, on which display, while playing only
// or always, and the display mode it switches to.
#pragma once

#include <windows.h>

#include <cstdint>

struct AppPrefs;

// A display mode as the resolution list keeps it: width | height << 13 |
// depth << 26 (0 is the display's current mode).
uint32_t FullScreenMode_Pack(int32_t width, int32_t height, int32_t depth);
void FullScreenMode_Unpack(uint32_t packed, int32_t* width, int32_t* height, int32_t* depth);

// Runs the dialog modally over a copy of `work`; OK copies the
// full-screen preferences back. True when OK was pressed.
bool FullScreenDialog_Run(HWND owner, AppPrefs* work);
