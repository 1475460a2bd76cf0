// Folder creation as the model asks for it.
#pragma once

#include <windows.h>

// Creates the folder and its missing parents; S_OK also when it already
// exists as a folder. A trailing backslash is allowed.
HRESULT QzCreateDirectory(const wchar_t* path);
// Whether the path names an existing folder.
BOOL QzIsDirectory(const wchar_t* path);
