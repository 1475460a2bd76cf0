// How the pixel routines address caller memory: a header, a pixel pointer (null:
// behind the packed header) and a stride (0: the DWORD-aligned default); rows
// taken top-down (image row 0 is the top of the picture) or in memory order.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

struct DibView {
  BYTE* pixels = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  bool bottomUp = true;
  int pixelType = 0;

  // The memory row that holds image row y counted from the top.
  BYTE* TopDownRow(int y) const { return MemoryRow(bottomUp ? height - 1 - y : y); }
  BYTE* MemoryRow(int row) const { return pixels + static_cast<ptrdiff_t>(row) * stride; }
  // Byte distance from one top-down row to the next.
  int TopDownStride() const { return bottomUp ? -stride : stride; }
  RECT Whole() const { return RECT{0, 0, width, height}; }
};

DibView DibView_Make(const BITMAPINFOHEADER* header, const void* pixels, int stride);
// The image rectangle intersected with rect when given; an empty result keeps left <= right, top <= bottom.
RECT DibView_Region(const DibView& view, const RECT* rect);
inline int Rect_Width(const RECT& r) { return r.right - r.left; }
inline int Rect_Height(const RECT& r) { return r.bottom - r.top; }
inline bool Rect_IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
