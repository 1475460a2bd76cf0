// The Project Media window of a running program as a journey finds it, and
// the save a user makes with Ctrl+S.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The shown list of the Project Media window (docked or floating), or null
// while it is not open.
HWND PoolList(const RunningProgram& program);
// The Project Media window that holds `list` (it takes the media menu's commands), or null.
HWND PoolWindowOf(HWND list);

// The last write time of a file, 0 when it does not exist.
ULONGLONG WriteTime(const std::wstring& path);
// Ctrl+S until the project file is written again (an edit typed just before
// may still be on its way); false when it never is.
bool SaveWithKeys(RunningProgram& program, const std::wstring& saved);

}  // namespace journey
