// SSE2 pixel writers: 16-bit lanes with 6 fraction bits. Chroma terms are formed in
// 32 bits and shifted by 14 (the two green products summed first), so that in-range
// values give the portable bytes.
#include <emmintrin.h>

#include <cstring>

#include "dv/pixels.h"

namespace {

struct ChromaTerms {
  __m128i r, g, b;  // 8 terms each, 16-bit
};

// Terms of eight chroma samples (32-bit Cr and Cb values).
inline ChromaTerms Terms(const int32_t* cr, const int32_t* cb) {
  const __m128i crv = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + 4)));
  const __m128i cbv = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + 4)));
  const __m128i zero = _mm_setzero_si128();
  const __m128i kR = _mm_set_epi16(0, 22970, 0, 22970, 0, 22970, 0, 22970);
  const __m128i kB = _mm_set_epi16(0, 29032, 0, 29032, 0, 29032, 0, 29032);
  const __m128i kG = _mm_set_epi16(-5636, -11698, -5636, -11698, -5636, -11698, -5636, -11698);
  auto term = [](__m128i lo, __m128i hi, __m128i k) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lo, k), 14), _mm_srai_epi32(_mm_madd_epi16(hi, k), 14));
  };
  ChromaTerms t;
  t.r = term(_mm_unpacklo_epi16(crv, zero), _mm_unpackhi_epi16(crv, zero), kR);
  t.b = term(_mm_unpacklo_epi16(cbv, zero), _mm_unpackhi_epi16(cbv, zero), kB);
  t.g = term(_mm_unpacklo_epi16(crv, cbv), _mm_unpackhi_epi16(crv, cbv), kG);
  return t;
}

inline __m128i LoadY8(const int32_t* y) {
  const __m128i v = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 4)));
  return _mm_add_epi16(v, _mm_set1_epi16(8224));
}

// Eight pixels from luminance (with offset) and per-pixel chroma terms, to BGRA.
inline void Pixels8(__m128i y, __m128i tr, __m128i tg, __m128i tb, __m128i* lo, __m128i* hi) {
  const __m128i b = _mm_srai_epi16(_mm_adds_epi16(y, tb), 6);
  const __m128i g = _mm_srai_epi16(_mm_adds_epi16(y, tg), 6);
  const __m128i r = _mm_srai_epi16(_mm_adds_epi16(y, tr), 6);
  const __m128i bg = _mm_packus_epi16(b, g);  // b0..b7 g0..g7
  const __m128i ra = _mm_packus_epi16(r, _mm_set1_epi16(255));
  const __m128i bgl = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
  const __m128i ral = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
  *lo = _mm_unpacklo_epi16(bgl, ral);
  *hi = _mm_unpackhi_epi16(bgl, ral);
}

template <int Bpp>
inline void Store8(uint8_t* out, __m128i lo, __m128i hi) {
  if constexpr (Bpp == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
  } else {
    alignas(16) uint8_t tmp[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(tmp), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(tmp + 16), hi);
    for (int i = 0; i < 8; ++i) std::memcpy(out + 3 * i, tmp + 4 * i, 3);
  }
}

// Chroma term lanes j..j+1 spread over 8 pixels (four each), for 4:1:1.
inline __m128i Spread4(__m128i t, int pair) {
  const __m128i d = _mm_unpacklo_epi16(t, t);  // t0 t0 t1 t1 t2 t2 t3 t3
  const __m128i dh = _mm_unpackhi_epi16(t, t);
  switch (pair) {
    case 0: return _mm_unpacklo_epi32(d, d);
    case 1: return _mm_unpackhi_epi32(d, d);
    case 2: return _mm_unpacklo_epi32(dh, dh);
    default: return _mm_unpackhi_epi32(dh, dh);
  }
}

template <int Bpp>
void Write411(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  const auto& b = mb->block;
  for (int y = 0; y < 8; ++y) {
    const ChromaTerms t = Terms(&b[4][8 * y], &b[5][8 * y]);
    uint8_t* line = dst + y * pitch;
    for (int q = 0; q < 4; ++q) {
      uint8_t* out = line + (q >> 1) * (16 * Bpp + edgeStep) + (q & 1) * 8 * Bpp;
      __m128i lo, hi;
      Pixels8(LoadY8(&b[q][8 * y]), Spread4(t.r, q), Spread4(t.g, q), Spread4(t.b, q), &lo, &hi);
      Store8<Bpp>(out, lo, hi);
    }
  }
}

template <int Bpp>
void Write420(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch) {
  const auto& b = mb->block;
  // Chroma row c serves lines 4 (c div 2) + (c mod 2) and that line + 2.
  for (int c = 0; c < 8; ++c) {
    const ChromaTerms t = Terms(&b[4][8 * c], &b[5][8 * c]);
    const __m128i tr[2] = {_mm_unpacklo_epi16(t.r, t.r), _mm_unpackhi_epi16(t.r, t.r)};
    const __m128i tg[2] = {_mm_unpacklo_epi16(t.g, t.g), _mm_unpackhi_epi16(t.g, t.g)};
    const __m128i tb[2] = {_mm_unpacklo_epi16(t.b, t.b), _mm_unpackhi_epi16(t.b, t.b)};
    const int y0 = 4 * (c >> 1) + (c & 1);
    for (int y = y0; y <= y0 + 2; y += 2) {
      uint8_t* out = dst + y * pitch;
      for (int h = 0; h < 2; ++h) {
        __m128i lo, hi;
        Pixels8(LoadY8(&b[2 * (y >> 3) + h][8 * (y & 7)]), tr[h], tg[h], tb[h], &lo, &hi);
        Store8<Bpp>(out + 8 * Bpp * h, lo, hi);
      }
    }
  }
}

}  // namespace

void DV_WriteMB411_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411<3>(d, m, p, e); }
void DV_WriteMB411_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411<4>(d, m, p, e); }
void DV_WriteMB420_24_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420<3>(d, m, p); }
void DV_WriteMB420_32_SSE2(uint8_t* d, const DVMacroblockBuffer* m, int p) { Write420<4>(d, m, p); }
