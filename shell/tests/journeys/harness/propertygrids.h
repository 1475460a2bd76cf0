// The program's property grids as a journey finds them: the panes of the
// Track Motion window and its kind, docked or floating.
#pragma once

#include <windows.h>

#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The visible property grids of the process's windows.
std::vector<HWND> ShownPropertyGrids(HANDLE process);

// Tools > Video > Track Motion, as the program's menu sends it, and the
// property grid the window it opens shows; null when none came.
HWND OpenTrackMotionGrid(RunningProgram& program);

// OpenTrackMotionGrid, then a click below the rows that gives the grid the
// keyboard with no row selected: the first Down takes the first shown row.
HWND OpenTrackMotionGridForKeys(RunningProgram& program);

}  // namespace journey
