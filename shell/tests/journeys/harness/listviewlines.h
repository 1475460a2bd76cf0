// The lines of a list view of the running program, as the user reads them
// (column 0), and the text of one of its cells, asked across the processes
// (a list view's answer that carries a pointer is not carried across them:
// the record and its text live in the program's memory).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Empty when the list has no lines or could not be asked.
std::vector<std::wstring> ListViewLines(const RunningProgram& program, HWND list);
// The small-icon image index of each line.
std::vector<int> ListViewImages(const RunningProgram& program, HWND list);
// The text of the cell of a row and a column (0 the first); empty when the
// list could not be asked.
std::wstring ListViewCellText(const RunningProgram& program, HWND list, int row, int column);

}  // namespace journey
