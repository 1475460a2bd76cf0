// The about box and its report of the program's components: the program's
// own version, the drive components beside it and the file-format plug-ins
// of the file-I/O manager.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/results.h"

// The buffer is too small; the needed size (characters) is reported.
constexpr HRESULT kHrBufferTooSmall = QZ_E_BUFFERTOOSMALL;
constexpr int kComponentReportMinimum = 8192;

// "a.b.c.d\r\n" of the file's fixed version; E_FAIL without a version resource.
HRESULT File_GetVersionText(const wchar_t* path, wchar_t* buffer, int size);
// Writes the component report into `buffer` (capacity in characters, with
// the terminator). A capacity below 8,192, or a report that does not fit,
// answers kHrBufferTooSmall with the size needed in *needed; nothing is ever
// written beyond the buffer. `verbose` numbers the plug-ins in their order
// and adds their class ids and extensions.
HRESULT App_GetComponentVersions(wchar_t* buffer, int capacity, int* needed, BOOL verbose);
// Shows the about box over `owner` (the report is verbose with Shift held):
// shell/frame/aboutdialog.h. IDOK when closed, -1 when it could not be made.
int App_ShowAbout(HWND owner);

