// The composite row eight pixels at a time, used only where the processor
// offers AVX2: the SSE2 row's 16-bit lane arithmetic on both 128-bit halves
// (the unpacks, the alpha's byte shuffle and the pack work within each half,
// so the pixels keep their order), the same bytes as the plain row. The last pixels go to the
// SSE2 row.
#pragma GCC target("avx2")

#include <immintrin.h>

#include "kernel/dib/qzdibcompositerow.h"

void QzDibCompositeRow32_Avx2(BYTE* out, const BYTE* in, int width, unsigned k) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weight = _mm256_set1_epi16(static_cast<short>(k));
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i half = _mm256_set1_epi16(127);
  const __m256i by255 = _mm256_set1_epi16(static_cast<short>(kDivide255Multiplier));
  // Each pixel's alpha lane (bytes 6 and 7 of its four) into all four of its lanes.
  const __m256i alphaLanes = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                              7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  auto two = [&](__m256i source, __m256i target) {
    const __m256i sc = _mm256_srli_epi16(_mm256_mullo_epi16(source, weight), 8);
    const __m256i a = _mm256_shuffle_epi8(sc, alphaLanes);
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(target, _mm256_sub_epi16(full, a)), half);
    const __m256i scaled = _mm256_srli_epi16(_mm256_mulhi_epu16(t, by255), kDivide255HighShift);
    return _mm256_add_epi16(sc, scaled);
  };
  const bool opaque = k == 256;
  const __m256i alphas = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 8 <= width; x += 8, out += 32, in += 32) {
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    if (opaque) {
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(source, alphas), alphas)) == -1) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), source);
        continue;
      }
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(source, zero)) == -1) continue;
    }
    const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i low = two(_mm256_unpacklo_epi8(source, zero), _mm256_unpacklo_epi8(target, zero));
    const __m256i high = two(_mm256_unpackhi_epi8(source, zero), _mm256_unpackhi_epi8(target, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(low, high));
  }
  _mm256_zeroupper();
  QzDibCompositeRow32_Sse2(out, in, width - x, k);
}
