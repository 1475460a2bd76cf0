// Window classes the toolkit registers on first use and takes back when the
// last window object that needed them has gone.
#pragma once

#include <windows.h>

// Registers the class with the toolkit's shared window procedure on the first
// use and counts the uses: S_OK, or the registration's failure.
HRESULT ToolkitClass_Acquire(const wchar_t* className, UINT style, HBRUSH background);
// Counts a use off; the last one unregisters the class.
void ToolkitClass_Release(const wchar_t* className);
