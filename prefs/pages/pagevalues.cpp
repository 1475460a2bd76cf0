/*
 * Converts between stored values and the figures on the pages, with times as counts of 100 ns. The
 * functions for typed values share one pattern: a non-finite number is replaced, the rest is
 * clamped, and the result is brought to the step that is kept. Slack and delay go through the
 * frame conversions, which take their rate from one table, so their limits shift with the format.
 */
#include "prefs/pages/pagevalues.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "kernel/maths/samplestime.h"
#include "timeline/view/paint/gainlevels.h"

namespace {

constexpr double kTicksPerSecond = 1e7;
constexpr int64_t kTicksPerMs = 10000;
constexpr int32_t kFloorTenthsDb = -720;
constexpr double kPeakLowestDb = -12.0;
constexpr int32_t kSlackFrames = 4;
constexpr int64_t kSlackLongest = 10000000;  // 1 s
constexpr double kDelayShortest = 1.0, kDelayLongest = 5.0;  // seconds

}  // namespace

int64_t PageValues_OffsetToSamples(int64_t offset, int32_t rate) {
  return static_cast<int64_t>(static_cast<double>(offset) / kTicksPerSecond * rate + 0.5);
}

int64_t PageValues_SamplesToOffset(int64_t samples, int32_t rate) {
  if (rate == 0) return 0;
  return static_cast<int64_t>(static_cast<double>(samples) * kTicksPerSecond / rate + 0.5);
}

void PageValues_LatencyText(int64_t samples, int32_t rate, wchar_t* text, int capacity) {
  const int64_t ms = QzSamplesToNanoTime(samples, rate) / kTicksPerMs;
  swprintf(text, capacity, L"%lld (%lld ms)", static_cast<long long>(samples), static_cast<long long>(ms));
}

int32_t PageValues_GainToTenthsDb(double gain) { return GainToTenthsDb(gain, kFloorTenthsDb); }

double PageValues_TypedDbToGain(double db) {
  // Replaced before the clamp, since a NaN passes through std::clamp unchanged. Infinities also
  // become 0 dB and not the nearer limit.
  if (!std::isfinite(db)) db = 0;
  const int32_t tenths = static_cast<int32_t>(std::lround(std::clamp(db, kPeakLowestDb, 0.0) * 10.0));
  if (tenths == 0) return 1.0;
  if (tenths <= kFloorTenthsDb) return 0.0;
  // 20 dB is a factor of 10 in amplitude, hence 200 in tenths: -6.02 typed becomes -60 tenths and
  // a gain of about 0.501.
  return std::pow(10.0, tenths / 200.0);
}

double PageValues_FramesPerSecond(int32_t format) {
  switch (format) {
    case 2:
    case 5: return 30000.0 / 1001.0;
    case 3: return 25.0;
    case 4: return 24.0;
    // Unknown codes count as 30 too, so the rate is never zero and PageValues_FramesToTime can
    // divide by it unchecked.
    default: return 30.0;
  }
}

int64_t PageValues_TimeToFrames(int64_t time, int32_t format) {
  // The tiny addition keeps a product that rounding left a hair under a whole frame from being
  // floored to the one before.
  return static_cast<int64_t>(std::floor(static_cast<double>(time) * PageValues_FramesPerSecond(format) / kTicksPerSecond + 1e-9));
}

int64_t PageValues_FramesToTime(int64_t frames, int32_t format) {
  return std::llround(static_cast<double>(frames) * kTicksPerSecond / PageValues_FramesPerSecond(format));
}

int64_t PageValues_TypedSlack(double seconds, int32_t format) {
  // At format 3 four frames last 160 ms, so a typed 0.05 s is raised to 160 ms and returned as
  // 1600000.
  const int64_t shortestMs = PageValues_FramesToTime(kSlackFrames, format) / kTicksPerMs;
  const int64_t typedMs = std::isfinite(seconds) ? static_cast<int64_t>(std::clamp(seconds, 0.0, 1.0) * 1000.0) : 0;
  return std::clamp(typedMs, shortestMs, kSlackLongest / kTicksPerMs) * kTicksPerMs;
}

int64_t PageValues_DelayFramesMin(int32_t format) {
  return PageValues_TimeToFrames(static_cast<int64_t>(kDelayShortest * kTicksPerSecond), format);
}

int64_t PageValues_DelayFramesMax(int32_t format) {
  return PageValues_TimeToFrames(static_cast<int64_t>(kDelayLongest * kTicksPerSecond), format);
}

int64_t PageValues_TypedDelay(double seconds, int32_t format) {
  if (!std::isfinite(seconds)) seconds = kDelayShortest;
  // A millisecond more, so that a typed frame time is not cut to the frame before.
  const double held = std::clamp(std::clamp(seconds, kDelayShortest, kDelayLongest) + 0.001, kDelayShortest, kDelayLongest);
  // At format 3 a typed 1.04 s is held as 1.041 s, or 26.025 frames, cut to 26 and returned as
  // 10400000.
  const int64_t frames = std::clamp(PageValues_TimeToFrames(static_cast<int64_t>(held * kTicksPerSecond), format),
                                    PageValues_DelayFramesMin(format), PageValues_DelayFramesMax(format));
  return PageValues_FramesToTime(frames, format);
}

double PageValues_TypedSmoothness(double value) {
  if (!std::isfinite(value)) return 0.0;
  return static_cast<double>(std::lround(std::clamp(value, 0.0, 100.0) * 10.0)) * 0.1;
}
