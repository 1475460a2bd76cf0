// A layer's soft coloured shade drawn from its alpha: the shadow or glow of
// track motion. The caster's alpha, blurred and shaped by the intensity,
// multiplies the destination by the colour (mode 1, about the picture's
// black, so that a black shadow at full strength ends at black) or
// blends the colour over it (mode 2, optionally cut out by a second image's
// alpha). The margin
// operation tells the track preparation how far a shade reaches.
#pragma once

#include <windows.h>

#include <cstdint>

// Drawing modes; other values draw nothing.
enum : int32_t {
  kShadeMultiply = 1,
  kShadeBlend = 2,
};

// Pixel kinds, by bytes a pixel.
enum : int32_t {
  kShadePixel8 = 4,       // 8-bit BGRA
  kShadePixelFloat = 16,  // float BGRA
};

inline constexpr float kShadeStudioBlack = 16 / 255.0f;

// Shade settings, as the track's motion data keeps them.
struct ShadeSettings {
  float colour[4];   // 0..1 in the pixel's byte order (B, G, R, A)
  double blur;       // pixels at scale 1
  double intensity;  // 0..1
  int32_t mode;
  // The black a shadow multiplies about, 0..1: the engine's studio black for
  // its studio-RGB pictures, 0 for the computer-RGB pictures of a full-range
  // project.
  float black = kShadeStudioBlack;
};

// An image taking part: pixels, header, stride (0: natural) and the
// rectangle worked on (null: all; pixels, top counted from the top row shown).
struct ShadeImage {
  void* pixels;
  const BITMAPINFOHEADER* header;
  int32_t stride;
  const RECT* rect;
};

// Draws the shade of `caster` into the destination's rectangle (the two
// rectangles' top-left corners meet; the common size is drawn). The caster's
// (and in mode 2 the cut-out's) alpha is blurred in place, its rectangle
// widened by the blur radii while it is smaller than the image. 0 (also for
// nothing to draw), E_INVALIDARG without settings, E_FAIL when the images
// cannot be mapped onto each other (missing pixels, another pixel size).
HRESULT Shade_Draw(void* dstPixels, const BITMAPINFOHEADER* dstHeader, int32_t dstStride, const RECT* dstRect,
                   const ShadeImage* cutout, const ShadeImage& caster, int32_t pixelKind,
                   const ShadeSettings* settings, double scaleX, double scaleY);

// How far the shade reaches past the layer: round(blur * scale * k) per axis,
// k = 1.5 from an intensity of 0.9, else 1.
void Shade_GetMargins(const ShadeSettings* settings, double scaleX, double scaleY, int32_t* x, int32_t* y);

// Builds a levels table: 256 bytes for kShadePixel8, 65,536 16-bit entries
// for kShadePixelFloat. Bounds 0..1. E_POINTER, E_INVALIDARG for another kind.
HRESULT Levels_BuildTable(int32_t kind, double inBlack, double inWhite, double outBlack, double outWhite,
                          double gamma, void* table);
