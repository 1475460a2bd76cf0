/*
 * Converts between 100-ns times and time codes by way of a frame count. At NTSC's rate 30 numbers
 * are counted a second, and drop-frame counting leaves out numbers, not frames: one direction adds
 * the skipped numbers to a frame count, the other takes them away.
 */
#include "captions/files/timecodes.h"

#include <algorithm>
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
constexpr int64_t kFramesPerDropMinute = 1798;   // 30 a second, less the two dropped
constexpr int64_t kFramesPerTenMinutes = 17982;  // nine drop minutes and one full one
constexpr int64_t kNumbersDroppedPerTenMinutes = 18;
constexpr int64_t kHoursWrap = 100;
}  // namespace

CaptionTimecode CaptionTimecode_FromTime(int64_t time, double rate) {
  int64_t frame = TimeToFrame(time < 0 ? 0 : time, rate);
  if (frame < 0) frame = 0;
  int64_t nominal = kNtscNominalFrames;
  if (CaptionTimecode_IsNtscRate(rate)) {
    const int64_t tens = frame / kFramesPerTenMinutes, rest = frame % kFramesPerTenMinutes;
    // Frame 1799 adds nothing and reads 00:00:59;29; frame 1800 adds 2 and reads 00:01:00;02.
    // Frame 17982 is a whole ten minutes, adds 18 and reads 00:10:00;00.
    frame += kNumbersDroppedPerTenMinutes * tens +
             (rest >= kDroppedPerMinute ? kDroppedPerMinute * ((rest - kDroppedPerMinute) / kFramesPerDropMinute) : 0);
  } else {
    // At least 1, because the count is divided by it below.
    nominal = std::max<int64_t>(1, std::llround(rate));
  }
  const int64_t seconds = frame / nominal;
  return CaptionTimecode{static_cast<int32_t>(seconds / 3600 % kHoursWrap), static_cast<int32_t>(seconds / 60 % 60),
                         static_cast<int32_t>(seconds % 60), static_cast<int32_t>(frame % nominal)};
}

bool CaptionTimecode_IsNtscRate(double rate) { return std::fabs(rate - kNtscRate) < kNtscTolerance; }

int64_t CaptionTimecode_ToTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, double rate,
                               bool dropSeparator) {
  const int64_t wholeSeconds = int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds;
  if (CaptionTimecode_IsNtscRate(rate)) {
    int64_t count = wholeSeconds * kNtscNominalFrames + frames;
    if (dropSeparator) {
      const int64_t totalMinutes = int64_t(hours) * 60 + minutes;
      // 00:01:00;02 counts as 1802, less 2 for one dropping minute, so frame 1800. 00:10:00;00 is
      // 18000 less 2 * (10 - 1), so 17982.
      count -= kDroppedPerMinute * (totalMinutes - totalMinutes / kMinutesWithoutDrop);
      if (count < 0) count = 0;
    }
    return FrameToTime(count, rate);
  }
  return wholeSeconds * kTicksPerSecond + FrameToTime(frames, rate);
}

}  // namespace CCLib
