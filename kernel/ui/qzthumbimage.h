// The thumb artwork of the kernel's sliders and faders: one image list whose
// cells stand side by side (normal, hot, pressed), drawn stretched over the
// thumb's rectangle with the image's own alpha.
#pragma once

#include <windows.h>

// Cells of a thumb image list.
enum : int {
  kThumbCellNormal = 0,
  kThumbCellHot = 1,
  kThumbCellPressed = 2,
};

// Draws the cell (the normal cell when the list has fewer) over `thumb`;
// false, with nothing drawn, without a list or an image in it.
bool QzThumbImage_Draw(HDC dc, const RECT& thumb, HANDLE imageList, int cell);
