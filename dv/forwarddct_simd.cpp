// Processor-feature forward transforms: MMX and extended MMX (coefficients in
// the SIMD row order, identical to the portable values) and the SSE2 pair with
// the DV weights folded in.
#include <emmintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#include "dv/forwarddct.h"

namespace {

// The values match the portable transform, as identical results require, and fit the signed 16-bit
// lanes of the multiply-add.
constexpr int16_t ForwardDct_SimdC1 = 16069, ForwardDct_SimdC2 = 15136, ForwardDct_SimdC3 = 13622, ForwardDct_SimdC4 = 11585, ForwardDct_SimdC5 = 9102, ForwardDct_SimdC6 = 6269, ForwardDct_SimdC7 = 3196;

inline __m64 Ld(const int32_t* p) { __m64 v; std::memcpy(&v, p, 8); return v; }
inline void St(int32_t* p, __m64 v) { std::memcpy(p, &v, 8); }
// The inner unpack gives [v1, v1], and the outer one joins its low half with v0, giving [v1, v0].
inline __m64 Swap32(__m64 v) { return _mm_unpacklo_pi32(_mm_unpackhi_pi32(v, v), v); }

// Sum of the two 32-bit halves of a and of b: [a0 + a1, b0 + b1].
template <bool Shuffle>
inline __m64 PairSums(__m64 a, __m64 b) {
  // Both branches return the same sums. The shuffle with 0x4E swaps the 32-bit halves, but the
  // instruction is missing from plain MMX, hence the unpack variant.
  if constexpr (Shuffle) {
    const __m64 sa = _mm_add_pi32(a, _mm_shuffle_pi16(a, 0x4E));
    const __m64 sb = _mm_add_pi32(b, _mm_shuffle_pi16(b, 0x4E));
    return _mm_unpacklo_pi32(sa, sb);
  } else {
    return _mm_add_pi32(_mm_unpacklo_pi32(a, b), _mm_unpackhi_pi32(a, b));
  }
}

// Transforms 240 rows in place. The outputs are stored as frequencies 0, 4, 2, 6, 1, 3, 5, 7, the
// order in which the products come out, so later stages must expect that order.
template <bool Shuffle>
void RowsMmx(int32_t* blocks) {
  const __m64 kEven1 = _mm_setr_pi16(ForwardDct_SimdC4, ForwardDct_SimdC4, ForwardDct_SimdC2, ForwardDct_SimdC6);     // F0, F2
  const __m64 kEven2 = _mm_setr_pi16(ForwardDct_SimdC4, -ForwardDct_SimdC4, ForwardDct_SimdC6, -ForwardDct_SimdC2);   // F4, F6
  const __m64 k1 = _mm_setr_pi16(ForwardDct_SimdC1, ForwardDct_SimdC3, ForwardDct_SimdC5, ForwardDct_SimdC7), k3 = _mm_setr_pi16(ForwardDct_SimdC3, -ForwardDct_SimdC7, -ForwardDct_SimdC1, -ForwardDct_SimdC5);
  const __m64 k5 = _mm_setr_pi16(ForwardDct_SimdC5, -ForwardDct_SimdC1, ForwardDct_SimdC7, ForwardDct_SimdC3), k7 = _mm_setr_pi16(ForwardDct_SimdC7, -ForwardDct_SimdC5, ForwardDct_SimdC3, -ForwardDct_SimdC1);
  for (int r = 0; r < dvenc::kBlocksPerSegment * 8; ++r) {
    int32_t* row = blocks + 8 * r;
    // The whole row is loaded before the first store, which makes working in place possible.
    const __m64 a = Ld(row), b = Ld(row + 2), c = Ld(row + 4), d = Ld(row + 6);
    __m64 rc, rd;
    if constexpr (Shuffle) {
      rc = _mm_shuffle_pi16(c, 0x4E);
      rd = _mm_shuffle_pi16(d, 0x4E);
    } else {
      rc = Swap32(c);
      rd = Swap32(d);
    }
    const __m64 p = _mm_add_pi32(a, rd);            // x0+x7, x1+x6
    // The swap lines x3+x4 up with x0+x7 and x2+x5 with x1+x6, so that one add and one subtract
    // give all four even terms.
    const __m64 q = Swap32(_mm_add_pi32(b, rc));    // x3+x4, x2+x5
    // Sums are formed in 32 bits and then clamped to 16. Results equal the portable ones only
    // while these sums fit -32768 to 32767.
    const __m64 st = _mm_packs_pi32(_mm_add_pi32(p, q), _mm_sub_pi32(p, q));  // s1 s0 t1 t0
    const __m64 dv = _mm_packs_pi32(_mm_sub_pi32(a, rd), _mm_sub_pi32(b, rc)); // d07 d16 d25 d34
    const __m64 e1 = _mm_madd_pi16(st, kEven1);  // F0, F2
    const __m64 e2 = _mm_madd_pi16(st, kEven2);  // F4, F6
    St(row, _mm_srai_pi32(_mm_unpacklo_pi32(e1, e2), 17));
    St(row + 2, _mm_srai_pi32(_mm_unpackhi_pi32(e1, e2), 17));
    // Each multiply-add leaves two partial sums per frequency; PairSums joins them, giving F1 and
    // F3 here and F5 and F7 below.
    St(row + 4, _mm_srai_pi32(PairSums<Shuffle>(_mm_madd_pi16(dv, k1), _mm_madd_pi16(dv, k3)), 17));
    St(row + 6, _mm_srai_pi32(PairSums<Shuffle>(_mm_madd_pi16(dv, k5), _mm_madd_pi16(dv, k7)), 17));
  }
  // Releases the registers shared with the x87 unit, once after all rows.
  _mm_empty();
}

// Products of 16-bit lane pairs (u, v) with (ka, kb), as 32-bit results for lanes 0-1 and 2-3.
struct Wide { __m64 lo, hi; };
// Lanes are interleaved as u0 v0 u1 v1, so every 32-bit result is u * ka + v * kb for one column.
inline Wide MulPair(__m64 u, __m64 v, int16_t ka, int16_t kb) {
  const __m64 k = _mm_setr_pi16(ka, kb, ka, kb);
  return {_mm_madd_pi16(_mm_unpacklo_pi16(u, v), k), _mm_madd_pi16(_mm_unpackhi_pi16(u, v), k)};
}
inline Wide Add(Wide a, Wide b) { return {_mm_add_pi32(a.lo, b.lo), _mm_add_pi32(a.hi, b.hi)}; }
// The shift of 15 equals the portable column pass and must change together with it.
inline void StoreRow(int32_t* blk, int row, int col, Wide w) {
  St(blk + 8 * row + col, _mm_srai_pi32(w.lo, 15));
  St(blk + 8 * row + col + 2, _mm_srai_pi32(w.hi, 15));
}

// Four columns col..col+3 of every row, narrowed to 16 bits with saturation.
inline void LoadColumns(const int32_t* blk, int col, __m64* r) {
  // Clamping to 16 bits lets four columns share one register.
  for (int i = 0; i < 8; ++i) r[i] = _mm_packs_pi32(Ld(blk + 8 * i + col), Ld(blk + 8 * i + col + 2));
}

// Each lane is a column of its own, so the pass works the same whatever frequency order the rows
// use. The additions wrap at 16 bits and combine up to four rows; inputs from -8192 to 8191 are
// sure to fit.
void Dct88ColumnsMmx(int32_t* blk) {
  for (int col = 0; col < 8; col += 4) {
    __m64 r[8];
    // All eight rows of the four columns are in registers before StoreRow begins to overwrite
    // them.
    LoadColumns(blk, col, r);
    const __m64 a07 = _mm_add_pi16(r[0], r[7]), a16 = _mm_add_pi16(r[1], r[6]);
    const __m64 a25 = _mm_add_pi16(r[2], r[5]), a34 = _mm_add_pi16(r[3], r[4]);
    const __m64 s1 = _mm_add_pi16(a07, a34), s0 = _mm_add_pi16(a16, a25);
    const __m64 t1 = _mm_sub_pi16(a07, a34), t0 = _mm_sub_pi16(a16, a25);
    const __m64 d07 = _mm_sub_pi16(r[0], r[7]), d16 = _mm_sub_pi16(r[1], r[6]);
    const __m64 d25 = _mm_sub_pi16(r[2], r[5]), d34 = _mm_sub_pi16(r[3], r[4]);
    // The even outputs need one product each, from s1, s0 or t1, t0. The odd ones below add two,
    // as they depend on all four differences.
    StoreRow(blk, 0, col, MulPair(s1, s0, ForwardDct_SimdC4, ForwardDct_SimdC4));
    StoreRow(blk, 4, col, MulPair(s1, s0, ForwardDct_SimdC4, -ForwardDct_SimdC4));
    StoreRow(blk, 2, col, MulPair(t1, t0, ForwardDct_SimdC2, ForwardDct_SimdC6));
    StoreRow(blk, 6, col, MulPair(t1, t0, ForwardDct_SimdC6, -ForwardDct_SimdC2));
    StoreRow(blk, 1, col, Add(MulPair(d07, d16, ForwardDct_SimdC1, ForwardDct_SimdC3), MulPair(d25, d34, ForwardDct_SimdC5, ForwardDct_SimdC7)));
    StoreRow(blk, 3, col, Add(MulPair(d07, d16, ForwardDct_SimdC3, -ForwardDct_SimdC7), MulPair(d25, d34, -ForwardDct_SimdC1, -ForwardDct_SimdC5)));
    StoreRow(blk, 5, col, Add(MulPair(d07, d16, ForwardDct_SimdC5, -ForwardDct_SimdC1), MulPair(d25, d34, ForwardDct_SimdC7, ForwardDct_SimdC3)));
    StoreRow(blk, 7, col, Add(MulPair(d07, d16, ForwardDct_SimdC7, -ForwardDct_SimdC5), MulPair(d25, d34, ForwardDct_SimdC3, -ForwardDct_SimdC1)));
  }
  _mm_empty();
}

// Pass h = 0 transforms the sums of neighbouring rows into rows 0-3, pass h = 1 their differences
// into rows 4-7. Both use the copy in r, so the first pass may overwrite the block. The 16-bit
// additions have the same input range as in the 8-8 version.
void Dct248ColumnsMmx(int32_t* blk) {
  for (int col = 0; col < 8; col += 4) {
    __m64 r[8];
    LoadColumns(blk, col, r);
    for (int h = 0; h < 2; ++h) {
      __m64 v[4];
      for (int k = 0; k < 4; ++k)
        v[k] = h ? _mm_sub_pi16(r[2 * k], r[2 * k + 1]) : _mm_add_pi16(r[2 * k], r[2 * k + 1]);
      const __m64 u03 = _mm_add_pi16(v[0], v[3]), u12 = _mm_add_pi16(v[1], v[2]);
      const __m64 w03 = _mm_sub_pi16(v[0], v[3]), w12 = _mm_sub_pi16(v[1], v[2]);
      StoreRow(blk, 4 * h + 0, col, MulPair(u03, u12, ForwardDct_SimdC4, ForwardDct_SimdC4));
      StoreRow(blk, 4 * h + 2, col, MulPair(u03, u12, ForwardDct_SimdC4, -ForwardDct_SimdC4));
      StoreRow(blk, 4 * h + 1, col, MulPair(w03, w12, ForwardDct_SimdC2, ForwardDct_SimdC6));
      StoreRow(blk, 4 * h + 3, col, MulPair(w03, w12, ForwardDct_SimdC6, -ForwardDct_SimdC2));
    }
  }
  _mm_empty();
}

// Frequency 0 is also at position 0 in the SIMD row order, so this reads the same values as the
// portable test and gives the same modes.
inline bool FieldsDifferMmx(const int32_t* blk) {
  const int32_t m = (blk[0] + blk[16] + blk[32] + blk[48]) - (blk[8] + blk[24] + blk[40] + blk[56]);
  return m > 3500 || m < -3500;
}

// X selects which exported entry points are called; the mode is settled first because those calls
// transform the block in place.
template <bool X>
void ColumnsMmx(int32_t* blocks, int32_t* modes) {
  for (int b = 0; b < dvenc::kBlocksPerSegment; ++b) {
    int32_t* blk = blocks + 64 * b;
    if (FieldsDifferMmx(blk)) {
      modes[b] = -1;
      X ? DV_ForwardDct248Columns_XMMX(blk) : DV_ForwardDct248Columns_MMX(blk);
    } else {
      modes[b] = 0;
      X ? DV_ForwardDct88Columns_XMMX(blk) : DV_ForwardDct88Columns_MMX(blk);
    }
  }
}

// ---- SSE2, weighted ---------------------------------------------------------

inline __m128i L4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// The unaligned store allows blocks at any address.
inline void S4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Works like RowsMmx, including the output order 0, 4, 2, 6, 1, 3, 5, 7, but with each frequency's
// weight multiplied into its constants. Frequency 4, for example, uses 20274 instead of 23170, a
// factor of 0.875. The constants are on twice the scale of the MMX ones, so a shift of 18 matches
// the 17 there.
void RowsWeightedSse2(int32_t* blocks) {
  const __m128i ka = _mm_setr_epi16(23170, 23170, 27969, 11585, 31521, 26722, 17855, 6270);
  const __m128i kb = _mm_setr_epi16(20274, -20274, 9598, -23170, 24520, -5753, -28924, -16384);
  // The low halves of kc and kd are zero because only the upper products, made from the
  // differences, are used from them.
  const __m128i kc = _mm_setr_epi16(0, 0, 0, 0, 15482, -27331, 5437, 23170);
  const __m128i kd = _mm_setr_epi16(0, 0, 0, 0, 4609, -13125, 19643, -23170);
  for (int r = 0; r < dvenc::kBlocksPerSegment * 8; ++r) {
    int32_t* row = blocks + 8 * r;
    const __m128i a = L4(row);
    const __m128i b = _mm_shuffle_epi32(L4(row + 4), _MM_SHUFFLE(0, 1, 2, 3));  // x7 x6 x5 x4
    const __m128i sum = _mm_add_epi32(a, b);   // x0+x7 x1+x6 x2+x5 x3+x4
    const __m128i dif = _mm_sub_epi32(a, b);   // d07 d16 d25 d34
    const __m128i sw = _mm_shuffle_epi32(sum, _MM_SHUFFLE(0, 1, 2, 3));
    const __m128i st = _mm_unpacklo_epi64(_mm_add_epi32(sum, sw), _mm_sub_epi32(sum, sw));  // s1 s0 t1 t0
    // The pack clamps to 16 bits and puts the even terms in the low half and the differences in
    // the high half, the layout the four constant vectors are built for.
    const __m128i v = _mm_packs_epi32(st, dif);
    const __m128i ma = _mm_madd_epi16(v, ka), mb = _mm_madd_epi16(v, kb);
    const __m128i mc = _mm_madd_epi16(v, kc), md = _mm_madd_epi16(v, kd);
    const __m128i t1 = _mm_unpackhi_epi32(ma, mb), t2 = _mm_unpackhi_epi32(mc, md);
    S4(row, _mm_srai_epi32(_mm_unpacklo_epi32(ma, mb), 18));
    // t1 and t2 hold the partial sums of F1, F3 and of F5, F7; regrouping them by 64-bit halves
    // lets one addition finish all four.
    S4(row + 4, _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi64(t1, t2), _mm_unpackhi_epi64(t1, t2)), 18));
  }
}

struct Wide2 { __m128i lo, hi; };
// Like MulPair, but for eight columns: lo covers columns 0-3 and hi columns 4-7.
inline Wide2 Mul2(__m128i u, __m128i v, int16_t ka, int16_t kb) {
  const __m128i k = _mm_setr_epi16(ka, kb, ka, kb, ka, kb, ka, kb);
  return {_mm_madd_epi16(_mm_unpacklo_epi16(u, v), k), _mm_madd_epi16(_mm_unpackhi_epi16(u, v), k)};
}
inline Wide2 Add2(Wide2 a, Wide2 b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline void Store2(int32_t* blk, int row, Wide2 w) {
  // One bit of the 20 offsets the doubled constants, leaving results a sixteenth of the MMX column
  // scale before weighting. With 70 in all eight rows, the first output is 560 * 23170 >> 20 = 12,
  // where the MMX pass gives 197.
  S4(blk + 8 * row, _mm_srai_epi32(w.lo, 20));
  S4(blk + 8 * row + 4, _mm_srai_epi32(w.hi, 20));
}

void ColumnsWeightedSse2(int32_t* blocks, int32_t* modes) {
  for (int b = 0; b < dvenc::kBlocksPerSegment; ++b) {
    int32_t* blk = blocks + 64 * b;
    const int32_t m = (blk[8] + blk[24] + blk[40] + blk[56]) - (blk[0] + blk[16] + blk[32] + blk[48]);
    // For negative m the magnitude is taken as -m - 1, so the limits are not symmetric: m = 3501
    // selects 2-4-8, but m = -3501 gives 3500 and stays 8-8. The portable and MMX tests select
    // 2-4-8 for both.
    const bool m248 = (m >= 0 ? m : -m - 1) > 3500;
    modes[b] = m248 ? -1 : 0;
    __m128i r[8];
    // Whole rows are loaded before any store, and the same r feeds both transforms below. The
    // 16-bit additions that follow wrap, so the rows must leave room for sums of four.
    for (int i = 0; i < 8; ++i) r[i] = _mm_packs_epi32(L4(blk + 8 * i), L4(blk + 8 * i + 4));
    if (!m248) {
      const __m128i a07 = _mm_add_epi16(r[0], r[7]), a16 = _mm_add_epi16(r[1], r[6]);
      const __m128i a25 = _mm_add_epi16(r[2], r[5]), a34 = _mm_add_epi16(r[3], r[4]);
      const __m128i s1 = _mm_add_epi16(a07, a34), s0 = _mm_add_epi16(a16, a25);
      const __m128i t1 = _mm_sub_epi16(a07, a34), t0 = _mm_sub_epi16(a16, a25);
      const __m128i d07 = _mm_sub_epi16(r[0], r[7]), d16 = _mm_sub_epi16(r[1], r[6]);
      const __m128i d25 = _mm_sub_epi16(r[2], r[5]), d34 = _mm_sub_epi16(r[3], r[4]);
      // Rows 0 to 7 take the same constants as the matching frequencies in RowsWeightedSse2, so
      // horizontal and vertical weights multiply.
      Store2(blk, 0, Mul2(s1, s0, 23170, 23170));
      Store2(blk, 4, Mul2(s1, s0, 20274, -20274));
      Store2(blk, 2, Mul2(t1, t0, 27969, 11585));
      Store2(blk, 6, Mul2(t1, t0, 9598, -23170));
      Store2(blk, 1, Add2(Mul2(d07, d16, 31521, 26722), Mul2(d25, d34, 17855, 6270)));
      Store2(blk, 3, Add2(Mul2(d07, d16, 24520, -5753), Mul2(d25, d34, -28924, -16384)));
      Store2(blk, 5, Add2(Mul2(d07, d16, 15482, -27331), Mul2(d25, d34, 5437, 23170)));
      Store2(blk, 7, Add2(Mul2(d07, d16, 4609, -13125), Mul2(d25, d34, 19643, -23170)));
    } else {
      // As in the MMX version, sums go to rows 0-3 and differences to rows 4-7. The four outputs
      // of each half use the weighted pairs of 8-8 frequencies 0, 2, 4 and 6, and both halves get
      // the same weights.
      for (int h = 0; h < 2; ++h) {
        __m128i v[4];
        for (int k = 0; k < 4; ++k)
          v[k] = h ? _mm_sub_epi16(r[2 * k], r[2 * k + 1]) : _mm_add_epi16(r[2 * k], r[2 * k + 1]);
        const __m128i u03 = _mm_add_epi16(v[0], v[3]), u12 = _mm_add_epi16(v[1], v[2]);
        const __m128i w03 = _mm_sub_epi16(v[0], v[3]), w12 = _mm_sub_epi16(v[1], v[2]);
        Store2(blk, 4 * h + 0, Mul2(u03, u12, 23170, 23170));
        Store2(blk, 4 * h + 2, Mul2(u03, u12, 20274, -20274));
        Store2(blk, 4 * h + 1, Mul2(w03, w12, 27969, 11585));
        Store2(blk, 4 * h + 3, Mul2(w03, w12, 9598, -23170));
      }
    }
  }
}

}  // namespace

void DV_ForwardDctRows_MMX(int32_t* blocks) { RowsMmx<false>(blocks); }
// Gives the same results as the MMX entry, but needs a processor with the extended MMX shuffle.
void DV_ForwardDctRows_XMMX(int32_t* blocks) { RowsMmx<true>(blocks); }
void DV_ForwardDctColumns_MMX(int32_t* blocks, int32_t* modes) { ColumnsMmx<false>(blocks, modes); }
void DV_ForwardDctColumns_XMMX(int32_t* blocks, int32_t* modes) { ColumnsMmx<true>(blocks, modes); }
void DV_ForwardDct88Columns_MMX(int32_t* block) { Dct88ColumnsMmx(block); }
void DV_ForwardDct248Columns_MMX(int32_t* block) { Dct248ColumnsMmx(block); }
// The column transforms gain nothing from the shuffle, so the XMMX entries run the same code as
// the MMX ones.
void DV_ForwardDct88Columns_XMMX(int32_t* block) { Dct88ColumnsMmx(block); }
void DV_ForwardDct248Columns_XMMX(int32_t* block) { Dct248ColumnsMmx(block); }
void DV_ForwardDctRowsWeighted_SSE2(int32_t* blocks) { RowsWeightedSse2(blocks); }
// Expects rows from the weighted row pass. Its output is already weighted, so a separate weighting
// pass must not follow.
void DV_ForwardDctColumnsWeighted_SSE2(int32_t* blocks, int32_t* modes) { ColumnsWeightedSse2(blocks, modes); }
