// The variable-length codes of intra pictures: the DC size codes of
// luminance and chrominance and the run/level codes of the AC coefficients
// (DCT coefficient table zero), with the escape for the pairs it lacks.
#pragma once

#include <cstdint>

struct Mpeg2Code {
  uint16_t bits;
  uint8_t length;  // 0: not in the table
};

// dct_dc_size codes for sizes 0 to 11.
extern const Mpeg2Code kMpeg2DcSizeLuma[12];
extern const Mpeg2Code kMpeg2DcSizeChroma[12];

constexpr int kMpeg2TableRuns = 32;
constexpr int kMpeg2TableLevels = 41;
// The code of (run, |level|) in table zero without its sign bit; length 0
// when the pair takes the escape.
Mpeg2Code Mpeg2_AcCode(int run, int level);
// The same as a table by run and level (runs 0 to 31, levels 1 to 40), for
// the encoder's inner loop.
struct Mpeg2AcGrid {
  Mpeg2Code code[kMpeg2TableRuns][kMpeg2TableLevels];
};
const Mpeg2AcGrid& Mpeg2_AcGrid();

constexpr Mpeg2Code kMpeg2EndOfBlock = {0x2, 2};  // "10"
constexpr Mpeg2Code kMpeg2Escape = {0x1, 6};      // "0000 01"
constexpr int kMpeg2MaxLevel = 2047;              // the escape's 12-bit level
