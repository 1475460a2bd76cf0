/*
 * Portable forward DCT for the 30 blocks of a segment, done in place as a row pass and then a
 * column pass. The column pass needs the row results, because it chooses between the 8-8 and 2-4-8
 * transform from the first coefficient of each row, and it records the choice in modes.
 * ForwardDctBlock runs both passes on a single block, with the mode given by its caller.
 */
#include "dv/forwarddct.h"

namespace {

constexpr int32_t ForwardDctC1 = 16069, ForwardDctC2 = 15136, ForwardDctC3 = 13622, ForwardDctC4 = 11585, ForwardDctC5 = 9102, ForwardDctC6 = 6269, ForwardDctC7 = 3196;

// 8-point forward transform of x[0], x[s], ... x[7s] into y (stride s), shifted right.
inline void Dct8(const int32_t* x, int s, int32_t* y, int shift) {
  const int32_t x0 = x[0], x1 = x[s], x2 = x[2 * s], x3 = x[3 * s];
  const int32_t x4 = x[4 * s], x5 = x[5 * s], x6 = x[6 * s], x7 = x[7 * s];
  const int32_t o = x0 + x7 - x3 - x4, r = x1 + x6 - x2 - x5;
  const int32_t a = x0 - x7, b = x1 - x6, c = x2 - x5, d = x3 - x4;
  // With shift 17 and eight inputs of 100 this is 800 * 11585 >> 17 = 70.
  y[0] = ((x0 + x1 + x2 + x3 + x4 + x5 + x6 + x7) * ForwardDctC4) >> shift;
  y[4 * s] = (((x0 + x3 + x4 + x7) - (x1 + x2 + x5 + x6)) * ForwardDctC4) >> shift;
  y[2 * s] = (o * ForwardDctC2 + r * ForwardDctC6) >> shift;
  y[6 * s] = (o * ForwardDctC6 - r * ForwardDctC2) >> shift;
  y[s] = (a * ForwardDctC1 + b * ForwardDctC3 + c * ForwardDctC5 + d * ForwardDctC7) >> shift;
  y[3 * s] = (a * ForwardDctC3 - b * ForwardDctC7 - c * ForwardDctC1 - d * ForwardDctC5) >> shift;
  y[5 * s] = (a * ForwardDctC5 - b * ForwardDctC1 + c * ForwardDctC7 + d * ForwardDctC3) >> shift;
  y[7 * s] = (a * ForwardDctC7 - b * ForwardDctC5 + c * ForwardDctC3 - d * ForwardDctC1) >> shift;
}

// 2-4-8 column: 4-point transforms of the field sums into rows 0-3 and of the
// field differences into rows 4-7.
inline void Dct248Column(const int32_t* x, int32_t* y, int shift) {
  int32_t s[4], d[4];
  for (int k = 0; k < 4; ++k) {
    s[k] = x[16 * k] + x[16 * k + 8];
    d[k] = x[16 * k] - x[16 * k + 8];
  }
  const int32_t* v[2] = {s, d};
  for (int h = 0; h < 2; ++h) {
    const int32_t* p = v[h];
    int32_t* out = y + 32 * h;
    out[0] = ((p[0] + p[1] + p[2] + p[3]) * ForwardDctC4) >> shift;
    out[16] = ((p[0] - p[1] - p[2] + p[3]) * ForwardDctC4) >> shift;
    out[8] = ((p[0] - p[3]) * ForwardDctC2 + (p[1] - p[2]) * ForwardDctC6) >> shift;
    out[24] = ((p[0] - p[3]) * ForwardDctC6 - (p[1] - p[2]) * ForwardDctC2) >> shift;
  }
}

// After the row pass, column 0 holds each row's average level, so this compares the two fields.
// Even rows of 1000 against odd rows of 100 give 3600 and select 2-4-8; exactly 3500 does not.
inline bool FieldsDiffer(const int32_t* blk) {
  const int32_t v = (blk[0] + blk[16] + blk[32] + blk[48]) - (blk[8] + blk[24] + blk[40] + blk[56]);
  return v > 3500 || v < -3500;
}

}  // namespace

void DV_ForwardDctRows(int32_t* blocks) {
  for (int r = 0; r < dvenc::kBlocksPerSegment * 8; ++r) {
    int32_t* row = blocks + 8 * r;
    int32_t tmp[8];
    Dct8(row, 1, tmp, 17);
    for (int i = 0; i < 8; ++i) row[i] = tmp[i];
  }
}

void DV_ForwardDctColumns(int32_t* blocks, int32_t* modes) {
  for (int b = 0; b < dvenc::kBlocksPerSegment; ++b) {
    int32_t* blk = blocks + dvenc::kBlockWords * b;
    int32_t tmp[64];
    // Decided before the transform, which overwrites the values the test reads.
    const bool m248 = FieldsDiffer(blk);
    modes[b] = m248 ? -1 : 0;
    for (int c = 0; c < 8; ++c) {
      if (m248) Dct248Column(blk + c, tmp + c, 15);
      else Dct8(blk + c, 8, tmp + c, 15);
    }
    for (int i = 0; i < 64; ++i) blk[i] = tmp[i];
  }
}

namespace dvenc {
// The column shift of 14 leaves results twice as large as in DV_ForwardDctColumns: for a flat
// block of 100, the DC is 395 here and 197 there. The input block is left unchanged.
void ForwardDctBlock(const int32_t* in, int32_t* out, bool mode248) {
  int32_t rows[64];
  for (int r = 0; r < 8; ++r) Dct8(in + 8 * r, 1, rows + 8 * r, 17);
  for (int c = 0; c < 8; ++c) {
    if (mode248) Dct248Column(rows + c, out + c, 14);
    else Dct8(rows + c, 8, out + c, 14);
  }
}
}  // namespace dvenc
