// The output path a script hands a render, checked before anything renders:
// the script runs unattended, so what Render As asks the user about (a file
// the project plays, which the render would replace) is refused here, as is
// the project's own file.
#pragma once

#include <windows.h>

struct QZPROJECT;

// The path made whole (against the current folder) into `whole` (MAX_PATH
// characters). E_INVALIDARG for an empty path, one of MAX_PATH characters or
// more (whole or as given), a folder, the project's own file or a media file
// of the project; E_POINTER for a null path or buffer.
HRESULT ScriptRender_CheckPath(const QZPROJECT* project, const wchar_t* path, wchar_t* whole);
