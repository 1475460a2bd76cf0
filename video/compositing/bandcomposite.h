// Source-over of several whole-frame layers onto one frame a band of rows at
// a time: every layer's pixels of a row are laid over the frame's (transparent
// black when the band clears) in one pass of the fused row kernel, so each of
// the frame's pixels is written once (and read once, or not at all when
// cleared: a cleared row goes to memory past the cache) however many layers
// go over it, instead of the whole frame streaming through memory once for
// each layer. Each pixel gets the same operations in the same order as
// whole-frame passes of QzDibComposite would give it (the same bytes). Bands
// are shared out among the caller's pixel-kernel threads. 32-bit BGRA frames
// only (float frames composite a layer at a time).
#pragma once

#include <windows.h>

#include <cstdint>

// One layer: a picture of the frame's size, pixel type and row order, laid
// over at `level` (0 to 1; none at 0 or below).
struct BandLayer {
  const BITMAPINFOHEADER* header;
  const BYTE* pixels;
  int stride;
  float level;
};

// The rows of a band for rows of `rowBytes` bytes: as many as fit the band's
// byte budget, at least one.
int32_t BandComposite_Rows(int64_t rowBytes);

// Whether a layer of this header may go over a frame of that one by band:
// both of one 32-bit BGRA type, the same width and height (and row order).
bool BandComposite_Fits(const BITMAPINFOHEADER* frame, int32_t framePixelType, const BITMAPINFOHEADER* layer,
                        int32_t layerPixelType);

// Lays the layers, first to last, over the frame; with `clear` each band is
// first filled with transparent black. E_INVALIDARG for a missing argument.
HRESULT BandComposite_Layers(const BITMAPINFOHEADER* frame, BYTE* pixels, int stride, const BandLayer* layers,
                             int32_t count, bool clear);
