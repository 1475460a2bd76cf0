// The box that tells the user why a file-format plug-in cannot be used.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzfileiomgr.h"

// Shows why the plug-in cannot be used in a message box owned by the window;
// nothing for a plug-in that can.
void QzFio_DisclosePluginProblems(IQzReadFileClass* fileClass, HWND owner);
