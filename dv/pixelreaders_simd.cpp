// Processor-feature pixel readers: MMX (64-bit lanes), extended MMX (with
// pshufw) and SSE2. All keep full precision and match the portable readers.
#include <emmintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "dv/pixelreaders.h"

namespace {

inline uint64_t Load64(const uint8_t* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline uint32_t Load32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

// Two BGR pixels of a 24-bit line as a BGR0 BGR0 quadword; reads stay inside the 6 bytes
// when `tail` (the two pixels are the last of a 12-byte group) by reading from 2 bytes before.
inline uint64_t Pair24(const uint8_t* p, bool tail) {
  if (!tail) {
    const uint64_t a = Load64(p);
    return (a & 0xFFFFFF) | (((a >> 24) & 0xFFFFFF) << 32);
  }
  const uint64_t b = Load64(p - 2);
  return ((b >> 16) & 0xFFFFFF) | ((b >> 40) << 32);
}

template <int Bpp>
inline __m64 LoadPair(const uint8_t* p, bool tail) {
  if constexpr (Bpp == 4) return _mm_cvtsi64_m64(int64_t(Load64(p)));
  else return _mm_cvtsi64_m64(int64_t(Pair24(p, tail)));
}

// ---- MMX ------------------------------------------------------------------

const __m64 kLumaW = _mm_setr_pi16(1867, 9617, 4898, 0);
const __m64 kCrW = _mm_setr_pi16(-1332, -6859, 8192, 0);
const __m64 kCbW = _mm_setr_pi16(8192, -5427, -2764, 0);

// Luminance of the two pixels of a quadword pair; returns the sum vector of both pixels.
template <bool Shuffle>
inline __m64 LumaPair(__m64 px, int32_t* out) {
  const __m64 z = _mm_setzero_si64();
  const __m64 p0 = _mm_unpacklo_pi8(px, z), p1 = _mm_unpackhi_pi8(px, z);
  const __m64 m0 = _mm_madd_pi16(p0, kLumaW), m1 = _mm_madd_pi16(p1, kLumaW);
  __m64 y;
  if constexpr (Shuffle) {
    // pshufw swaps the 32-bit halves; the low halves then hold each pixel's sum.
    const __m64 s0 = _mm_add_pi32(m0, _mm_shuffle_pi16(m0, 0x4E));
    const __m64 s1 = _mm_add_pi32(m1, _mm_shuffle_pi16(m1, 0x4E));
    y = _mm_unpacklo_pi32(s0, s1);
  } else {
    y = _mm_add_pi32(_mm_unpacklo_pi32(m0, m1), _mm_unpackhi_pi32(m0, m1));
  }
  y = _mm_srai_pi32(_mm_sub_pi32(y, _mm_set1_pi32(2097152)), 8);
  std::memcpy(out, &y, 8);
  return _mm_add_pi16(p0, p1);
}

inline void ChromaFromSum(__m64 s, int32_t* cr, int32_t* cb) {
  const __m64 r = _mm_madd_pi16(s, kCrW), b = _mm_madd_pi16(s, kCbW);
  const __m64 v = _mm_srai_pi32(_mm_add_pi32(_mm_unpacklo_pi32(r, b), _mm_unpackhi_pi32(r, b)), 10);
  int32_t t[2];
  std::memcpy(t, &v, 8);
  *cr = t[0];
  *cb = t[1];
}

template <int Bpp, bool Shuffle>
void Read411Mmx(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep) {
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + pitch * y;
    for (int half = 0; half < 2; ++half) {
      const uint8_t* p = half ? line + 16 * Bpp + edgeStep : line;
      for (int q = 0; q < 4; ++q) {
        const uint8_t* g = p + 4 * q * Bpp;
        const int x = 4 * q;
        int32_t* yd = &mb->block[2 * half + x / 8][y * 8 + (x & 7)];
        const __m64 s = _mm_add_pi16(LumaPair<Shuffle>(LoadPair<Bpp>(g, false), yd),
                                     LumaPair<Shuffle>(LoadPair<Bpp>(g + 2 * Bpp, true), yd + 2));
        ChromaFromSum(s, &mb->block[4][y * 8 + 4 * half + q], &mb->block[5][y * 8 + 4 * half + q]);
      }
    }
  }
  _mm_empty();
}

template <int Bpp>
void Read420Mmx(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch) {
  static const int kLines[8] = {0, 1, 4, 5, 8, 9, 12, 13};
  for (int li = 0; li < 8; ++li) {
    const int y = kLines[li];
    const uint8_t* l0 = src + pitch * y;
    const uint8_t* l1 = l0 + 2 * pitch;
    const int row = 2 * (y >> 2) + (y & 1);
    for (int x = 0; x < 16; x += 4) {
      int32_t* y0 = &mb->block[2 * (y >> 3) + (x >> 3)][(y & 7) * 8 + (x & 7)];
      int32_t* y1 = &mb->block[2 * ((y + 2) >> 3) + (x >> 3)][((y + 2) & 7) * 8 + (x & 7)];
      const __m64 a = _mm_add_pi16(LumaPair<false>(LoadPair<Bpp>(l0 + x * Bpp, false), y0),
                                   LumaPair<false>(LoadPair<Bpp>(l1 + x * Bpp, false), y1));
      const __m64 b = _mm_add_pi16(LumaPair<false>(LoadPair<Bpp>(l0 + (x + 2) * Bpp, true), y0 + 2),
                                   LumaPair<false>(LoadPair<Bpp>(l1 + (x + 2) * Bpp, true), y1 + 2));
      // a and b hold the pair sums of pixel columns x, x+1 and x+2, x+3 (two lines each).
      ChromaFromSum(a, &mb->block[4][row * 8 + x / 2], &mb->block[5][row * 8 + x / 2]);
      ChromaFromSum(b, &mb->block[4][row * 8 + x / 2 + 1], &mb->block[5][row * 8 + x / 2 + 1]);
    }
  }
  _mm_empty();
}

// ---- SSE2 -----------------------------------------------------------------

const __m128i kLumaW2 = _mm_setr_epi16(1867, 9617, 4898, 0, 1867, 9617, 4898, 0);

template <int Bpp>
inline __m128i LoadQuad(const uint8_t* p) {
  if constexpr (Bpp == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  else return _mm_set_epi64x(int64_t(Pair24(p + 6, true)), int64_t(Pair24(p, false)));
}

// Pairwise sums of 32-bit lanes: [a0 + a1, a2 + a3, b0 + b1, b2 + b3].
inline __m128i PairSums32(__m128i a, __m128i b) {
  const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Four pixels: their luminance to out[0..3]; returns the channel sums of pixels 0+2
// (lanes 0-3) and 1+3 (lanes 4-7).
inline __m128i LumaFour(__m128i px, int32_t* out) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(px, z), hi = _mm_unpackhi_epi8(px, z);
  const __m128i y = PairSums32(_mm_madd_epi16(lo, kLumaW2), _mm_madd_epi16(hi, kLumaW2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_srai_epi32(_mm_sub_epi32(y, _mm_set1_epi32(2097152)), 8));
  return _mm_add_epi16(lo, hi);
}

// Channel sums of two four-pixel groups (halves as LumaFour returns them) side by side.
inline __m128i GroupSums(__m128i a, __m128i b) {
  return _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

template <int Bpp>
void Read411Sse2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep) {
  const __m128i kCr = _mm_setr_epi16(-1332, -6859, 8192, 0, -1332, -6859, 8192, 0);
  const __m128i kCb = _mm_setr_epi16(8192, -5427, -2764, 0, 8192, -5427, -2764, 0);
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + pitch * y;
    for (int half = 0; half < 2; ++half) {
      // Sixteen pixels: four groups of four, each one chroma sample.
      const uint8_t* p = half ? line + 16 * Bpp + edgeStep : line;
      int32_t* y0 = &mb->block[2 * half][y * 8];
      int32_t* y1 = &mb->block[2 * half + 1][y * 8];
      const __m128i g0 = LumaFour(LoadQuad<Bpp>(p), y0);
      const __m128i g1 = LumaFour(LoadQuad<Bpp>(p + 4 * Bpp), y0 + 4);
      const __m128i g2 = LumaFour(LoadQuad<Bpp>(p + 8 * Bpp), y1);
      const __m128i g3 = LumaFour(LoadQuad<Bpp>(p + 12 * Bpp), y1 + 4);
      const __m128i s01 = GroupSums(g0, g1), s23 = GroupSums(g2, g3);
      const __m128i cr = PairSums32(_mm_madd_epi16(s01, kCr), _mm_madd_epi16(s23, kCr));
      const __m128i cb = PairSums32(_mm_madd_epi16(s01, kCb), _mm_madd_epi16(s23, kCb));
      const int c = y * 8 + 4 * half;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&mb->block[4][c]), _mm_srai_epi32(cr, 10));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&mb->block[5][c]), _mm_srai_epi32(cb, 10));
    }
  }
}

// Four pixels: their luminance to out[0..3]; returns the channel sums of pixels 0+1
// (lanes 0-3) and 2+3 (lanes 4-7).
inline __m128i LumaFourPairs(__m128i px, int32_t* out) {
  const __m128i z = _mm_setzero_si128();
  const __m128i lo = _mm_unpacklo_epi8(px, z), hi = _mm_unpackhi_epi8(px, z);
  const __m128i y = PairSums32(_mm_madd_epi16(lo, kLumaW2), _mm_madd_epi16(hi, kLumaW2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_srai_epi32(_mm_sub_epi32(y, _mm_set1_epi32(2097152)), 8));
  return _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
}

template <int Bpp>
void Read420Sse2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch) {
  const __m128i kCr = _mm_setr_epi16(-1332, -6859, 8192, 0, -1332, -6859, 8192, 0);
  const __m128i kCb = _mm_setr_epi16(8192, -5427, -2764, 0, 8192, -5427, -2764, 0);
  static const int kLines[8] = {0, 1, 4, 5, 8, 9, 12, 13};
  for (int li = 0; li < 8; ++li) {
    // Lines y and y + 2 (the same field) share the chroma samples of a chroma row.
    const int y = kLines[li];
    const uint8_t* l0 = src + pitch * y;
    const uint8_t* l1 = l0 + 2 * pitch;
    const int row = 2 * (y >> 2) + (y & 1);
    int32_t* y0 = &mb->block[2 * (y >> 3)][(y & 7) * 8];
    int32_t* y1 = &mb->block[2 * ((y + 2) >> 3)][((y + 2) & 7) * 8];
    __m128i c[4];  // chroma sums of samples 2q, 2q + 1
    for (int q = 0; q < 4; ++q) {
      const int x = 4 * q;
      const int off = 64 * (x >> 3) + (x & 7);  // the right half is the next block
      c[q] = _mm_add_epi16(LumaFourPairs(LoadQuad<Bpp>(l0 + x * Bpp), y0 + off),
                           LumaFourPairs(LoadQuad<Bpp>(l1 + x * Bpp), y1 + off));
    }
    for (int h = 0; h < 2; ++h) {
      const __m128i cr = PairSums32(_mm_madd_epi16(c[2 * h], kCr), _mm_madd_epi16(c[2 * h + 1], kCr));
      const __m128i cb = PairSums32(_mm_madd_epi16(c[2 * h], kCb), _mm_madd_epi16(c[2 * h + 1], kCb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&mb->block[4][row * 8 + 4 * h]), _mm_srai_epi32(cr, 10));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&mb->block[5][row * 8 + 4 * h]), _mm_srai_epi32(cb, 10));
    }
  }
}

}  // namespace

void DV_ReadMB411_24_MMX(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Mmx<3, false>(s, m, p, e); }
void DV_ReadMB411_32_MMX(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Mmx<4, false>(s, m, p, e); }
void DV_ReadMB411_24_XMMX(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Mmx<3, true>(s, m, p, e); }
void DV_ReadMB411_32_XMMX(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Mmx<4, true>(s, m, p, e); }
void DV_ReadMB411_24_SSE2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Sse2<3>(s, m, p, e); }
void DV_ReadMB411_32_SSE2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Sse2<4>(s, m, p, e); }
void DV_ReadMB420_24_MMX(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p) { Read420Mmx<3>(s, m, p); }
void DV_ReadMB420_32_MMX(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p) { Read420Mmx<4>(s, m, p); }
void DV_ReadMB420_24_SSE2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p) { Read420Sse2<3>(s, m, p); }
void DV_ReadMB420_32_SSE2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p) { Read420Sse2<4>(s, m, p); }
