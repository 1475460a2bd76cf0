// The Internal page (shown when Shift is held as the sheet opens): every
// named preference of the metric table with its value and default, a filter
// box and an edit for the chosen row's value. An edited value is taken when
// the edit is left (or the page is left or applied) and validated; text in a
// number row is refused with a message and the value stays as it was.
#pragma once

#include <windows.h>

#include <string>

#include "prefs/table/prefstable.h"

struct AppPrefs;

INT_PTR CALLBACK InternalPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// A row's value as the page shows it.
std::wstring InternalPage_FormatValue(const AppPrefs& block, const PrefRow& row);
// Parses `text` into the row's field; false (the block unchanged) when the
// text is not a value of the row's kind.
bool InternalPage_ParseValue(AppPrefs* block, const PrefRow& row, const wchar_t* text);
