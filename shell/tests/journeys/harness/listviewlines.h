// The lines of a list view of the running program, as the user reads them
// (column 0), asked across the processes.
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

}  // namespace journey
