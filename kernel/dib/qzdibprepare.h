// The plan of a pixel-by-pixel operation between two images: the common area
// of a destination and a source, as the first pixel of each and the number of
// pixels and rows to walk. The blending kernels of the render engine take it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZDIBCOPYPLAN {
  int32_t pixelsPerRow;
  int32_t rows;
  BYTE* firstSource;       // row r starts at firstSource + r * source stride
  BYTE* firstDestination;  // row r starts at firstDestination + r * destination stride
};

// Area argument that asks for the whole image; other values are reserved.
constexpr int32_t QZDIB_AREA_WHOLE = 0;

// Plans an operation over the area both images have in common, anchored at
// the top-left corner as shown. A stride of 0 is the header's natural row; a
// null pixel pointer the pixels behind a packed header. Rows are walked from
// the given pointer by the given stride: when they run bottom-up (a positive
// height with a positive stride) the plan starts high enough that both images
// cover the same shown rows. bytesPerPixel must equal the pixel size of both
// headers (3, 4 or 16). E_POINTER without headers or plan, E_INVALIDARG for a
// reserved area value, a pixel size that does not match or an empty image.
HRESULT QzDibPrepareCopy(void* dstPixels, const BITMAPINFOHEADER* dstHeader, int dstStride, int dstArea,
                         const void* srcPixels, const BITMAPINFOHEADER* srcHeader, int srcStride, int srcArea,
                         int bytesPerPixel, QZDIBCOPYPLAN* plan);
