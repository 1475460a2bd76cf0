#include "kernel/fileio/systemdecoders/yuvtobgra.h"

#include <immintrin.h>
#include <smmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/qzroundbyte.h"

namespace {

constexpr uint8_t kOpaque = 0xFF;

struct LumaWeights {
  double red;
  double blue;
};

constexpr LumaWeights kBt601 = {0.299, 0.114};
constexpr LumaWeights kBt709 = {0.2126, 0.0722};

constexpr double kStudioBlack = 16.0, kStudioLumaSpan = 219.0, kStudioChromaSpan = 224.0;
constexpr double kFullSpan = 255.0, kChromaZero = 128.0;

// The cubic the chroma is interpolated with, and where a chroma sample sits:
// output sample i of a doubled axis lies at (i + 0.5) / 2 - 0.5 in chroma samples.
constexpr double kCubicParameter = -0.6;

double Cubic(double d) {
  const double a = kCubicParameter;
  d = std::fabs(d);
  if (d < 1.0) return ((a + 2.0) * d - (a + 3.0)) * d * d + 1.0;
  if (d < 2.0) return ((a * d - 5.0 * a) * d + 8.0 * a) * d - 4.0 * a;
  return 0.0;
}

struct RealCoefficients {
  double luma, crToRed, cbToGreen, crToGreen, cbToBlue, inBlack, outBlack;
};

RealCoefficients RealFor(const QzYuvConversion& k) {
  const LumaWeights w = k.matrix == QzYuvMatrix::Bt709 ? kBt709 : kBt601;
  const double green = 1.0 - w.red - w.blue;
  const bool studioIn = k.range == QzYuvRange::Studio;
  const bool studioOut = k.levels == QzRgbLevels::Studio;
  // The codes' own spans in and out: studio luma 219 and chroma 224 wide, full 255.
  const double lumaIn = studioIn ? kStudioLumaSpan : kFullSpan, chromaIn = studioIn ? kStudioChromaSpan : kFullSpan;
  // Studio RGB keeps the colour differences at their size (the DV codec's unit gain).
  const double lumaOut = studioOut ? kStudioLumaSpan : kFullSpan, chromaOut = studioOut ? kStudioChromaSpan : kFullSpan;
  const double chromaScale = chromaOut / chromaIn;
  RealCoefficients c;
  c.luma = lumaOut / lumaIn;
  c.crToRed = 2.0 * (1.0 - w.red) * chromaScale;
  c.cbToBlue = 2.0 * (1.0 - w.blue) * chromaScale;
  c.cbToGreen = -2.0 * (1.0 - w.blue) * w.blue / green * chromaScale;
  c.crToGreen = -2.0 * (1.0 - w.red) * w.red / green * chromaScale;
  c.inBlack = studioIn ? kStudioBlack : 0.0;
  c.outBlack = studioOut ? kStudioBlack : 0.0;
  return c;
}

// Fixed point: coefficients with 14 fraction bits; interpolated chroma with 4
// (kChromaBits), so chroma products carry 18 and luma is shifted up to match.
constexpr int kCoefficientBits = 14;
constexpr int kChromaBits = 4;
constexpr int kSumBits = kCoefficientBits + kChromaBits;
constexpr int kChromaZero16 = 128 << kChromaBits;

struct FixedCoefficients {
  int luma, crToRed, cbToGreen, crToGreen, cbToBlue, inBlack, outBlack;
};

int Fixed(double v) { return static_cast<int>(std::lround(v * (1 << kCoefficientBits))); }

FixedCoefficients FixedFor(const QzYuvConversion& conversion) {
  const RealCoefficients r = RealFor(conversion);
  return {Fixed(r.luma),     Fixed(r.crToRed),  Fixed(r.cbToGreen), Fixed(r.crToGreen),
          Fixed(r.cbToBlue), int(r.inBlack),    int(r.outBlack)};
}

// The cubic's weights at the phases of a widened axis, with 12 fraction bits
// (each row sums to 4096): output sample i of an axis widened `factor` times
// lies at (i + 0.5) / factor - 0.5 in chroma samples and takes the four
// samples around it, from i / factor + first[phase] on. Doubled, the weights
// are {-115, 986, 3571, -346} and their mirror.
constexpr int kTapBits = 12;
constexpr int kTaps = 4;
constexpr int kMaxFactor = 4;

struct AxisTaps {
  int factor = 2;
  int first[kMaxFactor] = {};
  int weights[kMaxFactor][kTaps] = {};
};

// The taps of an axis widened `factor` times, from the cubic itself: rounded,
// then the largest weight of each phase takes what the rounding lost.
AxisTaps TapsFor(int factor) {
  AxisTaps t;
  t.factor = factor;
  for (int phase = 0; phase < factor; ++phase) {
    const double at = (phase + 0.5) / factor - 0.5;
    const int base = int(std::floor(at));
    t.first[phase] = base - 1;
    int sum = 0, largest = 0;
    for (int k = 0; k < kTaps; ++k) {
      t.weights[phase][k] = int(std::lround(Cubic(at - (base - 1 + k)) * (1 << kTapBits)));
      sum += t.weights[phase][k];
      if (t.weights[phase][k] > t.weights[phase][largest]) largest = k;
    }
    t.weights[phase][largest] += (1 << kTapBits) - sum;
  }
  return t;
}

const AxisTaps& Taps(int factor) {
  static const AxisTaps doubled = TapsFor(2), quadrupled = TapsFor(4);
  return factor == 4 ? quadrupled : doubled;
}

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

std::atomic<bool> g_vectorRows{true};

// The vertical taps of ChromaRow over eight chroma samples at a time in SSE2,
// while every load stays inside the rows (planar samples, or every other byte
// of interleaved ones); the same integer sums, so the same results. Returns
// the samples done.
int ChromaColumnsSse2(const uint8_t* const rows[kTaps], int step, int chromaWidth, const int* w, int16_t* out,
                      int from) {
  if (step != 1 && step != 2) return from;
  constexpr int shift = kTapBits - kChromaBits;
  const __m128i w01 = _mm_set1_epi32(int((uint32_t(w[1]) << 16) | (uint32_t(w[0]) & 0xffffu)));
  const __m128i w23 = _mm_set1_epi32(int((uint32_t(w[3]) << 16) | (uint32_t(w[2]) & 0xffffu)));
  const __m128i half = _mm_set1_epi32(1 << (shift - 1)), low = _mm_set1_epi16(0xff), zero = _mm_setzero_si128();
  // Interleaved rows read 16 bytes for 8 samples, the last of which is 15 bytes on.
  const int end = step == 1 ? chromaWidth - 8 : chromaWidth - 9;
  auto samples = [&](const uint8_t* p) {
    return step == 1 ? _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero)
                     : _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
  };
  int x = from;
  for (; x <= end; x += 8) {
    const ptrdiff_t at = ptrdiff_t(x) * step;
    const __m128i s0 = samples(rows[0] + at), s1 = samples(rows[1] + at);
    const __m128i s2 = samples(rows[2] + at), s3 = samples(rows[3] + at);
    const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s0, s1), w01),
                                     _mm_madd_epi16(_mm_unpacklo_epi16(s2, s3), w23));
    const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s0, s1), w01),
                                     _mm_madd_epi16(_mm_unpackhi_epi16(s2, s3), w23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, half), shift),
                                     _mm_srai_epi32(_mm_add_epi32(hi, half), shift)));
  }
  return x;
}

// Sixteen chroma samples as 16-bit values: planar bytes, or every other byte.
__attribute__((target("avx2"))) inline __m256i ChromaSamples16(const uint8_t* p, int step, __m256i low) {
  return step == 1 ? _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))
                   : _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), low);
}

// Two 16-bit weights side by side in each 32-bit lane, for _mm256_madd_epi16.
__attribute__((target("avx2"))) inline __m256i WeightPair256(int a, int b) {
  return _mm256_set1_epi32(int((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

__attribute__((target("avx2"))) inline __m256i Load16x16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The same sums sixteen chroma samples at a time in AVX2: the unpacks and
// packs work within each 128-bit half, so each half holds eight samples in
// order, as the SSE2 loop makes them. Returns the samples done.
__attribute__((target("avx2"))) int ChromaColumnsAvx2(const uint8_t* const rows[kTaps], int step, int chromaWidth,
                                                      const int* w, int16_t* out) {
  if (step != 1 && step != 2) return 0;
  constexpr int shift = kTapBits - kChromaBits;
  const __m256i w01 = WeightPair256(w[0], w[1]), w23 = WeightPair256(w[2], w[3]);
  const __m256i half = _mm256_set1_epi32(1 << (shift - 1)), low = _mm256_set1_epi16(0xff);
  // Interleaved rows read 32 bytes for 16 samples, the last of which is 31 bytes on.
  const int end = step == 1 ? chromaWidth - 16 : chromaWidth - 17;
  int x = 0;
  for (; x <= end; x += 16) {
    const ptrdiff_t at = ptrdiff_t(x) * step;
    const __m256i s0 = ChromaSamples16(rows[0] + at, step, low), s1 = ChromaSamples16(rows[1] + at, step, low);
    const __m256i s2 = ChromaSamples16(rows[2] + at, step, low), s3 = ChromaSamples16(rows[3] + at, step, low);
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(s0, s1), w01),
                                        _mm256_madd_epi16(_mm256_unpacklo_epi16(s2, s3), w23));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(s0, s1), w01),
                                        _mm256_madd_epi16(_mm256_unpackhi_epi16(s2, s3), w23));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, half), shift),
                                           _mm256_srai_epi32(_mm256_add_epi32(hi, half), shift)));
  }
  return x;
}

bool HasAvx2() {
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  return avx2;
}

// One chroma row at output row `row` (vertical interpolation across the
// plane's rows, or the row itself when the chroma is not subsampled down),
// as codes with kChromaBits fraction bits.
void ChromaRow(const uint8_t* plane, ptrdiff_t pitch, int step, int chromaWidth, int chromaRows, int row,
               bool halfHeight, int16_t* out) {
  if (!halfHeight) {
    const uint8_t* p = plane + pitch * row;
    for (int x = 0; x < chromaWidth; ++x) out[x] = int16_t(p[x * step] << kChromaBits);
    return;
  }
  const AxisTaps& taps = Taps(2);
  const int phase = row & 1, first = (row >> 1) + taps.first[phase];
  const uint8_t* rows[kTaps];
  for (int t = 0; t < kTaps; ++t) rows[t] = plane + pitch * std::clamp(first + t, 0, chromaRows - 1);
  const int* w = taps.weights[phase];
  constexpr int shift = kTapBits - kChromaBits, half = 1 << (shift - 1);
  int x = 0;
  if (g_vectorRows.load(std::memory_order_relaxed)) {
    if (HasAvx2()) x = ChromaColumnsAvx2(rows, step, chromaWidth, w, out);
    x = ChromaColumnsSse2(rows, step, chromaWidth, w, out, x);
  }
  for (; x < chromaWidth; ++x) {
    const ptrdiff_t at = ptrdiff_t(x) * step;
    const int sum = w[0] * rows[0][at] + w[1] * rows[1][at] + w[2] * rows[2][at] + w[3] * rows[3][at];
    out[x] = int16_t((sum + half) >> shift);
  }
}

// One output sample of a chroma row widened to the picture's width.
inline int16_t WidenedAt(const int16_t* in, int chromaWidth, const AxisTaps& taps, int x) {
  constexpr int half = 1 << (kTapBits - 1);
  const auto at = [&](int i) { return int(in[std::clamp(i, 0, chromaWidth - 1)]); };
  const int phase = x % taps.factor, first = x / taps.factor + taps.first[phase];
  const int* w = taps.weights[phase];
  int sum;
  if (first >= 0 && first + kTaps <= chromaWidth)
    sum = w[0] * in[first] + w[1] * in[first + 1] + w[2] * in[first + 2] + w[3] * in[first + 3];
  else
    sum = w[0] * at(first) + w[1] * at(first + 1) + w[2] * at(first + 2) + w[3] * at(first + 3);
  return int16_t((sum + half) >> kTapBits);
}

// A chroma row padded for the vector widening: the two samples before it and
// the kWidenPadAfter after it hold its end samples, which is what WidenedAt's
// clamped taps read there (sixteen chroma samples from k read k-2..k+17).
constexpr int kWidenPadBefore = 2, kWidenPadAfter = 18;
// The outputs a padded row's widening may write past the picture's width (its
// last eight or sixteen chroma samples make up to 32 outputs).
constexpr int kWidenOutSlack = 32;

void PadChromaRow(int16_t* row, int chromaWidth) {
  for (int i = 1; i <= kWidenPadBefore; ++i) row[-i] = row[0];
  for (int i = 0; i < kWidenPadAfter; ++i) row[chromaWidth + i] = row[chromaWidth - 1];
}

// A chroma row at chroma width widened to the picture's width: the plain version.
void WidenRowPlain(const int16_t* in, int chromaWidth, int width, const AxisTaps& taps, int16_t* out) {
  for (int x = 0; x < width; ++x) out[x] = WidenedAt(in, chromaWidth, taps, x);
}

// Eight sums of four taps at once in SSE2: chroma samples a, b, c and d
// weighted by the pairs w01 and w23, rounded and shifted as WidenedAt does.
inline __m128i TapSums(__m128i a, __m128i b, __m128i c, __m128i d, __m128i w01, __m128i w23) {
  const __m128i half = _mm_set1_epi32(1 << (kTapBits - 1));
  const __m128i lo = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w01),
                                                 _mm_madd_epi16(_mm_unpacklo_epi16(c, d), w23)), half);
  const __m128i hi = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), w01),
                                                 _mm_madd_epi16(_mm_unpackhi_epi16(c, d), w23)), half);
  return _mm_packs_epi32(_mm_srai_epi32(lo, kTapBits), _mm_srai_epi32(hi, kTapBits));
}

// Two weights of a phase side by side in each 32-bit lane, for _mm_madd_epi16.
inline __m128i WeightPair(int a, int b) { return _mm_set1_epi32(int((uint32_t(uint16_t(b)) << 16) | uint16_t(a))); }

// A row widened four times (4:1:1) in SSE2, thirty-two samples (eight chroma
// samples, all four phases) at a time where every tap lies inside the row;
// the same integers as WidenedAt.
void WidenRow4(const int16_t* in, int chromaWidth, int width, const AxisTaps& taps, int16_t* out, bool padded) {
  // Chroma sample k gives outputs 4k + p from taps k + first[p] on, first[p]
  // from -2 to -1: eight samples k..k+7 read k-2..k+9.
  for (int p = 0; p < 4; ++p)
    if (taps.first[p] < -2 || taps.first[p] > -1) return WidenRowPlain(in, chromaWidth, width, taps, out);
  const int firstInside = padded ? 0 : 2;
  int k = firstInside;
  const int x0 = std::min(width, 4 * firstInside);
  for (int x = 0; x < x0; ++x) out[x] = WidenedAt(in, chromaWidth, taps, x);
  __m128i w01[4], w23[4];
  for (int p = 0; p < 4; ++p) {
    w01[p] = WeightPair(taps.weights[p][0], taps.weights[p][1]);
    w23[p] = WeightPair(taps.weights[p][2], taps.weights[p][3]);
  }
  const auto load = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)); };
  for (; padded ? 4 * k < width : k + 9 < chromaWidth && 4 * k + 31 < width; k += 8) {
    const __m128i rows[4] = {load(k - 2), load(k - 1), load(k), load(k + 1)};
    const __m128i fifth = load(k + 2);
    __m128i phase[4];
    for (int p = 0; p < 4; ++p) {
      const int at = taps.first[p] + 2;  // 0 or 1: where the phase's taps start among the loads
      const __m128i a = rows[at], b = rows[at + 1], c = rows[at + 2], d = at + 3 < 4 ? rows[at + 3] : fifth;
      phase[p] = TapSums(a, b, c, d, w01[p], w23[p]);
    }
    const __m128i p01lo = _mm_unpacklo_epi16(phase[0], phase[1]), p01hi = _mm_unpackhi_epi16(phase[0], phase[1]);
    const __m128i p23lo = _mm_unpacklo_epi16(phase[2], phase[3]), p23hi = _mm_unpackhi_epi16(phase[2], phase[3]);
    __m128i* o = reinterpret_cast<__m128i*>(out + 4 * k);
    _mm_storeu_si128(o, _mm_unpacklo_epi32(p01lo, p23lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(p01lo, p23lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi32(p01hi, p23hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi32(p01hi, p23hi));
  }
  for (int x = std::max(x0, 4 * k); x < width; ++x) out[x] = WidenedAt(in, chromaWidth, taps, x);
}

// Sixteen sums of four taps at once in AVX2, as TapSums makes eight.
__attribute__((target("avx2"))) inline __m256i TapSums256(__m256i a, __m256i b, __m256i c, __m256i d, __m256i w01,
                                                          __m256i w23) {
  const __m256i half = _mm256_set1_epi32(1 << (kTapBits - 1));
  const __m256i lo = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w01),
                                                       _mm256_madd_epi16(_mm256_unpacklo_epi16(c, d), w23)), half);
  const __m256i hi = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w01),
                                                       _mm256_madd_epi16(_mm256_unpackhi_epi16(c, d), w23)), half);
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, kTapBits), _mm256_srai_epi32(hi, kTapBits));
}

// A row doubled in AVX2 from chroma sample k on, sixteen chroma samples (32
// outputs) at a time, under the same conditions as WidenRow's SSE2 loop: each
// half of the registers holds eight chroma samples' outputs, put back in
// order across the halves before they are stored. Returns where it stopped.
__attribute__((target("avx2"))) int WidenRow2Avx2(const int16_t* in, int chromaWidth, int width,
                                                  const AxisTaps& taps, int16_t* out, bool padded, int k) {
  const __m256i even01 = WeightPair256(taps.weights[0][0], taps.weights[0][1]);
  const __m256i even23 = WeightPair256(taps.weights[0][2], taps.weights[0][3]);
  const __m256i odd01 = WeightPair256(taps.weights[1][0], taps.weights[1][1]);
  const __m256i odd23 = WeightPair256(taps.weights[1][2], taps.weights[1][3]);
  // Sixteen chroma samples k..k+15 read k-2..k+17 and write outputs 2k..2k+31.
  for (; padded ? 2 * k < width : k + 17 < chromaWidth && 2 * k + 31 < width; k += 16) {
    const __m256i m2 = Load16x16(in + k - 2), m1 = Load16x16(in + k - 1), c0 = Load16x16(in + k);
    const __m256i p1 = Load16x16(in + k + 1), p2 = Load16x16(in + k + 2);
    const __m256i even = TapSums256(m2, m1, c0, p1, even01, even23);
    const __m256i odd = TapSums256(m1, c0, p1, p2, odd01, odd23);
    const __m256i lo = _mm256_unpacklo_epi16(even, odd), hi = _mm256_unpackhi_epi16(even, odd);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * k), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * k + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  return k;
}

// The same in SSE2, sixteen samples (eight chroma samples, both phases) at a
// time where every tap lies inside the row; the same integers in the same
// order of sums, so the same results. A padded row (PadChromaRow) holds the
// samples the edges' clamped taps read beside it, so every output comes from
// the vector loop, which may write up to kWidenOutSlack outputs past `width`.
void WidenRow(const int16_t* in, int chromaWidth, int width, const AxisTaps& taps, int16_t* out, bool padded) {
  if (!g_vectorRows.load(std::memory_order_relaxed)) return WidenRowPlain(in, chromaWidth, width, taps, out);
  if (taps.factor == 4) return WidenRow4(in, chromaWidth, width, taps, out, padded);
  if (taps.factor != 2) return WidenRowPlain(in, chromaWidth, width, taps, out);
  // Chroma sample k gives outputs 2k (taps k-2..k+1) and 2k+1 (taps k-1..k+2).
  const int firstInside = padded ? 0 : 2;
  int k = firstInside;
  const int x0 = std::min(width, 2 * firstInside);
  for (int x = 0; x < x0; ++x) out[x] = WidenedAt(in, chromaWidth, taps, x);
  const __m128i even01 = WeightPair(taps.weights[0][0], taps.weights[0][1]);
  const __m128i even23 = WeightPair(taps.weights[0][2], taps.weights[0][3]);
  const __m128i odd01 = WeightPair(taps.weights[1][0], taps.weights[1][1]);
  const __m128i odd23 = WeightPair(taps.weights[1][2], taps.weights[1][3]);
  if (HasAvx2()) k = WidenRow2Avx2(in, chromaWidth, width, taps, out, padded, k);
  const auto load = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)); };
  // Eight chroma samples k..k+7 read k-2..k+9 and write outputs 2k..2k+15.
  for (; padded ? 2 * k < width : k + 9 < chromaWidth && 2 * k + 15 < width; k += 8) {
    const __m128i m2 = load(k - 2), m1 = load(k - 1), c0 = load(k), p1 = load(k + 1), p2 = load(k + 2);
    const __m128i even = TapSums(m2, m1, c0, p1, even01, even23), odd = TapSums(m1, c0, p1, p2, odd01, odd23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi16(even, odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 8), _mm_unpackhi_epi16(even, odd));
  }
  for (int x = std::max(x0, 2 * k); x < width; ++x) out[x] = WidenedAt(in, chromaWidth, taps, x);
}

void StoreRowPlain(const uint8_t* y, ptrdiff_t lumaStep, const int16_t* cb, const int16_t* cr, int width,
              const FixedCoefficients& k, uint8_t* out) {
  constexpr int half = 1 << (kSumBits - 1);
  const int black = (k.outBlack << kCoefficientBits) - k.luma * k.inBlack;
  for (int x = 0; x < width; ++x) {
    const int luma = (k.luma * y[x * lumaStep] + black) << kChromaBits;
    const int u = cb[x] - kChromaZero16, v = cr[x] - kChromaZero16;
    uint8_t* p = out + x * 4;
    p[0] = Clamp8((luma + k.cbToBlue * u + half) >> kSumBits);
    p[1] = Clamp8((luma + k.cbToGreen * u + k.crToGreen * v + half) >> kSumBits);
    p[2] = Clamp8((luma + k.crToRed * v + half) >> kSumBits);
    p[3] = kOpaque;
  }
}

// Four pixels at a time in SSE4.1 where the luma samples lie side by side;
// the same integers as the plain version, held to 0..255 by the packs.
__attribute__((target("sse4.1"))) void StoreRowSse41(const uint8_t* y, const int16_t* cb, const int16_t* cr,
                                                     int width, const FixedCoefficients& k, uint8_t* out) {
  constexpr int half = 1 << (kSumBits - 1);
  const int black = (k.outBlack << kCoefficientBits) - k.luma * k.inBlack;
  const __m128i luma = _mm_set1_epi32(k.luma), offset = _mm_set1_epi32(black), zero = _mm_set1_epi32(kChromaZero16);
  const __m128i toBlue = _mm_set1_epi32(k.cbToBlue), cbGreen = _mm_set1_epi32(k.cbToGreen);
  const __m128i crGreen = _mm_set1_epi32(k.crToGreen), toRed = _mm_set1_epi32(k.crToRed);
  const __m128i rounding = _mm_set1_epi32(half), opaque = _mm_set1_epi32(kOpaque);
  // Bytes b0..b3 g0..g3 r0..r3 a0..a3 into b g r a of each pixel.
  const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    int32_t four;
    std::memcpy(&four, y + x, sizeof(four));
    const __m128i l = _mm_slli_epi32(_mm_add_epi32(_mm_mullo_epi32(luma, _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four))), offset),
                                     kChromaBits);
    const __m128i u = _mm_sub_epi32(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x))), zero);
    const __m128i v = _mm_sub_epi32(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x))), zero);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(l, _mm_mullo_epi32(toBlue, u)), rounding), kSumBits);
    const __m128i g = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(l, _mm_mullo_epi32(cbGreen, u)), _mm_mullo_epi32(crGreen, v)), rounding),
        kSumBits);
    const __m128i r = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(l, _mm_mullo_epi32(toRed, v)), rounding), kSumBits);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, opaque));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_shuffle_epi8(bytes, order));
  }
  StoreRowPlain(y + x, 1, cb + x, cr + x, width - x, k, out + 4 * x);
}

// Eight pixels at a time in AVX2, each 128-bit half as the SSE4.1 version
// makes four (the packs and the byte shuffle work within halves), the last
// pixels left to it.
__attribute__((target("avx2"))) void StoreRowAvx2(const uint8_t* y, const int16_t* cb, const int16_t* cr, int width,
                                                  const FixedCoefficients& k, uint8_t* out) {
  constexpr int half = 1 << (kSumBits - 1);
  const int black = (k.outBlack << kCoefficientBits) - k.luma * k.inBlack;
  const __m256i luma = _mm256_set1_epi32(k.luma), offset = _mm256_set1_epi32(black);
  const __m256i zero = _mm256_set1_epi32(kChromaZero16);
  const __m256i toBlue = _mm256_set1_epi32(k.cbToBlue), cbGreen = _mm256_set1_epi32(k.cbToGreen);
  const __m256i crGreen = _mm256_set1_epi32(k.crToGreen), toRed = _mm256_set1_epi32(k.crToRed);
  const __m256i rounding = _mm256_set1_epi32(half), opaque = _mm256_set1_epi32(kOpaque);
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                         13, 2, 6, 10, 14, 3, 7, 11, 15);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i l = _mm256_slli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(luma, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)))),
                         offset),
        kChromaBits);
    const __m256i u = _mm256_sub_epi32(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x))), zero);
    const __m256i v = _mm256_sub_epi32(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x))), zero);
    const __m256i b =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(toBlue, u)), rounding), kSumBits);
    const __m256i g = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(cbGreen, u)), _mm256_mullo_epi32(crGreen, v)),
                         rounding),
        kSumBits);
    const __m256i r =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(toRed, v)), rounding), kSumBits);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, opaque));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_shuffle_epi8(bytes, order));
  }
  if (x < width) StoreRowSse41(y + x, cb + x, cr + x, width - x, k, out + 4 * x);
}

void StoreRow(const uint8_t* y, ptrdiff_t lumaStep, const int16_t* cb, const int16_t* cr, int width,
              const FixedCoefficients& k, uint8_t* out) {
  static const bool sse41 = (QzGetCPUSupport(QZCPU_SSE41) & QZCPU_SSE41) != 0;
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  if (lumaStep == 1 && avx2 && g_vectorRows.load(std::memory_order_relaxed))
    return StoreRowAvx2(y, cb, cr, width, k, out);
  if (lumaStep == 1 && sse41 && g_vectorRows.load(std::memory_order_relaxed))
    return StoreRowSse41(y, cb, cr, width, k, out);
  StoreRowPlain(y, lumaStep, cb, cr, width, k, out);
}

struct ChromaSource {
  const uint8_t* cb;
  const uint8_t* cr;
  ptrdiff_t pitch;
  int step;
  int rows;
  bool halfHeight;
  int widthFactor;  // 2 or 4 pixels to a chroma sample across
};

// Every row: its chroma interpolated, then its pixels. One thread: the
// decoders call from threads of their own, each of which would start a team.
void ConvertPicture(const uint8_t* luma, ptrdiff_t lumaPitch, ptrdiff_t lumaStep, const ChromaSource& c, int width,
                    int height, const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch) {
  const FixedCoefficients k = FixedFor(conversion);
  const int chromaWidth = (width + c.widthFactor - 1) / c.widthFactor;
  const AxisTaps& taps = Taps(c.widthFactor);
  // Each chroma row with its padding, each widened row with room for the slack.
  const size_t narrowRow = size_t(kWidenPadBefore + chromaWidth + kWidenPadAfter);
  const size_t wideRow = size_t(width + kWidenOutSlack);
  std::vector<int16_t> narrow(narrowRow * 2), wide(wideRow * 2);
  int16_t* const cb = narrow.data() + kWidenPadBefore;
  int16_t* const cr = cb + narrowRow;
  for (int row = 0; row < height; ++row) {
    ChromaRow(c.cb, c.pitch, c.step, chromaWidth, c.rows, row, c.halfHeight, cb);
    ChromaRow(c.cr, c.pitch, c.step, chromaWidth, c.rows, row, c.halfHeight, cr);
    PadChromaRow(cb, chromaWidth);
    PadChromaRow(cr, chromaWidth);
    WidenRow(cb, chromaWidth, width, taps, wide.data(), true);
    WidenRow(cr, chromaWidth, width, taps, wide.data() + wideRow, true);
    StoreRow(luma + lumaPitch * row, lumaStep, wide.data(), wide.data() + wideRow, width, k, bgra + bgraPitch * row);
  }
}

uint8_t RoundReal(double v) { return QzRoundToByte(v); }

void ReferencePixel(double y, double cb, double cr, const RealCoefficients& c, uint8_t bgra[4]) {
  const double l = c.luma * (y - c.inBlack) + c.outBlack, u = cb - kChromaZero, v = cr - kChromaZero;
  bgra[0] = RoundReal(l + c.cbToBlue * u);
  bgra[1] = RoundReal(l + c.cbToGreen * u + c.crToGreen * v);
  bgra[2] = RoundReal(l + c.crToRed * v);
  bgra[3] = kOpaque;
}

// The cubic's value of an axis widened `factor` times at output sample i,
// over samples 0..n-1.
template <typename Sample>
double Interpolated(int i, int n, int factor, Sample sample) {
  const double at = (i + 0.5) / factor - 0.5;
  const int base = int(std::floor(at));
  double sum = 0;
  for (int t = base - 1; t <= base + 2; ++t) sum += Cubic(at - t) * sample(std::clamp(t, 0, n - 1));
  return sum;
}

// A picture to be reduced: where its samples lie, and how many luma samples
// across and down one chroma sample covers.
struct ReducedSource {
  const uint8_t* luma;
  ptrdiff_t lumaPitch;
  int lumaStep;
  const uint8_t* cb;
  const uint8_t* cr;
  ptrdiff_t chromaPitch;
  int chromaStep;
  int chromaAcross;
  int chromaDown;
};

// The box sums of one output row: luma over factor x factor samples, chroma
// over the samples covering the same area.
void SumReducedRow(const ReducedSource& s, int row, int factor, int outWidth, int* y, int* cb, int* cr) {
  const int across = factor / s.chromaAcross, down = factor / s.chromaDown;
  std::fill(y, y + outWidth, 0);
  std::fill(cb, cb + outWidth, 0);
  std::fill(cr, cr + outWidth, 0);
  for (int r = 0; r < factor; ++r) {
    const uint8_t* line = s.luma + s.lumaPitch * (ptrdiff_t(row) * factor + r);
    for (int x = 0; x < outWidth; ++x) {
      const uint8_t* p = line + ptrdiff_t(x) * factor * s.lumaStep;
      int sum = 0;
      for (int i = 0; i < factor; ++i) sum += p[ptrdiff_t(i) * s.lumaStep];
      y[x] += sum;
    }
  }
  for (int r = 0; r < down; ++r) {
    const ptrdiff_t offset = s.chromaPitch * (ptrdiff_t(row) * down + r);
    const uint8_t *u = s.cb + offset, *v = s.cr + offset;
    for (int x = 0; x < outWidth; ++x) {
      int su = 0, sv = 0;
      for (int i = 0; i < across; ++i) {
        const ptrdiff_t at = ptrdiff_t(x * across + i) * s.chromaStep;
        su += u[at];
        sv += v[at];
      }
      cb[x] += su;
      cr[x] += sv;
    }
  }
}

// The vector form of SumReducedRow reads luma side by side and chroma in
// planes or interleaved as NV12 (Cr the byte after Cb).
bool SumsInVectors(const ReducedSource& s) {
  return g_vectorRows.load(std::memory_order_relaxed) && s.lumaStep == 1 &&
         (s.chromaStep == 1 || (s.chromaStep == 2 && s.cr == s.cb + 1));
}

// `rows` rows (at most eight: sums to 2040) of `count` bytes `pitch` apart
// added into 16-bit sums, sixteen columns at a time in SSE2.
void SumColumns(const uint8_t* first, ptrdiff_t pitch, int rows, int count, uint16_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i lo = zero, hi = zero;
    for (int r = 0; r < rows; ++r) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + pitch * r + i));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(b, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(b, zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), hi);
  }
  for (; i < count; ++i) {
    int sum = 0;
    for (int r = 0; r < rows; ++r) sum += first[pitch * r + i];
    sums[i] = uint16_t(sum);
  }
}

// Each pair of neighbouring sums added, `times` times over, in place: `count`
// sums become count >> times (a luma row's eight-row sums stay below 32768).
void PairSums(uint16_t* sums, int count, int times) {
  const __m128i ones = _mm_set1_epi16(1);
  for (int t = 0; t < times; ++t) {
    count >>= 1;
    int j = 0;
    for (; j + 8 <= count; j += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * j + 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j),
                       _mm_packs_epi32(_mm_madd_epi16(a, ones), _mm_madd_epi16(b, ones)));
    }
    for (; j < count; ++j) sums[j] = uint16_t(sums[2 * j] + sums[2 * j + 1]);
  }
}

// SumReducedRow's sums with the rows added in vectors first: the same
// integers. `scratch` holds 2 x outWidth x factor sums.
void SumReducedRowVector(const ReducedSource& s, int row, int factor, int shift, int outWidth, uint16_t* scratch,
                         int* y, int* cb, int* cr) {
  const int across = factor / s.chromaAcross, down = factor / s.chromaDown;
  SumColumns(s.luma + s.lumaPitch * ptrdiff_t(row) * factor, s.lumaPitch, factor, outWidth * factor, scratch);
  PairSums(scratch, outWidth * factor, shift);
  for (int x = 0; x < outWidth; ++x) y[x] = scratch[x];
  const ptrdiff_t offset = s.chromaPitch * ptrdiff_t(row) * down;
  if (s.chromaStep == 2) {
    // Cb and Cr side by side: each output's `across` pairs.
    SumColumns(s.cb + offset, s.chromaPitch, down, 2 * outWidth * across, scratch);
    for (int x = 0; x < outWidth; ++x) {
      int su = 0, sv = 0;
      for (int i = 0; i < across; ++i) su += scratch[2 * (x * across + i)], sv += scratch[2 * (x * across + i) + 1];
      cb[x] = su, cr[x] = sv;
    }
    return;
  }
  const int levels = shift - (s.chromaAcross == 2 ? 1 : 2);
  SumColumns(s.cb + offset, s.chromaPitch, down, outWidth * across, scratch);
  PairSums(scratch, outWidth * across, levels);
  for (int x = 0; x < outWidth; ++x) cb[x] = scratch[x];
  SumColumns(s.cr + offset, s.chromaPitch, down, outWidth * across, scratch);
  PairSums(scratch, outWidth * across, levels);
  for (int x = 0; x < outWidth; ++x) cr[x] = scratch[x];
}

// One reduced row's box sums and the shifts that make their averages.
struct ReducedSums {
  const int* y;
  const int* cb;
  const int* cr;
  int lumaShift, chromaShift;
};

// Output pixels [from, to) of a reduced row from their sums: each average
// held with kChromaBits fraction bits, in the fixed point of StoreRowPlain.
void ReducedPixelsPlain(const ReducedSums& s, int from, int to, const FixedCoefficients& k, uint8_t* out) {
  constexpr int half = 1 << (kSumBits - 1);
  const int black = ((k.outBlack << kCoefficientBits) - k.luma * k.inBlack) << kChromaBits;
  const int lumaRound = 1 << s.lumaShift >> 1, chromaRound = 1 << s.chromaShift >> 1;
  for (int x = from; x < to; ++x) {
    const int l16 = ((s.y[x] << kChromaBits) + lumaRound) >> s.lumaShift;
    const int u = (((s.cb[x] << kChromaBits) + chromaRound) >> s.chromaShift) - kChromaZero16;
    const int v = (((s.cr[x] << kChromaBits) + chromaRound) >> s.chromaShift) - kChromaZero16;
    const int luma = k.luma * l16 + black;
    uint8_t* p = out + x * 4;
    p[0] = Clamp8((luma + k.cbToBlue * u + half) >> kSumBits);
    p[1] = Clamp8((luma + k.cbToGreen * u + k.crToGreen * v + half) >> kSumBits);
    p[2] = Clamp8((luma + k.crToRed * v + half) >> kSumBits);
    p[3] = kOpaque;
  }
}

// The same eight pixels at a time in AVX2 (the packs hold the channels to
// 0..255 as Clamp8 does); returns the pixels done, the rest left to the plain loop.
__attribute__((target("avx2"))) int ReducedPixelsAvx2(const ReducedSums& s, int width, const FixedCoefficients& k,
                                                      uint8_t* out) {
  constexpr int half = 1 << (kSumBits - 1);
  const int black = ((k.outBlack << kCoefficientBits) - k.luma * k.inBlack) << kChromaBits;
  const __m128i lumaShift = _mm_cvtsi32_si128(s.lumaShift), chromaShift = _mm_cvtsi32_si128(s.chromaShift);
  const __m256i lumaRound = _mm256_set1_epi32(1 << s.lumaShift >> 1);
  const __m256i chromaRound = _mm256_set1_epi32(1 << s.chromaShift >> 1);
  const __m256i luma = _mm256_set1_epi32(k.luma), offset = _mm256_set1_epi32(black);
  const __m256i zero = _mm256_set1_epi32(kChromaZero16);
  const __m256i toBlue = _mm256_set1_epi32(k.cbToBlue), cbGreen = _mm256_set1_epi32(k.cbToGreen);
  const __m256i crGreen = _mm256_set1_epi32(k.crToGreen), toRed = _mm256_set1_epi32(k.crToRed);
  const __m256i rounding = _mm256_set1_epi32(half), opaque = _mm256_set1_epi32(kOpaque);
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                         13, 2, 6, 10, 14, 3, 7, 11, 15);
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i ys = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.y + x));
    const __m256i us = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.cb + x));
    const __m256i vs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.cr + x));
    const __m256i l16 = _mm256_sra_epi32(_mm256_add_epi32(_mm256_slli_epi32(ys, kChromaBits), lumaRound), lumaShift);
    const __m256i u = _mm256_sub_epi32(
        _mm256_sra_epi32(_mm256_add_epi32(_mm256_slli_epi32(us, kChromaBits), chromaRound), chromaShift), zero);
    const __m256i v = _mm256_sub_epi32(
        _mm256_sra_epi32(_mm256_add_epi32(_mm256_slli_epi32(vs, kChromaBits), chromaRound), chromaShift), zero);
    const __m256i l = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(luma, l16), offset), rounding);
    const __m256i b = _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(toBlue, u)), kSumBits);
    const __m256i g = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(cbGreen, u)), _mm256_mullo_epi32(crGreen, v)),
        kSumBits);
    const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(l, _mm256_mullo_epi32(toRed, v)), kSumBits);
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, opaque));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_shuffle_epi8(bytes, order));
  }
  return x;
}

// Each output row's box sums, then its pixels from their averages.
void ConvertReduced(const ReducedSource& s, int width, int height, int shift, const QzYuvConversion& conversion,
                    uint8_t* bgra, ptrdiff_t bgraPitch) {
  const int factor = 1 << shift;
  const int outWidth = width >> shift, outHeight = height >> shift;
  if (outWidth <= 0 || outHeight <= 0) return;
  const FixedCoefficients k = FixedFor(conversion);
  const int lumaShift = 2 * shift;
  const int chromaShift = lumaShift - (s.chromaAcross == 2 ? 1 : 2) - (s.chromaDown == 2 ? 1 : 0);
  std::vector<int> sums(size_t(outWidth) * 3);
  int *y = sums.data(), *cb = y + outWidth, *cr = cb + outWidth;
  const bool vectors = SumsInVectors(s);
  std::vector<uint16_t> scratch(vectors ? size_t(outWidth) * factor * 2 : 0);
  for (int row = 0; row < outHeight; ++row) {
    if (vectors) SumReducedRowVector(s, row, factor, shift, outWidth, scratch.data(), y, cb, cr);
    else SumReducedRow(s, row, factor, outWidth, y, cb, cr);
    const ReducedSums rowSums{y, cb, cr, lumaShift, chromaShift};
    uint8_t* out = bgra + bgraPitch * row;
    int x = 0;
    if (g_vectorRows.load(std::memory_order_relaxed) && HasAvx2()) x = ReducedPixelsAvx2(rowSums, outWidth, k, out);
    ReducedPixelsPlain(rowSums, x, outWidth, k, out);
  }
}

ReducedSource Reduced420(const QzYuv420Planes& p) {
  return ReducedSource{p.y, p.yPitch, 1, p.cb, p.cr, p.chromaPitch, p.chromaStep, 2, 2};
}

}  // namespace

void QzYuv420ToBgra(const QzYuv420Planes& p, int width, int height, const QzYuvConversion& conversion, uint8_t* bgra,
                    ptrdiff_t bgraPitch) {
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0) return;
  const ChromaSource chroma{p.cb, p.cr, p.chromaPitch, p.chromaStep, (height + 1) / 2, true, 2};
  ConvertPicture(p.y, p.yPitch, 1, chroma, width, height, conversion, bgra, bgraPitch);
}

void QzYuy2ToBgra(const uint8_t* yuy2, ptrdiff_t pitch, int width, int height, const QzYuvConversion& conversion,
                  uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (!yuy2 || !bgra || width <= 0 || height <= 0) return;
  const ChromaSource chroma{yuy2 + 1, yuy2 + 3, pitch, 4, height, false, 2};
  ConvertPicture(yuy2, pitch, 2, chroma, width, height, conversion, bgra, bgraPitch);
}

void QzYuv420ToBgraReference(const QzYuv420Planes& p, int width, int height, const QzYuvConversion& conversion,
                             uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0) return;
  const RealCoefficients c = RealFor(conversion);
  const int chromaWidth = (width + 1) / 2, chromaRows = (height + 1) / 2;
  const auto sample = [&](const uint8_t* plane, int x, int row) {
    return Interpolated(row, chromaRows, 2, [&](int r) {
      return Interpolated(x, chromaWidth, 2,
                          [&](int s) { return double(plane[p.chromaPitch * r + ptrdiff_t(s) * p.chromaStep]); });
    });
  };
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      ReferencePixel(p.y[p.yPitch * row + x], sample(p.cb, x, row), sample(p.cr, x, row), c,
                     bgra + bgraPitch * row + ptrdiff_t(x) * 4);
}

void QzYuvPixelToBgraReference(int y, int cb, int cr, const QzYuvConversion& conversion, uint8_t bgra[4]) {
  ReferencePixel(y, cb, cr, RealFor(conversion), bgra);
}

void QzYuv411ToBgra(const QzYuv411Planes& p, int width, int height, const QzYuvConversion& conversion, uint8_t* bgra,
                    ptrdiff_t bgraPitch) {
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0) return;
  const ChromaSource chroma{p.cb, p.cr, p.chromaPitch, 1, height, false, 4};
  ConvertPicture(p.y, p.yPitch, 1, chroma, width, height, conversion, bgra, bgraPitch);
}

void QzYuv411ToBgraReference(const QzYuv411Planes& p, int width, int height, const QzYuvConversion& conversion,
                             uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0) return;
  const RealCoefficients c = RealFor(conversion);
  const int chromaWidth = (width + 3) / 4;
  const auto sample = [&](const uint8_t* plane, int x, int row) {
    return Interpolated(x, chromaWidth, 4, [&](int s) { return double(plane[p.chromaPitch * row + s]); });
  };
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      ReferencePixel(p.y[p.yPitch * row + x], sample(p.cb, x, row), sample(p.cr, x, row), c,
                     bgra + bgraPitch * row + ptrdiff_t(x) * 4);
}
bool QzYuvToBgra_SetVectorRows(bool on) { return g_vectorRows.exchange(on); }

void QzYuv420ToBgraReduced(const QzYuv420Planes& p, int width, int height, int shift,
                           const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (shift <= 0) return QzYuv420ToBgra(p, width, height, conversion, bgra, bgraPitch);
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0 || shift > kQzYuvMaxReduceShift) return;
  ConvertReduced(Reduced420(p), width, height, shift, conversion, bgra, bgraPitch);
}

void QzYuy2ToBgraReduced(const uint8_t* yuy2, ptrdiff_t pitch, int width, int height, int shift,
                         const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (shift <= 0) return QzYuy2ToBgra(yuy2, pitch, width, height, conversion, bgra, bgraPitch);
  if (!yuy2 || !bgra || width <= 0 || height <= 0 || shift > kQzYuvMaxReduceShift) return;
  ConvertReduced(ReducedSource{yuy2, pitch, 2, yuy2 + 1, yuy2 + 3, pitch, 4, 2, 1}, width, height, shift, conversion,
                 bgra, bgraPitch);
}

void QzYuv420ToBgraReducedReference(const QzYuv420Planes& p, int width, int height, int shift,
                                    const QzYuvConversion& conversion, uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0 || shift < 1 || shift > kQzYuvMaxReduceShift)
    return;
  const RealCoefficients c = RealFor(conversion);
  const int factor = 1 << shift, chroma = factor / 2;
  for (int row = 0; row < (height >> shift); ++row)
    for (int x = 0; x < (width >> shift); ++x) {
      double y = 0, u = 0, v = 0;
      for (int r = 0; r < factor; ++r)
        for (int i = 0; i < factor; ++i) y += p.y[p.yPitch * (row * factor + r) + x * factor + i];
      for (int r = 0; r < chroma; ++r)
        for (int i = 0; i < chroma; ++i) {
          const ptrdiff_t at = p.chromaPitch * (row * chroma + r) + ptrdiff_t(x * chroma + i) * p.chromaStep;
          u += p.cb[at];
          v += p.cr[at];
        }
      ReferencePixel(y / (factor * factor), u / (chroma * chroma), v / (chroma * chroma), c,
                     bgra + bgraPitch * row + ptrdiff_t(x) * 4);
    }
}
