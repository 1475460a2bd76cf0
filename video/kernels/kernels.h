// The render engine's exported pixel kernels: the weighted cross-fade and
// the fade to a colour (rows split among OpenMP threads), summed-area tables
// and integrated texels (average colours of rectangles of texels).
//
// Coordinates of rectangles are 18.14 fixed point (16,384 per pixel or texel)
// where marked. Pixel types: 28 and 29 (four 8-bit channels), 32 (four float
// channels); the cross-fade also takes 24-bit pixels. Channels are in memory
// order, the fourth being alpha.
#pragma once

#include <windows.h>

#include <cstdint>

struct tQZRGBA {
  uint8_t c[4];
};
struct tQZRGBAFLOAT {
  float c[4];
};
struct tQZRGBADOUBLE {
  double c[4];
};
struct tQZDIBPIXEL {
  float c[4];
};

// Bit of the fade's flags: the rectangle is in 18.14 fixed point.
constexpr DWORD kQzDibFixedPointRect = 0x1000000;

// Blends the source into the destination in place: D = S x sourceWeight +
// D x destinationWeight over the area both have in common (as
// QzDibPrepareCopy plans it; the area arguments are passed to it, 0 for the
// whole image). bytesPerPixel 4 (or 3) takes the 8-bit path with 14-bit
// weights, rounded halves up and results held to 0..255; 16 the float path,
// where only the fourth channel is held to at most 1 (NaN becomes 1). The
// planning status: negative statuses come back at once with nothing blended.
HRESULT QzDibWeightedCrossFade_OMP(void* dstPixels, const BITMAPINFOHEADER* dstHeader, int32_t dstStride,
                                   int32_t dstArea, double dstWeight, const void* srcPixels,
                                   const BITMAPINFOHEADER* srcHeader, int32_t srcStride, int32_t srcArea,
                                   double srcWeight, int32_t bytesPerPixel);

// Moves the rectangle (left, top, right, bottom with top counted from the
// first row shown; null: the whole image) toward the colour by amount
// (clamped to 0..1), edge pixels by the part of them the rectangle covers
// when it is given in 18.14 fixed point (flags kQzDibFixedPointRect). With
// keepAlpha the fourth channel stays. A null pixel pointer means the pixels
// behind the packed header, a stride of 0 the natural row. E_NOTIMPL for
// pixel types other than 28, 29 and 32; 0 otherwise (also for an empty area).
HRESULT QzDibFadeToColor_OMP(const BITMAPINFOHEADER* header, void* pixels, const int32_t* rect, int32_t stride,
                             const float* colour, float amount, int32_t keepAlpha, DWORD flags);

// Builds the inclusive summed-area table of the picture: entry (x, y) holds,
// per channel, the sum of texels (i, j) with i <= x and j <= y, as doubles
// (8-bit texels as byte values). Rows of the table are tableStride bytes
// apart, rows of the picture pixelStride (negative allowed). Types 28, 29
// and 32; others do nothing.
void SummedAreaTable_Prepare(tQZRGBADOUBLE* table, int32_t unused1, int32_t unused2, int32_t tableStride,
                             const void* pixels, int32_t pixelType, int32_t width, int32_t height, int32_t pixelStride);

// The average of the rectangle (x, y, w, h in 18.14; at least one texel wide
// and high, kept inside the picture) from the table: four interpolated
// look-ups. 8-bit types come out scaled to 0..1.
void SummedAreaTable_GetIntegratedTexel(tQZDIBPIXEL* result, const tQZRGBADOUBLE* table, int32_t pixelType,
                                        int32_t width, int32_t height, int32_t tableStride, int32_t x, int32_t y,
                                        int32_t w, int32_t h);

// The same average read from the pixels with fractional edge weights, in
// single precision: 28 and 29 through the 8-bit form, 32 through the float
// form; other types leave the result untouched.
void GetIntegratedTexelDirect(tQZDIBPIXEL* result, const void* pixels, int32_t pixelType, int32_t width,
                              int32_t height, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h);
template <class Texel>
void GetIntegratedTexelDirectInternal(tQZDIBPIXEL* result, const void* pixels, int32_t width, int32_t height,
                                      int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h);
// The 8-bit form; the pixel type only chooses the scale (32: the byte sums
// divided by the area, not scaled to 0..1).
void GetIntegratedTexelDirect32(tQZDIBPIXEL* result, const void* pixels, int32_t pixelType, int32_t width,
                                int32_t height, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h);

// Instruction sets the kernels may use: the best the processor has unless a
// test or benchmark asks for less.
enum VideoKernelIsa : int {
  kKernelIsaPortable = 0,
  kKernelIsaSse2 = 1,
  kKernelIsaAvx2 = 2,
};
// The set in force.
int VideoKernels_Isa();
// The best the processor offers.
int VideoKernels_BestIsa();
// Asks for a set (limited to the best); returns the previous one.
int VideoKernels_SetIsa(int isa);
