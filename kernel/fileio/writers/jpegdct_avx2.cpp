// The JPEG transform eight columns at a time, used only where the processor
// offers AVX2. No FMA: products and sums round separately, in the order of
// the plain and SSE2 versions, so the coefficients are theirs bit for bit.
#pragma GCC target("avx2")

#include <immintrin.h>

#include "kernel/fileio/writers/jpegdct.h"
#include "kernel/maths/fastdct8.h"
#include "kernel/maths/fastdct8_avx2.h"

void QzJpegDct_Avx2(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                    int16_t coefficients[kQzJpegBlock]) {
  __m256 r[8];
  for (int row = 0; row < 8; ++row) r[row] = _mm256_loadu_ps(samples + row * stride);
  QzFastDct8(r, qzavx2::Add{}, qzavx2::Sub{}, qzavx2::Mul{});  // down the columns, one in each lane
  qzavx2::Transpose8x8(r);
  QzFastDct8(r, qzavx2::Add{}, qzavx2::Sub{}, qzavx2::Mul{});  // along the rows
  qzavx2::Transpose8x8(r);  // back to [vertical frequency][horizontal frequency]
  const __m256 low = _mm256_set1_ps(-32768.0f), high = _mm256_set1_ps(32767.0f);
  for (int v = 0; v < 8; ++v) {
    const __m256 q = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(r[v], _mm256_loadu_ps(divisors + v * 8)), low), high);
    const __m256i whole = _mm256_cvtps_epi32(q);
    const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + v * 8), packed);
  }
}
