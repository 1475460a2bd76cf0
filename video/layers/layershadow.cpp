/*
 * Draws a blurred, coloured shade of one image's alpha onto another image, in 8-bit or float
 * pixels of four channels. Shade_Draw maps the images to one common area, blurs the alpha in
 * place, builds a levels table from the intensity and hands the rows to Draw8 or DrawFloat. The
 * order matters: the area is fixed from the unwidened rectangles, and the blur must be done before
 * the alpha is read through the table. Shade_GetMargins and Levels_BuildTable can also be called
 * on their own and keep no state between calls.
 */
#include "video/layers/layershadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "kernel/dib/qzdibrowloop.h"
#include "video/kernels/channelblur.h"

namespace {

// Shade_Draw skips the blur when neither axis exceeds this.
constexpr double kBlurThreshold = 0.00001;
constexpr double kLayerShadowRoundingBias = 1.5e-8;
constexpr double kStrongIntensity = 0.9;
constexpr double kStrongMarginFactor = 1.5;
// The intensity moves the levels' white point down to 1 - 0.9 x intensity.
constexpr double kIntensityWhiteSpan = 0.9;
// Fixed-point one of the levels ramp, 14 fraction bits, so that a slope that is not whole keeps
// its fraction from entry to entry.
constexpr int32_t kLevelsFixed = 16384;
constexpr int32_t kTable8Max = 255;
constexpr int32_t kTable16Max = 65535;
constexpr int32_t kLayerShadowAlpha = 3;
constexpr int32_t kColourChannels = 3;

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::floor(v + kLayerShadowRoundingBias + 0.5)); }

// One image's part in the mapping: its rectangle's top-left corner.
struct MappedImage {
  void* pixels;
  const BITMAPINFOHEADER* header;
  int32_t stride;
  RECT rect;
};

// Checks only the pixels and the header, so a rectangle may reach outside its image; Narrow cuts
// it later. A bottom-up and a top-down image are both accepted, hence the absolute height. On
// failure the image is left unfilled.
bool Prepare(MappedImage* image, void* pixels, const BITMAPINFOHEADER* header, int32_t stride, const RECT* rect,
             int32_t pixelKind) {
  if (!pixels || !header || header->biWidth <= 0 || header->biHeight == 0) return false;
  if (header->biBitCount != pixelKind * 8) return false;
  image->pixels = pixels;
  image->header = header;
  image->stride = stride;
  image->rect = rect ? *rect : RECT{0, 0, header->biWidth, std::abs(header->biHeight)};
  return true;
}

// The common area: offsets u in [u0, u1) and v in [v0, v1) from each
// rectangle's corner that lie inside every rectangle and every image.
struct CommonArea {
  int32_t u0, u1, v0, v1;
};

// Shrinks the area by one image, and the order of the calls does not matter. A rectangle from 30
// to 150 on an image 100 wide allows offsets up to min(120, 70) = 70; one starting at -10 makes
// them begin at 10. An inverted or fully outside rectangle leaves an empty area, which the caller
// must test for.
void Narrow(CommonArea* area, const MappedImage& image) {
  const RECT& r = image.rect;
  area->u1 = std::min<int32_t>(area->u1, r.right - r.left);
  area->v1 = std::min<int32_t>(area->v1, r.bottom - r.top);
  area->u0 = std::max<int32_t>(area->u0, -r.left);
  area->v0 = std::max<int32_t>(area->v0, -r.top);
  area->u1 = std::min<int32_t>(area->u1, image.header->biWidth - r.left);
  area->v1 = std::min<int32_t>(area->v1, std::abs(image.header->biHeight) - r.top);
}

// T is the type of one channel, so a pixel is four steps of T. There is no bounds check: u and v
// must come from the common area.
template <typename T>
T* PixelAt(const MappedImage& image, int32_t u, int32_t v) {
  return reinterpret_cast<T*>(Dib_ShownRow(image.pixels, image.header, image.stride, image.rect.top + v)) +
         static_cast<ptrdiff_t>(image.rect.left + u) * 4;
}

// The working rectangle of a blur: widened by the radii while smaller than the image.
RECT BlurRect(const MappedImage& image, int32_t rx, int32_t ry) {
  RECT r = image.rect;
  const int32_t w = image.header->biWidth;
  const int32_t h = std::abs(image.header->biHeight);
  // Each axis is judged alone: on an image 100 wide, 20 to 60 with a radius of 5 becomes 15 to 65,
  // while a full-width rectangle stays as it is.
  if (r.right - r.left < w) {
    r.left -= rx;
    r.right += rx;
  }
  if (r.bottom - r.top < h) {
    r.top -= ry;
    r.bottom += ry;
  }
  return r;
}

// The picture's black (a code 0..255) in premultiplied pixels of the alpha:
// black x alpha / 255, to nearest.
int32_t Black8(int32_t black, int32_t alpha) { return (black * alpha + kTable8Max / 2) / kTable8Max; }

// Each row finds its own pointers from its offset and writes only its own destination row, so no
// row depends on another. The cut-out is read only when blending.
void Draw8(const MappedImage& dst, const MappedImage& caster, const MappedImage* cut, const CommonArea& area,
           const uint8_t* table, const uint8_t colour[4], int32_t mode, int32_t blackCode) {
  const int32_t ca = colour[kLayerShadowAlpha];
  QzDib_ForEachRow(area.v1 - area.v0, [&](int32_t offset) {
    const int32_t v = area.v0 + offset;
    uint8_t* d = PixelAt<uint8_t>(dst, area.u0, v);
    const uint8_t* s = PixelAt<uint8_t>(caster, area.u0, v);
    const uint8_t* k = cut ? PixelAt<uint8_t>(*cut, area.u0, v) : nullptr;
    for (int32_t u = area.u0; u < area.u1; ++u, d += 4, s += 4) {
      int32_t alpha = table ? table[s[kLayerShadowAlpha]] : s[kLayerShadowAlpha];
      if (mode == kShadeMultiply) {
        const int32_t a = alpha * ca / kTable8Max;
        // The larger alpha is kept, not the sum, so a shade never makes the destination more
        // transparent.
        const int32_t shownAlpha = std::max<int32_t>(d[kLayerShadowAlpha], a);
        // Multiplied about the picture's black (times the pixel's alpha, as
        // the pixels are premultiplied), so that a black shadow ends at black.
        const int32_t black = Black8(blackCode, d[kLayerShadowAlpha]), shownBlack = Black8(blackCode, shownAlpha);
        for (int32_t c = 0; c < kColourChannels; ++c) {
          const int32_t dc = d[c] - black;
          const int32_t w = a >= kTable8Max ? dc : a * dc / kTable8Max;
          // With black 16, an opaque destination value of 116 and a black shadow, dc is 100: at a
          // = 255 the result is 16 + 100 - 100 = 16, at a = 128 it is 16 + 100 - 50 = 66. Over an
          // empty pixel shownBlack alone remains, the black that belongs to the new alpha. Values
          // under black make dc negative, hence the clamp.
          d[c] = static_cast<uint8_t>(std::clamp<int32_t>(shownBlack + dc + colour[c] * w / kTable8Max - w, 0,
                                                          kTable8Max));
        }
        d[kLayerShadowAlpha] = static_cast<uint8_t>(shownAlpha);
      } else {
        if (k) {
          // An opaque cut-out pixel removes the shade entirely. The pointer k advances here
          // because the loop header moves only d and s.
          alpha = alpha * (kTable8Max - k[kLayerShadowAlpha]) / kTable8Max;
          k += 4;
        }
        const int32_t a = alpha * ca / kTable8Max;
        if (a >= kTable8Max) {
          for (int32_t c = 0; c < kColourChannels; ++c) d[c] = colour[c];
        } else if (a != 0) {
          for (int32_t c = 0; c < kColourChannels; ++c) {
            const int32_t dc = d[c];
            d[c] = static_cast<uint8_t>(dc + (colour[c] - dc) * a / kTable8Max);
          }
        }
        d[kLayerShadowAlpha] = static_cast<uint8_t>(std::max<int32_t>(d[kLayerShadowAlpha], a));
      }
    }
  });
}

// Same mapping as Draw8, but the colour results are not clamped, so values above 1 survive.
void DrawFloat(const MappedImage& dst, const MappedImage& caster, const MappedImage* cut, const CommonArea& area,
               const uint16_t* table, const float colour[4], int32_t mode, float blackLevel) {
  const float ca = colour[kLayerShadowAlpha];
  QzDib_ForEachRow(area.v1 - area.v0, [&](int32_t offset) {
    const int32_t v = area.v0 + offset;
    float* d = PixelAt<float>(dst, area.u0, v);
    const float* s = PixelAt<float>(caster, area.u0, v);
    const float* k = cut ? PixelAt<float>(*cut, area.u0, v) : nullptr;
    for (int32_t u = area.u0; u < area.u1; ++u, d += 4, s += 4) {
      float alpha = s[kLayerShadowAlpha];
      if (table) {
        // The clamp keeps alpha outside 0..1 from indexing past the table; without a table such
        // alpha is used unchanged.
        const int32_t index = std::clamp(static_cast<int32_t>(alpha * kTable16Max), 0, kTable16Max);
        alpha = static_cast<float>(table[index]) / kTable16Max;
      }
      if (mode == kShadeMultiply) {
        const float a = alpha * ca;
        const float shownAlpha = std::max(d[kLayerShadowAlpha], a);
        const float black = blackLevel * d[kLayerShadowAlpha], shownBlack = blackLevel * shownAlpha;
        if (a == 1.0f) {
          for (int32_t c = 0; c < kColourChannels; ++c) d[c] = shownBlack + colour[c] * (d[c] - black);
        } else if (a != 0.0f) {
          // Skipped at a = 0, where both blacks are equal and the formula would return the pixel's
          // own value.
          for (int32_t c = 0; c < kColourChannels; ++c) {
            const float dc = d[c] - black;
            d[c] = shownBlack + dc + (colour[c] * dc - dc) * a;
          }
        }
        d[kLayerShadowAlpha] = shownAlpha;
      } else {
        if (k) {
          alpha = alpha * (1.0f - k[kLayerShadowAlpha]);
          k += 4;
        }
        const float a = alpha * ca;
        if (a >= 1.0f) {
          for (int32_t c = 0; c < kColourChannels; ++c) d[c] = colour[c];
        } else if (a != 0.0f) {
          for (int32_t c = 0; c < kColourChannels; ++c) d[c] = d[c] + (colour[c] - d[c]) * a;
        }
        d[kLayerShadowAlpha] = std::max(d[kLayerShadowAlpha], a);
      }
    }
  });
}

}  // namespace

void Shade_GetMargins(const ShadeSettings* settings, double scaleX, double scaleY, int32_t* x, int32_t* y) {
  // At strong intensity the levels lift the faint outer part of the blur, so the shade shows
  // further out. A blur of 10 at scale 0.5 and intensity 0.95 gives 7.5, rounded to 8. Without
  // settings both margins are 0.
  const double k = settings && settings->intensity >= kStrongIntensity ? kStrongMarginFactor : 1.0;
  const double blur = settings ? settings->blur : 0.0;
  if (x) *x = RoundToInt(blur * scaleX * k);
  if (y) *y = RoundToInt(blur * scaleY * k);
}

// Entries from lo up to hi follow a ramp, those from hi on take the output white. For 8 bits with
// inWhite 0.55, hi is 140 and the step 29842, so entry 70 becomes 127 and entry 140 becomes 255.
HRESULT Levels_BuildTable(int32_t kind, double inBlack, double inWhite, double outBlack, double outWhite,
                          double gamma, void* table) {
  if (!table) return E_POINTER;
  if (kind != kShadePixel8 && kind != kShadePixelFloat) return E_INVALIDARG;
  const int64_t n = kind == kShadePixel8 ? kTable8Max : kTable16Max;
  const int64_t lo = static_cast<int64_t>(inBlack * n);
  int64_t hi = static_cast<int64_t>(inWhite * n);
  // Equal bounds would divide by zero in the step below; one entry of width makes a hard threshold
  // instead.
  if (hi == lo) hi = lo + 1;
  const int64_t ob = static_cast<int64_t>(outBlack * n);
  const int64_t ow = static_cast<int64_t>(outWhite * n);
  const int64_t step = (ow - ob) * kLevelsFixed / (hi - lo);
  int64_t t = ob * kLevelsFixed;
  for (int64_t i = 0; i <= n; ++i) {
    int64_t value;
    if (i < lo) {
      value = 0;
    } else if (i < hi) {
      if (gamma == 1.0) {
        value = t / kLevelsFixed;
      } else {
        // The ramp is brought back to 0..1 for the power, and a negative base is raised to 0
        // because a fractional power of it is not a number.
        const double base = static_cast<double>(t) / (static_cast<double>(n) * kLevelsFixed);
        value = static_cast<int64_t>(std::pow(std::max(base, 0.0), 1.0 / gamma) * n);
      }
      t += step;
    } else {
      value = ow;
    }
    value = std::clamp<int64_t>(value, 0, n);
    if (kind == kShadePixel8) {
      static_cast<uint8_t*>(table)[i] = static_cast<uint8_t>(value);
    } else {
      static_cast<uint16_t*>(table)[i] = static_cast<uint16_t>(value);
    }
  }
  return S_OK;
}

// The caster's alpha stays blurred afterwards, so drawing again from the same pixels blurs them
// twice. The destination is written only in the last step, so an error return leaves it unchanged.
HRESULT Shade_Draw(void* dstPixels, const BITMAPINFOHEADER* dstHeader, int32_t dstStride, const RECT* dstRect,
                   const ShadeImage* cutout, const ShadeImage& caster, int32_t pixelKind,
                   const ShadeSettings* settings, double scaleX, double scaleY) {
  if (!settings) return E_INVALIDARG;
  const int32_t mode = settings->mode;
  // An unknown mode or a colour of zero alpha succeeds before the pixel kind and the images are
  // even looked at.
  if (mode != kShadeMultiply && mode != kShadeBlend) return S_OK;
  if (settings->colour[kLayerShadowAlpha] == 0.0f) return S_OK;
  if (pixelKind != kShadePixel8 && pixelKind != kShadePixelFloat) return E_FAIL;
  const double blurX = settings->blur * scaleX;
  const double blurY = settings->blur * scaleY;

  MappedImage dst{}, cast{}, cut{};
  if (!Prepare(&dst, dstPixels, dstHeader, dstStride, dstRect, pixelKind)) return E_FAIL;
  if (!Prepare(&cast, caster.pixels, caster.header, caster.stride, caster.rect, pixelKind)) return E_FAIL;
  const bool hasCut = cutout != nullptr;
  if (hasCut && !Prepare(&cut, cutout->pixels, cutout->header, cutout->stride, cutout->rect, pixelKind)) return E_FAIL;
  CommonArea area{0, INT32_MAX, 0, INT32_MAX};
  Narrow(&area, dst);
  Narrow(&area, cast);
  if (hasCut) Narrow(&area, cut);
  // Leaving here also spares the caster and the cut-out their blur.
  if (area.u1 <= area.u0 || area.v1 <= area.v0) return S_OK;

  if (blurX > kBlurThreshold || blurY > kBlurThreshold) {
    const int32_t rx = RoundToInt(blurX);
    const int32_t ry = RoundToInt(blurY);
    HRESULT hr = S_OK;
    // The cut-out takes the same radii as the caster, so both edges soften alike. When multiplying
    // its alpha is not used and stays unblurred.
    if (mode == kShadeBlend && hasCut) {
      const RECT r = BlurRect(cut, rx, ry);
      hr = QzDibGaussianChannelBlur(cut.pixels, cut.header, cut.stride, &r, kLayerShadowAlpha, blurX, blurY);
    }
    if (SUCCEEDED(hr)) {
      const RECT r = BlurRect(cast, rx, ry);
      hr = QzDibGaussianChannelBlur(cast.pixels, cast.header, cast.stride, &r, kLayerShadowAlpha, blurX, blurY);
    }
    if (FAILED(hr)) return hr;
  }

  const bool levels = settings->intensity > 0.0;
  // Intensity 1 puts the white point at 0.1, so blurred alpha from about a tenth upwards counts as
  // full; a small intensity barely changes it.
  const double white = 1.0 - kIntensityWhiteSpan * settings->intensity;
  const MappedImage* cutImage = mode == kShadeBlend && hasCut ? &cut : nullptr;
  if (pixelKind == kShadePixel8) {
    uint8_t table[kTable8Max + 1];
    if (levels) Levels_BuildTable(kShadePixel8, 0.0, white, 0.0, 1.0, 1.0, table);
    uint8_t colour[4];
    // Clamped first so that the cast fits a byte; the fraction is dropped, 0.5 giving 127. The
    // black below is rounded instead, so that 16/255 comes back as 16.
    for (int c = 0; c < 4; ++c) colour[c] = static_cast<uint8_t>(std::clamp(settings->colour[c], 0.0f, 1.0f) * 255.0f);
    Draw8(dst, cast, cutImage, area, levels ? table : nullptr, colour, mode,
          static_cast<int32_t>(std::lround(std::clamp(settings->black, 0.0f, 1.0f) * kTable8Max)));
    return S_OK;
  }
  uint16_t* table = nullptr;
  if (levels) {
    // 65,536 entries take 128 KB, so this table lives on the heap, unlike the 256 bytes above. If
    // the allocation fails, the alpha has already been blurred but nothing is drawn.
    table = new (std::nothrow) uint16_t[kTable16Max + 1];
    if (!table) return E_OUTOFMEMORY;
    Levels_BuildTable(kShadePixelFloat, 0.0, white, 0.0, 1.0, 1.0, table);
  }
  // A null table means the alpha is used unshaped, and deleting it afterwards does nothing.
  DrawFloat(dst, cast, cutImage, area, table, settings->colour, mode, settings->black);
  delete[] table;
  return S_OK;
}
