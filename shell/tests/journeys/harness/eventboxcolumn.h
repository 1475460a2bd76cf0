// One column of pixels through an event's box on the timeline, as the
// screen shows it: the journeys read a wave or an event's frame there.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The box of the strip's first event (in the strip's coordinates) into *box
// and the pixels (0x00RRGGBB, top row first) of the column 1/part of the
// way into its part on the strip; empty while the strip gives no box or the
// box has no height (*box then holds what the strip answered, or is empty).
std::vector<uint32_t> EventBoxColumn(RunningProgram& program, HWND strip, LONG part, RECT* box);

}  // namespace journey
