// The system's shell as the program's launcher (framework/shelllauncher.h),
// installed at start-up.
#pragma once

#include "framework/shelllauncher.h"

// The system's shell (App_ShellOpen, App_RunProgram and App_ShellExplore).
IShellLauncher* ShellLauncher_System();
