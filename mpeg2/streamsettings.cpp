/*
 * Maps rates, picture shapes and picture numbers to MPEG-2 header codes and pulldown flags, by
 * table and remainder, with no state between calls.
 */
#include "mpeg2/streamsettings.h"

#include <cmath>

namespace {
// Indexed by frame_rate_code; entry 0 only fills the slot, as 0 means no match.
constexpr double kFrameRates[] = {0.0, 24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0, 60000.0 / 1001.0, 60.0};
// Under half the 0.024 between 23.976 and 24, so no rate fits two codes.
constexpr double kRateTolerance = 0.01;
constexpr double kAspectTolerance = 0.03;
}  // namespace

uint32_t Mpeg2_FrameRateCode(double framesPerSecond) {
  for (uint32_t code = 1; code < 9; ++code)
    if (std::fabs(framesPerSecond - kFrameRates[code]) < kRateTolerance) return code;
  return 0;
}

double Mpeg2_FrameRate(uint32_t code) { return code >= 1 && code <= 8 ? kFrameRates[code] : 0.0; }

uint32_t Mpeg2_AspectCode(int32_t width, int32_t height, double pixelAspect) {
  if (width <= 0 || height <= 0 || pixelAspect <= 0) return 1;
  // For 720 x 576 with 16:15 pixels, 768 / 576 = 1.333, code 2.
  const double display = double(width) * pixelAspect / double(height);
  struct Choice {
    double aspect;
    uint32_t code;
  };
  constexpr Choice kChoices[] = {{4.0 / 3.0, 2}, {16.0 / 9.0, 3}, {2.21, 4}};
  for (const Choice& c : kChoices)
    if (std::fabs(display / c.aspect - 1.0) < kAspectTolerance) return c.code;
  return 1;
}

namespace {
constexpr int64_t kPulldownCycle = 4;      // pictures
constexpr int64_t kPulldownCycleFields = 10;
}  // namespace

bool Mpeg2_PulldownTopFirst(int64_t picture) {
  const int64_t phase = picture % kPulldownCycle;
  // Top first exactly when an even number of fields (0 or 8) precedes the picture in its cycle.
  return phase == 0 || phase == 3;
}

bool Mpeg2_PulldownRepeatsField(int64_t picture) { return picture % kPulldownCycle % 2 == 0; }

int64_t Mpeg2_PulldownFieldsBefore(int64_t picture) {
  // Three fields, then two, in turn.
  const int64_t cycles = picture / kPulldownCycle, phase = picture % kPulldownCycle;
  // Indexed by phase, so `picture` must not be negative; picture 6 gives 10 + 5 = 15.
  static constexpr int64_t kWithinCycle[] = {0, 3, 5, 8};
  return cycles * kPulldownCycleFields + kWithinCycle[phase];
}
