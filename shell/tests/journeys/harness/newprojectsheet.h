// File > New as a user takes it: Ctrl+N, the New Project sheet answered with
// Enter as it opens, the new project ready.
#pragma once

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// False when no sheet showed, it stayed open or the program did not come back
// to idle (the program's Failure() says why).
bool NewProjectThroughSheet(RunningProgram& program);

}  // namespace journey
