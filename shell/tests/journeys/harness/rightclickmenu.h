// A context menu opened as a user opens one: the program's frame brought to
// the front, the point seen on the screen as the window's own (no other
// window over it), and a right click there, made again while no menu shows
// (a click that lands while the program is busy can open none).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// How long a right click waits for its menu before it is made again.
constexpr DWORD kRightClickMenuAgainMs = 3000;

// `at` in the window's client coordinates. Success once a popup menu shows;
// a failure says whether a window lay over the point or no menu opened.
testing::AssertionResult OpenRightClickMenu(RunningProgram& program, HWND window, POINT at);

}  // namespace journey
