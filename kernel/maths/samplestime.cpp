#include "kernel/maths/samplestime.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;

// value * mul / div rounded to nearest, halves away from zero, without
// overflowing for any time or sample count that fits 64 bits after scaling.
int64_t MulDivRound(int64_t value, int64_t mul, int64_t div) {
  bool negative = value < 0;
  unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(value + 1)) + 1
                                         : static_cast<unsigned __int128>(value);
  unsigned __int128 product = magnitude * static_cast<unsigned __int128>(mul);
  unsigned __int128 quotient = (product + static_cast<unsigned __int128>(div) / 2) / static_cast<unsigned __int128>(div);
  int64_t result = quotient > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(quotient);
  return negative ? -result : result;
}

}  // namespace

int64_t QzNanoTimeToSamples(int64_t time, int64_t sampleRate) {
  if (sampleRate <= 0) return 0;
  return MulDivRound(time, sampleRate, kUnitsPerSecond);
}

int64_t QzSamplesToNanoTime(int64_t samples, int64_t sampleRate) {
  if (sampleRate <= 0) return 0;
  return MulDivRound(samples, kUnitsPerSecond, sampleRate);
}
