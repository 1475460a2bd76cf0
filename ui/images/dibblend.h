// Compositing of 32-bit BGRA images: a checkerboard behind transparent pixels,
// constant-alpha blending (portable and SSE2 forms) and the dual-alpha row
// blend. Rectangles are top-down; pixel types 28 and 29 only (E_NOTIMPL
// otherwise); an empty region is S_OK.
#pragma once

#include <windows.h>

#include <cstdint>

// A colour of four floats blue, green, red, alpha in 0..1.
struct tQZDIBPIXEL {
  float blue, green, red, alpha;
};
// An 8-bit pixel: blue, green, red, alpha.
struct tQZRGBA {
  BYTE blue, green, red, alpha;
};

inline unsigned Blend_PremultipliedOver8(unsigned s, unsigned d, unsigned a) { return s + (((255 - a) * d + 127) >> 8); }
inline unsigned Blend_Lerp8Exact(int d, int s, int t) { return static_cast<unsigned>(((255 * d + (s - d) * t) * 258) >> 16); }
inline unsigned Blend_Lerp8Fast(int d, int s, int t) { return static_cast<unsigned>((255 * d + (s - d) * t) >> 8); }
// Rounded division by 255 of a value that already includes +128.
inline int Round255(int x) { return ((x >> 8) + x) >> 8; }

HRESULT QzDibAlphaToCheckers(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* rect, int dstStride,
                             const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int cellWidth,
                             int cellHeight, const tQZDIBPIXEL* colour1, const tQZDIBPIXEL* colour2,
                             BOOL premultiplied, int xOffset, int yOffset);
HRESULT QzDibAlphaValueBlend(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                             const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect,
                             int srcStride, BYTE alpha, BOOL premultiplied);
HRESULT QzDibAlphaValueBlend_SSE2_Test(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect,
                                       int dstStride, const BITMAPINFOHEADER* srcHeader, const void* srcPixels,
                                       const RECT* srcRect, int srcStride, BYTE alpha, BOOL premultiplied);
void PMBlend_DUALALPHACH(tQZRGBA* dst, const tQZRGBA* src, int count, int ignored);

// The row kernels behind the constant-alpha blend, portable and SSE2, exposed
// so that both can be checked against each other. count is in pixels.
void BlendRow_StraightExact_Portable(BYTE* dst, const BYTE* src, int count, int alpha);
void BlendRow_StraightExact_Sse2(BYTE* dst, const BYTE* src, int count, int alpha);
void BlendRow_Premultiplied_Portable(BYTE* dst, const BYTE* src, int count, int alpha);
void BlendRow_Premultiplied_Sse2(BYTE* dst, const BYTE* src, int count, int alpha);
// Selects the SSE2 kernels (true, the default) or the portable ones for the
// constant-alpha blend; returns the previous choice.
bool DibBlend_UseSimd(bool use);
