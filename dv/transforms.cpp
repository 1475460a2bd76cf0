/*
 * Portable inverse DCTs of 8x8 blocks, done in place as a row pass followed by a column pass.
 * Products carry 14 fraction bits; the row pass drops 13 and the column pass 15, so one extra bit
 * of precision survives between them. The 2-4-8 forms share the row pass and differ in the
 * columns, where sums and differences of two 4-row halves give the two fields. The half-size forms
 * average neighbouring columns and keep the first field's lines.
 */
#include "dv/transforms.h"

namespace {

// Ck is cos(k * pi / 16) scaled by 16384; C4 = 0.70711 * 16384 = 11585.
constexpr int C1 = 16069, C2 = 15136, C3 = 13623, C4 = 11585, C5 = 9102, C6 = 6269, C7 = 3196;

// One 8-point inverse transform of x[0], x[s], ..., x[7s], each output shifted by sh.
inline void Idct8(int32_t* x, int s, int sh) {
  // All eight inputs are copied before the first store, since the outputs overwrite them. Outputs
  // k and 7 - k share an even part and take the odd part with opposite signs.
  const int64_t x0 = x[0], x1 = x[s], x2 = x[2 * s], x3 = x[3 * s], x4 = x[4 * s], x5 = x[5 * s], x6 = x[6 * s],
                x7 = x[7 * s];
  const int64_t f = x1 * C1 + x3 * C3 + x5 * C5 + x7 * C7;
  const int64_t g = x2 * C2 + x6 * C6;
  const int64_t h = (x0 + x4) * C4;
  const int64_t l = x1 * C3 - x3 * C7 - x5 * C1 - x7 * C5;
  const int64_t g2 = x2 * C6 - x6 * C2;
  const int64_t ss = (x0 - x4) * C4;
  const int64_t m = x1 * C5 - x3 * C1 + x5 * C7 + x7 * C3;
  const int64_t q = x1 * C7 - x3 * C5 + x5 * C3 - x7 * C1;
  x[0] = int32_t((f + g + h) >> sh);
  x[s] = int32_t((l + g2 + ss) >> sh);
  x[2 * s] = int32_t((m + ss - g2) >> sh);
  x[3 * s] = int32_t((q + h - g) >> sh);
  x[4 * s] = int32_t((h - q - g) >> sh);
  x[5 * s] = int32_t((ss - m - g2) >> sh);
  x[6 * s] = int32_t((g2 + ss - l) >> sh);
  x[7 * s] = int32_t((g + h - f) >> sh);
}

// The 2-4-8 column pass of column c; writes the first field only when firstOnly.
inline void Column248(int32_t* b, int c, bool firstOnly) {
  const int64_t a0 = b[c], a1 = b[8 + c], a2 = b[16 + c], a3 = b[24 + c];
  const int64_t d0 = b[32 + c], d1 = b[40 + c], d2 = b[48 + c], d3 = b[56 + c];
  const int64_t G = a3 + d3, H = a1 + d1, L = (a2 + d2) * C4, M = (a0 + d0) * C4;
  const int64_t E = a3 - d3, D = a1 - d1, S2 = (a2 - d2) * C4, S = (a0 - d0) * C4;
  b[c] = int32_t((G * C6 + H * C2 + L + M) >> 15);
  b[16 + c] = int32_t((H * C6 + M - G * C2 - L) >> 15);
  b[32 + c] = int32_t((G * C2 + M - H * C6 - L) >> 15);
  b[48 + c] = int32_t((L + M - G * C6 - H * C2) >> 15);
  if (firstOnly) return;
  b[8 + c] = int32_t((E * C6 + D * C2 + S2 + S) >> 15);
  b[24 + c] = int32_t((D * C6 + S - E * C2 - S2) >> 15);
  b[40 + c] = int32_t((E * C2 + S - D * C6 - S2) >> 15);
  b[56 + c] = int32_t((S2 + S - E * C6 - D * C2) >> 15);
}

// Half-size row: four outputs, each the mean of two neighbouring full outputs.
inline void HalfRow(int32_t* x) {
  static constexpr int W[8][4] = {{11585, 11585, 11585, 11585}, {14846, 6149, -6149, -14846},
                                  {10703, -10703, -10703, 10703}, {5213, -12586, 12586, -5213},
                                  {0, 0, 0, 0},                   {-3483, 8410, -8410, 3483},
                                  {-4433, 4433, 4433, -4433},     {-2953, -1223, 1223, 2953}};
  int64_t out[4] = {0, 0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    // Coefficient 4 enters the two outputs of each pair with opposite signs, so its mean is zero.
    if (k == 4 || !x[k]) continue;
    for (int j = 0; j < 4; ++j) out[j] += int64_t(x[k]) * W[k][j];
  }
  for (int j = 0; j < 4; ++j) x[j] = int32_t(out[j] >> 13);
}

// Rows 0, 2, 4, 6 of the 8-8 column pass of column c.
inline void HalfColumn88(int32_t* b, int c) {
  // The copy lets the full transform run without touching the odd rows of the block.
  int32_t t[8];
  for (int r = 0; r < 8; ++r) t[r] = b[8 * r + c];
  Idct8(t, 1, 15);
  b[c] = t[0];
  b[16 + c] = t[2];
  b[32 + c] = t[4];
  b[48 + c] = t[6];
}

}  // namespace

void DV_Idct88(int32_t* b) {
  // Rows must come first, as the shifts differ. A lone first coefficient of 64 gives 64 * 11585 >>
  // 13 = 90 across row 0, then 90 * 11585 >> 15 = 31 everywhere.
  for (int r = 0; r < 8; ++r) Idct8(b + 8 * r, 1, 13);
  for (int c = 0; c < 8; ++c) Idct8(b + c, 8, 15);
}

void DV_Idct248(int32_t* b) {
  for (int r = 0; r < 8; ++r) Idct8(b + 8 * r, 1, 13);
  for (int c = 0; c < 8; ++c) Column248(b, c, false);
}

void DV_IdctHalf88(int32_t* b) {
  for (int r = 0; r < 8; ++r) HalfRow(b + 8 * r);
  for (int c = 0; c < 4; ++c) HalfColumn88(b, c);
}

void DV_IdctHalf248(int32_t* b) {
  for (int r = 0; r < 8; ++r) HalfRow(b + 8 * r);
  for (int c = 0; c < 4; ++c) Column248(b, c, true);
}
