/*
 * Crossfades two stereo renderings of the same frames pair by pair, writing the result over the
 * newer one.
 */
#include "audio/engine/signal/mixramp.h"

#include <algorithm>

namespace {
constexpr uint32_t kStereo = 2;
}  // namespace

void MixRamp_Blend(const float* before, float* after, uint32_t frames, int32_t pairs, size_t pairSamples) {
  const uint32_t ramp = std::min(frames, MIXRAMP_FRAMES);
  for (int32_t p = 0; p < pairs; ++p) {
    const float* from = before + size_t(p) * pairSamples;
    float* to = after + size_t(p) * pairSamples;
    for (uint32_t f = 0; f < ramp; ++f) {
      // With a ramp of 4 the shares are 0.25, 0.5, 0.75 and 1.
      const float share = float(f + 1) / float(ramp);
      for (uint32_t c = 0; c < kStereo; ++c) {
        const size_t i = size_t(kStereo) * f + c;
        to[i] = from[i] + share * (to[i] - from[i]);
      }
    }
  }
}
