#include "kernel/dib/qzgammapow.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr double kLn2 = 0.69314718055994530942;
constexpr double kSqrt2 = 1.41421356237309504880;
// 1 / (2k + 1): the odd powers of the atanh series, up to t^13.
constexpr double kLogWeights[] = {1.0, 1.0 / 3, 1.0 / 5, 1.0 / 7, 1.0 / 9, 1.0 / 11, 1.0 / 13};
// 1 / k for the Taylor terms of e^z, |z| up to ln 2 / 2, up to z^14.
constexpr double kExpWeights[] = {1.0,      1.0 / 2,  1.0 / 3,  1.0 / 4,  1.0 / 5,  1.0 / 6,  1.0 / 7,
                                  1.0 / 8,  1.0 / 9,  1.0 / 10, 1.0 / 11, 1.0 / 12, 1.0 / 13, 1.0 / 14};
constexpr int kExponentBias = 1023;
constexpr int kMantissaBits = 52;
constexpr uint64_t kMantissaMask = (uint64_t(1) << kMantissaBits) - 1;
constexpr int kLargestPower = 1000;  // |log2 of the result| up to this stays a normal double

// ln(m) for m in [sqrt(1/2), sqrt(2)): 2 atanh((m - 1) / (m + 1)).
double LogNearOne(double m) {
  const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
  double sum = 0.0;
  for (int k = int(std::size(kLogWeights)) - 1; k >= 0; --k) sum = sum * t2 + kLogWeights[k];
  return 2.0 * t * sum;
}

// e^z for |z| <= ln 2 / 2, Horner's form of the Taylor series.
double ExpNearZero(double z) {
  double sum = 1.0;
  for (int k = int(std::size(kExpWeights)) - 1; k >= 0; --k) sum = 1.0 + sum * z * kExpWeights[k];
  return sum;
}

// 2^n for a normal result.
double PowerOfTwo(int n) {
  const uint64_t bits = uint64_t(n + kExponentBias) << kMantissaBits;
  double v;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

}  // namespace

double QzGammaPow(double x, double e) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  const int biased = int(bits >> kMantissaBits);  // the sign is 0 for x > 0
  // Zero, negatives, subnormals, infinity and NaN: the runtime's answer.
  if (!(x > 0.0) || biased == 0 || biased >= 2 * kExponentBias + 1) return std::pow(x, e);
  // x = m 2^exponent with m in [1, 2), then moved into [sqrt(1/2), sqrt(2)).
  int exponent = biased - kExponentBias;
  double m;
  const uint64_t unit = (bits & kMantissaMask) | (uint64_t(kExponentBias) << kMantissaBits);
  std::memcpy(&m, &unit, sizeof(m));
  if (m >= kSqrt2) m *= 0.5, ++exponent;
  const double y = e * (exponent + LogNearOne(m) / kLn2);
  if (!(std::fabs(y) < kLargestPower)) return std::pow(x, e);
  const int whole = static_cast<int>(y < 0.0 ? y - 0.5 : y + 0.5);
  return ExpNearZero((y - whole) * kLn2) * PowerOfTwo(whole);
}

namespace {

// QzGammaPow of two values at once in SSE2, operation for operation the same
// (the same IEEE products, sums and quotients in the same order), for values
// whose power the series answer: positive and normal, with |log2 of the
// result| under kLargestPower. Each lane's fit is returned in `fits`.
__m128d GammaPowPair(__m128d x, __m128d e, __m128i& fits) {
  const __m128i bits = _mm_castpd_si128(x);
  const __m128i biased = _mm_srli_epi64(bits, kMantissaBits);  // 0 to 4095, the sign bit included
  // A normal positive value: biased from 1 to 2 * kExponentBias in the low
  // half of each 64-bit lane (zero, negatives, subnormals, infinity and NaN
  // do not fit).
  const __m128i normal = _mm_and_si128(_mm_cmpgt_epi32(biased, _mm_setzero_si128()),
                                       _mm_cmpgt_epi32(_mm_set1_epi32(2 * kExponentBias + 1), biased));
  const __m128i inRange = _mm_and_si128(_mm_shuffle_epi32(normal, _MM_SHUFFLE(2, 2, 0, 0)),
                                        _mm_castpd_si128(_mm_cmpgt_pd(x, _mm_setzero_pd())));
  __m128d exponent = _mm_cvtepi32_pd(
      _mm_sub_epi32(_mm_shuffle_epi32(biased, _MM_SHUFFLE(3, 3, 2, 0)), _mm_set1_epi32(kExponentBias)));
  const __m128i unitBits = _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi64x(int64_t(kMantissaMask))),
                                        _mm_set1_epi64x(int64_t(kExponentBias) << kMantissaBits));
  __m128d m = _mm_castsi128_pd(unitBits);
  const __m128d high = _mm_cmpge_pd(m, _mm_set1_pd(kSqrt2));
  const __m128d one = _mm_set1_pd(1.0);
  m = _mm_mul_pd(m, _mm_or_pd(_mm_and_pd(high, _mm_set1_pd(0.5)), _mm_andnot_pd(high, one)));
  exponent = _mm_add_pd(exponent, _mm_and_pd(high, one));
  // LogNearOne.
  const __m128d t = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one)), t2 = _mm_mul_pd(t, t);
  __m128d sum = _mm_setzero_pd();
  for (int k = int(std::size(kLogWeights)) - 1; k >= 0; --k)
    sum = _mm_add_pd(_mm_mul_pd(sum, t2), _mm_set1_pd(kLogWeights[k]));
  const __m128d log = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), t), sum);
  const __m128d y = _mm_mul_pd(e, _mm_add_pd(exponent, _mm_div_pd(log, _mm_set1_pd(kLn2))));
  const __m128d absY = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
  fits = _mm_and_si128(inRange, _mm_castpd_si128(_mm_cmplt_pd(absY, _mm_set1_pd(kLargestPower))));
  // The nearest whole power of two, as the scalar's cast of y -/+ 0.5.
  const __m128d negative = _mm_cmplt_pd(y, _mm_setzero_pd());
  const __m128d half = _mm_or_pd(_mm_and_pd(negative, _mm_set1_pd(-0.5)), _mm_andnot_pd(negative, _mm_set1_pd(0.5)));
  // A lane that does not fit may hold anything: keep its cast in range.
  const __m128d rounded = _mm_and_pd(_mm_castsi128_pd(fits), _mm_add_pd(y, half));
  const __m128i whole = _mm_cvttpd_epi32(rounded);
  const __m128d z = _mm_mul_pd(_mm_sub_pd(y, _mm_cvtepi32_pd(whole)), _mm_set1_pd(kLn2));
  // ExpNearZero.
  __m128d exp = one;
  for (int k = int(std::size(kExpWeights)) - 1; k >= 0; --k)
    exp = _mm_add_pd(one, _mm_mul_pd(_mm_mul_pd(exp, z), _mm_set1_pd(kExpWeights[k])));
  const __m128i power =
      _mm_slli_epi64(_mm_unpacklo_epi32(_mm_add_epi32(whole, _mm_set1_epi32(kExponentBias)), _mm_setzero_si128()),
                     kMantissaBits);
  return _mm_mul_pd(exp, _mm_castsi128_pd(power));
}

}  // namespace

void QzGammaPowMany(double* values, int count, double e) {
  const __m128d exponent = _mm_set1_pd(e);
  int i = 0;
  // Two pairs a step: their chains of products are independent, so the
  // processor overlaps them.
  for (; i + 4 <= count; i += 4) {
    __m128i fitsA, fitsB;
    const __m128d a = GammaPowPair(_mm_loadu_pd(values + i), exponent, fitsA);
    const __m128d b = GammaPowPair(_mm_loadu_pd(values + i + 2), exponent, fitsB);
    const int maskA = _mm_movemask_pd(_mm_castsi128_pd(fitsA)), maskB = _mm_movemask_pd(_mm_castsi128_pd(fitsB));
    double outA[2], outB[2];
    _mm_storeu_pd(outA, a);
    _mm_storeu_pd(outB, b);
    for (int k = 0; k < 2; ++k) {
      values[i + k] = (maskA >> k & 1) ? outA[k] : QzGammaPow(values[i + k], e);
      values[i + 2 + k] = (maskB >> k & 1) ? outB[k] : QzGammaPow(values[i + 2 + k], e);
    }
  }
  for (; i < count; ++i) values[i] = QzGammaPow(values[i], e);
}
