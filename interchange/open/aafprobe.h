// Whether a file is an AAF interchange file. Stands in for the AAF import's
// own test, which also opens files named ".aaf" with the AAF SDK: here only
// the structured-storage signature of the quick signature test counts, so a
// file named ".aaf" that holds anything else is no AAF file.
#pragma once

#include <windows.h>

bool AAF_IsAAFFile(HANDLE file, const wchar_t* path);
