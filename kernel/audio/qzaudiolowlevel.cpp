#include "kernel/audio/qzaudiolowlevel.h"

void LowLevel_1To1_StaticGain_Float(const float* source, float* destination, uint32_t frames, const float* gains,
                                    uint32_t channels) {
  if (channels == 1) {
    const float g = gains[0];
    for (uint32_t f = 0; f < frames; ++f) destination[f] += g * source[f];
    return;
  }
  const float a = gains[0], b = gains[1];
  for (uint32_t f = 0; f < frames; ++f) {
    destination[2 * f] += a * source[2 * f];
    destination[2 * f + 1] += b * source[2 * f + 1];
  }
}

void LowLevel_1To1_StaticPan_Float(const float* source, float* destination, uint32_t frames,
                                   const tQZENGINE_PAN2STEREO* pan, uint32_t channels) {
  const float g0 = pan->g0, g1 = pan->g1, g2 = pan->g2, g3 = pan->g3;
  if (channels == 1) {
    for (uint32_t f = 0; f < frames; ++f) {
      const float m = source[f];
      destination[2 * f] += (g0 + g3) * m;
      destination[2 * f + 1] += (g1 + g2) * m;
    }
    return;
  }
  for (uint32_t f = 0; f < frames; ++f) {
    const float l = source[2 * f], r = source[2 * f + 1];
    destination[2 * f] += g0 * l + g3 * r;
    destination[2 * f + 1] += g1 * r + g2 * l;
  }
}
