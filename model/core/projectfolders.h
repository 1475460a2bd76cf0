// Folder paths beside a project file: building a folder of a kind from the
// project's own folder, and keeping paths inside that folder relative to it.
#pragma once

#include <windows.h>

// The folder part of a project file path, with its trailing backslash; empty
// when the path has none.
void ProjectFolders_GetProjectFolder(const wchar_t* projectPath, wchar_t* dst, int size);
// True for a drive-rooted ("C:\..."), rooted ("\...") or UNC path.
BOOL ProjectFolders_IsAbsolute(const wchar_t* path);
// A slot text resolved against the project folder: an absolute slot as it is,
// a relative one under the project folder, an empty one as the project folder
// followed by `subfolder` and a backslash. Cut to `size` characters.
HRESULT ProjectFolders_BuildPath(wchar_t* dst, int size, const wchar_t* projectPath, const wchar_t* slot,
                                 const wchar_t* subfolder);
// The path relative to the project folder when it lies inside it, else as it is.
HRESULT ProjectFolders_MakeRelative(wchar_t* dst, int size, const wchar_t* projectPath, const wchar_t* path);
