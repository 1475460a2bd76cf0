// A path shown in a field too narrow for it: shortened in the middle with a
// path ellipsis (folders taken out, the file name kept), and at the end with
// a string ellipsis when even that is too wide, measured in the field's font.
#pragma once

#include <windows.h>

#include <string>

// The text the field shows for `path`: the path itself when it fits.
std::wstring QzCalcPathEllipsis(HWND field, const wchar_t* path);

// Sets the field's text to the path as it fits (QzCalcPathEllipsis).
void QzSetPathWithEllipsis(HWND field, const wchar_t* path);
