#include "kernel/dib/qzdibbilinearrow.h"

#include <emmintrin.h>

#include <cstring>

#include "kernel/base/qzcpu.h"

namespace {

constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
constexpr int kHalf = 1 << (kWeightBits - 1);

struct Weights {
  int w00, w10, w01, w11;
};

Weights WeightsOf(int fx, int fy) {
  const int w11 = (fx * fy) >> kWeightBits;
  return {kOne - fx - fy + w11, fx - w11, fy - w11, w11};
}

// Four bytes at p as the low half of a register.
__m128i Load4(const BYTE* p) {
  int v;
  std::memcpy(&v, p, sizeof(v));
  return _mm_cvtsi32_si128(v);
}

// A row whose vertical weight is zero: the second row has no share, so each
// channel is (w00 p00 + w10 p10 + 2^13) >> 14 with w10 = fx and w00 = 2^14 - fx,
// the plain row's sum less its two zero terms. Two pixels a register.
void AcrossRow32(BYTE* out, const BYTE* r0, const int* a, const int* b, const int* fx, int count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(kHalf);
  auto pair = [&](int i) {
    const __m128i left = _mm_unpacklo_epi32(Load4(r0 + a[i] * 4), Load4(r0 + a[i + 1] * 4));
    const __m128i right = _mm_unpacklo_epi32(Load4(r0 + b[i] * 4), Load4(r0 + b[i + 1] * 4));
    const __m128i bytes = _mm_unpacklo_epi8(left, right);  // (p00, p10) by channel, pixel i then i + 1
    const __m128i w0 = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(fx[i]) << 16) | unsigned(kOne - fx[i])));
    const __m128i w1 =
        _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(fx[i + 1]) << 16) | unsigned(kOne - fx[i + 1])));
    const __m128i s0 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), w0), half), kWeightBits);
    const __m128i s1 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), w1), half), kWeightBits);
    return _mm_packs_epi32(s0, s1);
  };
  int i = 0;
  for (; i + 4 <= count; i += 4, out += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pair(i), pair(i + 2)));
  for (; i + 2 <= count; i += 2, out += 8) {
    const __m128i words = pair(i);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  }
  if (i < count) QzDibBilinearRow32_Plain(out, r0, r0, a + i, b + i, fx + i, count - i, 0);
}

}  // namespace

void QzDibBilinearRow32_Plain(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                              int count, int fy) {
  for (int i = 0; i < count; ++i, out += 4) {
    const Weights w = WeightsOf(fx[i], fy);
    const BYTE* p00 = r0 + a[i] * 4;
    const BYTE* p10 = r0 + b[i] * 4;
    const BYTE* p01 = r1 + a[i] * 4;
    const BYTE* p11 = r1 + b[i] * 4;
    for (int c = 0; c < 4; ++c)
      out[c] = static_cast<BYTE>((w.w00 * p00[c] + w.w10 * p10[c] + w.w01 * p01[c] + w.w11 * p11[c] + kHalf) >>
                                 kWeightBits);
  }
}

void QzDibBilinearRow32(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                        int count, int fy) {
  static const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  (avx2 ? QzDibBilinearRow32_Avx2 : QzDibBilinearRow32_Sse2)(out, r0, r1, a, b, fx, count, fy);
}

void QzDibBilinearRow32_Sse2(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                             int count, int fy) {
  // Each channel's two products of a row are one multiply-add of 16-bit
  // pairs (pixel, pixel) x (weight, weight): the weights lie in 0..2^14 and
  // the sums below 2^22, so the integer result is the plain one exactly.
  if (fy == 0) {
    AcrossRow32(out, r0, a, b, fx, count);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(kHalf);
  int i = 0;
  for (; i + 2 <= count; i += 2, out += 8) {
    __m128i sums[2];
    for (int k = 0; k < 2; ++k) {
      const Weights w = WeightsOf(fx[i + k], fy);
      const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(Load4(r0 + a[i + k] * 4), Load4(r0 + b[i + k] * 4)), zero);
      const __m128i bottom =
          _mm_unpacklo_epi8(_mm_unpacklo_epi8(Load4(r1 + a[i + k] * 4), Load4(r1 + b[i + k] * 4)), zero);
      const __m128i wTop = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(w.w10) << 16) | unsigned(w.w00)));
      const __m128i wBottom = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(w.w11) << 16) | unsigned(w.w01)));
      const __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, wTop), _mm_madd_epi16(bottom, wBottom));
      sums[k] = _mm_srai_epi32(_mm_add_epi32(sum, half), kWeightBits);
    }
    const __m128i words = _mm_packs_epi32(sums[0], sums[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  }
  if (i < count) QzDibBilinearRow32_Plain(out, r0, r1, a + i, b + i, fx + i, count - i, fy);
}
