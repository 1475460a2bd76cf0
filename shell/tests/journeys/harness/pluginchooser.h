// The Plug-In Chooser of a running program as a journey finds it: the
// dialog, its explorer's list view and the items of that list.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The program's visible window whose title starts with the chooser's, or null.
HWND FindPlugInChooser(RunningProgram& program);
// The chooser's plug-in list: its explorer's list view (the only one among its windows).
HWND PlugInChooserList(HWND chooser);
// The index of the list view's item of that text after `after` (-1 when absent).
int FindListItem(RunningProgram& program, HWND list, const std::wstring& text, int after = -1);
// The middle of an item's label, client coordinates of `list`; false when the list does not tell.
bool ListItemCentre(RunningProgram& program, HWND list, int index, POINT* at);

}  // namespace journey
