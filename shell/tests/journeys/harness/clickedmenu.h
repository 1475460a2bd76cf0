// A menu of the program opened by a click, as a journey chooses from it: the
// click made again while no menu came up (a click the program takes while it
// is still busy with the step before, a dialog that has just closed, is
// lost), then the keys of the item.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// How long a click waits for its menu before it is made again.
constexpr DWORD kMenuClickAgainMs = 3000;

// Clicks until a menu is up; false when none came up within the step's time.
bool ClickUntilMenuUp(RunningProgram& program, const std::function<void()>& click);

// The menu the click opens, then the keys; true once the menu has gone.
bool ChooseFromClickedMenu(RunningProgram& program, const std::function<void()>& click, const std::vector<WORD>& keys);

// The menu one click opens, then its item `downs` rows down chosen with
// Enter, each key typed into the window in front: a failure says whether no
// menu came up within `waitMs` or it stayed up.
::testing::AssertionResult ChooseMenuRowDown(RunningProgram& program, const std::function<void()>& click, int downs,
                                             DWORD waitMs);

// Where a toolbar's drop-down button (its rectangle in the toolbar) has its arrow.
POINT DropDownArrow(const RECT& button);

}  // namespace journey
