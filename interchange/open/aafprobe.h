// Whether a file is an AAF interchange file: one whose signature the quick
// test reports as a compound file, or one named ".aaf", is asked of the
// interchange store, which decides by the root's class (the file signature);
// anything else is no AAF file whatever its name.
#pragma once

#include <windows.h>

#include "kernel/fileio/formats/qzquicksignature.h"

bool AAF_IsAAFFile(HANDLE file, const wchar_t* path);
// The same for a caller that has the quick test's answer for the file already.
bool AAF_IsAAFFileOfSignature(const wchar_t* path, QzQuickFormat quick);
