// The back buffer that double-buffered toolkit windows paint into: one shared
// bitmap for every window, supplied by the skin engine through this seam and
// grown to the largest client area seen. With none installed a paint makes
// and frees a buffer of its own.
#pragma once

#include <windows.h>

class IQzPaintBuffer {
 public:
  // A bitmap at least width x height, compatible with the device context (or
  // a 32-bit section on a high-colour display), selected by the caller into a
  // memory DC of its own for one paint; null when none can be had. The buffer
  // keeps the bitmap.
  virtual HBITMAP Acquire(HDC dc, int width, int height) = 0;
  // On a palette display: realises the palette into the target before the copy.
  virtual void RealizePalette(HDC target) = 0;

 protected:
  ~IQzPaintBuffer() = default;
};

IQzPaintBuffer* QzPaintBuffer_Install(IQzPaintBuffer* buffer);
IQzPaintBuffer* QzPaintBuffer_Get();
