// The Plug-In Chooser of a running program as a journey finds it: the
// dialog, its explorer's list view and the items of that list.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The key below the settings key where the Plug-In Manager stores its tree:
// every video plug-in under the name it was listed by when the tree was
// stored (a start that finds it keeps that name, as it keeps a user's
// rename), and the folder each chooser view was left on. A journey that
// reads a plug-in's name or a chooser's first list clears it for its run
// (KeyTreeSnapshot::Clear), as the journeys before it leave it behind.
inline constexpr wchar_t kStoredPlugInTreeKey[] = L"Plug-In Manager.1";

// The program's visible window whose title starts with the chooser's, or null.
HWND FindPlugInChooser(RunningProgram& program);
// The chooser's plug-in list: its explorer's list view (the only one among its windows).
HWND PlugInChooserList(HWND chooser);
// The index of the list view's item of that text after `after` (-1 when absent).
int FindListItem(RunningProgram& program, HWND list, const std::wstring& text, int after = -1);
// The middle of an item's label, client coordinates of `list`; false when the list does not tell.
bool ListItemCentre(RunningProgram& program, HWND list, int index, POINT* at);
// The texts of the chooser's list, for a failure to show.
std::wstring PlugInChooserListTexts(RunningProgram& program, HWND list);
// The user clicks the plug-in of that name in the chooser's list, Add, then
// OK; the chooser has closed.
::testing::AssertionResult AddFromPlugInChooser(RunningProgram& program, HWND chooser, const wchar_t* name);

// The user selects the first track (Alt+0, Tab, Home) and asks for its audio
// chain (Tools > Audio > Track FX) until `shown` finds the window that opens
// (a posted command can overtake the keys that select the track). Boxes are
// allowed from then on: the program's dialogs follow. Null when none showed.
HWND AskFirstTrackFx(RunningProgram& program, const std::function<HWND()>& shown);

}  // namespace journey
