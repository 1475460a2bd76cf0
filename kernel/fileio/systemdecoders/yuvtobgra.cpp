#include "kernel/fileio/systemdecoders/yuvtobgra.h"

#include <algorithm>
#include <cmath>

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
    for (int x = 0; x < width; x += 2) {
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
