// The bilinear scaler's row eight pixels at a time, used only where the
// processor offers AVX2. Where a column's second source pixel is the one
// after its first (all but a clamped edge), one 8-byte load fetches both and
// a byte shuffle pairs their channels; each channel is one multiply-add of
// 16-bit (pixel, pixel) x (weight, weight) as in the SSE2 row, so the bytes
// are the plain row's. Eight columns of other taps go to the SSE2 row.
#pragma GCC target("avx2")

#include <immintrin.h>

#include "kernel/dib/qzdibbilinearrow.h"

namespace {

constexpr int kQzDibBilinearRow_Avx2WeightBits = 14;
constexpr int kQzDibBilinearRow_Avx2One = 1 << kQzDibBilinearRow_Avx2WeightBits;
constexpr int kQzDibBilinearRow_Avx2Half = 1 << (kQzDibBilinearRow_Avx2WeightBits - 1);

inline __attribute__((always_inline)) __m128i Load8(const BYTE* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// The eight columns' pixel pairs of one row, 16 bits a channel, as
// (first, second) side by side: p[k] holds column k in its low half and
// column k + 4 in its high half.
struct Pairs {
  __m256i p[4];
};

inline __attribute__((always_inline)) Pairs PairsOf(const BYTE* row, const int* a) {
  // Within each 8-byte pair: the channels of the first pixel and the second taken in turn.
  const __m256i interleave =
      _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10,
                       14, 11, 15);
  const __m256i zero = _mm256_setzero_si256();
  auto two = [&](int k) {  // columns k, k + 1 | k + 4, k + 5
    const __m128i lo = _mm_unpacklo_epi64(Load8(row + a[k] * 4), Load8(row + a[k + 1] * 4));
    const __m128i hi = _mm_unpacklo_epi64(Load8(row + a[k + 4] * 4), Load8(row + a[k + 5] * 4));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), interleave);
  };
  const __m256i c01 = two(0), c23 = two(2);
  return {{_mm256_unpacklo_epi8(c01, zero), _mm256_unpackhi_epi8(c01, zero), _mm256_unpacklo_epi8(c23, zero),
           _mm256_unpackhi_epi8(c23, zero)}};
}

// The 32-bit word of columns k and k + 4 of `w` across each half's four lanes.
inline __attribute__((always_inline)) __m256i Spread(__m256i w, int k) {
  return _mm256_permutevar8x32_epi32(w, _mm256_setr_epi32(k, k, k, k, k + 4, k + 4, k + 4, k + 4));
}

// The channel sums of the four registers (columns k, k + 4) rounded, as the
// eight columns' bytes in order.
inline __attribute__((always_inline)) __m256i PackSums(__m256i s0, __m256i s1, __m256i s2, __m256i s3) {
  const __m256i half = _mm256_set1_epi32(kQzDibBilinearRow_Avx2Half);
  auto round = [&](__m256i s) { return _mm256_srai_epi32(_mm256_add_epi32(s, half), kQzDibBilinearRow_Avx2WeightBits); };
  return _mm256_packus_epi16(_mm256_packs_epi32(round(s0), round(s1)), _mm256_packs_epi32(round(s2), round(s3)));
}

}  // namespace

void QzDibBilinearRow32_Avx2(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                             int count, int fy) {
  const __m256i one = _mm256_set1_epi32(kQzDibBilinearRow_Avx2One);
  const __m256i vy = _mm256_set1_epi32(fy);
  const __m256i next = _mm256_set1_epi32(1);
  int i = 0;
  for (; i + 8 <= count; i += 8, out += 32) {
    const __m256i ia = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i ib = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_add_epi32(ia, next), ib)) != -1) {
      QzDibBilinearRow32_Sse2(out, r0, r1, a + i, b + i, fx + i, 8, fy);
      continue;
    }
    const __m256i vx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fx + i));
    const Pairs t = PairsOf(r0, a + i);
    if (fy == 0) {
      // (2^14 - fx, fx) for p00, p10.
      const __m256i w = _mm256_or_si256(_mm256_slli_epi32(vx, 16), _mm256_sub_epi32(one, vx));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                          PackSums(_mm256_madd_epi16(t.p[0], Spread(w, 0)), _mm256_madd_epi16(t.p[1], Spread(w, 1)),
                                   _mm256_madd_epi16(t.p[2], Spread(w, 2)), _mm256_madd_epi16(t.p[3], Spread(w, 3))));
      continue;
    }
    const __m256i w11 = _mm256_srai_epi32(_mm256_mullo_epi32(vx, vy), kQzDibBilinearRow_Avx2WeightBits);
    const __m256i w10 = _mm256_sub_epi32(vx, w11), w01 = _mm256_sub_epi32(vy, w11);
    const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(one, vx), vy), w11);
    const __m256i wTop = _mm256_or_si256(_mm256_slli_epi32(w10, 16), w00);
    const __m256i wBottom = _mm256_or_si256(_mm256_slli_epi32(w11, 16), w01);
    const Pairs u = PairsOf(r1, a + i);
    auto sum = [&](int k) {
      return _mm256_add_epi32(_mm256_madd_epi16(t.p[k], Spread(wTop, k)), _mm256_madd_epi16(u.p[k], Spread(wBottom, k)));
    };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), PackSums(sum(0), sum(1), sum(2), sum(3)));
  }
  if (i < count) QzDibBilinearRow32_Sse2(out, r0, r1, a + i, b + i, fx + i, count - i, fy);
}
