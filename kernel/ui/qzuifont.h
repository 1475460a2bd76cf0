// The program's shared user-interface fonts, by id: 100 the normal UI font,
// 104 its bold form, 110 a small form. Owned by the kernel; never delete them.
#pragma once

#include <windows.h>

HFONT QzGetUIFont(int id);
// The height in pixels of `text` drawn in the font.
int QzGetUIFontTextHeight(int id, const wchar_t* text);
