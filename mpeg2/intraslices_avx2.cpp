// The slices' transform and quantiser eight columns at a time, used only
// where the processor offers AVX2. No FMA: products and sums round
// separately, in the order of the SSE2 versions, so the coefficients and
// levels are theirs bit for bit.
#pragma GCC target("avx2")

#include <immintrin.h>

#include "kernel/maths/fastdct8.h"
#include "mpeg2/intraslices.h"

namespace {

// Rows r[0..7] of eight floats become the columns.
inline __attribute__((always_inline)) void Mpeg2Transpose8x8(__m256 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
  const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xee);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xee);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xee);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xee);
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20), r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20), r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20), r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20), r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// The butterflies' operations (function objects: a lambda's conversion to a
// plain function would return vectors under another calling convention).
struct Mpeg2Add {
  __m256 operator()(__m256 a, __m256 b) const { return _mm256_add_ps(a, b); }
};
struct Mpeg2Sub {
  __m256 operator()(__m256 a, __m256 b) const { return _mm256_sub_ps(a, b); }
};
struct Mpeg2Mul {
  __m256 operator()(__m256 a, float b) const { return _mm256_mul_ps(a, _mm256_set1_ps(b)); }
};

}  // namespace

void Mpeg2_ForwardDctScaled_Avx2(const uint8_t* pixels, ptrdiff_t pitch, float out[64]) {
  __m256 r[8];
  for (int y = 0; y < 8; ++y)
    r[y] = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + y * pitch))));
  QzFastDct8(r, Mpeg2Add{}, Mpeg2Sub{}, Mpeg2Mul{});  // down the columns, one in each lane
  Mpeg2Transpose8x8(r);
  QzFastDct8(r, Mpeg2Add{}, Mpeg2Sub{}, Mpeg2Mul{});  // along the rows
  Mpeg2Transpose8x8(r);                              // back to [vertical frequency][horizontal frequency]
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
