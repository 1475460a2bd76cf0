// What's This as the user starts it: while its mode runs, the program's frame
// holds the mouse capture until the next click.
#pragma once

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// True while the frame holds the capture of the help mode.
bool HelpModeCaptured(RunningProgram& program);

}  // namespace journey
