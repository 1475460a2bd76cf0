// A crossfade as the user makes one: the program started on a project of one
// clip twice on a track (two touching events), the timeline given the keys,
// the edit cursor moved to the cut and the first transition slot (the plain
// crossfade) put there with the keys.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The timeline's strip once the keys for the crossfade are typed; null when
// the program did not start or the strip never took the keys (the reason in
// program.Failure()).
HWND StartWithCrossfadeAtCut(RunningProgram& program, const std::wstring& project);

}  // namespace journey
