// Whether a save can put a new project in the place of the file at a path:
// checked before anything is written, so that a save that could not replace
// the file fails without a temporary file or a backup made for nothing.
#pragma once

#include <windows.h>

// S_OK for a path where no file is yet, or a file the save can replace;
// HRESULT_FROM_WIN32(ERROR_DIRECTORY) for a folder, ERROR_ACCESS_DENIED for
// a file marked read-only, and the open's error (ERROR_SHARING_VIOLATION)
// for a file another program holds open without letting it be replaced.
HRESULT SaveTarget_Check(const wchar_t* path);
