// Field routines of interlaced pictures in caller memory: keeping one field
// and making the other from it, blending the two fields, and the vertical
// filter that calms interlace flicker. Fields are meant as the picture is
// shown: row 0 is the top row shown (the last row in memory of a bottom-up
// picture); the upper field holds the shown rows 0, 2, 4, ..., the lower
// field the rows 1, 3, 5, .... A null pixel pointer means the pixels behind a
// packed header, a stride of 0 the natural row. Pixel types 27, 28, 29 and 32
// (E_NOTIMPL for others); E_INVALIDARG without headers or when the sizes or
// pixel types of the two pictures differ. 8-bit channels round halves up.
#pragma once

#include <windows.h>

// Field flag values: the upper field (shown rows 0, 2, ...) or the lower one.
enum : int {
  QZFIELD_LOWER = 0,
  QZFIELD_UPPER = 1,
};

// The rows of the field the flag names are copied from the source; each row
// of the other field becomes the mean of the kept rows above and below it (at
// the top or bottom edge, the one kept neighbour). Source and destination
// may be the same picture.
HRESULT QzDibCopyInterlace(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                           const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int fieldFlag,
                           DWORD flags);
// Both fields blended: each pair of shown rows (0 and 1, 2 and 3, ...)
// becomes their mean in both rows; an odd last row stays. Source and
// destination may be the same picture.
HRESULT QzDibFieldBlend(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                        const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, DWORD flags);
// In place: every row of the field the flag names becomes
// (above + 2 x row + below) / 4 of the rows as they stood (the edge rows use
// their one neighbour twice); the other field's rows stay.
HRESULT QzDibInterlaceFilter(const BITMAPINFOHEADER* header, void* pixels, int stride, int fieldFlag, DWORD flags);
