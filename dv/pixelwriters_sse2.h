// The SSE2 pixel writers of one macroblock as inline code, for the full-size SSE2 decode
// loop (one call per macroblock would save and restore the callee-saved SIMD registers
// each time) and for the exported writers in pixels_sse2.cpp. 16-bit lanes with 6
// fraction bits; chroma terms are formed in 32 bits and shifted by 14 (the two green
// products summed first), so that in-range values give the portable bytes.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace dv_sse2 {

struct ChromaTerms {
  __m128i r, g, b;  // 8 terms each, 16-bit
};

// Terms of eight chroma samples (32-bit Cr and Cb values).
inline ChromaTerms TermsOf(__m128i crv, __m128i cbv);

inline __m128i Load8(const int32_t* v) {
  return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4)));
}
inline __m128i Load8(const int16_t* v) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v)); }

// Terms of eight chroma samples, 32-bit values (saturated to 16 bits) or 16-bit ones.
template <typename T>
inline ChromaTerms Terms(const T* cr, const T* cb) { return TermsOf(Load8(cr), Load8(cb)); }

inline ChromaTerms TermsOf(__m128i crv, __m128i cbv) {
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

template <typename T>
inline __m128i LoadY8(const T* y) { return _mm_add_epi16(Load8(y), _mm_set1_epi16(8224)); }

// The six blocks of a macroblock, 32-bit (the work buffer) or 16-bit (the narrow form).
using Blocks32 = int32_t[6][64];
using Blocks16 = int16_t[6][64];

// Sixteen pixels (two registers of eight each of luminance and chroma terms), to BGRA
// in four registers.
inline void Pixels16(__m128i y0, __m128i y1, const __m128i* tr, const __m128i* tg, const __m128i* tb, __m128i* px) {
  const auto channel = [&](const __m128i* t) {
    return _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(y0, t[0]), 6), _mm_srai_epi16(_mm_adds_epi16(y1, t[1]), 6));
  };
  const __m128i b = channel(tb), g = channel(tg), r = channel(tr), a = _mm_set1_epi8(-1);
  const __m128i bgl = _mm_unpacklo_epi8(b, g), bgh = _mm_unpackhi_epi8(b, g);
  const __m128i ral = _mm_unpacklo_epi8(r, a), rah = _mm_unpackhi_epi8(r, a);
  px[0] = _mm_unpacklo_epi16(bgl, ral);
  px[1] = _mm_unpackhi_epi16(bgl, ral);
  px[2] = _mm_unpacklo_epi16(bgh, rah);
  px[3] = _mm_unpackhi_epi16(bgh, rah);
}

// Stream: 32-bit pixels stored past the caches (out 16-byte aligned); the caller
// fences once after the picture.
template <int Bpp, bool Stream = false>
inline void Store8(uint8_t* out, __m128i lo, __m128i hi) {
  if constexpr (Bpp == 4 && Stream) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 16), hi);
  } else if constexpr (Bpp == 4) {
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

template <int Bpp, bool Stream = false, typename Blocks>
[[gnu::always_inline]] inline void Write411(uint8_t* dst, const Blocks& b, int pitch, int edgeStep) {
  for (int y = 0; y < 8; ++y) {
    const ChromaTerms t = Terms(&b[4][8 * y], &b[5][8 * y]);
    uint8_t* line = dst + y * pitch;
    for (int h = 0; h < 2; ++h) {
      // Sixteen pixels: blocks 2h and 2h + 1.
      uint8_t* out = line + h * (16 * Bpp + edgeStep);
      const __m128i tr[2] = {Spread4(t.r, 2 * h), Spread4(t.r, 2 * h + 1)};
      const __m128i tg[2] = {Spread4(t.g, 2 * h), Spread4(t.g, 2 * h + 1)};
      const __m128i tb[2] = {Spread4(t.b, 2 * h), Spread4(t.b, 2 * h + 1)};
      __m128i px[4];
      Pixels16(LoadY8(&b[2 * h][8 * y]), LoadY8(&b[2 * h + 1][8 * y]), tr, tg, tb, px);
      Store8<Bpp, Stream>(out, px[0], px[1]);
      Store8<Bpp, Stream>(out + 8 * Bpp, px[2], px[3]);
    }
  }
}

template <int Bpp, bool Stream = false, typename Blocks>
[[gnu::always_inline]] inline void Write420(uint8_t* dst, const Blocks& b, int pitch) {
  // Chroma row c serves lines 4 (c div 2) + (c mod 2) and that line + 2. Unrolled, so
  // that every line's address and blocks are constants.
#pragma GCC unroll 8
  for (int c = 0; c < 8; ++c) {
    const ChromaTerms t = Terms(&b[4][8 * c], &b[5][8 * c]);
    const __m128i tr[2] = {_mm_unpacklo_epi16(t.r, t.r), _mm_unpackhi_epi16(t.r, t.r)};
    const __m128i tg[2] = {_mm_unpacklo_epi16(t.g, t.g), _mm_unpackhi_epi16(t.g, t.g)};
    const __m128i tb[2] = {_mm_unpacklo_epi16(t.b, t.b), _mm_unpackhi_epi16(t.b, t.b)};
    const int y0 = 4 * (c >> 1) + (c & 1);
    for (int y = y0; y <= y0 + 2; y += 2) {
      uint8_t* out = dst + y * pitch;
      __m128i px[4];
      Pixels16(LoadY8(&b[2 * (y >> 3)][8 * (y & 7)]), LoadY8(&b[2 * (y >> 3) + 1][8 * (y & 7)]), tr, tg, tb, px);
      Store8<Bpp, Stream>(out, px[0], px[1]);
      Store8<Bpp, Stream>(out + 8 * Bpp, px[2], px[3]);
    }
  }
}

// The six blocks of a macroblock in the narrow form.
inline const Blocks16& Narrow(const int16_t* blocks) { return *reinterpret_cast<const Blocks16*>(blocks); }

}  // namespace dv_sse2
