// The full-screen video settings the Video page's hidden button opens: the
// full-screen video monitor on or off, on which display, while playing only
// or always, and the display mode it switches to.
#pragma once

#include <windows.h>

struct AppPrefs;

// Runs the dialog modally over a copy of `work`; OK copies the
// full-screen preferences back. True when OK was pressed.
bool FullScreenDialog_Run(HWND owner, AppPrefs* work);
