// MMX and extended MMX inverse DCTs: 16-bit lanes, four per register, inputs saturated
// to 16 bits, 16 x 16 -> 32-bit multiply-adds of coefficient pairs, butterflies in 32
// bits. The extended members use pshufw for the transposes.
#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "dv/transforms.h"

namespace {

// The multiply-add takes signed 16-bit lanes, so each constant and its negative must fit in a
// short. C3 is one less than in the portable code, so results of the two can differ slightly.
constexpr short Transforms_MmxC1 = 16069, Transforms_MmxC2 = 15136, Transforms_MmxC3 = 13622, Transforms_MmxC4 = 11585, Transforms_MmxC5 = 9102, Transforms_MmxC6 = 6269, Transforms_MmxC7 = 3196;

// The first argument lands in the lower lane of each pair, so a multiply-add of interleaved (x, y)
// lanes with K(a, b) yields x * a + y * b in both 32-bit lanes.
inline __m64 K(short a, short b) { return _mm_setr_pi16(a, b, a, b); }
// Copying through memcpy puts no alignment demand on the block and avoids reading int32_t storage
// through an __m64 pointer.
inline __m64 Ld(const int32_t* p) { __m64 v; std::memcpy(&v, p, 8); return v; }
inline void St(int32_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// 4x4 transpose of 16-bit lanes.
template <bool Shuffle>
inline void Transpose4(__m64& a, __m64& b, __m64& c, __m64& d) {
  if constexpr (Shuffle) {
    // Swap the middle lanes of each row first so that one 32-bit unpack finishes each pair.
    const __m64 a1 = _mm_shuffle_pi16(a, 0xD8), b1 = _mm_shuffle_pi16(b, 0xD8);  // 0 2 1 3
    const __m64 c1 = _mm_shuffle_pi16(c, 0xD8), d1 = _mm_shuffle_pi16(d, 0xD8);
    const __m64 ab0 = _mm_unpacklo_pi16(a1, b1), ab1 = _mm_unpackhi_pi16(a1, b1);  // a0 b0 a2 b2 / a1 b1 a3 b3
    const __m64 cd0 = _mm_unpacklo_pi16(c1, d1), cd1 = _mm_unpackhi_pi16(c1, d1);
    // After the lane swap ab0 holds columns 0 and 2, so its low half completes a and its high half
    // completes c. The other branch has columns 0 and 1 there, hence its different order of
    // assignments.
    a = _mm_unpacklo_pi32(ab0, cd0);
    c = _mm_unpackhi_pi32(ab0, cd0);
    b = _mm_unpacklo_pi32(ab1, cd1);
    d = _mm_unpackhi_pi32(ab1, cd1);
  } else {
    const __m64 ab0 = _mm_unpacklo_pi16(a, b), ab1 = _mm_unpackhi_pi16(a, b);  // a0 b0 a1 b1 / a2 b2 a3 b3
    const __m64 cd0 = _mm_unpacklo_pi16(c, d), cd1 = _mm_unpackhi_pi16(c, d);
    a = _mm_unpacklo_pi32(ab0, cd0);
    b = _mm_unpackhi_pi32(ab0, cd0);
    c = _mm_unpacklo_pi32(ab1, cd1);
    d = _mm_unpackhi_pi32(ab1, cd1);
  }
}

// z[r][h]: row r, columns 4h..4h+3. Transposes the 8x8 matrix in place.
template <bool Shuffle>
inline void Transpose8(__m64 (*z)[2]) {
  // Each 4x4 quadrant is transposed where it lies, then the top right and bottom left quadrants
  // trade places. The value at row 1, column 6 first moves to row 2, column 5, and the exchange
  // takes it to row 6, column 1.
  Transpose4<Shuffle>(z[0][0], z[1][0], z[2][0], z[3][0]);
  Transpose4<Shuffle>(z[0][1], z[1][1], z[2][1], z[3][1]);
  Transpose4<Shuffle>(z[4][0], z[5][0], z[6][0], z[7][0]);
  Transpose4<Shuffle>(z[4][1], z[5][1], z[6][1], z[7][1]);
  for (int r = 0; r < 4; ++r) {
    const __m64 t = z[r][1];
    z[r][1] = z[4 + r][0];
    z[4 + r][0] = t;
  }
}

// The 8-point transform down x[0..7] for lanes 0-1 (Hi = false) or 2-3; 32-bit results.
template <int Sh, bool Hi>
inline void Idct8Pair(const __m64* x, __m64* y) {
  // Interleaving puts the two factors of each multiply-add side by side. One register yields only
  // two 32-bit results, so callers run the function twice, once for each half of the lanes.
  auto il = [](__m64 a, __m64 b) { return Hi ? _mm_unpackhi_pi16(a, b) : _mm_unpacklo_pi16(a, b); };
  const __m64 p04 = il(x[0], x[4]), p26 = il(x[2], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  const __m64 h = _mm_madd_pi16(p04, K(Transforms_MmxC4, Transforms_MmxC4)), s = _mm_madd_pi16(p04, K(Transforms_MmxC4, -Transforms_MmxC4));
  const __m64 g = _mm_madd_pi16(p26, K(Transforms_MmxC2, Transforms_MmxC6)), g2 = _mm_madd_pi16(p26, K(Transforms_MmxC6, -Transforms_MmxC2));
  const __m64 f = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC1, Transforms_MmxC3)), _mm_madd_pi16(p57, K(Transforms_MmxC5, Transforms_MmxC7)));
  const __m64 l = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC3, -Transforms_MmxC7)), _mm_madd_pi16(p57, K(-Transforms_MmxC1, -Transforms_MmxC5)));
  const __m64 m = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC5, -Transforms_MmxC1)), _mm_madd_pi16(p57, K(Transforms_MmxC7, Transforms_MmxC3)));
  const __m64 q = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC7, -Transforms_MmxC5)), _mm_madd_pi16(p57, K(Transforms_MmxC3, -Transforms_MmxC1)));
  // e0 to e3 are the even parts of outputs 0 to 3. Outputs 7 to 4 reuse them with the odd part
  // subtracted, so the four odd sums serve all eight outputs.
  const __m64 e0 = _mm_add_pi32(h, g), e3 = _mm_sub_pi32(h, g);
  const __m64 e1 = _mm_add_pi32(s, g2), e2 = _mm_sub_pi32(s, g2);
  y[0] = _mm_srai_pi32(_mm_add_pi32(e0, f), Sh);
  y[7] = _mm_srai_pi32(_mm_sub_pi32(e0, f), Sh);
  y[1] = _mm_srai_pi32(_mm_add_pi32(e1, l), Sh);
  y[6] = _mm_srai_pi32(_mm_sub_pi32(e1, l), Sh);
  y[2] = _mm_srai_pi32(_mm_add_pi32(e2, m), Sh);
  y[5] = _mm_srai_pi32(_mm_sub_pi32(e2, m), Sh);
  y[3] = _mm_srai_pi32(_mm_add_pi32(e3, q), Sh);
  y[4] = _mm_srai_pi32(_mm_sub_pi32(e3, q), Sh);
}

// The 2-4-8 column pass (rows 0-3 sums, 4-7 differences) for lanes 0-1 or 2-3.
template <bool Hi>
inline void Column248Pair(const __m64* x, __m64* y) {
  auto il = [](__m64 a, __m64 b) { return Hi ? _mm_unpackhi_pi16(a, b) : _mm_unpacklo_pi16(a, b); };
  const __m64 p02 = il(x[0], x[2]), p46 = il(x[4], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  // The two halves are multiplied before they are added. Adding the rows first could need 17 bits,
  // for example 20000 + 20000 = 40000, which a 16-bit lane can't hold.
  const __m64 A0 = _mm_madd_pi16(p02, K(Transforms_MmxC4, Transforms_MmxC4)), A1 = _mm_madd_pi16(p02, K(Transforms_MmxC4, -Transforms_MmxC4));
  const __m64 B0 = _mm_madd_pi16(p46, K(Transforms_MmxC4, Transforms_MmxC4)), B1 = _mm_madd_pi16(p46, K(Transforms_MmxC4, -Transforms_MmxC4));
  const __m64 Cc0 = _mm_madd_pi16(p13, K(Transforms_MmxC2, Transforms_MmxC6)), Cc1 = _mm_madd_pi16(p13, K(Transforms_MmxC6, -Transforms_MmxC2));
  const __m64 D0 = _mm_madd_pi16(p57, K(Transforms_MmxC2, Transforms_MmxC6)), D1 = _mm_madd_pi16(p57, K(Transforms_MmxC6, -Transforms_MmxC2));
  const __m64 s0 = _mm_add_pi32(A0, B0), s1 = _mm_add_pi32(A1, B1);
  const __m64 d0 = _mm_sub_pi32(A0, B0), d1 = _mm_sub_pi32(A1, B1);
  const __m64 u0 = _mm_add_pi32(Cc0, D0), u1 = _mm_add_pi32(Cc1, D1);
  const __m64 v0 = _mm_sub_pi32(Cc0, D0), v1 = _mm_sub_pi32(Cc1, D1);
  // Sums of the two halves go to the even output rows, the first field, and differences to the odd
  // rows. FirstField248Pair relies on this placing.
  y[0] = _mm_srai_pi32(_mm_add_pi32(s0, u0), 15);
  y[2] = _mm_srai_pi32(_mm_add_pi32(s1, u1), 15);
  y[4] = _mm_srai_pi32(_mm_sub_pi32(s1, u1), 15);
  y[6] = _mm_srai_pi32(_mm_sub_pi32(s0, u0), 15);
  y[1] = _mm_srai_pi32(_mm_add_pi32(d0, v0), 15);
  y[3] = _mm_srai_pi32(_mm_add_pi32(d1, v1), 15);
  y[5] = _mm_srai_pi32(_mm_sub_pi32(d1, v1), 15);
  y[7] = _mm_srai_pi32(_mm_sub_pi32(d0, v0), 15);
}

// Row pass on 16-bit coefficient rows z[r][h], results saturated to 16 bits, in place.
template <bool Shuffle>
inline void RowsInPlace(__m64 (*z)[2]) {
  // The 8-point transform runs down registers, so the rows are turned into columns for it and
  // turned back afterwards. The column pass then finds the data in raster order again.
  Transpose8<Shuffle>(z);
  for (int h = 0; h < 2; ++h) {
    const __m64 x[8] = {z[0][h], z[1][h], z[2][h], z[3][h], z[4][h], z[5][h], z[6][h], z[7][h]};
    __m64 lo[8], hi[8];
    Idct8Pair<13, false>(x, lo);
    Idct8Pair<13, true>(x, hi);
    // Packing clamps each 32-bit result to 16 bits, so 40000 becomes 32767 instead of wrapping to
    // a negative value. The column pass needs 16-bit lanes for its multiply-adds.
    for (int k = 0; k < 8; ++k) z[k][h] = _mm_packs_pi32(lo[k], hi[k]);
  }
  Transpose8<Shuffle>(z);
}

template <bool Shuffle>
inline void Rows(const int32_t* b, __m64 (*z)[2]) {
  // Each register takes four neighbouring coefficients from two 8-byte loads. Values outside the
  // 16-bit range are clamped here, before any arithmetic.
  for (int r = 0; r < 8; ++r)
    for (int h = 0; h < 2; ++h) z[r][h] = _mm_packs_pi32(Ld(b + 8 * r + 4 * h), Ld(b + 8 * r + 4 * h + 2));
  RowsInPlace<Shuffle>(z);
}

// Column pass of columns 4h..4h+3: 32-bit results, lanes 0-1 in lo and 2-3 in hi.
template <bool M248>
inline void Columns(__m64 (*z)[2], int h, __m64* lo, __m64* hi) {
  const __m64 x[8] = {z[0][h], z[1][h], z[2][h], z[3][h], z[4][h], z[5][h], z[6][h], z[7][h]};
  // The mode is a template argument, so the choice between the two column passes costs nothing at
  // run time. Both leave eight output rows in the same lane layout, and the callers store them
  // alike.
  if constexpr (M248) {
    Column248Pair<false>(x, lo);
    Column248Pair<true>(x, hi);
  } else {
    Idct8Pair<15, false>(x, lo);
    Idct8Pair<15, true>(x, hi);
  }
}

// Cr and Cb of the paired form (rows of eight (Cr, Cb) pairs) transformed side by side.
template <bool Shuffle, bool M248>
void IdctPair(int32_t* p) {
  // Both blocks are read completely into these arrays before the first store, which is what allows
  // the interleaved result to overwrite the input.
  __m64 cr[8][2], cb[8][2];
  for (int r = 0; r < 8; ++r)
    for (int h = 0; h < 2; ++h) {
      // A row is 16 values long, and each half of it holds four (Cr, Cb) pairs. For r = 1 and h =
      // 1 the offset is 24, the fifth pair of the second row.
      const int32_t* q = p + 16 * r + 8 * h;
      const __m64 a = _mm_packs_pi32(Ld(q), Ld(q + 2));      // cr0 cb0 cr1 cb1
      const __m64 b = _mm_packs_pi32(Ld(q + 4), Ld(q + 6));  // cr2 cb2 cr3 cb3
      const __m64 l = _mm_unpacklo_pi16(a, b), u = _mm_unpackhi_pi16(a, b);  // cr0 cr2 cb0 cb2 / cr1 cr3 cb1 cb3
      // The second unpack finishes the separation: the low halves of l and u give cr0 cr1 cr2 cr3,
      // the high halves cb0 cb1 cb2 cb3.
      cr[r][h] = _mm_unpacklo_pi16(l, u);
      cb[r][h] = _mm_unpackhi_pi16(l, u);
    }
  RowsInPlace<Shuffle>(cr);
  RowsInPlace<Shuffle>(cb);
  for (int h = 0; h < 2; ++h) {
    __m64 rlo[8], rhi[8], blo[8], bhi[8];
    Columns<M248>(cr, h, rlo, rhi);
    Columns<M248>(cb, h, blo, bhi);
    for (int r = 0; r < 8; ++r) {
      int32_t* q = p + 16 * r + 8 * h;
      // Each unpack sets a 32-bit Cr value beside the Cb value of the same column, restoring the
      // pair order of the input.
      St(q, _mm_unpacklo_pi32(rlo[r], blo[r]));
      St(q + 2, _mm_unpackhi_pi32(rlo[r], blo[r]));
      St(q + 4, _mm_unpacklo_pi32(rhi[r], bhi[r]));
      St(q + 6, _mm_unpackhi_pi32(rhi[r], bhi[r]));
    }
  }
  // MMX registers share storage with the x87 floating-point registers, so the state must be
  // cleared before the caller does x87 arithmetic.
  _mm_empty();
}

template <bool Shuffle, bool M248>
void Idct(int32_t* b) {
  __m64 z[8][2];
  Rows<Shuffle>(b, z);
  for (int h = 0; h < 2; ++h) {
    const __m64 x[8] = {z[0][h], z[1][h], z[2][h], z[3][h], z[4][h], z[5][h], z[6][h], z[7][h]};
    __m64 lo[8], hi[8];
    if constexpr (M248) {
      Column248Pair<false>(x, lo);
      Column248Pair<true>(x, hi);
    } else {
      Idct8Pair<15, false>(x, lo);
      Idct8Pair<15, true>(x, hi);
    }
    // The column results are stored as full 32-bit values without saturation; unlike the row
    // results, they feed no further 16-bit step. Overwriting b is harmless because z already holds
    // the whole row pass.
    for (int r = 0; r < 8; ++r) {
      St(b + 8 * r + 4 * h, lo[r]);
      St(b + 8 * r + 4 * h + 2, hi[r]);
    }
  }
  _mm_empty();
}

// Output rows 0, 2, 4, 6 of the 8-8 column pass (shift 15), lanes 0-1 or 2-3, in y[0..3].
template <bool Hi>
inline void FirstField88Pair(const __m64* x, __m64* y) {
  auto il = [](__m64 a, __m64 b) { return Hi ? _mm_unpackhi_pi16(a, b) : _mm_unpacklo_pi16(a, b); };
  const __m64 p04 = il(x[0], x[4]), p26 = il(x[2], x[6]), p13 = il(x[1], x[3]), p57 = il(x[5], x[7]);
  const __m64 h = _mm_madd_pi16(p04, K(Transforms_MmxC4, Transforms_MmxC4)), s = _mm_madd_pi16(p04, K(Transforms_MmxC4, -Transforms_MmxC4));
  const __m64 g = _mm_madd_pi16(p26, K(Transforms_MmxC2, Transforms_MmxC6)), g2 = _mm_madd_pi16(p26, K(Transforms_MmxC6, -Transforms_MmxC2));
  const __m64 f = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC1, Transforms_MmxC3)), _mm_madd_pi16(p57, K(Transforms_MmxC5, Transforms_MmxC7)));
  const __m64 l = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC3, -Transforms_MmxC7)), _mm_madd_pi16(p57, K(-Transforms_MmxC1, -Transforms_MmxC5)));
  const __m64 m = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC5, -Transforms_MmxC1)), _mm_madd_pi16(p57, K(Transforms_MmxC7, Transforms_MmxC3)));
  const __m64 q = _mm_add_pi32(_mm_madd_pi16(p13, K(Transforms_MmxC7, -Transforms_MmxC5)), _mm_madd_pi16(p57, K(Transforms_MmxC3, -Transforms_MmxC1)));
  // Outputs 0 and 2 come from the upper half of the butterfly. Outputs 4 and 6 are the mirrors of
  // 3 and 1, so they subtract q and l from the matching even parts.
  y[0] = _mm_srai_pi32(_mm_add_pi32(_mm_add_pi32(h, g), f), 15);
  y[1] = _mm_srai_pi32(_mm_add_pi32(_mm_sub_pi32(s, g2), m), 15);
  y[2] = _mm_srai_pi32(_mm_sub_pi32(_mm_sub_pi32(h, g), q), 15);
  y[3] = _mm_srai_pi32(_mm_sub_pi32(_mm_add_pi32(s, g2), l), 15);
}

// The first field of the 2-4-8 column pass, lanes 0-1 or 2-3, in y[0..3].
template <bool Hi>
inline void FirstField248Pair(const __m64* x, __m64* y) {
  __m64 all[8];
  // All eight rows are computed and the four even ones kept; the odd ones, made from the
  // differences of the halves, are dropped.
  Column248Pair<Hi>(x, all);
  for (int k = 0; k < 4; ++k) y[k] = all[2 * k];
}

// Half-size row: four outputs, each the mean of two neighbouring full-row outputs, from
// the eight 16-bit values of a row in lo (X0-X3) and hi (X4-X7).
inline __m64 HalfRow(__m64 lo, __m64 hi) {
  // Shifting by 32 bits brings X2 and X3 down beside X0 and X1, so the even and odd coefficients
  // end up in separate 32-bit halves that can each be duplicated.
  const __m64 p02 = _mm_unpacklo_pi16(lo, _mm_srli_si64(lo, 32));  // X0 X2 X1 X3
  const __m64 p46 = _mm_unpacklo_pi16(hi, _mm_srli_si64(hi, 32));  // X4 X6 X5 X7
  const __m64 e02 = _mm_unpacklo_pi32(p02, p02), o13 = _mm_unpackhi_pi32(p02, p02);
  const __m64 e46 = _mm_unpacklo_pi32(p46, p46), o57 = _mm_unpackhi_pi32(p46, p46);
  // Even part: P + q and P - q; odd part: r0 and r1.
  const __m64 ev = _mm_add_pi32(_mm_madd_pi16(e02, _mm_setr_pi16(Transforms_MmxC4, 10702, Transforms_MmxC4, -10702)),
                                _mm_madd_pi16(e46, _mm_setr_pi16(0, -4433, 0, 4433)));
  // The weights are means of two cosine constants with the half dropped: (16069 + 13622) / 2 =
  // 14845.5 becomes 14845. X4 has weight 0 because it cancels within each pair of outputs.
  const __m64 od = _mm_add_pi32(_mm_madd_pi16(o13, _mm_setr_pi16(14845, 5213, 6149, -12585)),
                                _mm_madd_pi16(o57, _mm_setr_pi16(-3483, -2953, 8409, -1223)));
  const __m64 lo2 = _mm_srai_pi32(_mm_add_pi32(ev, od), 13);  // P + q + r0, P - q + r1
  // The differences come out as output 3 followed by output 2, so the unpacks in the return
  // statement exchange them before packing.
  const __m64 hi2 = _mm_srai_pi32(_mm_sub_pi32(ev, od), 13);  // P + q - r0, P - q - r1
  // Outputs 0-3: (P+q+r0), (P-q+r1), (P-q-r1), (P+q-r0).
  return _mm_packs_pi32(lo2, _mm_unpacklo_pi32(_mm_unpackhi_pi32(hi2, hi2), hi2));
}

// The first field's lines of the column pass on the 16-bit rows z[r][h] for h < halves,
// written to rows 0, 2, 4, 6.
template <bool M248>
inline void FirstFieldColumns(int32_t* b, __m64 (*z)[2], int halves) {
  // With halves = 1 only z[r][0] is read and columns 4-7 of b stay as they were. A caller passing
  // 2 must have filled both registers of each row.
  for (int h = 0; h < halves; ++h) {
    const __m64 x[8] = {z[0][h], z[1][h], z[2][h], z[3][h], z[4][h], z[5][h], z[6][h], z[7][h]};
    __m64 lo[4], hi[4];
    if constexpr (M248) {
      FirstField248Pair<false>(x, lo);
      FirstField248Pair<true>(x, hi);
    } else {
      FirstField88Pair<false>(x, lo);
      FirstField88Pair<true>(x, hi);
    }
    for (int k = 0; k < 4; ++k) {
      St(b + 16 * k + 4 * h, lo[k]);
      St(b + 16 * k + 4 * h + 2, hi[k]);
    }
  }
}

template <bool M248>
void HalfLuma(int32_t* b) {
  __m64 z[8][2];
  for (int r = 0; r < 8; ++r) {
    const int32_t* row = b + 8 * r;
    // Only the first register of each row is set, since halving leaves four values; the column
    // step must therefore be called with halves = 1.
    z[r][0] = HalfRow(_mm_packs_pi32(Ld(row), Ld(row + 2)), _mm_packs_pi32(Ld(row + 4), Ld(row + 6)));
  }
  FirstFieldColumns<M248>(b, z, 1);
  _mm_empty();
}

template <bool M248>
void HalfChroma(int32_t* b) {
  __m64 z[8][2];
  // The full row pass keeps all eight columns, so this form halves the height alone, by storing
  // the first field's lines.
  Rows<false>(b, z);
  FirstFieldColumns<M248>(b, z, 2);
  _mm_empty();
}

// mulhi(x, c): (x * c) >> 16 in each 16-bit lane.
inline __m64 Mh(__m64 x, short c) { return _mm_mulhi_pi16(x, _mm_set1_pi16(c)); }

template <bool M248>
void Half16(int32_t* b) {
  // Row pass with the half-size formulas, shift 14.
  __m64 x[8];
  for (int r = 0; r < 8; ++r) {
    const int32_t* row = b + 8 * r;
    const __m64 lo = _mm_packs_pi32(Ld(row), Ld(row + 2)), hi = _mm_packs_pi32(Ld(row + 4), Ld(row + 6));
    const __m64 p02 = _mm_unpacklo_pi16(lo, _mm_srli_si64(lo, 32));
    const __m64 p46 = _mm_unpacklo_pi16(hi, _mm_srli_si64(hi, 32));
    const __m64 e02 = _mm_unpacklo_pi32(p02, p02), o13 = _mm_unpackhi_pi32(p02, p02);
    const __m64 e46 = _mm_unpacklo_pi32(p46, p46), o57 = _mm_unpackhi_pi32(p46, p46);
    const __m64 ev = _mm_add_pi32(_mm_madd_pi16(e02, _mm_setr_pi16(Transforms_MmxC4, 10702, Transforms_MmxC4, -10702)),
                                  _mm_madd_pi16(e46, _mm_setr_pi16(0, -4433, 0, 4433)));
    const __m64 od = _mm_add_pi32(_mm_madd_pi16(o13, _mm_setr_pi16(14845, 5213, 6149, -12585)),
                                  _mm_madd_pi16(o57, _mm_setr_pi16(-3483, -2953, 8409, -1223)));
    // One bit more is dropped than in HalfRow, which leaves headroom for the 16-bit sums below;
    // those wrap on overflow and do not saturate. A lone first coefficient of 64 gives 45 here,
    // where HalfRow gives 90.
    const __m64 lo2 = _mm_srai_pi32(_mm_add_pi32(ev, od), 14);
    const __m64 hi2 = _mm_srai_pi32(_mm_sub_pi32(ev, od), 14);
    x[r] = _mm_packs_pi32(lo2, _mm_unpacklo_pi32(_mm_unpackhi_pi32(hi2, hi2), hi2));
  }
  // Column pass on the four 16-bit columns, high halves of the products, 16-bit sums.
  __m64 out[4];
  if constexpr (M248) {
    __m64 y[4];
    // The first field needs only the sums of the two 4-row halves, so adding them up front reduces
    // the column pass to one 4-point transform.
    for (int v = 0; v < 4; ++v) y[v] = _mm_add_pi16(x[v], x[v + 4]);
    const __m64 a0 = _mm_add_pi16(Mh(y[0], Transforms_MmxC4), Mh(y[2], Transforms_MmxC4)), a1 = _mm_sub_pi16(Mh(y[0], Transforms_MmxC4), Mh(y[2], Transforms_MmxC4));
    const __m64 c0 = _mm_add_pi16(Mh(y[1], Transforms_MmxC2), Mh(y[3], Transforms_MmxC6)), c1 = _mm_sub_pi16(Mh(y[1], Transforms_MmxC6), Mh(y[3], Transforms_MmxC2));
    out[0] = _mm_add_pi16(a0, c0);
    out[1] = _mm_add_pi16(a1, c1);
    out[2] = _mm_sub_pi16(a1, c1);
    out[3] = _mm_sub_pi16(a0, c0);
  } else {
    // Taking the high half shifts by 16 where the other column passes shift by 15. Together with
    // the row shift this makes results about a quarter of theirs: 45 * 11585 >> 16 = 7, against 31
    // from the 32-bit forms.
    const __m64 h = _mm_add_pi16(Mh(x[0], Transforms_MmxC4), Mh(x[4], Transforms_MmxC4)), s = _mm_sub_pi16(Mh(x[0], Transforms_MmxC4), Mh(x[4], Transforms_MmxC4));
    const __m64 g = _mm_add_pi16(Mh(x[2], Transforms_MmxC2), Mh(x[6], Transforms_MmxC6)), g2 = _mm_sub_pi16(Mh(x[2], Transforms_MmxC6), Mh(x[6], Transforms_MmxC2));
    const __m64 f = _mm_add_pi16(_mm_add_pi16(Mh(x[1], Transforms_MmxC1), Mh(x[3], Transforms_MmxC3)), _mm_add_pi16(Mh(x[5], Transforms_MmxC5), Mh(x[7], Transforms_MmxC7)));
    const __m64 l = _mm_sub_pi16(_mm_sub_pi16(Mh(x[1], Transforms_MmxC3), Mh(x[3], Transforms_MmxC7)), _mm_add_pi16(Mh(x[5], Transforms_MmxC1), Mh(x[7], Transforms_MmxC5)));
    const __m64 m = _mm_add_pi16(_mm_sub_pi16(Mh(x[1], Transforms_MmxC5), Mh(x[3], Transforms_MmxC1)), _mm_add_pi16(Mh(x[5], Transforms_MmxC7), Mh(x[7], Transforms_MmxC3)));
    const __m64 q = _mm_add_pi16(_mm_sub_pi16(Mh(x[1], Transforms_MmxC7), Mh(x[3], Transforms_MmxC5)), _mm_sub_pi16(Mh(x[5], Transforms_MmxC3), Mh(x[7], Transforms_MmxC1)));
    out[0] = _mm_add_pi16(_mm_add_pi16(h, g), f);
    out[1] = _mm_add_pi16(_mm_sub_pi16(s, g2), m);
    out[2] = _mm_sub_pi16(_mm_sub_pi16(h, g), q);
    out[3] = _mm_sub_pi16(_mm_add_pi16(s, g2), l);
  }
  // Each store writes four 16-bit values into the first 8 bytes of a 32-byte row. The rest of the
  // block still holds input coefficients, so callers must read the result as 16-bit data with that
  // row spacing.
  for (int r = 0; r < 4; ++r) St(b + 8 * r, out[r]);
  _mm_empty();
}

}  // namespace

// The template argument selects the column pass: false for 8-8, true for 2-4-8.
void DV_IdctHalf88_XMMX(int32_t* b) { Half16<false>(b); }
void DV_IdctHalf248_XMMX(int32_t* b) { Half16<true>(b); }

void DV_IdctHalf88_MMX(int32_t* b) { HalfLuma<false>(b); }
void DV_IdctHalf248_MMX(int32_t* b) { HalfLuma<true>(b); }
void DV_IdctHalf88Chroma_MMX(int32_t* b) { HalfChroma<false>(b); }
void DV_IdctHalf248Chroma_MMX(int32_t* b) { HalfChroma<true>(b); }

// The first argument chooses the transpose and the second the column pass. Both transposes give
// the same matrix, so the MMX and extended forms return equal results; the extended ones need a
// processor with pshufw.
void DV_Idct88_MMX(int32_t* b) { Idct<false, false>(b); }
void DV_Idct248_MMX(int32_t* b) { Idct<false, true>(b); }
void DV_Idct88_XMMX(int32_t* b) { Idct<true, false>(b); }
void DV_Idct248_XMMX(int32_t* b) { Idct<true, true>(b); }
void DV_Idct88Pair_MMX(int32_t* p) { IdctPair<false, false>(p); }
void DV_Idct248Pair_MMX(int32_t* p) { IdctPair<false, true>(p); }
void DV_Idct88Pair_XMMX(int32_t* p) { IdctPair<true, false>(p); }
void DV_Idct248Pair_XMMX(int32_t* p) { IdctPair<true, true>(p); }
