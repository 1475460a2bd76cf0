// Reduction of a frame by a power of two: each pixel of the result is the
// mean of the 2^shift x 2^shift pixels it covers, boxes counted from the top
// left corner as shown (rows and columns past the last whole box are left
// out). The frame reads of the engine reduce frames that a stream delivered
// larger than the level they were asked at.
#pragma once

#include <windows.h>

#include <cstdint>

// Source types 27, 28, 29 and 32; the destination, of size (width >> shift,
// height >> shift), is of the same type, except that 24-bit sources give
// 32-bit BGRA (opaque). 8-bit channels round halves up. E_INVALIDARG for a
// shift outside 1..3 or sizes that do not fit, E_NOTIMPL for other types.
HRESULT Frame_ReduceBox(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int32_t dstStride,
                        const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int32_t srcStride, int32_t shift);
