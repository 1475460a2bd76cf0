#include "kernel/fileio/systemdecoders/yuvtobgra.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kFractionBits = 14;
constexpr int kOne = 1 << kFractionBits;
constexpr int kHalf = kOne / 2;
constexpr uint8_t kOpaque = 0xFF;

struct LumaWeights {
  double red;
  double blue;
};

constexpr LumaWeights kBt601 = {0.299, 0.114};
constexpr LumaWeights kBt709 = {0.2126, 0.0722};

constexpr double kStudioLumaBlack = 16.0, kStudioLumaSpan = 219.0, kStudioChromaSpan = 224.0;
constexpr double kFullSpan = 255.0, kChromaZero = 128.0;

struct RealCoefficients {
  double luma, crToRed, cbToGreen, crToGreen, cbToBlue, lumaBlack;
};

RealCoefficients RealFor(QzYuvMatrix matrix, QzYuvRange range) {
  const LumaWeights w = matrix == QzYuvMatrix::Bt709 ? kBt709 : kBt601;
  const double green = 1.0 - w.red - w.blue;
  const bool studio = range == QzYuvRange::Studio;
  const double lumaScale = studio ? kFullSpan / kStudioLumaSpan : 1.0;
  const double chromaScale = studio ? kFullSpan / kStudioChromaSpan : 1.0;
  RealCoefficients c;
  c.luma = lumaScale;
  c.crToRed = 2.0 * (1.0 - w.red) * chromaScale;
  c.cbToBlue = 2.0 * (1.0 - w.blue) * chromaScale;
  c.cbToGreen = -2.0 * (1.0 - w.blue) * w.blue / green * chromaScale;
  c.crToGreen = -2.0 * (1.0 - w.red) * w.red / green * chromaScale;
  c.lumaBlack = studio ? kStudioLumaBlack : 0.0;
  return c;
}

struct FixedCoefficients {
  int luma, crToRed, cbToGreen, crToGreen, cbToBlue, lumaBlack;
};

int Fixed(double v) { return static_cast<int>(std::lround(v * kOne)); }

FixedCoefficients FixedFor(QzYuvMatrix matrix, QzYuvRange range) {
  const RealCoefficients r = RealFor(matrix, range);
  return {Fixed(r.luma), Fixed(r.crToRed), Fixed(r.cbToGreen), Fixed(r.crToGreen), Fixed(r.cbToBlue),
          static_cast<int>(r.lumaBlack)};
}

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Writes one pixel from a luma term already scaled and the chroma terms of its block.
inline void Store(uint8_t* out, int lumaTerm, int red, int green, int blue) {
  out[0] = Clamp((lumaTerm + blue + kHalf) >> kFractionBits);
  out[1] = Clamp((lumaTerm + green + kHalf) >> kFractionBits);
  out[2] = Clamp((lumaTerm + red + kHalf) >> kFractionBits);
  out[3] = kOpaque;
}

struct ChromaTerms {
  int red, green, blue;
};

inline ChromaTerms TermsFor(const FixedCoefficients& k, int cb, int cr) {
  const int u = cb - static_cast<int>(kChromaZero), v = cr - static_cast<int>(kChromaZero);
  return {k.crToRed * v, k.cbToGreen * u + k.crToGreen * v, k.cbToBlue * u};
}

// Two 16-bit factors whose pairwise products sum to the coefficient times a
// value given twice: (value, value) . (32767, coefficient - 32767), so that
// coefficients above 32767 (studio range blue) fit the 16-bit multiply.
inline __m128i SplitCoefficient(int coefficient) {
  const int rest = coefficient - 32767;
  return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(rest) << 16 | 32767u));
}

// Four chroma samples (minus the zero code) in the low 16-bit lanes: every
// sample (step 1) or every other byte (step 2, interleaved Cb and Cr).
inline __m128i FourChroma(const uint8_t* p, int step) {
  __m128i bytes;
  if (step == 1) {
    int32_t four;
    std::memcpy(&four, p, sizeof(four));
    bytes = _mm_cvtsi32_si128(four);
  } else {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    bytes = _mm_packus_epi16(_mm_and_si128(eight, _mm_set1_epi16(0x00FF)), _mm_setzero_si128());
  }
  return _mm_sub_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi16(int16_t(kChromaZero)));
}

// Eight pixels of a row, the same bytes as Store: 32-bit sums of 16-bit
// products (luma with the rounding half, each chroma term), shifted,
// saturated to bytes and interleaved as B, G, R, opaque A.
inline void StoreEight(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int step,
                       const FixedCoefficients& k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i luma = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), zero),
                                     _mm_set1_epi16(int16_t(k.lumaBlack)));
  const __m128i lumaK = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(kHalf) << 16 | uint16_t(k.luma)));
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i u4 = FourChroma(cb, step), v4 = FourChroma(cr, step);
  const __m128i u8 = _mm_unpacklo_epi16(u4, u4), v8 = _mm_unpacklo_epi16(v4, v4);  // a sample per pixel
  const __m128i blueK = SplitCoefficient(k.cbToBlue), redK = SplitCoefficient(k.crToRed);
  const __m128i greenK = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(uint16_t(k.crToGreen)) << 16 |
                                                         uint16_t(k.cbToGreen)));
  __m128i channel[3][2];
  for (int half = 0; half < 2; ++half) {
    const __m128i l = _mm_madd_epi16(half ? _mm_unpackhi_epi16(luma, ones) : _mm_unpacklo_epi16(luma, ones), lumaK);
    const __m128i uu = half ? _mm_unpackhi_epi16(u8, u8) : _mm_unpacklo_epi16(u8, u8);
    const __m128i vv = half ? _mm_unpackhi_epi16(v8, v8) : _mm_unpacklo_epi16(v8, v8);
    const __m128i uv = half ? _mm_unpackhi_epi16(u8, v8) : _mm_unpacklo_epi16(u8, v8);
    channel[0][half] = _mm_srai_epi32(_mm_add_epi32(l, _mm_madd_epi16(uu, blueK)), kFractionBits);
    channel[1][half] = _mm_srai_epi32(_mm_add_epi32(l, _mm_madd_epi16(uv, greenK)), kFractionBits);
    channel[2][half] = _mm_srai_epi32(_mm_add_epi32(l, _mm_madd_epi16(vv, redK)), kFractionBits);
  }
  const __m128i b = _mm_packus_epi16(_mm_packs_epi32(channel[0][0], channel[0][1]), zero);
  const __m128i g = _mm_packus_epi16(_mm_packs_epi32(channel[1][0], channel[1][1]), zero);
  const __m128i r = _mm_packus_epi16(_mm_packs_epi32(channel[2][0], channel[2][1]), zero);
  const __m128i bg = _mm_unpacklo_epi8(b, g);
  const __m128i ra = _mm_unpacklo_epi8(r, _mm_set1_epi8(static_cast<char>(kOpaque)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, ra));
}

}  // namespace

void QzYuv420ToBgra(const QzYuv420Planes& p, int width, int height, QzYuvMatrix matrix, QzYuvRange range,
                    uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (!p.y || !p.cb || !p.cr || !bgra || width <= 0 || height <= 0) return;
  const FixedCoefficients k = FixedFor(matrix, range);
  for (int row = 0; row < height; ++row) {
    const uint8_t* y = p.y + row * p.yPitch;
    const uint8_t* cb = p.cb + (row / 2) * p.chromaPitch;
    const uint8_t* cr = p.cr + (row / 2) * p.chromaPitch;
    uint8_t* out = bgra + row * bgraPitch;
    int x = 0;
    // Eight pixels at a time while their four chroma samples (and, for
    // interleaved chroma, the eight bytes read from Cr on) lie within the row.
    const int simdEnd = width - (p.chromaStep == 2 ? 2 : 0);
    for (; x + 8 <= simdEnd; x += 8) {
      const int c = (x / 2) * p.chromaStep;
      StoreEight(out + x * 4, y + x, cb + c, cr + c, p.chromaStep, k);
    }
    for (; x < width; x += 2) {
      const int c = (x / 2) * p.chromaStep;
      const ChromaTerms t = TermsFor(k, cb[c], cr[c]);
      Store(out + x * 4, k.luma * (y[x] - k.lumaBlack), t.red, t.green, t.blue);
      if (x + 1 < width) Store(out + x * 4 + 4, k.luma * (y[x + 1] - k.lumaBlack), t.red, t.green, t.blue);
    }
  }
}

void QzYuy2ToBgra(const uint8_t* yuy2, ptrdiff_t pitch, int width, int height, QzYuvMatrix matrix,
                  QzYuvRange range, uint8_t* bgra, ptrdiff_t bgraPitch) {
  if (!yuy2 || !bgra || width <= 0 || height <= 0) return;
  const FixedCoefficients k = FixedFor(matrix, range);
  for (int row = 0; row < height; ++row) {
    const uint8_t* in = yuy2 + row * pitch;
    uint8_t* out = bgra + row * bgraPitch;
    for (int x = 0; x < width; x += 2) {
      const uint8_t* quad = in + x * 2;
      const ChromaTerms t = TermsFor(k, quad[1], quad[3]);
      Store(out + x * 4, k.luma * (quad[0] - k.lumaBlack), t.red, t.green, t.blue);
      if (x + 1 < width) Store(out + x * 4 + 4, k.luma * (quad[2] - k.lumaBlack), t.red, t.green, t.blue);
    }
  }
}

void QzYuvPixelToBgraReference(int y, int cb, int cr, QzYuvMatrix matrix, QzYuvRange range, uint8_t bgra[4]) {
  const RealCoefficients c = RealFor(matrix, range);
  const double l = c.luma * (y - c.lumaBlack), u = cb - kChromaZero, v = cr - kChromaZero;
  const auto out = [](double x) { return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
  bgra[0] = out(l + c.cbToBlue * u);
  bgra[1] = out(l + c.cbToGreen * u + c.crToGreen * v);
  bgra[2] = out(l + c.crToRed * v);
  bgra[3] = kOpaque;
}
