// The slices' transform and quantiser eight columns at a time, used only
// where the processor offers AVX2. No FMA: products and sums round
// separately, in the order of the SSE2 versions, so the coefficients and
// levels are theirs bit for bit.
#pragma GCC target("avx2")

#include <immintrin.h>

#include "kernel/maths/fastdct8.h"
#include "kernel/maths/fastdct8_avx2.h"
#include "mpeg2/intraslices.h"

void Mpeg2_ForwardDctScaled_Avx2(const uint8_t* pixels, ptrdiff_t pitch, float out[64]) {
  __m256 r[8];
  for (int y = 0; y < 8; ++y)
    r[y] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + y * pitch))));
  QzFastDct8(r, qzavx2::Add{}, qzavx2::Sub{}, qzavx2::Mul{});  // down the columns, one in each lane
  qzavx2::Transpose8x8(r);
  QzFastDct8(r, qzavx2::Add{}, qzavx2::Sub{}, qzavx2::Mul{});  // along the rows
  qzavx2::Transpose8x8(r);  // back to [vertical frequency][horizontal frequency]
  for (int v = 0; v < 8; ++v) _mm256_storeu_ps(out + v * 8, r[v]);
}

uint64_t Mpeg2_QuantiseLevels_Avx2(const float coefficients[64], const float reciprocal[64], float rounding,
                                   int32_t levels[64]) {
  const __m256 round = _mm256_set1_ps(rounding);
  const __m256 magnitudeBits = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m256i zero = _mm256_setzero_si256();
  uint64_t notZero = 0;
  for (int i = 0; i < 64; i += 8) {
    const __m256 scaled = _mm256_mul_ps(_mm256_loadu_ps(coefficients + i), _mm256_loadu_ps(reciprocal + i));
    const __m256i magnitude = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_and_ps(scaled, magnitudeBits), round));
    const __m256i negative = _mm256_castps_si256(_mm256_cmp_ps(scaled, _mm256_setzero_ps(), _CMP_LT_OQ));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + i),
                        _mm256_sub_epi32(_mm256_xor_si256(magnitude, negative), negative));
    const int isZero = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(magnitude, zero)));
    notZero |= uint64_t(~isZero & 0xFF) << i;
  }
  return notZero;
}
