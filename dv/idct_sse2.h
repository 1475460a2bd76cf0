// The SSE2 inverse DCTs of one block as inline code, for the full-size SSE2 decode loop
// (one call per block would save and restore the callee-saved SIMD registers each time)
// and for the exported members in transforms_sse2.cpp. Inputs saturated to 16 bits,
// 16 x 16 -> 32-bit multiply-adds of coefficient pairs, butterflies in 32 bits.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace dv_sse2 {

constexpr short C1 = 16069, C2 = 15136, C3 = 13622, C4 = 11585, C5 = 9102, C6 = 6269, C7 = 3196;

inline __m128i K(short a, short b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }

inline void Transpose8(__m128i* r) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

// The 8-point transform down the registers x[0..7], lanes 0-3 (Hi = false) or 4-7.
template <int Sh, bool Hi>
inline void Idct8Half(const __m128i* x, __m128i* y) {
  auto il = [](__m128i a, __m128i b) { return Hi ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
  const __m128i p04 = il(x[0], x[4]), p26 = il(x[2], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  const __m128i h = _mm_madd_epi16(p04, K(C4, C4)), s = _mm_madd_epi16(p04, K(C4, -C4));
  const __m128i g = _mm_madd_epi16(p26, K(C2, C6)), g2 = _mm_madd_epi16(p26, K(C6, -C2));
  const __m128i f = _mm_add_epi32(_mm_madd_epi16(p13, K(C1, C3)), _mm_madd_epi16(p57, K(C5, C7)));
  const __m128i l = _mm_add_epi32(_mm_madd_epi16(p13, K(C3, -C7)), _mm_madd_epi16(p57, K(-C1, -C5)));
  const __m128i m = _mm_add_epi32(_mm_madd_epi16(p13, K(C5, -C1)), _mm_madd_epi16(p57, K(C7, C3)));
  const __m128i q = _mm_add_epi32(_mm_madd_epi16(p13, K(C7, -C5)), _mm_madd_epi16(p57, K(C3, -C1)));
  const __m128i gh = _mm_add_epi32(g, h), hg = _mm_sub_epi32(h, g);
  const __m128i sg = _mm_add_epi32(s, g2), sg2 = _mm_sub_epi32(s, g2);
  y[0] = _mm_srai_epi32(_mm_add_epi32(gh, f), Sh);
  y[7] = _mm_srai_epi32(_mm_sub_epi32(gh, f), Sh);
  y[1] = _mm_srai_epi32(_mm_add_epi32(sg, l), Sh);
  y[6] = _mm_srai_epi32(_mm_sub_epi32(sg, l), Sh);
  y[2] = _mm_srai_epi32(_mm_add_epi32(sg2, m), Sh);
  y[5] = _mm_srai_epi32(_mm_sub_epi32(sg2, m), Sh);
  y[3] = _mm_srai_epi32(_mm_add_epi32(hg, q), Sh);
  y[4] = _mm_srai_epi32(_mm_sub_epi32(hg, q), Sh);
}

// The 2-4-8 column pass (rows 0-3 sums, 4-7 differences), lanes 0-3 or 4-7.
template <bool Hi>
inline void Column248Half(const __m128i* x, __m128i* y) {
  auto il = [](__m128i a, __m128i b) { return Hi ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
  const __m128i p04 = il(x[0], x[4]), p26 = il(x[2], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  const __m128i M = _mm_madd_epi16(p04, K(C4, C4)), S = _mm_madd_epi16(p04, K(C4, -C4));
  const __m128i L = _mm_madd_epi16(p26, K(C4, C4)), S2 = _mm_madd_epi16(p26, K(C4, -C4));
  const __m128i u13 = _mm_madd_epi16(p13, K(C2, C6)), u57 = _mm_madd_epi16(p57, K(C2, C6));
  const __m128i v13 = _mm_madd_epi16(p13, K(C6, -C2)), v57 = _mm_madd_epi16(p57, K(C6, -C2));
  const __m128i gh = _mm_add_epi32(u13, u57), k2 = _mm_add_epi32(v13, v57);
  const __m128i ea = _mm_sub_epi32(u13, u57), kb = _mm_sub_epi32(v13, v57);
  const __m128i lm = _mm_add_epi32(L, M), ml = _mm_sub_epi32(M, L);
  const __m128i ss = _mm_add_epi32(S2, S), sd = _mm_sub_epi32(S, S2);
  y[0] = _mm_srai_epi32(_mm_add_epi32(lm, gh), 15);
  y[6] = _mm_srai_epi32(_mm_sub_epi32(lm, gh), 15);
  y[2] = _mm_srai_epi32(_mm_add_epi32(ml, k2), 15);
  y[4] = _mm_srai_epi32(_mm_sub_epi32(ml, k2), 15);
  y[1] = _mm_srai_epi32(_mm_add_epi32(ss, ea), 15);
  y[7] = _mm_srai_epi32(_mm_sub_epi32(ss, ea), 15);
  y[3] = _mm_srai_epi32(_mm_add_epi32(sd, kb), 15);
  y[5] = _mm_srai_epi32(_mm_sub_epi32(sd, kb), 15);
}

// Row pass of the 16-bit coefficient rows in z: leaves the rows' results, saturated to
// 16 bits, one register per row.
inline void RowsOf16(__m128i* z) {
  Transpose8(z);
  __m128i lo[8], hi[8];
  Idct8Half<13, false>(z, lo);
  Idct8Half<13, true>(z, hi);
  for (int k = 0; k < 8; ++k) z[k] = _mm_packs_epi32(lo[k], hi[k]);
  Transpose8(z);
}

inline void Rows(const int32_t* b, __m128i* z) {
  for (int r = 0; r < 8; ++r) {
    const __m128i* p = reinterpret_cast<const __m128i*>(b + 8 * r);
    z[r] = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
  }
  RowsOf16(z);
}

// Row pass of transposed 16-bit coefficients (column k in t[8k..8k+7]): the columns are
// the registers the row transform works down, so only its result is transposed.
inline void RowsOfColumns16(const int16_t* t, __m128i* z) {
  __m128i lo[8], hi[8];
  for (int k = 0; k < 8; ++k) z[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(t + 8 * k));
  Idct8Half<13, false>(z, lo);
  Idct8Half<13, true>(z, hi);
  for (int k = 0; k < 8; ++k) z[k] = _mm_packs_epi32(lo[k], hi[k]);
  Transpose8(z);
}

inline void StoreNarrow(int16_t* b, const __m128i* lo, const __m128i* hi) {
  for (int r = 0; r < 8; ++r) _mm_store_si128(reinterpret_cast<__m128i*>(b + 8 * r), _mm_packs_epi32(lo[r], hi[r]));
}

// From transposed 16-bit coefficients (column k in c[8k..8k+7]) to 16-bit samples in
// raster order: the 8-8 and the 2-4-8 transform.
[[gnu::always_inline]] inline void Idct88Narrow(const int16_t* c, int16_t* out) {
  __m128i z[8], lo[8], hi[8];
  RowsOfColumns16(c, z);
  Idct8Half<15, false>(z, lo);
  Idct8Half<15, true>(z, hi);
  StoreNarrow(out, lo, hi);
}

[[gnu::always_inline]] inline void Idct248Narrow(const int16_t* c, int16_t* out) {
  __m128i z[8], lo[8], hi[8];
  RowsOfColumns16(c, z);
  Column248Half<false>(z, lo);
  Column248Half<true>(z, hi);
  StoreNarrow(out, lo, hi);
}

// The flat result of a DC-only block (its DC field) in the narrow form.
inline void FillFlatNarrow(int16_t* b, uint32_t dcField) {
  const int32_t dc = (int32_t(dcField << 23) >> 23) * 64;
  const int64_t r = (int64_t(dc) * 11585) >> 13;
  const int32_t v = int32_t((r * 11585) >> 15);
  const __m128i w = _mm_set1_epi16(int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
  for (int i = 0; i < 8; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(b + 8 * i), w);
}

}  // namespace dv_sse2
