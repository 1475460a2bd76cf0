#include "captions/files/timecodes.h"

#include <cmath>

#include "framework/rounding.h"

namespace CCLib {

namespace {
constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kNtscTolerance = 0.005;
constexpr int64_t kNtscNominalFrames = 30;
constexpr int64_t kDroppedPerMinute = 2;
constexpr int64_t kMinutesWithoutDrop = 10;
constexpr int64_t kTicksPerSecond = 10000000;
}  // namespace

bool CaptionTimecode_IsNtscRate(double rate) { return std::fabs(rate - kNtscRate) < kNtscTolerance; }

int64_t CaptionTimecode_ToTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, double rate,
                               bool dropSeparator) {
  const int64_t wholeSeconds = int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds;
  if (CaptionTimecode_IsNtscRate(rate)) {
    int64_t count = wholeSeconds * kNtscNominalFrames + frames;
    if (dropSeparator) {
      const int64_t totalMinutes = int64_t(hours) * 60 + minutes;
      count -= kDroppedPerMinute * (totalMinutes - totalMinutes / kMinutesWithoutDrop);
      if (count < 0) count = 0;
    }
    return FrameToTime(count, rate);
  }
  return wholeSeconds * kTicksPerSecond + FrameToTime(frames, rate);
}

}  // namespace CCLib
