#include "kernel/dib/qzdibcompositerow.h"

#include <emmintrin.h>

#include <algorithm>

#include "kernel/base/qzcpu.h"

namespace {

inline void CompositePixel(BYTE* out, const BYTE* in, unsigned k) {
  const unsigned a = (in[3] * k) >> 8;
  for (int c = 0; c < 4; ++c) {
    const unsigned sc = (in[c] * k) >> 8;
    // t / 255 for t below 65535, without the division.
    const unsigned t = out[c] * (255 - a) + 127;
    const unsigned v = sc + ((t + 1 + (t >> 8)) >> 8);
    out[c] = static_cast<BYTE>(std::min(v, 255u));
  }
}

}  // namespace

void QzDibCompositeRow32_Plain(BYTE* out, const BYTE* in, int width, unsigned k) {
  for (int x = 0; x < width; ++x, out += 4, in += 4) CompositePixel(out, in, k);
}

void QzDibCompositeRow32(BYTE* out, const BYTE* in, int width, unsigned k) {
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  (avx2 ? QzDibCompositeRow32_Avx2 : QzDibCompositeRow32_Sse2)(out, in, width, k);
}

// Every intermediate stays below 65536, so the 16-bit lanes give the plain
// row's bytes; t / 255 there is the high half of t * 0x8081 shifted by 7
// (floor(t / 255) for every 16-bit t, as the plain row's sum gives it).
void QzDibCompositeRow32_Sse2(BYTE* out, const BYTE* in, int width, unsigned k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weight = _mm_set1_epi16(static_cast<short>(k));
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(127);
  const __m128i by255 = _mm_set1_epi16(static_cast<short>(kDivide255Multiplier));
  auto two = [&](__m128i source, __m128i target) {
    const __m128i sc = _mm_srli_epi16(_mm_mullo_epi16(source, weight), 8);
    // Each pixel's weighted alpha in its four lanes.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(target, _mm_sub_epi16(full, a)), half);
    const __m128i scaled = _mm_srli_epi16(_mm_mulhi_epu16(t, by255), kDivide255HighShift);
    return _mm_add_epi16(sc, scaled);
  };
  // At full opacity four pixels of alpha 255 are the source's bytes and four
  // of nothing leave the destination's, as the sums below give them.
  const bool opaque = k == 256;
  const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int x = 0;
  for (; x + 4 <= width; x += 4, out += 16, in += 16) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    if (opaque) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(source, alphas), alphas)) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), source);
        continue;
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(source, zero)) == 0xFFFF) continue;
    }
    const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i low = two(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(target, zero));
    const __m128i high = two(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(target, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
  }
  QzDibCompositeRow32_Plain(out, in, width - x, k);
}
