#include "mpeg2/intraslices.h"

#include <cmath>
#include <cstdlib>

#include "mpeg2/headers.h"
#include "mpeg2/vlctables.h"

namespace {

constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// The default intra quantiser matrix, natural order.
constexpr uint8_t kIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                      19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                      22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                      26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
constexpr int kDcMultiplier = 8 >> kMpeg2IntraDcPrecision;
constexpr int kDcPredictorReset = 128 << kMpeg2IntraDcPrecision;
constexpr int kDcMax = (256 << kMpeg2IntraDcPrecision) - 1;
// The rounding of AC levels: below one half, which saves bits on the small
// levels for less than it costs in error.
constexpr float kAcRounding = 0.375f;
constexpr uint8_t kFirstSliceCode = 0x01;

struct DctBasis {
  float c[8][8];   // c[u][x]
  float t[8][8];   // t[x][u]: the same, transposed for the row pass
  DctBasis() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x) {
        c[u][x] = float((u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16));
        t[x][u] = c[u][x];
      }
  }
};
const DctBasis kBasis;

// Reciprocals of the quantiser steps of each code: 16 / (W x quantiser_scale).
struct StepTable {
  float reciprocal[kMpeg2MaxQuantiserCode + 1][64];
  StepTable() {
    for (int q = kMpeg2MinQuantiserCode; q <= kMpeg2MaxQuantiserCode; ++q)
      for (int i = 0; i < 64; ++i) reciprocal[q][i] = 16.0f / (float(kIntraMatrix[i]) * float(2 * q));
  }
};
const StepTable kSteps;

int SizeOf(int value) {
  int magnitude = std::abs(value), size = 0;
  while (magnitude) {
    ++size;
    magnitude >>= 1;
  }
  return size;
}

void PutDc(int differential, const Mpeg2Code* sizes, Mpeg2BitPacker* out) {
  const int size = SizeOf(differential);
  out->Put(sizes[size].bits, sizes[size].length);
  if (size) out->Put(uint32_t(differential > 0 ? differential : differential + (1 << size) - 1), size);
}

void EncodeBlock(const uint8_t* pixels, ptrdiff_t pitch, int quantiserCode, const Mpeg2Code* dcSizes,
                 int* predictor, Mpeg2BitPacker* out) {
  int16_t samples[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) samples[y * 8 + x] = pixels[y * pitch + x];
  float coefficients[64];
  Mpeg2_ForwardDct(samples, coefficients);

  int dc = int(std::lround(coefficients[0] / float(kDcMultiplier)));
  dc = dc < 0 ? 0 : dc > kDcMax ? kDcMax : dc;
  PutDc(dc - *predictor, dcSizes, out);
  *predictor = dc;

  // Levels of all 64 first (a loop the compiler vectorises), then the scan.
  const float* reciprocal = kSteps.reciprocal[quantiserCode];
  int32_t levels[64];
  for (int i = 0; i < 64; ++i) {
    const float scaled = coefficients[i] * reciprocal[i];
    const int32_t magnitude = int32_t(std::fabs(scaled) + kAcRounding);
    levels[i] = scaled < 0 ? -magnitude : magnitude;
  }
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    int level = levels[kZigzag[k]];
    if (level == 0) {
      ++run;
      continue;
    }
    const bool negative = level < 0;
    if (negative) level = -level;
    if (level > kMpeg2MaxLevel) level = kMpeg2MaxLevel;
    const Mpeg2Code code = Mpeg2_AcCode(run, level);
    if (code.length) {
      out->Put((uint32_t(code.bits) << 1) | (negative ? 1u : 0u), code.length + 1);
    } else {
      out->Put(kMpeg2Escape.bits, kMpeg2Escape.length);
      out->Put(uint32_t(run), 6);
      out->Put(uint32_t(negative ? -level : level) & 0xFFF, 12);
    }
    run = 0;
  }
  out->Put(kMpeg2EndOfBlock.bits, kMpeg2EndOfBlock.length);
}

}  // namespace

// Both passes accumulate whole rows of eight, which the compiler keeps in vector registers.
void Mpeg2_ForwardDct(const int16_t in[64], float out[64]) {
  float rows[64];
  for (int y = 0; y < 8; ++y) {
    float acc[8] = {};
    for (int x = 0; x < 8; ++x) {
      const float sample = float(in[y * 8 + x]);
      for (int u = 0; u < 8; ++u) acc[u] += sample * kBasis.t[x][u];
    }
    for (int u = 0; u < 8; ++u) rows[y * 8 + u] = acc[u];
  }
  for (int v = 0; v < 8; ++v) {
    float acc[8] = {};
    for (int y = 0; y < 8; ++y) {
      const float weight = kBasis.c[v][y];
      for (int u = 0; u < 8; ++u) acc[u] += weight * rows[y * 8 + u];
    }
    for (int u = 0; u < 8; ++u) out[v * 8 + u] = acc[u];
  }
}

void Mpeg2_EncodeSlice(const Mpeg2Planes& planes, int row, int quantiserCode, Mpeg2BitPacker* out) {
  if (quantiserCode < kMpeg2MinQuantiserCode) quantiserCode = kMpeg2MinQuantiserCode;
  if (quantiserCode > kMpeg2MaxQuantiserCode) quantiserCode = kMpeg2MaxQuantiserCode;
  out->PutStartCode(uint8_t(kFirstSliceCode + row));
  out->Put(uint32_t(quantiserCode), 5);
  out->Put(0, 1);  // extra_bit_slice
  int predictors[3] = {kDcPredictorReset, kDcPredictorReset, kDcPredictorReset};
  for (int mb = 0; mb < planes.macroblocksWide; ++mb) {
    out->Put(1, 1);  // macroblock_address_increment 1
    out->Put(1, 1);  // macroblock_type: intra, the slice's quantiser
    const uint8_t* y = planes.y + ptrdiff_t(row) * 16 * planes.yPitch + mb * 16;
    EncodeBlock(y, planes.yPitch, quantiserCode, kMpeg2DcSizeLuma, &predictors[0], out);
    EncodeBlock(y + 8, planes.yPitch, quantiserCode, kMpeg2DcSizeLuma, &predictors[0], out);
    EncodeBlock(y + 8 * planes.yPitch, planes.yPitch, quantiserCode, kMpeg2DcSizeLuma, &predictors[0], out);
    EncodeBlock(y + 8 * planes.yPitch + 8, planes.yPitch, quantiserCode, kMpeg2DcSizeLuma, &predictors[0], out);
    const ptrdiff_t chroma = ptrdiff_t(row) * 8 * planes.chromaPitch + mb * 8;
    EncodeBlock(planes.cb + chroma, planes.chromaPitch, quantiserCode, kMpeg2DcSizeChroma, &predictors[1], out);
    EncodeBlock(planes.cr + chroma, planes.chromaPitch, quantiserCode, kMpeg2DcSizeChroma, &predictors[2], out);
  }
  out->AlignWithZeros();
}
