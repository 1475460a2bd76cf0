/*
 * Turns rows of BGR bytes into clamped Y, Cb and Cr floats centred on zero. The colour conversion
 * is a set of weights, built once for each kind of RGB, and a row kernel picked by processor
 * features applies it. The vector row does whole groups of pixels and leaves the rest, with the
 * padding, to the scalar code that the plain row consists of. Both must therefore add and clamp in
 * the same order, or planes would differ by where a group ends.
 */
#include "kernel/fileio/writers/jpegrows.h"

#include <tmmintrin.h>

#include <algorithm>

#include "kernel/base/qzcpu.h"
#include "kernel/dib/qzvideolevels.h"

namespace {

constexpr double kY[3] = {0.299, 0.587, 0.114};  // R, G, B
constexpr double kCb[3] = {-0.168736, -0.331264, 0.5};
constexpr double kCr[3] = {0.5, -0.418688, -0.081312};

// Cb and Cr get no offset: JFIF's +128 and the level shift of -128 cancel.
QzJpegColourWeights Weights(double lumaGain, double chromaGain, double lumaOffset) {
  QzJpegColourWeights w{};
  const double* rows[3] = {kY, kCb, kCr};
  for (int i = 0; i < 3; ++i) {
    const double gain = i == 0 ? lumaGain : chromaGain;
    w.r[i] = float(gain * rows[i][0]);
    w.g[i] = float(gain * rows[i][1]);
    w.b[i] = float(gain * rows[i][2]);
    w.offset[i] = float(i == 0 ? lumaOffset : 0.0);
  }
  return w;
}

// Samples are held to -128..127: studio RGB beyond 16..235 expands past
// the full range, and the baseline DC codes end at differences of 2047.
constexpr float kLeast = -128.0f, kMost = 127.0f;

inline float Held(float v) { return std::min(std::max(v, kLeast), kMost); }

// The grouping of the sums matters, since float rounding depends on it; the vector rows repeat it
// exactly.
inline void Pixel(const uint8_t* p, const QzJpegColourWeights& w, float* y, float* cb, float* cr) {
  const float b = p[0], g = p[1], r = p[2];
  *y = Held(((w.r[0] * r + w.g[0] * g) + w.b[0] * b) + w.offset[0]);
  *cb = Held(((w.r[1] * r + w.g[1] * g) + w.b[1] * b) + w.offset[1]);
  *cr = Held(((w.r[2] * r + w.g[2] * g) + w.b[2] * b) + w.offset[2]);
}

// The pixels from `x` on, the last one repeated.
void Tail(const uint8_t* bgr, int x, int width, int padded, const QzJpegColourWeights& w, float* y, float* cb,
          float* cr) {
  // With width 13 and padded 16, columns 13 to 15 read pixel 12. The width must be at least 1.
  for (; x < padded; ++x) Pixel(bgr + 3 * std::min(x, width - 1), w, y + x, cb + x, cr + x);
}

}  // namespace

const QzJpegColourWeights& QzJpegColour_Computer() {
  static const QzJpegColourWeights w = Weights(1.0, 1.0, -128.0);
  return w;
}

const QzJpegColourWeights& QzJpegColour_Studio() {
  // Full luma = 255/219 (studio luma - 16); full colour differences = 255/224 of the studio ones.
  const double luma = 255.0 / double(kQzStudioWhite - kQzStudioBlack), chroma = 255.0 / 224.0;
  // Studio black comes out at -128, as the luma weights sum to 1. The chroma weights sum to 0, so
  // black needs no correction there.
  static const QzJpegColourWeights w = Weights(luma, chroma, -luma * kQzStudioBlack - 128.0);
  return w;
}

void QzJpegRow_Plain(const uint8_t* bgr, int width, int padded, const QzJpegColourWeights& w, float* y, float* cb,
                     float* cr) {
  Tail(bgr, 0, width, padded, w, y, cb, cr);
}

__attribute__((target("ssse3"))) void QzJpegRow_Ssse3(const uint8_t* bgr, int width, int padded,
                                                       const QzJpegColourWeights& w, float* y, float* cb, float* cr) {
  // Four pixels a step from a 16-byte load: the step must leave 4 bytes of the row after its 12.
  const __m128i blue = _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  // An index of -1 writes a zero byte, so each 32-bit lane holds one sample of 0 to 255.
  const __m128i green = _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
  const __m128i red = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  __m128 wr[3], wg[3], wb[3], wo[3];
  for (int i = 0; i < 3; ++i) {
    wr[i] = _mm_set1_ps(w.r[i]);
    wg[i] = _mm_set1_ps(w.g[i]);
    wb[i] = _mm_set1_ps(w.b[i]);
    wo[i] = _mm_set1_ps(w.offset[i]);
  }
  const __m128 least = _mm_set1_ps(kLeast), most = _mm_set1_ps(kMost);
  float* out[3] = {y, cb, cr};
  int x = 0;
  // Six pixels are 18 bytes: one step fits, the next would need 28, so Tail starts at pixel 4.
  for (; 3 * x + 16 <= 3 * width; x += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
    const __m128 b = _mm_cvtepi32_ps(_mm_shuffle_epi8(px, blue));
    const __m128 g = _mm_cvtepi32_ps(_mm_shuffle_epi8(px, green));
    const __m128 r = _mm_cvtepi32_ps(_mm_shuffle_epi8(px, red));
    for (int i = 0; i < 3; ++i) {
      const __m128 v = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(wr[i], r), _mm_mul_ps(wg[i], g)), _mm_mul_ps(wb[i], b)), wo[i]);
      _mm_storeu_ps(out[i] + x, _mm_min_ps(_mm_max_ps(v, least), most));
    }
  }
  Tail(bgr, x, width, padded, w, y, cb, cr);
}

QzJpegRowKernel QzJpegRow_Fast() {
  // Asked once and kept, as the processor does not change during a run.
  static const bool ssse3 = (QzGetCPUSupport(QZCPU_SSSE3) & QZCPU_SSSE3) != 0;
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  return avx2 ? &QzJpegRow_Avx2 : ssse3 ? &QzJpegRow_Ssse3 : &QzJpegRow_Plain;
}
