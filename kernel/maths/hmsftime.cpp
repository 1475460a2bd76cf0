/*
 * Converts between signed 100-ns times and clock fields with a frame number. Both directions work
 * on the magnitude, carry the sign separately and take frame starts from one function, so a
 * frame's start splits back into that same frame.
 */
#include "kernel/maths/hmsftime.h"

#include <climits>
#include <cmath>

namespace {

constexpr uint64_t kHmsfUnitsPerSecond = 10000000;
// Keeps a quotient that rounding left just under a whole unit from being floored to the unit
// before.
constexpr long double kHmsfBoundarySlack = 1e-5L;

// Negating in unsigned arithmetic gives INT64_MIN its magnitude of 2^63 without overflow.
uint64_t HmsfMagnitude(int64_t t) { return t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t); }

uint64_t HmsfFrameStart(uint64_t frame, double fps) {
  return static_cast<uint64_t>(
      std::floor(static_cast<long double>(frame) * kHmsfUnitsPerSecond / fps + kHmsfBoundarySlack));
}

// The last frame that starts at or before `units`.
uint64_t HmsfFramesAt(uint64_t units, double fps) {
  const long double estimate = static_cast<long double>(units) * fps / kHmsfUnitsPerSecond;
  // The estimate can be one off because starts are floored: at 30 fps, 333333 units give 0.999999,
  // thus 0, yet frame 1 starts at 333333, so the second loop steps up.
  uint64_t n = estimate <= 0 ? 0 : static_cast<uint64_t>(estimate);
  while (n > 0 && HmsfFrameStart(n, fps) > units) --n;
  while (HmsfFrameStart(n + 1, fps) <= units) ++n;
  return n;
}

}  // namespace

void QzNanoTimeToHMSF(int64_t time, double fps, QZHMSF* out) {
  if (!out) return;
  const uint64_t u = HmsfMagnitude(time);
  const uint64_t seconds = u / kHmsfUnitsPerSecond;
  out->negative = time < 0;
  out->hours = static_cast<int64_t>(seconds / 3600);
  out->minutes = static_cast<int32_t>(seconds / 60 % 60);
  out->seconds = static_cast<int32_t>(seconds % 60);
  out->frames = fps > 0.0 ? static_cast<int32_t>(HmsfFramesAt(u % kHmsfUnitsPerSecond, fps)) : 0;
}

int64_t QzHMSFToNanoTime(const QZHMSF* split, double fps) {
  if (!split) return 0;
  const long double seconds = static_cast<long double>(split->hours) * 3600 + split->minutes * 60 + split->seconds;
  const uint64_t frame = split->frames > 0 && fps > 0.0 ? HmsfFrameStart(static_cast<uint64_t>(split->frames), fps) : 0;
  const long double units = seconds * kHmsfUnitsPerSecond + frame;
  if (units >= static_cast<long double>(INT64_MAX)) return split->negative ? INT64_MIN : INT64_MAX;
  const int64_t magnitude = static_cast<int64_t>(units);
  return split->negative ? -magnitude : magnitude;
}
