// The media copy options dialog of a save with copied media: copy the source
// media whole, or make trimmed copies of the parts the project uses with an
// extra head and tail (0 to 30 seconds, one decimal). The choice is kept in
// the preferences for the next save.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr UINT kMediaCopyOptionsDialog = 233;
constexpr int kMediaCopySourceButton = 1812;
constexpr int kMediaCopyTrimmedButton = 1814;
constexpr int kMediaCopyHandlesEdit = 1817;
constexpr int kMediaCopyHandlesSpinner = 1819;
constexpr int kMediaCopyOptionsHelpTopic = 99044;
// The extra head and tail: at most 30 seconds, in steps of a tenth.
constexpr int kMediaCopyMostTenths = 300;
constexpr int64_t kMediaCopyUnitsPerTenth = 1000000;

// Shows the dialog over the owner with the values given and, when the user
// confirms, gives back the choice: true for OK, false for Cancel.
bool MediaCopyOptionsDlg_Run(HWND owner, BOOL* trimmed, int64_t* handles);

// The dialog over the owner with the remembered choice, remembered again at
// OK: S_OK, or QZ_E_CANCELLED when the user cancels. A run without a user
// interface takes the remembered choice without asking.
HRESULT MediaCopyOptions_Ask(HWND owner, BOOL* trimmed, int64_t* handles);

// The handle time of the text typed in the box (seconds), held in range.
int64_t MediaCopyOptions_ParseHandles(const wchar_t* text);
