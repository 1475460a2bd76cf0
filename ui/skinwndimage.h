// The images of layered skin windows: a nine-grid source stretched to any
// size (corners copied, edges and centre tiled), the window region cut from
// an image's alpha, and the premultiplied copy the system's layered update
// expects.
#pragma once

#include <windows.h>

#include "kernel/dib/qzdib.h"
#include "kernel/vocabulary/results.h"

struct SkinNineGrid {
  const QZDIB* source;
  int left, top, right, bottom;  // border widths and heights
};

// Stretches into *image (reused when it has the size and pixel type, else
// replaced); a width or height below 1 frees *image and leaves null.
HRESULT SkinWnd_StretchNineGrid(const SkinNineGrid& grid, int width, int height, QZDIB** image);
// One rectangle per run of opaque pixels per row; an empty region without an
// image. *region receives the region (the caller deletes it).
HRESULT SkinWnd_RegionFromAlpha(const QZDIB* image, HRGN* region);
// A 32-bit copy with each colour byte scaled by its alpha (rounded down).
HRESULT SkinWnd_Premultiply(const QZDIB* image, QZDIB** premultiplied);
// The constant alpha of an overall opacity 0.0 .. 1.0.
BYTE SkinWnd_ConstantAlpha(float alpha);
