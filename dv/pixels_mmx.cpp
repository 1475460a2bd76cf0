// MMX and extended MMX pixel writers: 16-bit lanes with 6 fraction bits, four pixels per
// register. Chroma terms are formed in 32 bits and shifted by 14 (the two green products
// summed first), so that in-range values give the portable bytes. The full-size members
// clear the work values as they read them; the extended members spread chroma with
// pshufw and clear with aligned 16-byte stores.
#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "dv/pixels.h"

namespace {

inline __m64 Pixels_MmxLd(const int32_t* p) { __m64 v; std::memcpy(&v, p, 8); return v; }

// Four 32-bit values narrowed with saturation.
inline __m64 Ld4(const int32_t* p) { return _mm_packs_pi32(Pixels_MmxLd(p), Pixels_MmxLd(p + 2)); }

// Zeroes n values (a multiple of 4) starting at p, 16-byte aligned for the extended set.
template <bool X>
inline void Clear(int32_t* p, int n) {
  if constexpr (X) {
    const __m128 z = _mm_setzero_ps();
    for (int i = 0; i < n; i += 4) _mm_store_ps(reinterpret_cast<float*>(p + i), z);
  } else {
    const __m64 z = _mm_setzero_si64();
    for (int i = 0; i < n; i += 2) std::memcpy(p + i, &z, 8);
  }
}

struct Terms4 {
  __m64 r, g, b;  // four chroma terms each, 16-bit
};

// Terms of four chroma samples.
inline Terms4 Terms(const int32_t* cr, const int32_t* cb) {
  const __m64 crv = Ld4(cr), cbv = Ld4(cb), zero = _mm_setzero_si64();
  const __m64 kR = _mm_setr_pi16(22970, 0, 22970, 0), kB = _mm_setr_pi16(29032, 0, 29032, 0);
  const __m64 kG = _mm_setr_pi16(-11698, -5636, -11698, -5636);
  auto term = [](__m64 lo, __m64 hi, __m64 k) {
    return _mm_packs_pi32(_mm_srai_pi32(_mm_madd_pi16(lo, k), 14), _mm_srai_pi32(_mm_madd_pi16(hi, k), 14));
  };
  Terms4 t;
  t.r = term(_mm_unpacklo_pi16(crv, zero), _mm_unpackhi_pi16(crv, zero), kR);
  t.b = term(_mm_unpacklo_pi16(cbv, zero), _mm_unpackhi_pi16(cbv, zero), kB);
  t.g = term(_mm_unpacklo_pi16(crv, cbv), _mm_unpackhi_pi16(crv, cbv), kG);
  return t;
}

// Terms of four chroma samples of the paired form ((Cr, Cb) pairs of 32-bit values).
inline Terms4 TermsPair(const int32_t* q) {
  const __m64 a = _mm_packs_pi32(Pixels_MmxLd(q), Pixels_MmxLd(q + 2)), b = _mm_packs_pi32(Pixels_MmxLd(q + 4), Pixels_MmxLd(q + 6));
  auto term = [&](__m64 k) {
    return _mm_packs_pi32(_mm_srai_pi32(_mm_madd_pi16(a, k), 14), _mm_srai_pi32(_mm_madd_pi16(b, k), 14));
  };
  Terms4 t;
  t.r = term(_mm_setr_pi16(22970, 0, 22970, 0));
  t.b = term(_mm_setr_pi16(0, 29032, 0, 29032));
  t.g = term(_mm_setr_pi16(-11698, -5636, -11698, -5636));
  return t;
}

// Formula A terms (4 fraction bits): each product's high 16 bits, the green products
// taken separately.
inline Terms4 TermsA(const int32_t* cr, const int32_t* cb) {
  const __m64 crv = Ld4(cr), cbv = Ld4(cb);
  Terms4 t;
  t.r = _mm_mulhi_pi16(crv, _mm_set1_pi16(22970));
  t.b = _mm_mulhi_pi16(cbv, _mm_set1_pi16(29032));
  t.g = _mm_add_pi16(_mm_mulhi_pi16(crv, _mm_set1_pi16(-11698)), _mm_mulhi_pi16(cbv, _mm_set1_pi16(-5636)));
  return t;
}

// Lane j of v in all four lanes.
template <bool X>
inline __m64 Broadcast(__m64 v, int j) {
  if constexpr (X) {
    switch (j) {
      case 0: return _mm_shuffle_pi16(v, 0x00);
      case 1: return _mm_shuffle_pi16(v, 0x55);
      case 2: return _mm_shuffle_pi16(v, 0xAA);
      default: return _mm_shuffle_pi16(v, 0xFF);
    }
  } else {
    const __m64 d = (j < 2) ? _mm_unpacklo_pi16(v, v) : _mm_unpackhi_pi16(v, v);
    return (j & 1) ? _mm_unpackhi_pi32(d, d) : _mm_unpacklo_pi32(d, d);
  }
}

// Lanes j and j + 1 of v, each twice (j = 0 or 2).
template <bool X>
inline __m64 Double(__m64 v, int j) {
  if constexpr (X) return j ? _mm_shuffle_pi16(v, 0xFA) : _mm_shuffle_pi16(v, 0x50);
  return j ? _mm_unpackhi_pi16(v, v) : _mm_unpacklo_pi16(v, v);
}

struct Chroma8 {
  __m64 r[2], g[2], b[2];  // per-pixel terms of eight pixels
};

// How a writer brings luminance and chroma terms together.
enum class Kind {
  Six,       // 6 fraction bits: (Y + 8224 + term) >> 6
  FormulaA,  // ((Y + 8224) >> 2 + term) >> 4
  FormulaB,  // 4 fraction bits in: (Y + 2056) >> 4 + term
};

// Eight pixels from luminance (offset added here) and per-pixel chroma terms.
template <int Bpp, Kind KindOf = Kind::Six>
inline void Pixels8(__m64 y0, __m64 y1, const Chroma8& c, uint8_t* out) {
  const __m64 off = _mm_set1_pi16(KindOf == Kind::FormulaB ? 2056 : 8224);
  y0 = _mm_add_pi16(y0, off);
  y1 = _mm_add_pi16(y1, off);
  constexpr int pre = KindOf == Kind::FormulaA ? 2 : KindOf == Kind::FormulaB ? 4 : 0;
  constexpr int sh = KindOf == Kind::FormulaA ? 4 : KindOf == Kind::FormulaB ? 0 : 6;
  if constexpr (pre != 0) {
    y0 = _mm_srai_pi16(y0, pre);
    y1 = _mm_srai_pi16(y1, pre);
  }
  auto ch = [&](const __m64* t) {
    __m64 a = _mm_adds_pi16(y0, t[0]), b = _mm_adds_pi16(y1, t[1]);
    if constexpr (sh != 0) {
      a = _mm_srai_pi16(a, sh);
      b = _mm_srai_pi16(b, sh);
    }
    return _mm_packs_pu16(a, b);
  };
  const __m64 b = ch(c.b), g = ch(c.g), r = ch(c.r), a = _mm_set1_pi8(char(-1));
  const __m64 bg0 = _mm_unpacklo_pi8(b, g), bg1 = _mm_unpackhi_pi8(b, g);
  const __m64 ra0 = _mm_unpacklo_pi8(r, a), ra1 = _mm_unpackhi_pi8(r, a);
  const __m64 px[4] = {_mm_unpacklo_pi16(bg0, ra0), _mm_unpackhi_pi16(bg0, ra0), _mm_unpacklo_pi16(bg1, ra1),
                       _mm_unpackhi_pi16(bg1, ra1)};
  if constexpr (Bpp == 4) {
    std::memcpy(out, px, 32);
  } else {
    uint8_t tmp[32];
    std::memcpy(tmp, px, 32);
    for (int i = 0; i < 8; ++i) std::memcpy(out + 3 * i, tmp + 4 * i, 3);
  }
}

template <int Bpp, bool X, bool Paired = false>
void Write411(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  auto& b = mb->block;
  int32_t* pairs = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(mb) + 1024);
  for (int y = 0; y < 8; ++y) {
    Terms4 t[2];
    if constexpr (Paired) {
      t[0] = TermsPair(pairs + 16 * y);
      t[1] = TermsPair(pairs + 16 * y + 8);
    } else {
      t[0] = Terms(&b[4][8 * y], &b[5][8 * y]);
      t[1] = Terms(&b[4][8 * y + 4], &b[5][8 * y + 4]);
    }
    uint8_t* line = dst + y * pitch;
    // Chroma samples 2q and 2q + 1 serve pixels 8q..8q+7, which come from block q.
    for (int q = 0; q < 4; ++q) {
      const Terms4& tq = t[q >> 1];
      const int j = 2 * (q & 1);
      Chroma8 c;
      for (int k = 0; k < 2; ++k) {
        c.r[k] = Broadcast<X>(tq.r, j + k);
        c.g[k] = Broadcast<X>(tq.g, j + k);
        c.b[k] = Broadcast<X>(tq.b, j + k);
      }
      const int32_t* yr = &b[q][8 * y];
      uint8_t* out = line + (q >> 1) * (16 * Bpp + edgeStep) + (q & 1) * 8 * Bpp;
      Pixels8<Bpp>(Ld4(yr), Ld4(yr + 4), c, out);
      Clear<X>(&b[q][8 * y], 8);
    }
    if constexpr (Paired) {
      Clear<X>(pairs + 16 * y, 16);
    } else {
      Clear<X>(&b[4][8 * y], 8);
      Clear<X>(&b[5][8 * y], 8);
    }
  }
  _mm_empty();
}

template <int Bpp, bool X>
void Write420(uint8_t* dst, DVMacroblockBuffer* mb, int pitch) {
  auto& b = mb->block;
  // Chroma row c serves lines 4 (c div 2) + (c mod 2) and that line + 2.
  for (int c = 0; c < 8; ++c) {
    const Terms4 t[2] = {Terms(&b[4][8 * c], &b[5][8 * c]), Terms(&b[4][8 * c + 4], &b[5][8 * c + 4])};
    Chroma8 half[2];
    for (int h = 0; h < 2; ++h)
      for (int k = 0; k < 2; ++k) {
        half[h].r[k] = Double<X>(t[h].r, 2 * k);
        half[h].g[k] = Double<X>(t[h].g, 2 * k);
        half[h].b[k] = Double<X>(t[h].b, 2 * k);
      }
    const int y0 = 4 * (c >> 1) + (c & 1);
    for (int y = y0; y <= y0 + 2; y += 2) {
      uint8_t* out = dst + y * pitch;
      for (int h = 0; h < 2; ++h) {
        int32_t* yr = &b[2 * (y >> 3) + h][8 * (y & 7)];
        Pixels8<Bpp>(Ld4(yr), Ld4(yr + 4), half[h], out + 8 * Bpp * h);
        Clear<X>(yr, 8);
      }
    }
    Clear<X>(&b[4][8 * c], 8);
    Clear<X>(&b[5][8 * c], 8);
  }
  _mm_empty();
}

// Half size from the reduced form: luminance 4x4 in rows 0, 2, 4, 6, chroma rows 0, 2, 4, 6.
template <int Bpp, bool FormulaA>
void Write411H(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  const auto& b = mb->block;
  for (int y = 0; y < 4; ++y) {
    uint8_t* line = dst + y * pitch;
    for (int h = 0; h < 2; ++h) {
      const int32_t* cr = &b[4][16 * y + 4 * h];
      const int32_t* cb = &b[5][16 * y + 4 * h];
      const Terms4 t = FormulaA ? TermsA(cr, cb) : Terms(cr, cb);
      Chroma8 c;
      for (int k = 0; k < 2; ++k) {
        c.r[k] = Double<false>(t.r, 2 * k);
        c.g[k] = Double<false>(t.g, 2 * k);
        c.b[k] = Double<false>(t.b, 2 * k);
      }
      Pixels8<Bpp, FormulaA ? Kind::FormulaA : Kind::Six>(Ld4(&b[2 * h][16 * y]), Ld4(&b[2 * h + 1][16 * y]), c, line + h * (8 * Bpp + edgeStep));
    }
  }
  _mm_empty();
}

template <int Bpp>
void Pixels_MmxWrite420H(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch) {
  const auto& b = mb->block;
  for (int y = 0; y < 8; ++y) {
    const int crow = 2 * (y >> 1), lrow = 2 * (y & 3), top = 2 * (y >> 2);
    Chroma8 c;
    for (int k = 0; k < 2; ++k) {
      const Terms4 t = Terms(&b[4][8 * crow + 4 * k], &b[5][8 * crow + 4 * k]);
      c.r[k] = t.r;
      c.g[k] = t.g;
      c.b[k] = t.b;
    }
    Pixels8<Bpp>(Ld4(&b[top][8 * lrow]), Ld4(&b[top + 1][8 * lrow]), c, dst + y * pitch);
  }
  _mm_empty();
}

// Extended MMX 525/60 half size, formula B, from the reduced 16-bit form (rows of four
// 16-bit values, 32 bytes apart).
template <int Bpp>
void Write411H16(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep) {
  const auto& b = mb->block;
  for (int y = 0; y < 4; ++y) {
    const __m64 cr = Pixels_MmxLd(&b[4][8 * y]), cb = Pixels_MmxLd(&b[5][8 * y]);
    const __m64 tr = _mm_mulhi_pi16(cr, _mm_set1_pi16(5742)), tb = _mm_mulhi_pi16(cb, _mm_set1_pi16(7258));
    const __m64 tg = _mm_add_pi16(_mm_mulhi_pi16(cr, _mm_set1_pi16(-2925)), _mm_mulhi_pi16(cb, _mm_set1_pi16(-1409)));
    uint8_t* line = dst + y * pitch;
    for (int h = 0; h < 2; ++h) {
      Chroma8 c;
      for (int k = 0; k < 2; ++k) {
        c.r[k] = Broadcast<true>(tr, 2 * h + k);
        c.g[k] = Broadcast<true>(tg, 2 * h + k);
        c.b[k] = Broadcast<true>(tb, 2 * h + k);
      }
      Pixels8<Bpp, Kind::FormulaB>(Pixels_MmxLd(&b[2 * h][8 * y]), Pixels_MmxLd(&b[2 * h + 1][8 * y]), c,
                                   line + h * (8 * Bpp + edgeStep));
    }
  }
  _mm_empty();
}

}  // namespace

void DV_WriteMB411_24_MMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<3, false>(d, m, p, e); }
void DV_WriteMB411_32_MMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<4, false>(d, m, p, e); }
void DV_WriteMB411_24_XMMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<3, true>(d, m, p, e); }
void DV_WriteMB411_32_XMMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<4, true>(d, m, p, e); }
void DV_WriteMB420_24_MMX(uint8_t* d, DVMacroblockBuffer* m, int p) { Write420<3, false>(d, m, p); }
void DV_WriteMB420_32_MMX(uint8_t* d, DVMacroblockBuffer* m, int p) { Write420<4, false>(d, m, p); }
void DV_WriteMB411H_24_MMX(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411H<3, true>(d, m, p, e); }
void DV_WriteMB411H_32_MMX(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411H<4, false>(d, m, p, e); }
void DV_WriteMB420H_24_MMX(uint8_t* d, const DVMacroblockBuffer* m, int p) { Pixels_MmxWrite420H<3>(d, m, p); }
void DV_WriteMB420H_32_MMX(uint8_t* d, const DVMacroblockBuffer* m, int p) { Pixels_MmxWrite420H<4>(d, m, p); }
void DV_WriteMB411H_24_XMMX(uint8_t* d, const DVMacroblockBuffer* m, int p, int e) { Write411H16<3>(d, m, p, e); }
void DV_WriteMB411Pair_24_MMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<3, false, true>(d, m, p, e); }
void DV_WriteMB411Pair_32_MMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<4, false, true>(d, m, p, e); }
void DV_WriteMB411Pair_24_XMMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<3, true, true>(d, m, p, e); }
void DV_WriteMB411Pair_32_XMMX(uint8_t* d, DVMacroblockBuffer* m, int p, int e) { Write411<4, true, true>(d, m, p, e); }
