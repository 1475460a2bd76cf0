#include "skins/imageeffects.h"

#include <algorithm>
#include <cmath>

#include "kernel/dib/qzdibops.h"
#include "skins/paint/skinpixels.h"
#include "ui/images/dib.h"

namespace {

// "Hot": lightness times this.
constexpr double kHotLightness = 1.25;
// "Disabled": no saturation, lightness mapped into this share above the floor.
constexpr double kDisabledFloor = 0.45, kDisabledShare = 0.45;
constexpr int kFullAlpha = 255;

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
double Wrap01(double v) { return v - std::floor(v); }
BYTE Channel(uint32_t c, int shift) { return static_cast<BYTE>((c >> shift) & 0xFF); }

QZHSL HslOf(uint32_t rgb) {
  const QZBGRA8 px{Channel(rgb, 0), Channel(rgb, 8), Channel(rgb, 16), kFullAlpha};
  QZHSL hsl{};
  QZRGBA_To_QZHSL(px, &hsl);
  return hsl;
}

}  // namespace

uint32_t WSkyn_ImageFxPixel(const WSKYN_IMAGE_FX& fx, uint32_t pixel) {
  const int alpha = Channel(pixel, 24);
  if (alpha == 0 || fx.preset == WSKYN_FX_NONE) return pixel;
  // Straight colour of the premultiplied pixel, rounded.
  auto straight = [&](int shift) {
    return static_cast<BYTE>(std::min(kFullAlpha, (Channel(pixel, shift) * kFullAlpha + alpha / 2) / alpha));
  };
  const QZBGRA8 px{straight(0), straight(8), straight(16), static_cast<BYTE>(alpha)};
  QZHSL hsl{};
  QZRGBA_To_QZHSL(px, &hsl);
  const QZHSL colour = HslOf(fx.colour);
  switch (fx.preset) {
    case WSKYN_FX_HOT: hsl.lightness = Clamp01(hsl.lightness * kHotLightness); break;
    case WSKYN_FX_DISABLED:
      hsl.saturation = 0;
      hsl.lightness = kDisabledFloor + hsl.lightness * kDisabledShare;
      break;
    case WSKYN_FX_SHIFTHUE:
    case WSKYN_FX_SETHUE:
      hsl.hue = Wrap01((fx.preset == WSKYN_FX_SETHUE ? colour.hue : hsl.hue) + fx.hue);
      hsl.saturation = Clamp01(hsl.saturation * fx.saturation);
      hsl.lightness = Clamp01(hsl.lightness * fx.lightness);
      break;
    case WSKYN_FX_COLORIZE:
      hsl.hue = colour.hue;
      hsl.saturation = colour.saturation;
      break;
    default: return pixel;
  }
  QZBGRA8 out{};
  QZHSL_To_QZRGBA(hsl, static_cast<BYTE>(alpha), &out);
  auto premultiplied = [&](BYTE c) { return static_cast<uint32_t>((c * alpha + kFullAlpha / 2) / kFullAlpha); };
  return premultiplied(out.b) | (premultiplied(out.g) << 8) | (premultiplied(out.r) << 16) |
         (static_cast<uint32_t>(alpha) << 24);
}

HRESULT WSkyn_ApplyImageFx(const WSKYN_IMAGE_FX& fx, CQzDib* image) {
  if (!image || !image->HasImage() || image->Header()->biBitCount != 32) return E_INVALIDARG;
  if (fx.preset == WSKYN_FX_NONE) return S_OK;
  for (int y = 0; y < image->Height(); ++y) {
    BYTE* p = WSkyn_PixelAt(image, 0, y);
    for (int x = 0; x < image->Width(); ++x, p += 4) {
      uint32_t c = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
      c = WSkyn_ImageFxPixel(fx, c);
      p[0] = Channel(c, 0);
      p[1] = Channel(c, 8);
      p[2] = Channel(c, 16);
      p[3] = Channel(c, 24);
    }
  }
  return S_OK;
}
