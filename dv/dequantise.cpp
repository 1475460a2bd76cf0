/*
 * Turns the run and amplitude codes of a block into coefficients placed where an inverse transform
 * reads them. Two table sets are filled at start-up from the constant scans, areas, shifts and
 * weights, so that the block loops need one lookup per code. The 32-bit, saturated 16-bit and
 * paired forms use the weighted multipliers, while the SSE2 segment form applies the shifts alone.
 * The accessors give other decoders the same steps by scan index.
 */
#include <cstring>

#include "dv/decode.h"

namespace {

constexpr uint8_t kZigzag88[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Scan indices go in pairs: an even one lies in rows 0-3 and the next one 32 positions further on,
// in rows 4-7.
constexpr uint8_t kScan248[64] = {0,  32, 1,  33, 8,  40, 2,  34, 9,  41, 16, 48, 24, 56, 17, 49,
                                  10, 42, 3,  35, 4,  36, 11, 43, 18, 50, 25, 57, 26, 58, 19, 51,
                                  12, 44, 5,  37, 6,  38, 13, 45, 20, 52, 27, 59, 28, 60, 21, 53,
                                  14, 46, 7,  39, 15, 47, 22, 54, 29, 61, 30, 62, 23, 55, 31, 63};
// The area tables are indexed by raster position, not by scan index, so the scan has to be applied
// first.
constexpr uint8_t kArea88[64] = {0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 1, 1, 1, 2, 2, 2, 0, 1, 1, 1, 2, 2,
                                 2, 3, 1, 1, 1, 2, 2, 2, 3, 3, 1, 1, 2, 2, 2, 3, 3, 3, 1, 2, 2, 2,
                                 3, 3, 3, 3, 2, 2, 2, 3, 3, 3, 3, 3, 2, 2, 3, 3, 3, 3, 3, 3};
constexpr uint8_t kArea248[64] = {0, 0, 1, 1, 1, 2, 2, 3, 0, 1, 1, 2, 2, 2, 3, 3, 1, 1, 2, 2, 2, 3,
                                  3, 3, 1, 2, 2, 2, 3, 3, 3, 3, 0, 0, 1, 1, 2, 2, 2, 3, 0, 1, 1, 2,
                                  2, 2, 3, 3, 1, 1, 2, 2, 2, 3, 3, 3, 1, 2, 2, 3, 3, 3, 3, 3};
// Indexed by QNO, class and area. The shifts shrink as QNO grows: up to 5 at QNO 0, while at QNO
// 15 only class 3 still shifts, by 1.
constexpr uint8_t kShift[16][4][4] = {
    {{1, 2, 2, 3}, {2, 3, 3, 4}, {3, 3, 4, 4}, {4, 4, 5, 5}}, {{1, 2, 2, 3}, {2, 2, 3, 3}, {3, 3, 4, 4}, {3, 4, 4, 5}},
    {{1, 1, 2, 2}, {2, 2, 3, 3}, {2, 3, 3, 4}, {3, 4, 4, 5}}, {{1, 1, 2, 2}, {1, 2, 2, 3}, {2, 3, 3, 4}, {3, 3, 4, 4}},
    {{0, 1, 1, 2}, {1, 2, 2, 3}, {2, 2, 3, 3}, {3, 3, 4, 4}}, {{0, 1, 1, 2}, {1, 1, 2, 2}, {2, 2, 3, 3}, {2, 3, 3, 4}},
    {{0, 0, 1, 1}, {1, 1, 2, 2}, {1, 2, 2, 3}, {2, 3, 3, 4}}, {{0, 0, 1, 1}, {0, 1, 1, 2}, {1, 2, 2, 3}, {2, 2, 3, 3}},
    {{0, 0, 0, 1}, {0, 1, 1, 2}, {1, 1, 2, 2}, {2, 2, 3, 3}}, {{0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 2, 2}, {1, 2, 2, 3}},
    {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 1, 1, 2}, {1, 2, 2, 3}}, {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 2}, {1, 1, 2, 2}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 2, 2}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 2}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}}};
constexpr int32_t kWeight88[64] = {
    32768, 16704, 17733, 18204, 18724, 19265, 21406, 22725, 16704, 17032, 18081, 18561, 19091, 19642, 21826, 23170,
    17733, 18081, 19195, 19704, 20267, 20852, 23170, 24597, 18204, 18561, 19704, 20228, 20805, 21406, 23785, 25250,
    18724, 19091, 20267, 20805, 21399, 22017, 24464, 25971, 19265, 19642, 20852, 21406, 22017, 22653, 25171, 26722,
    21406, 21826, 23170, 23785, 24464, 25171, 27969, 29691, 22725, 23170, 24597, 25250, 25971, 26722, 29691, 31520};
// The lower 32 weights repeat the upper 32 except at position 32, which has 16384 where position 0
// has 32768.
constexpr int32_t kWeight248[64] = {
    32768, 16704, 17733, 18204, 18724, 19265, 21406, 22725, 17733, 18081, 19195, 19704, 20267, 20852, 23170, 24597,
    18724, 19091, 20267, 20805, 21399, 22017, 24464, 25971, 21406, 21826, 23170, 23785, 24464, 25171, 27969, 29691,
    16384, 16704, 17733, 18204, 18724, 19265, 21406, 22725, 17733, 18081, 19195, 19704, 20267, 20852, 23170, 24597,
    18724, 19091, 20267, 20805, 21399, 22017, 24464, 25971, 21406, 21826, 23170, 23785, 24464, 25171, 27969, 29691};

// Per mode, QNO and class: for each scan index, the raster position and weight << shift;
// and the same with the position in the transposed block (column by column).
using ScanStep = DVScanStep;
struct DequantTables {
  ScanStep step[2][16][4][64];
  ScanStep transposed[2][16][4][64];
  DequantTables() {
    for (int mode = 0; mode < 2; ++mode)
      for (int q = 0; q < 16; ++q)
        for (int c = 0; c < 4; ++c)
          for (int n = 0; n < 64; ++n) {
            const int p = mode ? kScan248[n] : kZigzag88[n];
            const int area = mode ? kArea248[p] : kArea88[p];
            const int32_t w = mode ? kWeight248[p] : kWeight88[p];
            // For example, 8-8 mode, QNO 0, class 0, scan index 1: position 1, area 0, shift 1, so
            // the multiplier is 16704 << 1 = 33408. An amplitude of 3 then gives 100224 >> 9 =
            // 195.
            step[mode][q][c][n] = {w << kShift[q][c][area], p};
            // Row and column change places: position 8 (row 1, column 0) becomes 1.
            transposed[mode][q][c][n] = {w << kShift[q][c][area], (p & 7) * 8 + (p >> 3)};
          }
  }
};
// Filled by a constructor at run time, so static initialisers in other source files must not rely
// on it: their order relative to this one is not fixed.
const DequantTables g_tables;

// Unweighted form of the SSE2 set: per mode, QNO and class, for each scan index, the
// shift and the position in SIMD order (row frequencies 0, 4, 2, 6, 1, 3, 5, 7).
using ShiftStep = DVShiftStep;
struct UnweightedTables {
  ShiftStep step[2][16][4][64];
  UnweightedTables() {
    constexpr uint8_t kSimdPos[8] = {0, 4, 2, 5, 1, 6, 3, 7};  // frequency -> position
    for (int mode = 0; mode < 2; ++mode)
      for (int q = 0; q < 16; ++q)
        for (int c = 0; c < 4; ++c)
          for (int n = 0; n < 64; ++n) {
            const int p = mode ? kScan248[n] : kZigzag88[n];
            const int area = mode ? kArea248[p] : kArea88[p];
            // The row bits stay and only the column is remapped: position 9 (row 1, frequency 1)
            // becomes 8 + 4 = 12.
            step[mode][q][c][n] = {kShift[q][c][area], uint8_t((p & ~7) | kSimdPos[p & 7])};
          }
  }
};
const UnweightedTables g_unweighted;

}  // namespace

// Expects mode248 as 0 or 1. The mode bit as stored in modeClass (0 or 4) must be shifted down
// first, since 4 & 1 would select the 8-8 table.
const DVScanStep* DV_DequantSteps(int mode248, uint32_t qno, int cls) {
  return g_tables.transposed[mode248 & 1][qno & 15][cls & 3];
}

const DVShiftStep* DV_UnweightedSteps(int mode248, uint32_t qno, int cls) {
  return g_unweighted.step[mode248 & 1][qno & 15][cls & 3];
}

// Writes only the DC and the coded positions, so the caller must pass a zeroed block. The
// multiplier stays below 2^20, which keeps the products within 32 bits for amplitudes up to 2047
// either way.
void DV_DequantiseBlock(const DVBlockBuffer* b, uint32_t qno, int32_t* out) {
  const int mode = (b->modeClass >> 2) & 1;
  const ScanStep* steps = g_tables.step[mode][qno & 15][b->modeClass & 3];
  // Sign-extends the 9-bit DC field: 0x1FF becomes -1, and the next line scales it by 64 to -64.
  const int32_t dc = int32_t(b->dc << 23) >> 23;
  out[0] = (dc * 32768) >> 9;
  int n = 1;
  for (int j = 0; j < 64 && b->entry[j][0] != DV_EOB_RUN; ++j) {
    // The run counts the zero coefficients skipped before this one. Runs of 0 and then 2 land on
    // scan indices 1 and 4.
    n += b->entry[j][0];
    // A run that leaves the block ends it here. The coefficients already stored are kept, and the
    // table is not read out of range.
    if (n > 63 || n < 1) break;
    const ScanStep s = steps[n];
    // The arithmetic shift rounds towards minus infinity, so amplitudes 3 and -3 need not give
    // opposite values: with multiplier 33408 they give 195 and -196.
    out[s.pos] = (b->entry[j][1] * s.mul) >> 9;
    ++n;
  }
}

void DV_DequantiseBlock16(const DVBlockBuffer* b, uint32_t qno, int16_t* out) {
  std::memset(out, 0, 64 * sizeof(int16_t));
  // Clamps instead of wrapping: amplitude 100 with the multiplier 31520 << 5 gives 197000, which
  // is stored as 32767. The DC cannot reach the limits, as it spans -16384 to 16320.
  const auto sat = [](int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
  const int mode = (b->modeClass >> 2) & 1;
  const ScanStep* steps = g_tables.step[mode][qno & 15][b->modeClass & 3];
  const int32_t dc = int32_t(b->dc << 23) >> 23;
  out[0] = sat((dc * 32768) >> 9);
  int n = 1;
  for (int j = 0; j < 64 && b->entry[j][0] != DV_EOB_RUN; ++j) {
    n += b->entry[j][0];
    if (n > 63 || n < 1) break;
    const ScanStep s = steps[n];
    out[s.pos] = sat((b->entry[j][1] * s.mul) >> 9);
    ++n;
  }
}

// Fills one lane of 64 interleaved pairs and leaves the other alone, so it is called once per
// chroma block on the same 128 values, zeroed beforehand. Class may differ between the two blocks,
// but the DCT mode must match because one transform handles both lanes.
void DV_DequantiseBlockPaired(const DVBlockBuffer* b, uint32_t qno, int32_t* pairs, int lane) {
  const int mode = (b->modeClass >> 2) & 1;
  const ScanStep* steps = g_tables.step[mode][qno & 15][b->modeClass & 3];
  const int32_t dc = int32_t(b->dc << 23) >> 23;
  pairs[lane] = (dc * 32768) >> 9;
  int n = 1;
  for (int j = 0; j < 64 && b->entry[j][0] != DV_EOB_RUN; ++j) {
    n += b->entry[j][0];
    if (n > 63 || n < 1) break;
    const ScanStep s = steps[n];
    pairs[2 * s.pos + lane] = (b->entry[j][1] * s.mul) >> 9;
    ++n;
  }
}

void DV_Dequantise(const DVMacroblockDesc* mb, DVMacroblockBuffer* work) {
  std::memset(work, 0, sizeof(*work));
  for (int k = 0; k < 6; ++k) DV_DequantiseBlock(mb->blocks[k], mb->qno, work->block[k]);
}

// The output arrays must hold 5 QNO values and 30 modes, the latter six per macroblock in block
// order.
void DV_DequantiseSegment_SSE2(const DVMacroblockDesc* mb, DVMacroblockBuffer* work, uint32_t* modes,
                               uint32_t* qnoScaled) {
  for (int m = 0; m < 5; ++m) {
    const uint32_t qno = mb[m].qno & 15;
    qnoScaled[m] = qno * 64;
    for (int k = 0; k < 6; ++k) {
      const DVBlockBuffer* b = mb[m].blocks[k];
      int32_t* out = work[m].block[k];
      std::memset(out, 0, sizeof(work[m].block[k]));
      const int mode = (b->modeClass >> 2) & 1;
      // Kept as 0 or 4, unlike the 0 or 1 used above to index the table.
      modes[6 * m + k] = b->modeClass & 4;
      const ShiftStep* steps = g_unweighted.step[mode][qno][b->modeClass & 3];
      out[0] = (int32_t(b->dc << 23) >> 23) * 2;
      int n = 1;
      for (int j = 0; j < 64 && b->entry[j][0] != DV_EOB_RUN; ++j) {
        n += b->entry[j][0];
        if (n > 63 || n < 1) break;
        const ShiftStep s = steps[n];
        // Shifting as unsigned keeps negative amplitudes well defined: -3 with shift 2 gives -12.
        out[s.pos] = int32_t(uint32_t(b->entry[j][1]) << s.shift);
        ++n;
      }
    }
  }
}
