/*
 * Converts float colours to hue, saturation and lightness and back. One way works from the highest
 * and lowest channel. The other rebuilds those two levels and reads one curve at three hues a
 * third apart to get red, green and blue.
 */
#include "ui/controls/colourhsl.h"

#include <algorithm>
#include <cmath>

namespace {
double Clamp01(double value) { return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value); }

// Rises over the first sixth, holds until a half, falls until two thirds, then stays low. The
// floor wraps shifted hues: -1/3 becomes 2/3.
double HueChannel(double low, double high, double hue) {
  hue -= std::floor(hue);
  if (hue < 1.0 / 6.0) return low + (high - low) * 6.0 * hue;
  if (hue < 0.5) return high;
  if (hue < 2.0 / 3.0) return low + (high - low) * (2.0 / 3.0 - hue) * 6.0;
  return low;
}
}  // namespace

void QZDIBPIXEL_To_QZHSL(const tQZDIBPIXEL& colour, tQZHSLF* hsl) {
  const double red = Clamp01(colour.red), green = Clamp01(colour.green), blue = Clamp01(colour.blue);
  const double high = std::max({red, green, blue});
  const double low = std::min({red, green, blue});
  const double range = high - low;
  hsl->lightness = (high + low) / 2.0;
  // Leaving here for greys keeps a zero range out of the divisions below.
  if (range <= 0.0) {
    hsl->hue = hsl->saturation = 0.0;
    return;
  }
  hsl->saturation = hsl->lightness <= 0.5 ? range / (high + low) : range / (2.0 - high - low);
  double hue;
  if (high == red)
    hue = (green - blue) / range;
  else if (high == green)
    hue = 2.0 + (blue - red) / range;
  else
    hue = 4.0 + (red - green) / range;
  // Red 1, green 0, blue 0.5 gives -0.5, then -0.083, which wraps to 0.917.
  hue /= 6.0;
  if (hue < 0.0) hue += 1.0;
  hsl->hue = hue;
}

void QZHSL_To_QZDIBPIXEL(const tQZHSLF& hsl, tQZDIBPIXEL* colour) {
  const double lightness = Clamp01(hsl.lightness), saturation = Clamp01(hsl.saturation);
  if (saturation <= 0.0) {
    colour->red = colour->green = colour->blue = static_cast<float>(lightness);
    return;
  }
  const double high = lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
  const double low = 2.0 * lightness - high;
  const double hue = Clamp01(hsl.hue);
  colour->red = static_cast<float>(HueChannel(low, high, hue + 1.0 / 3.0));
  colour->green = static_cast<float>(HueChannel(low, high, hue));
  colour->blue = static_cast<float>(HueChannel(low, high, hue - 1.0 / 3.0));
}
