// What the program's window thread shows of its menus: whether a menu is
// open, who holds the mouse, how many top-level windows it has visible.
#pragma once

#include <windows.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The frame's window thread as the system sees it (capture, menu mode).
GUITHREADINFO FrameThreadInfo(RunningProgram& program);
// True while a menu of the frame's thread is open.
bool InMenu(RunningProgram& program);
// The program's visible top-level windows: a menu shown or a dialog opened adds one.
int VisibleTopLevelWindows(RunningProgram& program);

}  // namespace journey
