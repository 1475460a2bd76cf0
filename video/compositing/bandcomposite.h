// Source-over of several whole-frame layers onto one frame a band of rows at
// a time: every layer's rows of a band are laid over the frame's (cleared to
// transparent first when asked) before the next band, so the frame's band
// stays in the processor's cache while all layers go over it, instead of the
// whole frame streaming through memory once for each layer. Each row gets the
// same operations in the same order as whole-frame passes of QzDibComposite
// would give it (the same bytes). A cleared band is made a row at a time in
// a scratch row and streamed to the frame past the cache, so the frame's
// memory is written without being read first. Bands are shared out among the caller's
// pixel-kernel threads. 32-bit BGRA frames only (float frames composite a
// layer at a time).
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
// first filled with transparent black. E_INVALIDARG for a missing argument,
// a failure of a band's composite otherwise.
HRESULT BandComposite_Layers(const BITMAPINFOHEADER* frame, BYTE* pixels, int stride, const BandLayer* layers,
                             int32_t count, bool clear);
