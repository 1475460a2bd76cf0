// The script editor's find dialog: one line for the search text, OK and
// Cancel; centred over the editor, or where the user last left it with OK
// (kept for the program's run).
#pragma once

#include <windows.h>

#include <string>

// The find line's control id.
inline constexpr int IDC_SCRIPT_FIND_TEXT = 1009;

// Asks for the search text, starting with `text`. S_OK with the text the user
// confirmed (possibly empty), S_FALSE when the user cancelled.
HRESULT ScriptFindDialog_Ask(HWND editor, std::wstring* text);
