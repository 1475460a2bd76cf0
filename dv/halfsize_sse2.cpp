// SSE2 half-size decoding: weighted inverse transforms over the 30 blocks of a segment
// and the pixel writers of the compact reduced form (six 4x4 blocks 64 bytes apart,
// 4 fraction bits).
#include <emmintrin.h>

#include <cstring>

#include "dv/pixels.h"
#include "dv/transforms.h"

namespace {

inline __m128i L4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void S4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Transposes four vectors of four 32-bit values.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
  const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

// Four rows at a time: each row (SIMD order X0 X4 X2 X6 X1 X3 X5 X7) gives its four
// half-size outputs, stored packed at row r's slot of 16 bytes (4r values in).
void HalfRowsWeighted(int32_t* blocks) {
  const __m128i k1 = _mm_setr_epi16(23170, 0, 23170, -11585, 30274, 11585, -8192, -8192);  // P q r0a r0b
  const __m128i k2 = _mm_setr_epi16(0, 0, 0, 0, 12540, -27969, 19777, -3393);             // - - r1a r1b
  for (int g = 0; g < 60; ++g) {
    int32_t* rows = blocks + 32 * g;  // four rows; output goes to the block's packed area
    __m128i m[4], n[4];
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_packs_epi32(L4(rows + 8 * i), L4(rows + 8 * i + 4));
      m[i] = _mm_madd_epi16(v, k1);
      n[i] = _mm_madd_epi16(v, k2);
    }
    Transpose4(m[0], m[1], m[2], m[3]);  // P, q, r0a, r0b across the four rows
    Transpose4(n[0], n[1], n[2], n[3]);
    const __m128i p = m[0], q = m[1];
    const __m128i r0 = _mm_add_epi32(m[2], m[3]), r1 = _mm_add_epi32(n[2], n[3]);
    const __m128i pq = _mm_add_epi32(p, q), pmq = _mm_sub_epi32(p, q);
    __m128i o0 = _mm_srai_epi32(_mm_add_epi32(pq, r0), 9);
    __m128i o1 = _mm_srai_epi32(_mm_add_epi32(pmq, r1), 9);
    __m128i o2 = _mm_srai_epi32(_mm_sub_epi32(pmq, r1), 9);
    __m128i o3 = _mm_srai_epi32(_mm_sub_epi32(pq, r0), 9);
    Transpose4(o0, o1, o2, o3);
    // Rows 4g..4g+3 of the segment: block 4g / 8 (two groups per block), rows (4g) mod 8.
    int32_t* out = blocks + 64 * (g >> 1) + 16 * (g & 1);
    S4(out, o0);
    S4(out + 4, o1);
    S4(out + 8, o2);
    S4(out + 12, o3);
  }
}

inline __m128i Mul(__m128i u, __m128i v, int16_t ku, int16_t kv) {
  return _mm_madd_epi16(_mm_unpacklo_epi16(u, v), _mm_setr_epi16(ku, kv, ku, kv, ku, kv, ku, kv));
}

// First-field rows of the weighted column pass for one block: packed rows in (eight rows
// of four values), compact 4x4 out (may be the same memory as the input's first rows).
void HalfColumnsWeighted(const int32_t* in, int32_t* out, bool m248) {
  __m128i x[8];
  for (int i = 0; i < 8; ++i) x[i] = _mm_packs_epi32(L4(in + 4 * i), _mm_setzero_si128());
  __m128i r[4];
  if (!m248) {
    const __m128i a0 = Mul(x[0], x[4], 11585, 13240), a1 = Mul(x[0], x[4], 11585, -13240);
    const __m128i b0 = Mul(x[2], x[6], 16384, 8192), b1 = Mul(x[2], x[6], 6786, -19777);
    const __m128i e0 = _mm_add_epi32(a0, b0), e3 = _mm_sub_epi32(a0, b0);
    const __m128i e1 = _mm_add_epi32(a1, b1), e2 = _mm_sub_epi32(a1, b1);
    const __m128i o0 = _mm_add_epi32(Mul(x[1], x[3], 16384, 15137), Mul(x[5], x[7], 10703, 4433));
    const __m128i o1 = _mm_add_epi32(Mul(x[1], x[3], 13890, -3552), Mul(x[5], x[7], -18895, -12625));
    const __m128i o2 = _mm_add_epi32(Mul(x[1], x[3], 9281, -17855), Mul(x[5], x[7], 3759, 18895));
    const __m128i o3 = _mm_add_epi32(Mul(x[1], x[3], 3259, -10114), Mul(x[5], x[7], 16019, -22289));
    r[0] = _mm_add_epi32(e0, o0);
    r[1] = _mm_add_epi32(e2, o2);
    r[2] = _mm_sub_epi32(e3, o3);
    r[3] = _mm_sub_epi32(e1, o1);
  } else {
    const __m128i a0 = Mul(x[0], x[2], 11585, 13240), a1 = Mul(x[0], x[2], 11585, -13240);
    const __m128i b0 = Mul(x[4], x[6], 11585, 13240), b1 = Mul(x[4], x[6], 11585, -13240);
    const __m128i c0 = Mul(x[1], x[3], 16384, 8192), c1 = Mul(x[1], x[3], 6786, -19777);
    const __m128i d0 = Mul(x[5], x[7], 16384, 8192), d1 = Mul(x[5], x[7], 6786, -19777);
    const __m128i ab0 = _mm_add_epi32(a0, b0), ab1 = _mm_add_epi32(a1, b1);
    const __m128i cd0 = _mm_add_epi32(c0, d0), cd1 = _mm_add_epi32(c1, d1);
    r[0] = _mm_add_epi32(ab0, cd0);
    r[1] = _mm_add_epi32(ab1, cd1);
    r[2] = _mm_sub_epi32(ab1, cd1);
    r[3] = _mm_sub_epi32(ab0, cd0);
  }
  for (int i = 0; i < 4; ++i) S4(out + 4 * i, _mm_srai_epi32(r[i], 17));
}

// ---- Writers, formula B -----------------------------------------------------

struct Terms {
  __m128i r, g, b;  // four terms each in lanes 0-3, 16-bit
};

inline Terms ChromaTerms(const int32_t* cr, const int32_t* cb) {
  const __m128i crv = _mm_packs_epi32(L4(cr), _mm_setzero_si128());
  const __m128i cbv = _mm_packs_epi32(L4(cb), _mm_setzero_si128());
  Terms t;
  t.r = _mm_mulhi_epi16(crv, _mm_set1_epi16(5742));
  t.b = _mm_mulhi_epi16(cbv, _mm_set1_epi16(7258));
  t.g = _mm_add_epi16(_mm_mulhi_epi16(crv, _mm_set1_epi16(-2925)), _mm_mulhi_epi16(cbv, _mm_set1_epi16(-1409)));
  return t;
}

// Luminance of eight pixels from two rows of four values: (Y + 2056) >> 4, 16-bit.
inline __m128i Luma8(const int32_t* left, const int32_t* right) {
  const __m128i k = _mm_set1_epi32(2056);
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(L4(left), k), 4), _mm_srai_epi32(_mm_add_epi32(L4(right), k), 4));
}

// Eight pixels to BGRA with the channel saturated to 0-255.
inline void Pixels8(__m128i l, __m128i tr, __m128i tg, __m128i tb, __m128i* lo, __m128i* hi) {
  const __m128i bg = _mm_packus_epi16(_mm_adds_epi16(l, tb), _mm_adds_epi16(l, tg));
  const __m128i ra = _mm_packus_epi16(_mm_adds_epi16(l, tr), _mm_set1_epi16(255));
  const __m128i bgl = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
  const __m128i ral = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
  *lo = _mm_unpacklo_epi16(bgl, ral);
  *hi = _mm_unpackhi_epi16(bgl, ral);
}

template <int Bpp>
inline void Store4(uint8_t* out, __m128i v) {
  if constexpr (Bpp == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
  } else {
    alignas(16) uint8_t tmp[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tmp), v);
    for (int i = 0; i < 4; ++i) std::memcpy(out + 3 * i, tmp + 4 * i, 3);
  }
}

inline const int32_t* Compact(const DVMacroblockBuffer* mb) { return mb->block[0]; }

// 525/60: 16 x 4 (8 x 8 at the edge); chroma sample c serves pixels 4c..4c+3.
template <int Bpp>
void Write411H(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  const int32_t* b = Compact(mb);
  for (int y = 0; y < 4; ++y) {
    const Terms t = ChromaTerms(b + 64 + 4 * y, b + 80 + 4 * y);
    const __m128i r2 = _mm_unpacklo_epi16(t.r, t.r), g2 = _mm_unpacklo_epi16(t.g, t.g), b2 = _mm_unpacklo_epi16(t.b, t.b);
    uint8_t* line = dst + y * pitch;
    for (int h = 0; h < 2; ++h) {
      // Chroma samples 2h and 2h + 1, four pixels each.
      const __m128i tr = h ? _mm_unpackhi_epi32(r2, r2) : _mm_unpacklo_epi32(r2, r2);
      const __m128i tg = h ? _mm_unpackhi_epi32(g2, g2) : _mm_unpacklo_epi32(g2, g2);
      const __m128i tb = h ? _mm_unpackhi_epi32(b2, b2) : _mm_unpacklo_epi32(b2, b2);
      __m128i lo, hi;
      Pixels8(Luma8(b + 16 * (2 * h) + 4 * y, b + 16 * (2 * h + 1) + 4 * y), tr, tg, tb, &lo, &hi);
      uint8_t* out = line + h * (8 * Bpp + edgeStep);
      Store4<Bpp>(out, lo);
      Store4<Bpp>(out + 4 * Bpp, hi);
    }
  }
}

// 625/50: 8 x 8; chroma row y / 2, each sample serving 2 x 2 pixels.
template <int Bpp>
void Write420H(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch) {
  const int32_t* b = Compact(mb);
  for (int c = 0; c < 4; ++c) {
    const Terms t = ChromaTerms(b + 64 + 4 * c, b + 80 + 4 * c);
    const __m128i tr = _mm_unpacklo_epi16(t.r, t.r), tg = _mm_unpacklo_epi16(t.g, t.g), tb = _mm_unpacklo_epi16(t.b, t.b);
    for (int y = 2 * c; y < 2 * c + 2; ++y) {
      const int top = 2 * (y >> 2), row = 4 * (y & 3);
      __m128i lo, hi;
      Pixels8(Luma8(b + 16 * top + row, b + 16 * (top + 1) + row), tr, tg, tb, &lo, &hi);
      uint8_t* out = dst + y * pitch;
      Store4<Bpp>(out, lo);
      Store4<Bpp>(out + 4 * Bpp, hi);
    }
  }
}

}  // namespace

void DV_IdctHalfRowsWeighted_SSE2(int32_t* blocks) { HalfRowsWeighted(blocks); }

void DV_IdctHalfColumnsWeighted_SSE2(int32_t* blocks, const uint32_t* modes) {
  for (int b = 0; b < 30; ++b) HalfColumnsWeighted(blocks + 64 * b, blocks + 16 * b, modes[b] != 0);
}

void DV_WriteMB411H_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411H<3>(d, m, p, e); }
void DV_WriteMB411H_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411H<4>(d, m, p, e); }
void DV_WriteMB420H_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420H<3>(d, m, p); }
void DV_WriteMB420H_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420H<4>(d, m, p); }
