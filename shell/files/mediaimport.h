// Adding media files to the current project: the chosen file becomes a media
// record of the project's media list (File.ImportMedia, and File.Open when
// the file chosen is media).
#pragma once

#include <windows.h>

// Adds the file to the current project's media list: S_OK (also when the
// project already holds it), QZ_E_NOPROJECT without a project, or the media
// list's failure for a file that does not open (the project is unchanged).
HRESULT MediaImport_AddToProject(const wchar_t* path);
