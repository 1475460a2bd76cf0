// The Video FX window's generator panel as a user works it: opened by the
// event's generated-media command, a box of it typed into and left.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Every event selected and the generated-media command run: the generator
// panel once its length box is made, or null.
HWND OpenGeneratorPanel(RunningProgram& program);

// A panel box clicked once the window's layout holds it still, what it holds
// typed over, then a click on the timeline takes the keyboard from it (which
// commits the box); success once the box has lost it. The click and keys are
// input, which a menu command posted at once would overtake: the caller posts
// its next command after this.
testing::AssertionResult TypeIntoGeneratorBox(RunningProgram& program, HWND box, const std::wstring& text);

}  // namespace journey
