#include "mpeg2/intraslices.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdlib>

#include "kernel/base/qzcpu.h"
#include "kernel/maths/fastdct8.h"
#include "mpeg2/headers.h"
#include "mpeg2/scantables.h"
#include "mpeg2/vlctables.h"

namespace {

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

// The fast transform's outputs are the DCT's times 8 a[u] a[v], with a[0] = 1
// and a[k] = sqrt(2) cos(k pi / 16); the quantiser steps take the factor back.
struct AanScale {
  float factor[64];  // natural order: what turns a fast output into the DCT's
  AanScale() {
    double a[8];
    a[0] = 1.0;
    for (int k = 1; k < 8; ++k) a[k] = std::sqrt(2.0) * std::cos(k * 3.14159265358979323846 / 16);
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) factor[v * 8 + u] = float(1.0 / (8.0 * a[u] * a[v]));
  }
};
const AanScale kAan;

// Reciprocals of the quantiser steps of each code, 16 / (W x quantiser_scale),
// with the fast transform's factor folded in.
struct StepTable {
  alignas(16) float reciprocal[kMpeg2MaxQuantiserCode + 1][64];
  StepTable() {
    for (int q = kMpeg2MinQuantiserCode; q <= kMpeg2MaxQuantiserCode; ++q)
      for (int i = 0; i < 64; ++i)
        reciprocal[q][i] = kAan.factor[i] * 16.0f / (float(kMpeg2DefaultIntraMatrix[i]) * float(2 * q));
  }
};
const StepTable kSteps;

const Mpeg2AcGrid& kGrid = Mpeg2_AcGrid();

// Every x86-64 processor has SSE2; the transform and quantiser take AVX2 where there is one.
const bool kAvx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;

// Where each coefficient of natural order comes in the zigzag scan.
struct ScanPositions {
  uint8_t at[64];
  ScanPositions() {
    for (int k = 0; k < 64; ++k) at[kMpeg2Zigzag[k]] = uint8_t(k);
  }
};
const ScanPositions kScanOf;

// One 8-point pass of the fast transform on four lanes at once.
inline void FastDct8(__m128* d) {
  QzFastDct8(
      d, [](__m128 a, __m128 b) { return _mm_add_ps(a, b); }, [](__m128 a, __m128 b) { return _mm_sub_ps(a, b); },
      [](__m128 a, float b) { return _mm_mul_ps(a, _mm_set1_ps(b)); });
}

// Transposes the 8 x 8 block held as rows of two halves (r[2y] columns 0-3,
// r[2y + 1] columns 4-7), one 4 x 4 quarter at a time.
inline void Transpose(__m128* r) {
  __m128 a0 = r[0], a1 = r[2], a2 = r[4], a3 = r[6];
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  __m128 b0 = r[1], b1 = r[3], b2 = r[5], b3 = r[7];
  _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
  __m128 c0 = r[8], c1 = r[10], c2 = r[12], c3 = r[14];
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  __m128 d0 = r[9], d1 = r[11], d2 = r[13], d3 = r[15];
  _MM_TRANSPOSE4_PS(d0, d1, d2, d3);
  r[0] = a0, r[2] = a1, r[4] = a2, r[6] = a3;
  r[1] = c0, r[3] = c1, r[5] = c2, r[7] = c3;
  r[8] = b0, r[10] = b1, r[12] = b2, r[14] = b3;
  r[9] = d0, r[11] = d1, r[13] = d2, r[15] = d3;
}

// The bits of the magnitude of `value` (0 for 0).
int SizeOf(int value) {
  const unsigned magnitude = unsigned(std::abs(value));
  return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

void PutDc(int differential, const Mpeg2Code* sizes, Mpeg2BitPacker* out) {
  const int size = SizeOf(differential);
  out->Put(sizes[size].bits, sizes[size].length);
  if (size) out->Put(uint32_t(differential > 0 ? differential : differential + (1 << size) - 1), size);
}

void EncodeBlock(const uint8_t* pixels, ptrdiff_t pitch, int quantiserCode, const Mpeg2Code* dcSizes,
                 int* predictor, Mpeg2BitPacker* out) {
  alignas(16) float coefficients[64];
  if (kAvx2) {
    Mpeg2_ForwardDctScaled_Avx2(pixels, pitch, coefficients);
  } else {
    Mpeg2_ForwardDctScaled(pixels, pitch, coefficients);
  }

  // Rounded to nearest by the processor (a library call here costs more than the block's transform).
  int dc = _mm_cvtss_si32(_mm_set_ss(coefficients[0] * kAan.factor[0] / float(kDcMultiplier)));
  dc = dc < 0 ? 0 : dc > kDcMax ? kDcMax : dc;
  PutDc(dc - *predictor, dcSizes, out);
  *predictor = dc;

  // Levels of all 64, four at a time in the transform's order (the
  // magnitude rounded, then the sign put back), with a mask of those not
  // zero; the mask is then turned to scan order, and the runs are walked
  // between the levels it marks.
  const float* reciprocal = kSteps.reciprocal[quantiserCode];
  alignas(16) int32_t natural[64];
  const __m128 rounding = _mm_set1_ps(kAcRounding);
  const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128i zero = _mm_setzero_si128();
  uint64_t inNatural = 0;
  if (kAvx2) inNatural = Mpeg2_QuantiseLevels_Avx2(coefficients, reciprocal, kAcRounding, natural);
  for (int i = 0; i < 64 && !kAvx2; i += 4) {
    const __m128 scaled = _mm_mul_ps(_mm_load_ps(coefficients + i), _mm_load_ps(reciprocal + i));
    const __m128i magnitude = _mm_cvttps_epi32(_mm_add_ps(_mm_and_ps(scaled, magnitudeBits), rounding));
    const __m128i negative = _mm_castps_si128(_mm_cmplt_ps(scaled, _mm_setzero_ps()));
    _mm_store_si128(reinterpret_cast<__m128i*>(natural + i),
                    _mm_sub_epi32(_mm_xor_si128(magnitude, negative), negative));
    const int isZero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(magnitude, zero)));
    inNatural |= uint64_t(~isZero & 0xF) << i;
  }
  inNatural &= ~uint64_t(1);  // the DC is coded apart
  uint64_t nonzero = 0;
  for (; inNatural; inNatural &= inNatural - 1) nonzero |= uint64_t(1) << kScanOf.at[__builtin_ctzll(inNatural)];
  int last = 0;
  while (nonzero) {
    const int k = __builtin_ctzll(nonzero);
    nonzero &= nonzero - 1;
    const int run = k - last - 1;
    last = k;
    int level = natural[kMpeg2Zigzag[k]];
    const bool negative = level < 0;
    if (negative) level = -level;
    if (level > kMpeg2MaxLevel) level = kMpeg2MaxLevel;
    const Mpeg2Code code = run < kMpeg2TableRuns && level < kMpeg2TableLevels ? kGrid.code[run][level] : Mpeg2Code{0, 0};
    if (code.length) {
      out->Put((uint32_t(code.bits) << 1) | (negative ? 1u : 0u), code.length + 1);
    } else {
      out->Put(kMpeg2Escape.bits, kMpeg2Escape.length);
      out->Put(uint32_t(run), 6);
      out->Put(uint32_t(negative ? -level : level) & 0xFFF, 12);
    }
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

void Mpeg2_ForwardDctScaled(const uint8_t* pixels, ptrdiff_t pitch, float out[64]) {
  __m128 r[16];
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y) {
    const __m128i bytes = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + y * pitch)), zero);
    r[2 * y] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(bytes, zero));
    r[2 * y + 1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(bytes, zero));
  }
  // Down the columns (the rows are the eight inputs), four columns a pass;
  // then the same across the rows of the transposed block, and back.
  for (int pass = 0; pass < 2; ++pass) {
    for (int half = 0; half < 2; ++half) {
      __m128 d[8];
      for (int y = 0; y < 8; ++y) d[y] = r[2 * y + half];
      FastDct8(d);
      for (int y = 0; y < 8; ++y) r[2 * y + half] = d[y];
    }
    Transpose(r);
  }
  for (int v = 0; v < 8; ++v) {
    _mm_store_ps(out + v * 8, r[2 * v]);
    _mm_store_ps(out + v * 8 + 4, r[2 * v + 1]);
  }
}

float Mpeg2_FastDctFactor(int index) { return kAan.factor[index]; }

void Mpeg2_EncodeSlice(const Mpeg2Planes& planes, int row, int quantiserCode, Mpeg2BitPacker* out) {
  if (quantiserCode < kMpeg2MinQuantiserCode) quantiserCode = kMpeg2MinQuantiserCode;
  if (quantiserCode > kMpeg2MaxQuantiserCode) quantiserCode = kMpeg2MaxQuantiserCode;
  out->PutStartCode(uint8_t(kFirstSliceCode + row));
  out->Put(uint32_t(quantiserCode), 5);
  out->Put(0, 1);  // extra_bit_slice
  int predictors[3] = {kDcPredictorReset, kDcPredictorReset, kDcPredictorReset};
  for (int mb = 0; mb < planes.macroblocksWide; ++mb) {
    out->Put(3, 2);  // macroblock_address_increment 1, macroblock_type intra with the slice's quantiser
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
