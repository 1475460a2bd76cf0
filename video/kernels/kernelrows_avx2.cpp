// AVX2 row kernels, used only when the processor and the system offer AVX2.
// (No FMA: products and sums round separately, as in the portable kernels.)
#pragma GCC target("avx2")

#include <immintrin.h>

#include <cstring>

#include "video/kernels/kernelrows.h"

namespace kernelrows {

namespace {

// The word order must match the pairs CrossFade8_Avx2 builds, s low and d high; changing one
// without the other would swap the two weights.
inline __m256i KernelRows_Avx2PairWeights(int wS, int wD) {
  return _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(wD) << 16) | (static_cast<uint32_t>(wS) & 0xFFFFu)));
}

// The sum s wS + d wD stays under 16.8 million in size, well within 32 bits. The shift rounds down
// where the portable division cuts toward zero, but they differ only for negative sums, which both
// end at 0 after the clamp.
inline __m256i Blend8(__m256i pairs, __m256i weights, __m256i round) {
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weights), round), 14);
}

// Pairs of (difference, 0) against (k, 0) turn the multiply-add into a signed 16 by 16 to 32 bit
// product. A 16-bit product would not do, as 510 x 255 = 130050.
inline __m256i FadeStep(__m256i diffPairs, __m256i kPairs, __m256i bias) {
  const __m256i t = _mm256_add_epi32(_mm256_madd_epi16(diffPairs, kPairs), bias);
  return _mm256_srai_epi32(_mm256_add_epi32(t, _mm256_srai_epi32(t, 8)), 8);
}

}  // namespace

// Works on 32 bytes at a time; the last 0 to 31 go to CrossFade8_Sse2, which passes its own rest
// on to the portable loop.
void CrossFade8_Avx2(uint8_t* d, const uint8_t* s, int bytes, int wD, int wS) {
  const __m256i weights = KernelRows_Avx2PairWeights(wS, wD), round = _mm256_set1_epi32(8192), zero = _mm256_setzero_si256();
  int i = 0;
  // The unpacks and packs work within 128-bit lanes and undo each other, so bytes keep their places.
  for (; i + 32 <= bytes; i += 32) {
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i slo = _mm256_unpacklo_epi8(sv, zero), shi = _mm256_unpackhi_epi8(sv, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(dv, zero), dhi = _mm256_unpackhi_epi8(dv, zero);
    const __m256i lo = _mm256_packs_epi32(Blend8(_mm256_unpacklo_epi16(slo, dlo), weights, round),
                                          Blend8(_mm256_unpackhi_epi16(slo, dlo), weights, round));
    const __m256i hi = _mm256_packs_epi32(Blend8(_mm256_unpacklo_epi16(shi, dhi), weights, round),
                                          Blend8(_mm256_unpackhi_epi16(shi, dhi), weights, round));
    // With weights at the limit the blended words reach about 1020 in size, so the signed packs
    // above changed nothing and this unsigned pack does the clamp to 0..255.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  CrossFade8_Sse2(d + i, s + i, bytes - i, wD, wS);
}

void CrossFadeF_Avx2(float* d, const float* s, int pixels, float fD, float fS) {
  const __m256 ws = _mm256_set1_ps(fS), wd = _mm256_set1_ps(fD), one = _mm256_set1_ps(1.0f);
  // The arguments run from the highest lane down, so the -1 entries fall on floats 3 and 7, the
  // fourth channels of the two pixels.
  const __m256 alpha = _mm256_castsi256_ps(_mm256_set_epi32(-1, 0, 0, 0, -1, 0, 0, 0));
  int i = 0;
  for (; i + 2 <= pixels; i += 2, d += 8, s += 8) {
    const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(s), ws), _mm256_mul_ps(_mm256_loadu_ps(d), wd));
    // The order of the operands matters: a NaN in either gives the second one, here 1, as the
    // portable test does.
    const __m256 limited = _mm256_min_ps(v, one);
    _mm256_storeu_ps(d, _mm256_blendv_ps(v, limited, alpha));
  }
  CrossFadeF_Sse2(d, s, pixels - i, fD, fS);
}

void Fade8_Avx2(uint8_t* p, int pixels, const int colour[4], const int k[4]) {
  const __m256i zero = _mm256_setzero_si256(), bias = _mm256_set1_epi32(128);
  const short c0 = static_cast<short>(colour[0]), c1 = static_cast<short>(colour[1]),
              c2 = static_cast<short>(colour[2]), c3 = static_cast<short>(colour[3]);
  const __m256i target = _mm256_setr_epi16(c0, c1, c2, c3, c0, c1, c2, c3, c0, c1, c2, c3, c0, c1, c2, c3);
  // A k of 0..255 fills the low word of its lane and leaves 0 above it, which lines it up with the
  // difference in FadeStep.
  const __m256i kPairs = _mm256_setr_epi32(k[0], k[1], k[2], k[3], k[0], k[1], k[2], k[3]);
  int i = 0;
  for (; i + 8 <= pixels; i += 8, p += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i vlo = _mm256_unpacklo_epi8(v, zero), vhi = _mm256_unpackhi_epi8(v, zero);
    const __m256i dlo = _mm256_sub_epi16(target, vlo), dhi = _mm256_sub_epi16(target, vhi);
    const __m256i qlo = _mm256_packs_epi32(FadeStep(_mm256_unpacklo_epi16(dlo, zero), kPairs, bias),
                                           FadeStep(_mm256_unpackhi_epi16(dlo, zero), kPairs, bias));
    const __m256i qhi = _mm256_packs_epi32(FadeStep(_mm256_unpacklo_epi16(dhi, zero), kPairs, bias),
                                           FadeStep(_mm256_unpackhi_epi16(dhi, zero), kPairs, bias));
    // Pixel plus step can leave the byte range: 100 moved toward 510 with k = 128 gives 100 + 206,
    // which the pack holds at 255.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm256_packus_epi16(_mm256_add_epi16(vlo, qlo), _mm256_add_epi16(vhi, qhi)));
  }
  Fade8_Sse2(p, pixels - i, colour, k);
}

void FadeF_Avx2(float* p, int pixels, const float colour[4], float w, int channels) {
  const __m256 c = _mm256_setr_ps(colour[0], colour[1], colour[2], colour[3], colour[0], colour[1], colour[2], colour[3]);
  const __m256 weight = _mm256_set1_ps(w);
  // All bits set mean that the fourth float comes from the old pixel. colour[3] is loaded either
  // way, so the array needs four floats even with 3 channels.
  const int k = channels == 4 ? 0 : -1;
  const __m256 kept = _mm256_castsi256_ps(_mm256_set_epi32(k, 0, 0, 0, k, 0, 0, 0));
  int i = 0;
  for (; i + 2 <= pixels; i += 2, p += 8) {
    const __m256 v = _mm256_loadu_ps(p);
    const __m256 faded = _mm256_add_ps(v, _mm256_mul_ps(_mm256_sub_ps(c, v), weight));
    _mm256_storeu_ps(p, _mm256_blendv_ps(faded, v, kept));
  }
  FadeF_Sse2(p, pixels - i, colour, w, channels);
}

namespace {

inline __m256d Texel8(const uint8_t* px) {
  int word;
  std::memcpy(&word, px, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

inline __m256d TexelF(const float* px) { return _mm256_cvtps_pd(_mm_loadu_ps(px)); }

// Both strides count bytes and are signed, so the row lambdas step through byte pointers. above
// needs 4 x width doubles and carries the last table row from one pass to the next.
template <class Pixel, __m256d (*Load)(const Pixel*)>
void SatRows(double* table, ptrdiff_t tableStride, const Pixel* pixels, ptrdiff_t stride, int width, int rows,
             double* above) {
  auto pixelRow = [&](int r) {
    return reinterpret_cast<const Pixel*>(reinterpret_cast<const uint8_t*>(pixels) + r * stride);
  };
  auto tableRow = [&](int r) { return reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(table) + r * tableStride); };
  int r = 0;
  for (; r + 2 <= rows; r += 2) {
    const Pixel* p0 = pixelRow(r);
    const Pixel* p1 = pixelRow(r + 1);
    double* t0 = tableRow(r);
    double* t1 = tableRow(r + 1);
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd();
    for (int x = 0; x < width; ++x) {
      s0 = _mm256_add_pd(s0, Load(p0 + 4 * x));
      s1 = _mm256_add_pd(s1, Load(p1 + 4 * x));
      const __m256d u0 = _mm256_add_pd(_mm256_loadu_pd(above + 4 * x), s0);
      // Row r + 1 builds on u0, the value just made for row r, so the additions run in the
      // portable order and round alike.
      const __m256d u1 = _mm256_add_pd(u0, s1);
      _mm256_storeu_pd(t0 + 4 * x, u0);
      _mm256_storeu_pd(t1 + 4 * x, u1);
      _mm256_storeu_pd(above + 4 * x, u1);
    }
  }
  // At most one row is left here. It updates above too, so that a later call can continue below
  // it.
  for (; r < rows; ++r) {
    const Pixel* p0 = pixelRow(r);
    double* t0 = tableRow(r);
    __m256d s = _mm256_setzero_pd();
    for (int x = 0; x < width; ++x) {
      s = _mm256_add_pd(s, Load(p0 + 4 * x));
      const __m256d u = _mm256_add_pd(_mm256_loadu_pd(above + 4 * x), s);
      _mm256_storeu_pd(t0 + 4 * x, u);
      _mm256_storeu_pd(above + 4 * x, u);
    }
  }
}

}  // namespace

void SatRows8_Avx2(double* table, ptrdiff_t tableStride, const uint8_t* pixels, ptrdiff_t stride, int width,
                   int rows, double* above) {
  SatRows<uint8_t, Texel8>(table, tableStride, pixels, stride, width, rows, above);
}

void SatRowsF_Avx2(double* table, ptrdiff_t tableStride, const float* pixels, ptrdiff_t stride, int width, int rows,
                   double* above) {
  SatRows<float, TexelF>(table, tableStride, pixels, stride, width, rows, above);
}

}  // namespace kernelrows
