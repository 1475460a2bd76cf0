// The full-size decode's inverse DCTs of a whole segment with AVX2: two blocks of one
// transform side by side, one in each 128-bit lane, so that every instruction of the
// SSE2 transform (idct_sse2.h) does the work of two with the same integer arithmetic
// and results. This file is built for AVX2; the walk calls it only where the processor
// has it.
#include <immintrin.h>

#include <cstdint>

#include "dv/decode.h"
// The rename must come before the include, and it also applies to the using-directive below.
// Inline functions of one name are merged at link time, so under the shared name a copy built here
// with AVX2 encodings could end up serving the plain SSE2 callers too, on processors without AVX2.
#define dv_sse2 dv_sse2_avx2  // this file's own copies of the inline SSE2 kernels
#include "dv/idct_sse2.h"

namespace {

using V = __m256i;

// Each 32-bit element holds a in its low and b in its high half, so a multiply-add with
// interleaved words u, v gives u * a + v * b. The uint16_t cast keeps a negative a from
// sign-extending over b; K2(C4, -C4) is 0xD2BF2D41.
inline V K2(short a, short b) { return _mm256_set1_epi32(int32_t(uint16_t(a)) | int32_t(uint32_t(uint16_t(b)) << 16)); }

// The unpacks never cross the 128-bit boundary, so this transposes two independent 8 x 8 matrices,
// one per lane.
inline void Transpose8(V* r) {
  const V a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
  const V a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
  const V a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
  const V a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
  const V b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
  const V b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
  const V b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
  const V b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
  r[0] = _mm256_unpacklo_epi64(b0, b4);
  r[1] = _mm256_unpackhi_epi64(b0, b4);
  r[2] = _mm256_unpacklo_epi64(b1, b5);
  r[3] = _mm256_unpackhi_epi64(b1, b5);
  r[4] = _mm256_unpacklo_epi64(b2, b6);
  r[5] = _mm256_unpackhi_epi64(b2, b6);
  r[6] = _mm256_unpacklo_epi64(b3, b7);
  r[7] = _mm256_unpackhi_epi64(b3, b7);
}

using namespace dv_sse2;

// Register x[k] holds coefficient k of eight independent transforms per lane; Hi picks which four
// of them are widened to 32 bits. The constants carry 14 fraction bits, and Sh is 13 in the row
// pass and 15 in the column pass, 28 together. The shifts round down: a lone 64 gives 741440 >> 13
// = 90, then 1042650 >> 15 = 31.
template <int Sh, bool Hi>
inline void Idct8Half(const V* x, V* y) {
  auto il = [](V a, V b) { return Hi ? _mm256_unpackhi_epi16(a, b) : _mm256_unpacklo_epi16(a, b); };
  const V p04 = il(x[0], x[4]), p26 = il(x[2], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  const V h = _mm256_madd_epi16(p04, K2(C4, C4)), s = _mm256_madd_epi16(p04, K2(C4, -C4));
  const V g = _mm256_madd_epi16(p26, K2(C2, C6)), g2 = _mm256_madd_epi16(p26, K2(C6, -C2));
  // The odd coefficients give one sum for each of outputs 0 to 3; the mirrored output 7 - n uses
  // the same sum subtracted.
  const V f = _mm256_add_epi32(_mm256_madd_epi16(p13, K2(C1, C3)), _mm256_madd_epi16(p57, K2(C5, C7)));
  const V l = _mm256_add_epi32(_mm256_madd_epi16(p13, K2(C3, -C7)), _mm256_madd_epi16(p57, K2(-C1, -C5)));
  const V m = _mm256_add_epi32(_mm256_madd_epi16(p13, K2(C5, -C1)), _mm256_madd_epi16(p57, K2(C7, C3)));
  const V q = _mm256_add_epi32(_mm256_madd_epi16(p13, K2(C7, -C5)), _mm256_madd_epi16(p57, K2(C3, -C1)));
  const V gh = _mm256_add_epi32(g, h), hg = _mm256_sub_epi32(h, g);
  const V sg = _mm256_add_epi32(s, g2), sg2 = _mm256_sub_epi32(s, g2);
  y[0] = _mm256_srai_epi32(_mm256_add_epi32(gh, f), Sh);
  y[7] = _mm256_srai_epi32(_mm256_sub_epi32(gh, f), Sh);
  y[1] = _mm256_srai_epi32(_mm256_add_epi32(sg, l), Sh);
  y[6] = _mm256_srai_epi32(_mm256_sub_epi32(sg, l), Sh);
  y[2] = _mm256_srai_epi32(_mm256_add_epi32(sg2, m), Sh);
  y[5] = _mm256_srai_epi32(_mm256_sub_epi32(sg2, m), Sh);
  y[3] = _mm256_srai_epi32(_mm256_add_epi32(hg, q), Sh);
  y[4] = _mm256_srai_epi32(_mm256_sub_epi32(hg, q), Sh);
}

template <bool Hi>
inline void Column248Half(const V* x, V* y) {
  auto il = [](V a, V b) { return Hi ? _mm256_unpackhi_epi16(a, b) : _mm256_unpacklo_epi16(a, b); };
  const V p04 = il(x[0], x[4]), p26 = il(x[2], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  const V M = _mm256_madd_epi16(p04, K2(C4, C4)), S = _mm256_madd_epi16(p04, K2(C4, -C4));
  const V L = _mm256_madd_epi16(p26, K2(C4, C4)), S2 = _mm256_madd_epi16(p26, K2(C4, -C4));
  const V u13 = _mm256_madd_epi16(p13, K2(C2, C6)), u57 = _mm256_madd_epi16(p57, K2(C2, C6));
  const V v13 = _mm256_madd_epi16(p13, K2(C6, -C2)), v57 = _mm256_madd_epi16(p57, K2(C6, -C2));
  const V gh = _mm256_add_epi32(u13, u57), k2 = _mm256_add_epi32(v13, v57);
  const V ea = _mm256_sub_epi32(u13, u57), kb = _mm256_sub_epi32(v13, v57);
  const V lm = _mm256_add_epi32(L, M), ml = _mm256_sub_epi32(M, L);
  const V ss = _mm256_add_epi32(S2, S), sd = _mm256_sub_epi32(S, S2);
  y[0] = _mm256_srai_epi32(_mm256_add_epi32(lm, gh), 15);
  y[6] = _mm256_srai_epi32(_mm256_sub_epi32(lm, gh), 15);
  y[2] = _mm256_srai_epi32(_mm256_add_epi32(ml, k2), 15);
  y[4] = _mm256_srai_epi32(_mm256_sub_epi32(ml, k2), 15);
  y[1] = _mm256_srai_epi32(_mm256_add_epi32(ss, ea), 15);
  y[7] = _mm256_srai_epi32(_mm256_sub_epi32(ss, ea), 15);
  y[3] = _mm256_srai_epi32(_mm256_add_epi32(sd, kb), 15);
  y[5] = _mm256_srai_epi32(_mm256_sub_epi32(sd, kb), 15);
}

// Blocks a and b (transposed 16-bit coefficients) to 16-bit samples in raster order.
template <bool M248>
inline void IdctTwo(const int16_t* a, const int16_t* b, int16_t* outA, int16_t* outB) {
  V z[8], lo[8], hi[8];
  // Block a goes to the low lane and b to the high one. The loads and the stores below are
  // aligned, so all four pointers need 16-byte alignment.
  for (int k = 0; k < 8; ++k)
    z[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(a + 8 * k))),
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(b + 8 * k)), 1);
  Idct8Half<13, false>(z, lo);
  Idct8Half<13, true>(z, hi);
  // The pack also works per lane, so it rejoins columns 0-3 and 4-7 of the same block in order,
  // saturating to 16 bits.
  for (int k = 0; k < 8; ++k) z[k] = _mm256_packs_epi32(lo[k], hi[k]);
  // The input came transposed, so the row pass needed no transpose before it; this one puts row r
  // into z[r] for the column pass.
  Transpose8(z);
  if constexpr (M248) {
    Column248Half<false>(z, lo);
    Column248Half<true>(z, hi);
  } else {
    Idct8Half<15, false>(z, lo);
    Idct8Half<15, true>(z, hi);
  }
  for (int r = 0; r < 8; ++r) {
    const V v = _mm256_packs_epi32(lo[r], hi[r]);
    _mm_store_si128(reinterpret_cast<__m128i*>(outA + 8 * r), _mm256_castsi256_si128(v));
    _mm_store_si128(reinterpret_cast<__m128i*>(outB + 8 * r), _mm256_extracti128_si256(v, 1));
  }
}

}  // namespace

void DV_IdctSegmentNarrow_AVX2(const DVSegmentCoefficients* segment, int16_t* out) {
  // The blocks of each transform in segment order; a lone last one goes through the
  // SSE2 transform.
  int list[2][30];
  int count[2] = {0, 0};
  for (int index = 0; index < 30; ++index) {
    // With only the DC set, both transforms give the same flat block, so the mode is not looked
    // at. A coefficient of 128 becomes field 2, and every sample 63.
    if (segment->acCount[index] == 0) {
      // The DC field is the coefficient / 64 (never saturated).
      FillFlatNarrow(out + 64 * index, uint32_t(segment->block[index][0] / 64));
      continue;
    }
    const int m = segment->mode248[index] ? 1 : 0;
    list[m][count[m]++] = index;
  }
  // Results go to each block's own index, so the pairing order does not show in the output. With
  // five blocks the pairs are entries 0-1 and 2-3, and entry 4 is left over.
  for (int i = 0; i + 1 < count[0]; i += 2)
    IdctTwo<false>(segment->block[list[0][i]], segment->block[list[0][i + 1]], out + 64 * list[0][i],
                   out + 64 * list[0][i + 1]);
  for (int i = 0; i + 1 < count[1]; i += 2)
    IdctTwo<true>(segment->block[list[1][i]], segment->block[list[1][i + 1]], out + 64 * list[1][i],
                  out + 64 * list[1][i + 1]);
  // An empty list has an even count, so the index never becomes -1.
  if (count[0] & 1) Idct88Narrow(segment->block[list[0][count[0] - 1]], out + 64 * list[0][count[0] - 1]);
  if (count[1] & 1) Idct248Narrow(segment->block[list[1][count[1] - 1]], out + 64 * list[1][count[1] - 1]);
}
