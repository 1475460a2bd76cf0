// The system's file open dialog as a user fills it in from a journey: keys
// typed through the system's input queue, a path typed into the name box.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/runningprogram.h"

namespace journey {

INPUT KeyInput(WORD key, bool up);
// A character typed as itself, whatever key the layout has for it.
INPUT CharInput(wchar_t c, bool up);
// Each key pressed and let go in turn.
void TapKeys(const std::vector<WORD>& keys);

// The file name box of an open dialog, or null when the window has none.
HWND FileNameBox(HWND dialog);
// The user types the path into the open dialog's name box (over what it
// holds) and presses Enter. Fails when the typed keys did not reach the box
// or (with `closes`) the dialog stays.
::testing::AssertionResult TypeIntoOpenDialog(RunningProgram& program, HWND dialog, const std::wstring& path,
                                              bool closes = true);

}  // namespace journey
