// A drag of the mouse with modifier keys held, as the hand holds them: the
// keys go down before the press and come up after the release.
#pragma once

#include <windows.h>

#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The left-button drag from `from` to `to` (client points of `window`) with
// `held` down throughout; a lone Alt let go may put the menu bar in its
// keyboard mode, which an Escape after the drag leaves.
void DragHolding(RunningProgram& program, HWND window, const std::vector<WORD>& held, POINT from, POINT to);

}  // namespace journey
