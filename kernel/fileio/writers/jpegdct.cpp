/*
 * Turns 8x8 blocks of samples into quantised DCT coefficients: a pass down the columns, a pass
 * along the rows, then one multiplication for each coefficient. QzJpegDct_Divisors prepares those
 * factors once for a table, and the kernels depend on them to remove the butterflies' scaling as
 * well as to divide by the step. QzFastDct8 takes its arithmetic as arguments, so the same
 * butterflies serve single floats and vectors.
 */
#include "kernel/fileio/writers/jpegdct.h"

#include <emmintrin.h>

#include <cmath>

#include "kernel/base/qzcpu.h"
#include "kernel/maths/fastdct8.h"

namespace {

// The butterflies leave coefficient (u, v) scaled by kScale[u] * kScale[v] * 8
// against the orthonormal DCT; the divisors take that out.
constexpr float kScale[8] = {1.0f, 1.387039845f, 1.306562965f, 1.175875602f,
                             1.0f, 0.785694958f, 0.541196100f, 0.275899379f};
inline int16_t Quantise(float value, float divisor) {
  const float q = value * divisor;
  // Held in range before the cast, as converting a float that does not fit int16_t is undefined.
  const float held = q < -32768.0f ? -32768.0f : q > 32767.0f ? 32767.0f : q;
  // Follows the current rounding mode, as the vector conversion does; by default 2.5 gives 2 and
  // 3.5 gives 4.
  return int16_t(std::nearbyint(held));
}

// Transposes each 4x4 quarter, then swaps the top right quarter with the bottom left. The value at
// row 1, column 6 starts in hi[1], lane 2, and ends in lo[6], lane 1.
inline __attribute__((always_inline)) void Transpose8x8(__m128 lo[8], __m128 hi[8]) {
  __m128 a0 = lo[0], a1 = lo[1], a2 = lo[2], a3 = lo[3];
  __m128 b0 = hi[0], b1 = hi[1], b2 = hi[2], b3 = hi[3];
  __m128 c0 = lo[4], c1 = lo[5], c2 = lo[6], c3 = lo[7];
  __m128 e0 = hi[4], e1 = hi[5], e2 = hi[6], e3 = hi[7];
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
  lo[0] = a0, lo[1] = a1, lo[2] = a2, lo[3] = a3;
  lo[4] = b0, lo[5] = b1, lo[6] = b2, lo[7] = b3;
  hi[0] = c0, hi[1] = c1, hi[2] = c2, hi[3] = c3;
  hi[4] = e0, hi[5] = e1, hi[6] = e2, hi[7] = e3;
}

}  // namespace

void QzJpegDct_Divisors(const uint16_t steps[kQzJpegBlock], float divisors[kQzJpegBlock]) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const int i = row * 8 + col;
      // For a step of 16 at (0, 0) this is 1 / (16 * 8) = 1/128. A flat block of 100s leaves the
      // butterflies as 6400 there and quantises to 50, which is its orthonormal value 800 over 16.
      divisors[i] = float(1.0 / (double(steps[i]) * double(kScale[row]) * double(kScale[col]) * 8.0));
    }
}

void QzJpegDct_Plain(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                     int16_t coefficients[kQzJpegBlock]) {
  auto add = [](float a, float b) { return a + b; };
  auto sub = [](float a, float b) { return a - b; };
  auto mul = [](float a, float b) { return a * b; };
  float work[8][8];  // [vertical frequency][column]
  for (int col = 0; col < 8; ++col) {
    float d[8];
    for (int row = 0; row < 8; ++row) d[row] = samples[row * stride + col];
    QzFastDct8(d, add, sub, mul);
    // Stored by frequency first, so the second pass reads one frequency across all eight columns.
    for (int v = 0; v < 8; ++v) work[v][col] = d[v];
  }
  for (int v = 0; v < 8; ++v) {
    float d[8];
    for (int col = 0; col < 8; ++col) d[col] = work[v][col];
    QzFastDct8(d, add, sub, mul);
    for (int u = 0; u < 8; ++u) coefficients[v * 8 + u] = Quantise(d[u], divisors[v * 8 + u]);
  }
}

void QzJpegDct_Sse2(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                    int16_t coefficients[kQzJpegBlock]) {
  auto add = [](__m128 a, __m128 b) { return _mm_add_ps(a, b); };
  auto sub = [](__m128 a, __m128 b) { return _mm_sub_ps(a, b); };
  auto mul = [](__m128 a, float b) { return _mm_mul_ps(a, _mm_set1_ps(b)); };
  __m128 lo[8], hi[8];  // columns 0-3 and 4-7 of each row
  for (int row = 0; row < 8; ++row) {
    // Unaligned loads, so neither the samples nor the stride need be a multiple of 16 bytes.
    lo[row] = _mm_loadu_ps(samples + row * stride);
    hi[row] = _mm_loadu_ps(samples + row * stride + 4);
  }
  // Down the columns: four columns in each vector.
  QzFastDct8(lo, add, sub, mul);
  QzFastDct8(hi, add, sub, mul);
  // Along the rows, the rows now lying in the lanes.
  Transpose8x8(lo, hi);
  QzFastDct8(lo, add, sub, mul);
  QzFastDct8(hi, add, sub, mul);
  Transpose8x8(lo, hi);  // back to [vertical frequency][horizontal frequency]
  const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
  for (int v = 0; v < 8; ++v) {
    __m128 a = _mm_mul_ps(lo[v], _mm_loadu_ps(divisors + v * 8));
    __m128 b = _mm_mul_ps(hi[v], _mm_loadu_ps(divisors + v * 8 + 4));
    // Must come before the conversion, which turns anything beyond int32 into the most negative
    // integer, even a large positive value.
    a = _mm_min_ps(_mm_max_ps(a, low), high);
    b = _mm_min_ps(_mm_max_ps(b, low), high);
    // Puts a's four values before b's, in natural order; the pack's own saturation changes nothing
    // after the clamp.
    const __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + v * 8), packed);
  }
}

QzJpegDctKernel QzJpegDct_Fast() {
  // Every x86-64 processor has SSE2.
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  // The processor is asked on the first call only, and the static's initialisation is thread-safe.
  return avx2 ? &QzJpegDct_Avx2 : &QzJpegDct_Sse2;
}
