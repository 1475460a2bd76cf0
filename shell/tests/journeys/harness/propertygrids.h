// The program's property grids as a journey finds them: the panes of the
// Track Motion window and its kind, docked or floating.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The visible property grids of the process's windows.
std::vector<HWND> ShownPropertyGrids(HANDLE process);

// Tools > Video > Track Motion, as the program's menu sends it, and the
// property grid the window it opens shows; null when none came.
HWND OpenTrackMotionGrid(RunningProgram& program);

// OpenTrackMotionGrid, then a click below the rows that gives the grid the
// keyboard with no row selected: the first Down takes the first shown row.
HWND OpenTrackMotionGridForKeys(RunningProgram& program);

// The edit box of the in-place editor open on one of the grid's rows (a
// window inside the grid); null while none is.
HWND OpenRowEditor(HWND grid);

// Waits until a row's editor is open lower in the grid than `*top` (its
// screen top; LONG_MIN for any row), then sets `*top` to it: a Down or Tab
// has been taken by the program and the next row is open for typing. The
// editor's edit box, or null when none opened there.
HWND WaitForRowEditorBelow(RunningProgram& program, HWND grid, LONG* top);

// `text` typed into the open row editor `edit` key by key, true once the box
// shows it: what is pressed next reaches the program after the typing.
bool TypeInRowEditor(RunningProgram& program, HWND edit, const std::wstring& text);

}  // namespace journey
