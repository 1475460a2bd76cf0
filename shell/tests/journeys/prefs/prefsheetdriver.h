// The Preferences sheet as a user reaches its pages from a journey: opened
// with the keys from the Options menu, a page reached by clicking its tab,
// closed with one of its buttons.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Options > Preferences with the keys: Alt+O, Up to the menu's last item,
// Enter (with Shift held down until the sheet shows when asked: the sheet
// then has its Internal page). The sheet once it shows a page, or null.
HWND OpenPreferences(RunningProgram& program, bool withShift = false);
// The visible page of the sheet, or null.
HWND ShownPage(HWND sheet);
// The visible page of the sheet that holds the control, or null.
HWND ShownPageWith(HWND sheet, int id);
// The sheet's tab at `index` clicked (again while the sheet had not taken the
// click) until its page shows; false when it never did.
bool ClickTab(RunningProgram& program, HWND sheet, int index);
// The sheet's number of tabs.
int TabCount(HWND sheet);
// The tabs clicked one after the other, from the first, until the page with
// the control shows; a click the sheet did not take (it was still busy with
// the page before) is made again. The page, or null.
HWND GoToPage(RunningProgram& program, HWND sheet, int id);
// A click on the sheet's button (IDOK, IDCANCEL), then the wait until the sheet is gone.
bool CloseSheet(RunningProgram& program, HWND sheet, int button);
// OK clicked on the sheet, then the notice box whose text holds `notice`
// answered with its OK: false when no such notice came or the sheet stayed.
bool CloseSheetThroughNotice(RunningProgram& program, HWND sheet, const std::wstring& notice);
// The program started with the arguments, Options > Preferences opened and
// the tabs clicked to the page with the control: the page, or null (the
// sheet in `*sheet` once it opened).
HWND StartOnPage(RunningProgram& program, const std::wstring& arguments, int id, HWND* sheet);
// A click in the middle of a dialog's control.
void ClickButton(RunningProgram& program, HWND window, int id);

}  // namespace journey
