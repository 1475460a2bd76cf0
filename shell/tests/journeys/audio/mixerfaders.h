// The faders of the program's mixer window as a journey finds them: the
// visible fader windows of the program's strips, docked or floating.
#pragma once

#include <windows.h>

#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

std::vector<HWND> MixerFaders(const RunningProgram& program);

// The mixer's faders once their number has stayed the same for `settleMs`
// (the strips laid out); those found last when it never settles.
std::vector<HWND> SettledMixerFaders(RunningProgram& program, DWORD settleMs);

// The fader that starts lowest on the screen: a bus's, as the master has no
// pan row above its fader. Null for none.
HWND LowestMixerFader(const std::vector<HWND>& faders);

// The middle of the pan square of the fader's strip, in the client
// coordinates of the fader's pane (set in `pane`): the square sits over the
// strip's meter, right of the fader, in the row above the fader's label.
POINT MixerPanSquare(HWND fader, HWND* pane);

}  // namespace journey
