// MMX field-merge transforms: the vertical inverse transform of one field of a
// dequantised block, four columns per step with 16-bit multiply-adds.
#include <mmintrin.h>

#include <cstring>

#include "dv/encodekernels_sets.h"

namespace {

constexpr int16_t C1 = 16069, C2 = 15137, C3 = 13623, C4 = 11585, C5 = 9102, C6 = 6269, C7 = 3196;

inline __m64 Ld(const int32_t* p) { __m64 v; std::memcpy(&v, p, 8); return v; }
inline void St(int32_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// 32-bit products of the lane pairs (u, v) with (ku, kv), for lanes 0-1 and 2-3.
struct Wide { __m64 lo, hi; };
inline Wide Mul(__m64 u, __m64 v, int16_t ku, int16_t kv) {
  const __m64 k = _mm_setr_pi16(ku, kv, ku, kv);
  return {_mm_madd_pi16(_mm_unpacklo_pi16(u, v), k), _mm_madd_pi16(_mm_unpackhi_pi16(u, v), k)};
}
inline Wide operator+(Wide a, Wide b) { return {_mm_add_pi32(a.lo, b.lo), _mm_add_pi32(a.hi, b.hi)}; }
inline Wide operator-(Wide a, Wide b) { return {_mm_sub_pi32(a.lo, b.lo), _mm_sub_pi32(a.hi, b.hi)}; }
inline void Store(int32_t* dst, int row, int col, Wide w) {
  St(dst + 8 * row + col, _mm_srai_pi32(w.lo, 15));
  St(dst + 8 * row + col + 2, _mm_srai_pi32(w.hi, 15));
}
// Columns col..col+3 of a row, narrowed with saturation.
inline __m64 Row4(const int32_t* src, int row, int col) {
  return _mm_packs_pi32(Ld(src + 8 * row + col), Ld(src + 8 * row + col + 2));
}

template <int Field>
void Merge88(const int32_t* src, int32_t* dst) {
  for (int col = 0; col < 8; col += 4) {
    __m64 x[8];
    for (int i = 0; i < 8; ++i) x[i] = Row4(src, i, col);
    const Wide h = Mul(x[0], x[4], C4, C4), s = Mul(x[0], x[4], C4, -C4);
    const Wide g = Mul(x[2], x[6], C2, C6), g2 = Mul(x[2], x[6], C6, -C2);
    const Wide f = Mul(x[1], x[3], C1, C3) + Mul(x[5], x[7], C5, C7);
    const Wide m = Mul(x[1], x[3], C5, -C1) + Mul(x[5], x[7], C7, C3);
    const Wide q = Mul(x[1], x[3], C7, -C5) + Mul(x[5], x[7], C3, -C1);
    const Wide l = Mul(x[1], x[3], C3, -C7) + Mul(x[5], x[7], -C1, -C5);
    if constexpr (Field == 0) {
      Store(dst, 0, col, f + g + h);
      Store(dst, 2, col, m + s - g2);
      Store(dst, 4, col, h - q - g);
      Store(dst, 6, col, g2 + s - l);
    } else {
      Store(dst, 1, col, l + g2 + s);
      Store(dst, 3, col, q + h - g);
      Store(dst, 5, col, s - m - g2);
      Store(dst, 7, col, g + h - f);
    }
  }
  _mm_empty();
}

// 4-point inverse transform of (row v + row v + 4) (first field) or of their difference.
template <int Field>
void Merge248(const int32_t* src, int32_t* dst) {
  for (int col = 0; col < 8; col += 4) {
    __m64 u[4];
    for (int v = 0; v < 4; ++v) {
      const int32_t* a = src + 8 * v + col;
      const int32_t* d = src + 8 * (v + 4) + col;
      u[v] = Field == 0 ? _mm_packs_pi32(_mm_add_pi32(Ld(a), Ld(d)), _mm_add_pi32(Ld(a + 2), Ld(d + 2)))
                        : _mm_packs_pi32(_mm_sub_pi32(Ld(a), Ld(d)), _mm_sub_pi32(Ld(a + 2), Ld(d + 2)));
    }
    const Wide e0 = Mul(u[0], u[2], C4, C4), e1 = Mul(u[0], u[2], C4, -C4);
    const Wide o0 = Mul(u[1], u[3], C2, C6), o1 = Mul(u[1], u[3], C6, -C2);
    Store(dst, Field + 0, col, e0 + o0);
    Store(dst, Field + 2, col, e1 + o1);
    Store(dst, Field + 4, col, e1 - o1);
    Store(dst, Field + 6, col, e0 - o0);
  }
  _mm_empty();
}

}  // namespace

void DV_MergeField1_88_MMX(const int32_t* src, int32_t* dst) { Merge88<0>(src, dst); }
void DV_MergeField2_88_MMX(const int32_t* src, int32_t* dst) { Merge88<1>(src, dst); }
void DV_MergeField1_248_MMX(const int32_t* src, int32_t* dst) { Merge248<0>(src, dst); }
void DV_MergeField2_248_MMX(const int32_t* src, int32_t* dst) { Merge248<1>(src, dst); }
