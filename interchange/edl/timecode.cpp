/*
 * Turns time code text into fields, fields into a running frame number, and that number into
 * 100-ns units. Sums and differences also go through the frame number, so carries and dropped
 * numbers are settled in one place, when the fields are rebuilt. The functions share no state; the
 * mode travels inside each time code.
 */
#include "interchange/edl/timecode.h"

#include <cwctype>

namespace {

constexpr int64_t kFramesPerSecond = 30;
constexpr int64_t kUnitsPerSecond = 10000000;
// Drop frame: 29.97 frames a second is 30000 / 1001.
constexpr int64_t kDropRateNumerator = 30000;
constexpr int64_t kDropRateDenominator = 1001;
constexpr int64_t kDroppedPerMinute = 2;
constexpr int32_t kTimecodeFieldLimit = 1000000;

int32_t Mode(int32_t mode) { return mode == kTimeCodeModeDrop ? kTimeCodeModeDrop : kTimeCodeModeNonDrop; }

}  // namespace

bool TimeCode_Parse(const wchar_t* text, int32_t mode, EdlTimeCode* out) {
  if (!out) return false;
  *out = EdlTimeCode{mode, 0, 0, 0, 0, 0};
  if (!text) return false;
  int32_t groups[4] = {};
  int count = 0;
  const wchar_t* p = text;
  while (*p && count < 4) {
    while (*p && !(*p >= L'0' && *p <= L'9')) ++p;
    if (!*p) break;
    int32_t value = 0;
    while (*p >= L'0' && *p <= L'9') {
      // The limit is tested before the multiplication, so a field stops growing at 9,999,999 at
      // most and stays within 32 bits. Further digits are skipped.
      if (value < kTimecodeFieldLimit) value = value * 10 + (*p - L'0');
      ++p;
    }
    groups[count++] = value;
  }
  if (count == 0) return false;
  int32_t* fields[4] = {&out->hours, &out->minutes, &out->seconds, &out->frames};
  // Groups are aligned to the right: "05:12" has two, which go to seconds and frames.
  for (int i = 0; i < count; ++i) *fields[4 - count + i] = groups[i];
  return true;
}

int64_t TimeCode_FrameCount(const EdlTimeCode& tc) {
  const int64_t totalMinutes = static_cast<int64_t>(tc.hours) * 60 + tc.minutes;
  int64_t frames = (totalMinutes * 60 + tc.seconds) * kFramesPerSecond + tc.frames;
  // One hour has 60 - 6 = 54 shortened minutes, so 108 numbers come off.
  if (Mode(tc.mode) == kTimeCodeModeDrop) frames -= kDroppedPerMinute * (totalMinutes - totalMinutes / 10);
  return tc.negative ? -frames : frames;
}

EdlTimeCode TimeCode_FromFrames(int64_t frames, int32_t mode) {
  EdlTimeCode tc{mode, 0, 0, 0, 0, frames < 0 ? 1 : 0};
  int64_t n = frames < 0 ? -frames : frames;
  if (Mode(mode) == kTimeCodeModeDrop) {
    // Put the dropped numbers back: 17982 frames in ten minutes, 1798 in each minute after the first.
    constexpr int64_t kTenMinutes = 17982, kMinute = 1798;
    const int64_t tens = n / kTenMinutes;
    const int64_t rest = n % kTenMinutes;
    n += 9 * kDroppedPerMinute * tens;
    // The first minute of ten is two frames longer, hence the subtraction. Frame 1799 adds nothing
    // and stays 00:00:59:29; frame 1800 adds 2 and becomes 00:01:00:02.
    if (rest > kDroppedPerMinute) n += kDroppedPerMinute * ((rest - kDroppedPerMinute) / kMinute);
  }
  tc.frames = static_cast<int32_t>(n % kFramesPerSecond);
  n /= kFramesPerSecond;
  tc.seconds = static_cast<int32_t>(n % 60);
  n /= 60;
  tc.minutes = static_cast<int32_t>(n % 60);
  n /= 60;
  tc.hours = n > kTimecodeFieldLimit ? kTimecodeFieldLimit : static_cast<int32_t>(n);
  return tc;
}

int64_t TimeCode_ToNanos(const EdlTimeCode& tc) {
  const int64_t frames = TimeCode_FrameCount(tc);
  // Multiplying first keeps the fraction until the end: one frame gives 333,666 units.
  if (Mode(tc.mode) == kTimeCodeModeDrop) return frames * kUnitsPerSecond * kDropRateDenominator / kDropRateNumerator;
  return frames * kUnitsPerSecond / kFramesPerSecond;
}

EdlTimeCode TimeCode_Add(const EdlTimeCode& a, const EdlTimeCode& b) {
  EdlTimeCode other = b;
  // The second operand keeps its fields but is counted by the first one's rule.
  other.mode = a.mode;
  return TimeCode_FromFrames(TimeCode_FrameCount(a) + TimeCode_FrameCount(other), a.mode);
}

EdlTimeCode TimeCode_Subtract(const EdlTimeCode& a, const EdlTimeCode& b) {
  EdlTimeCode other = b;
  other.mode = a.mode;
  return TimeCode_FromFrames(TimeCode_FrameCount(a) - TimeCode_FrameCount(other), a.mode);
}
