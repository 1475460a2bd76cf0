// The skin engine's pixel primitives on 32-bit premultiplied images (BGRA
// bytes, pixel type 28): compositing one image onto another (over and mask,
// 1:1 and tiled), the tile offsets, the anti-aliased ellipse of ellipse fills,
// the analysis that tells whether a rectangle of an image is transparent,
// translucent or one colour, and translucent rectangle fills on a device
// context. Every "/ 255" is an exact integer division; the inverse-alpha
// weighting is the rounded (x + 127) >> 8.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/paint/paintflags.h"
#include "ui/images/dib.h"


enum WSKYN_COMPOSITE_MODE : int32_t { WSKYN_COMPOSITE_OVER = 0, WSKYN_COMPOSITE_MASK = 1 };

// Image analysis flags: the fills' paint flags.
// The address of pixel (x, y), row 0 the top row, of a 24- or 32-bit image.
BYTE* WSkyn_PixelAt(const CQzDib* image, int x, int y);
// A tile offset reduced into 0 .. size - 1 (a negative one counts back from the far edge).
int WSkyn_ReduceOffset(int offset, int size);

// Composites the source rectangle onto the destination rectangle of the same
// size. E_INVALIDARG unless both images are 32-bit; S_FALSE-like
// QZSKYN_S_NOTHING for an empty rectangle; mode - 1 for a mode it does not know.
HRESULT WSkyn_CompositeDib(int mode, CQzDib* destination, const CQzDib* source, BYTE alpha, const RECT& dstRect,
                           const RECT& srcRect);
// As WSkyn_CompositeDib with the source repeated so that its top-left corner
// lands at the offsets of the destination rectangle.
HRESULT WSkyn_CompositeDibTiled(int mode, CQzDib* destination, const CQzDib* source, const RECT& dstRect,
                                const RECT& srcRect, BYTE alpha, int xOffset, int yOffset);
// Fills the destination rectangle of the destination image by repeating the
// source rectangle from the offsets (a copy, not a composite; 24-bit sources get alpha 255).
HRESULT WSkyn_TileDib(CQzDib* destination, const RECT& dstRect, const CQzDib* source, const RECT& srcRect,
                      int xOffset, int yOffset);

// One row of an anti-aliased ellipse inscribed in the rectangle: ten x
// positions (absolute) and their ten colours.
void WSkyn_EllipseRowGeometry(const RECT& rect, int y, int thickness, uint32_t fill, uint32_t border,
                              uint32_t outside, double positions[10], uint32_t colours[10]);
uint32_t WSkyn_LerpColor(double start, double end, uint32_t a, uint32_t b, double x);
uint32_t WSkyn_EllipseColorAt(const RECT& rect, int x, int y, int thickness, uint32_t fill, uint32_t border);
// The ellipse premultiplied into a 32-bit image; every pixel outside the rectangle becomes 0.
void WSkyn_RasterizeEllipse(CQzDib* image, const RECT& rect, uint32_t fill, int thickness, uint32_t border);

// WSKYN_PF_* of the rectangle of the image and, with WSKYN_PF_SOLID, its one colour.
uint32_t WSkyn_AnalyzeImage(const CQzDib* image, const RECT& rect, uint32_t* colour);

// Fills the rectangle with a BGRA colour blended at its alpha. With erase and
// a colour that is not opaque the window's background is painted first
// (magenta for a pop-up, else the parent's); alpha 0 draws nothing else.
void WSkyn_FillRectAlpha(HDC dc, HWND window, uint32_t colour, const RECT& rect, BOOL erase, const RECT* clip);
