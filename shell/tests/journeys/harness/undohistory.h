// The main toolbar's Undo and Redo history lists as a journey meets them:
// the button's arrow clicked until the list is up, its lines read, a line
// hovered and clicked, the list left with Esc.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The frame's toolbar holding the command's button, or null.
HWND ToolbarWithButton(RunningProgram& program, UINT command);
// The history list of CMD_EDIT_UNDO or CMD_EDIT_REDO opened by its button's
// arrow (boxes allowed while it is up); null when it did not come up.
HWND OpenUndoHistoryList(RunningProgram& program, UINT command);
// The list's lines, newest step first.
std::vector<std::wstring> UndoHistoryLines(HWND list);
// The text below the list ("Undo 3 actions").
std::wstring UndoHistoryCount(HWND list);
// Leaves the open list with Esc's answer (nothing chosen).
void CloseUndoHistoryList(RunningProgram& program, HWND list);
// The newest undo step's name as the Undo button's list shows it (the list
// left again); empty when the list did not come up.
std::wstring NewestUndoStep(RunningProgram& program);

}  // namespace journey
