#include "kernel/dib/qzgammapow.h"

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
