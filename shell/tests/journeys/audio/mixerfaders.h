// The faders of the program's mixer window as a journey finds them: the
// visible fader windows of the program's strips, docked or floating.
#pragma once

#include <windows.h>

#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

std::vector<HWND> MixerFaders(const RunningProgram& program);

}  // namespace journey
