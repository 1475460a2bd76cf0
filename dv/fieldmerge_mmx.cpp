// MMX field-merge transforms: the vertical inverse transform of one field of a
// dequantised block, four columns per step with 16-bit multiply-adds.
#include <mmintrin.h>

#include <cstring>

#include "dv/encodekernels_sets.h"

namespace {

// C2 is 15137 here and 15136 in the portable merge, so the two need not agree in the last bit.
constexpr int16_t FieldMerge_MmxC1 = 16069, FieldMerge_MmxC2 = 15137, FieldMerge_MmxC3 = 13623, FieldMerge_MmxC4 = 11585, FieldMerge_MmxC5 = 9102, FieldMerge_MmxC6 = 6269, FieldMerge_MmxC7 = 3196;

// Copying through memcpy puts no alignment demand on p.
inline __m64 FieldMerge_MmxLd(const int32_t* p) { __m64 v; std::memcpy(&v, p, 8); return v; }
inline void FieldMerge_MmxSt(int32_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// 32-bit products of the lane pairs (u, v) with (ku, kv), for lanes 0-1 and 2-3.
struct FieldMerge_MmxWide { __m64 lo, hi; };
// Interleaving gives u0 v0 u1 v1, so each multiply-add yields u * ku + v * kv for one column.
inline FieldMerge_MmxWide Mul(__m64 u, __m64 v, int16_t ku, int16_t kv) {
  const __m64 k = _mm_setr_pi16(ku, kv, ku, kv);
  return {_mm_madd_pi16(_mm_unpacklo_pi16(u, v), k), _mm_madd_pi16(_mm_unpackhi_pi16(u, v), k)};
}
inline FieldMerge_MmxWide operator+(FieldMerge_MmxWide a, FieldMerge_MmxWide b) { return {_mm_add_pi32(a.lo, b.lo), _mm_add_pi32(a.hi, b.hi)}; }
inline FieldMerge_MmxWide operator-(FieldMerge_MmxWide a, FieldMerge_MmxWide b) { return {_mm_sub_pi32(a.lo, b.lo), _mm_sub_pi32(a.hi, b.hi)}; }
// The arithmetic shift rounds towards minus infinity, so negative results are not mirror images of
// positive ones.
inline void Store(int32_t* dst, int row, int col, FieldMerge_MmxWide w) {
  FieldMerge_MmxSt(dst + 8 * row + col, _mm_srai_pi32(w.lo, 15));
  FieldMerge_MmxSt(dst + 8 * row + col + 2, _mm_srai_pi32(w.hi, 15));
}
// Columns col..col+3 of a row, narrowed with saturation.
inline __m64 Row4(const int32_t* src, int row, int col) {
  // Values outside -32768 to 32767 are clamped here, whereas the portable merge works on the full
  // 32 bits.
  return _mm_packs_pi32(FieldMerge_MmxLd(src + 8 * row + col), FieldMerge_MmxLd(src + 8 * row + col + 2));
}

// Forms the same sums as DV_MergeField88, four columns at a time, with the field fixed at compile
// time.
template <int Field>
void Merge88(const int32_t* src, int32_t* dst) {
  for (int col = 0; col < 8; col += 4) {
    __m64 x[8];
    for (int i = 0; i < 8; ++i) x[i] = Row4(src, i, col);
    // Each line pairs the rows that share a rotation. The odd rows need two products added
    // together, because one multiply-add takes just two inputs.
    const FieldMerge_MmxWide h = Mul(x[0], x[4], FieldMerge_MmxC4, FieldMerge_MmxC4), s = Mul(x[0], x[4], FieldMerge_MmxC4, -FieldMerge_MmxC4);
    const FieldMerge_MmxWide g = Mul(x[2], x[6], FieldMerge_MmxC2, FieldMerge_MmxC6), g2 = Mul(x[2], x[6], FieldMerge_MmxC6, -FieldMerge_MmxC2);
    const FieldMerge_MmxWide f = Mul(x[1], x[3], FieldMerge_MmxC1, FieldMerge_MmxC3) + Mul(x[5], x[7], FieldMerge_MmxC5, FieldMerge_MmxC7);
    const FieldMerge_MmxWide m = Mul(x[1], x[3], FieldMerge_MmxC5, -FieldMerge_MmxC1) + Mul(x[5], x[7], FieldMerge_MmxC7, FieldMerge_MmxC3);
    const FieldMerge_MmxWide q = Mul(x[1], x[3], FieldMerge_MmxC7, -FieldMerge_MmxC5) + Mul(x[5], x[7], FieldMerge_MmxC3, -FieldMerge_MmxC1);
    const FieldMerge_MmxWide l = Mul(x[1], x[3], FieldMerge_MmxC3, -FieldMerge_MmxC7) + Mul(x[5], x[7], -FieldMerge_MmxC1, -FieldMerge_MmxC5);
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
  // MMX registers overlap the x87 ones, so floating-point code run later would fail without this.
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
      // The rows are combined in 32 bits before narrowing, so clamping applies to the result only:
      // 40000 and -10000 give 30000, while narrowing first would give 22767.
      u[v] = Field == 0 ? _mm_packs_pi32(_mm_add_pi32(FieldMerge_MmxLd(a), FieldMerge_MmxLd(d)), _mm_add_pi32(FieldMerge_MmxLd(a + 2), FieldMerge_MmxLd(d + 2)))
                        : _mm_packs_pi32(_mm_sub_pi32(FieldMerge_MmxLd(a), FieldMerge_MmxLd(d)), _mm_sub_pi32(FieldMerge_MmxLd(a + 2), FieldMerge_MmxLd(d + 2)));
    }
    // The e values come from frequencies 0 and 2, the o values from 1 and 3. With only u[1] = 100,
    // o0 = 1,513,700 and o1 = 626,900, and the four rows become 46, 19, -20 and -47.
    const FieldMerge_MmxWide e0 = Mul(u[0], u[2], FieldMerge_MmxC4, FieldMerge_MmxC4), e1 = Mul(u[0], u[2], FieldMerge_MmxC4, -FieldMerge_MmxC4);
    const FieldMerge_MmxWide o0 = Mul(u[1], u[3], FieldMerge_MmxC2, FieldMerge_MmxC6), o1 = Mul(u[1], u[3], FieldMerge_MmxC6, -FieldMerge_MmxC2);
    // Field shifts the target by one row, so the two instantiations fill alternate rows of the
    // same block.
    Store(dst, Field + 0, col, e0 + o0);
    Store(dst, Field + 2, col, e1 + o1);
    Store(dst, Field + 4, col, e1 - o1);
    Store(dst, Field + 6, col, e0 - o0);
  }
  _mm_empty();
}

}  // namespace

// Field1 writes rows 0, 2, 4, 6 and Field2 rows 1, 3, 5, 7; a block is complete after one call of
// each, whatever mode each call used.
void DV_MergeField1_88_MMX(const int32_t* src, int32_t* dst) { Merge88<0>(src, dst); }
void DV_MergeField2_88_MMX(const int32_t* src, int32_t* dst) { Merge88<1>(src, dst); }
void DV_MergeField1_248_MMX(const int32_t* src, int32_t* dst) { Merge248<0>(src, dst); }
void DV_MergeField2_248_MMX(const int32_t* src, int32_t* dst) { Merge248<1>(src, dst); }
