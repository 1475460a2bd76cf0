// A real channel value rounded to the nearest whole number as the runtime's
// lround rounds it (halves away from zero, v + 0.5 truncated) and held to
// 0..255, inline: lround is a call that also tests for errors, and the pixel
// loops round several channels of every pixel. Negative values and NaN give
// 0; values past 255 give 255, however large (lround's 32-bit result
// overflows past 2^31, which the clamp after it turned into 0).
#pragma once

#include <cstdint>

inline uint8_t QzRoundToByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int>(v + 0.5));
}
