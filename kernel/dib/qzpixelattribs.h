// What a pixel type's bits mean: the size of a pixel and of one channel, the
// number of channels, where alpha sits and whether channels are floats.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPIXELBITATTRIBS {
  int32_t bitsPerPixel;    // 24, 32 or 128 for the frame types
  int32_t bitsPerChannel;  // 8 or 32; the whole pixel for packed and indexed types
  int32_t channels;        // colour channels plus alpha as stored
  int32_t alphaChannel;    // index of the alpha channel in memory order, -1 without
  int32_t isFloat;         // 1 when channels are 32-bit floats
};

// The attributes of a pixel type. E_INVALIDARG (attributes zeroed) for an
// unknown type, E_POINTER without an output.
HRESULT QzPixelTypeToBitAttribs(int pixelType, QZPIXELBITATTRIBS* attribs);
