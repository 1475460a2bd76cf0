// The program's surround panner window as a journey finds it: the panner
// (a child of one of the program's windows, docked or floating) and its pan
// area, which has the panner's keys.
#pragma once

#include <windows.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The program's shown surround panner, or null.
HWND ShownSurroundPanner(const RunningProgram& program);

// The shown pan area inside the panner, or null.
HWND SurroundPannerPanArea(HWND panner);

}  // namespace journey
