// The Preferences' Internal page as a user works it in a journey: the sheet
// opened with Shift held, the last tab clicked, a row found through the
// filter and chosen by a click, its value typed.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// Characters typed as themselves into the window with the keyboard.
void InternalTypeText(const std::wstring& text);
// A click in the middle of a control until it has the keyboard (a click a
// busy program did not take is made again).
void InternalFocus(RunningProgram& program, HWND control);
// The edit given the keyboard, then its text deleted.
void InternalClearEdit(RunningProgram& program, HWND edit);
// The sheet opened with Shift held and its last tab, the Internal page,
// shown: the page, or null (the failure reported).
HWND OpenInternalPage(RunningProgram& program, HWND* sheetOut);
// The program started with no project (to its idle status) and its Internal
// page opened: the page, or null (the failure reported).
HWND StartOnInternalPage(RunningProgram& program, HWND* sheetOut);
// The Internal page's row of `name` (the filter holding `filter`) chosen by a
// click: its index once the value edit shows `shown`, else -1.
int InternalChooseRow(RunningProgram& program, HWND page, const std::wstring& filterText, const std::wstring& name,
                      const std::wstring& shown);
// That row chosen and given the value `typed`, the value edit then left so
// the row takes it: false when a step failed.
bool InternalTypeRow(RunningProgram& program, HWND page, const std::wstring& filterText, const std::wstring& name,
                     const std::wstring& shown, const std::wstring& typed);

}  // namespace journey
