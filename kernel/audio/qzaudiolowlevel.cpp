#include "kernel/audio/qzaudiolowlevel.h"

#include <emmintrin.h>

#include <cstddef>

// The vector loops below do per sample the float operations of the plain
// loops after them, in the same order (no fused multiply-add), so both give
// the same bits: four samples (two stereo frames) at a time, the rest one by one.

namespace {

// The left and right samples of each frame exchanged: [r0 l0 r1 l1].
inline __m128 Swapped(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

// Whether a loop that writes d while reading s may run four samples at a time:
// apart, or the very same samples (each written after it was read).
inline bool VectorSafe(const float* d, const float* s, size_t samples) {
  return d == s || d + samples <= s || s + samples <= d;
}

}  // namespace

void LowLevel_1To1_StaticGain_Float(const float* source, float* destination, uint32_t frames, const float* gains,
                                    uint32_t channels) {
  const size_t samples = size_t(frames) * (channels == 1 ? 1 : 2);
  const float a = gains[0], b = channels == 1 ? gains[0] : gains[1];
  size_t i = 0;
  if (VectorSafe(destination, source, samples)) {
    const __m128 g = _mm_setr_ps(a, b, a, b);
    for (; i + 4 <= samples; i += 4)
      _mm_storeu_ps(destination + i,
                    _mm_add_ps(_mm_loadu_ps(destination + i), _mm_mul_ps(g, _mm_loadu_ps(source + i))));
  }
  if (channels == 1) {
    for (; i < samples; ++i) destination[i] += a * source[i];
    return;
  }
  for (; i < samples; i += 2) {
    destination[i] += a * source[i];
    destination[i + 1] += b * source[i + 1];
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
  const size_t samples = size_t(frames) * 2;
  size_t i = 0;
  if (VectorSafe(destination, source, samples)) {
    const __m128 straight = _mm_setr_ps(g0, g1, g0, g1), crossed = _mm_setr_ps(g3, g2, g3, g2);
    for (; i + 4 <= samples; i += 4) {
      const __m128 s = _mm_loadu_ps(source + i);
      const __m128 out = _mm_add_ps(_mm_mul_ps(straight, s), _mm_mul_ps(crossed, Swapped(s)));
      _mm_storeu_ps(destination + i, _mm_add_ps(_mm_loadu_ps(destination + i), out));
    }
  }
  for (; i < samples; i += 2) {
    const float l = source[i], r = source[i + 1];
    destination[i] += g0 * l + g3 * r;
    destination[i + 1] += g1 * r + g2 * l;
  }
}

void LowLevel_StaticPanSet_Float(const float* source, float* destination, uint32_t frames,
                                 const tQZENGINE_PAN2STEREO* pan) {
  const float g0 = pan->g0, g1 = pan->g1, g2 = pan->g2, g3 = pan->g3;
  const size_t samples = size_t(frames) * 2;
  size_t i = 0;
  if (VectorSafe(destination, source, samples)) {
    const __m128 straight = _mm_setr_ps(g0, g1, g0, g1), crossed = _mm_setr_ps(g3, g2, g3, g2);
    for (; i + 4 <= samples; i += 4) {
      const __m128 s = _mm_loadu_ps(source + i);
      _mm_storeu_ps(destination + i, _mm_add_ps(_mm_mul_ps(straight, s), _mm_mul_ps(crossed, Swapped(s))));
    }
  }
  for (; i < samples; i += 2) {
    const float l = source[i], r = source[i + 1];
    destination[i] = g0 * l + g3 * r;
    destination[i + 1] = g1 * r + g2 * l;
  }
}

void LowLevel_Gain_Float(const float* source, float* destination, size_t samples, float gain) {
  size_t i = 0;
  if (VectorSafe(destination, source, samples)) {
    const __m128 g = _mm_set1_ps(gain);
    for (; i + 4 <= samples; i += 4) _mm_storeu_ps(destination + i, _mm_mul_ps(g, _mm_loadu_ps(source + i)));
  }
  for (; i < samples; ++i) destination[i] = gain * source[i];
}

void LowLevel_Add_Float(const float* source, float* destination, size_t samples) {
  size_t i = 0;
  if (VectorSafe(destination, source, samples)) {
    for (; i + 4 <= samples; i += 4)
      _mm_storeu_ps(destination + i, _mm_add_ps(_mm_loadu_ps(destination + i), _mm_loadu_ps(source + i)));
  }
  for (; i < samples; ++i) destination[i] += source[i];
}
