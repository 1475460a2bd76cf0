// Pixel rearrangements of pictures in caller memory: red and blue exchanged,
// quarter and half turns, and the merging of one field's rows (or, for turned
// pictures, columns) from another picture. Turns and fields are meant as the
// picture is shown: row 0 is the top row shown (the last row in memory of a
// bottom-up picture). A null pixel pointer means the pixels behind a packed
// header, a stride of 0 the natural row. Pixel types of 8 bits per pixel or
// more; E_NOTIMPL for smaller ones, E_INVALIDARG without headers or when the
// sizes or pixel types do not fit together.
#pragma once

#include <windows.h>

// Exchanges the first and the third channel (blue and red) in place: types
// 27, 28, 29 and 32 (E_NOTIMPL for others).
HRESULT QzDibSwapRB(const BITMAPINFOHEADER* header, void* pixels, int stride, DWORD flags);

// A quarter turn of the source into the destination, whose width is the
// source's height and height the source's width: clockwise when `clockwise`
// is non-zero (the source's left column becomes the top row), else
// counter-clockwise.
HRESULT QzDibRotate90(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                      const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int clockwise,
                      DWORD flags);
// A half turn of the source into a destination of the same size.
HRESULT QzDibRotate180(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, DWORD flags);
// A half turn in place.
HRESULT QzDibRotate180InPlace(const BITMAPINFOHEADER* header, void* pixels, int stride, DWORD flags);

// The rows shown whose index has the parity (0: even rows 0, 2, ..., 1: odd
// rows) come from the source, of the same size and type; the other rows stay.
HRESULT QzDibMergeFields(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                         const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int parity,
                         DWORD flags);
// The same for a turned picture, whose fields are columns.
HRESULT QzDibMergeFieldsRotated(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                                const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int parity,
                                DWORD flags);
