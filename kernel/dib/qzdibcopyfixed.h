// The scaled copy of QzDibCopy between rectangles in 18.14 fixed point
// (flag QZDIBCOPY_FIXEDPOINT): the copy that fits a source picture, or part
// of one, into a destination rectangle at sub-pixel positions.
#pragma once

#include <windows.h>

// Flags of the fixed-point copy: rectangles are 18.14 fixed point, and the
// low two bits choose the filter (3 bilinear, others nearest sample).
constexpr DWORD QZDIBCOPY_FIXEDPOINT = 0x1000000;
constexpr DWORD QZDIBCOPY_FILTER_MASK = 0x3;
constexpr DWORD QZDIBCOPY_FILTER_BILINEAR = 0x3;
constexpr int QZDIB_FIXED_ONE = 1 << 14;

// Rows of both rectangles count from the top row shown (as the frame fills
// of the render engine count them); a null rectangle is the whole picture.
// Every destination pixel whose centre lies inside the destination rectangle
// is written: its centre maps linearly onto the source rectangle, where the
// nearest source pixel is taken, or, with the bilinear filter, the four
// pixels around the point half a pixel up and left (14-bit weights, 8-bit
// channels rounded to nearest); samples are held to the source pixels the
// source rectangle touches. Other destination pixels stay. Source and
// destination of different types or gammas are converted first (as the
// unscaled copy converts). A stride is 0 (the packed rows') or at least a
// row's bytes. E_INVALIDARG for an empty rectangle, a missing header, a
// negative stride or one shorter than a row, or a picture wider or taller
// than 18.14 holds (131071 pixels); E_NOTIMPL for a type it cannot read or
// write.
HRESULT QzDibCopyFixedPoint(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                            const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect,
                            int srcStride, DWORD flags, double dstGamma, double srcGamma);
