// Filling the frame around a fitted picture, with soft edges where the
// picture covers a row or column only in part.
#pragma once

#include <windows.h>

#include <cstdint>

// 16,384 units of 18.14 fixed point per pixel.
constexpr int32_t kFixedOnePixel = 1 << 14;
// Fills the frame around the picture rectangle (18.14, top measured from the
// first row shown) within the clip region (18.14; null: the whole frame)
// with the colour (blue, green, red, alpha). With outer rounding the
// picture's bounds round outward and the rows and columns it covers only in
// part are moved toward the fill colour by their uncovered fraction; without
// it they round inward and those rows and columns are filled. 1 when anything changed.
int Frame_FillOutsideRect(const BITMAPINFOHEADER* header, void* pixels, int stride, const RECT* picture,
                          const RECT* region, const float colour[4], int outerRounding);

