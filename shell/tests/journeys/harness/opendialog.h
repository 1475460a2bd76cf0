// The system's file open dialog as a user fills it in from a journey: keys
// typed through the system's input queue, a path typed into the name box.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// The file name box of an open dialog, or null when the window has none.
HWND FileNameBox(HWND dialog);
// The user types the path into the open dialog's name box (over what it
// holds) and presses Enter. Fails when the typed keys did not reach the box
// or (with `closes`) the dialog stays.
::testing::AssertionResult TypeIntoOpenDialog(RunningProgram& program, HWND dialog, const std::wstring& path,
                                              bool closes = true);

// The missing-media dialog's controls and the found-elsewhere question's.
constexpr int kMissingPath = 1200, kMissingLocate = 1201, kMissingLeave = 1202, kMissingLeaveAll = 1203, kFoundElsewhereText = 1210,
              kYesToAll = 100;
// The media-error dialog's (a file that is there but did not open).
constexpr int kMediaErrorPath = 1250, kMediaErrorText = 1251, kMediaErrorReplace = 1253, kMediaErrorIgnoreAll = 1255;

// Whether a dialog's path field shows the path: whole, or shortened where
// it does not fit, with "..." for what was taken out of its middle or its end.
bool ShowsPath(const std::wstring& shown, const std::wstring& path);
// The path of a missing or damaged file as the dialog's field shows it,
// matched against the candidates: the one it shows, or empty.
std::wstring ShownPathOf(HWND field, const std::vector<std::wstring>& candidates);

// The program's dialog that has the control, or null.
HWND DialogWith(const RunningProgram& program, int control);
// A visible dialog of the program's other than `except`, or null.
HWND DialogBesides(const RunningProgram& program, HWND except);
// A visible dialog of the program's whose title or texts hold `words`, or null.
HWND DialogSaying(const RunningProgram& program, const std::wstring& words);

// Puts the path into the open dialog's name box and presses Open; a dialog
// that is still there a while later gets the name and the press again (a
// bounded number of times).
::testing::AssertionResult ChooseInOpenDialog(RunningProgram& program, HWND dialog, const std::wstring& path);

// File > Open as the program's command: the open dialog ("Open Project")
// comes, the path is put into its name field and OK pressed. Boxes must be
// allowed (the dialog is one).
void OpenThroughTheFileMenu(RunningProgram& program, const std::wstring& path);

}  // namespace journey
