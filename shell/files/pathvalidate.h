// Checking a folder or file path the user typed: its root must be a writable
// folder with free space, no folder of the path may be a file or read-only,
// and characters that file names forbid are replaced.
#pragma once

#include <windows.h>

// Cleans one path component in place: characters that file names forbid
// (control characters and <>:"/\|?*) become '_', and trailing dots and
// spaces are dropped. TRUE when it changed.
BOOL Path_CleanComponent(wchar_t* component);
// TRUE when the path is usable; `corrected` (size characters) receives the
// path with every component cleaned.
BOOL Path_Validate(const wchar_t* path, wchar_t* corrected, int size);
// Invalid: the error box, FALSE. Valid and unchanged: TRUE. Valid but
// corrected: asks whether to take the corrected path (copied back on Yes).
BOOL Path_ValidateWithPrompt(HWND owner, wchar_t* path, int size);
// The root of the path with its backslash ("C:\", "\\server\share\"), or
// empty.
void Path_GetRoot(const wchar_t* path, wchar_t* root, int size);
