// Time codes of edit lists: hours, minutes, seconds and frames in one of two
// modes, 30 frames a second non-drop (mode 1) or drop frame at 29.97 (mode 2,
// frame numbers 0 and 1 left out of every minute but each tenth). Mode 0, a
// list that never said which, counts as non-drop.
#pragma once

#include <cstdint>

enum : int32_t {
  kTimeCodeModeUnset = 0,
  kTimeCodeModeNonDrop = 1,
  kTimeCodeModeDrop = 2,
};

struct EdlTimeCode {
  int32_t mode;
  int32_t hours;
  int32_t minutes;
  int32_t seconds;
  int32_t frames;
  int32_t negative;  // 1 for a difference below zero
};

// Reads up to four groups of digits split by any other characters
// ("01:00:05:12", "01;00;05;12", "00:00:05.12"); fewer groups are the lower
// fields (one group is frames). False when the text has no digit. Each field
// saturates instead of overflowing.
bool TimeCode_Parse(const wchar_t* text, int32_t mode, EdlTimeCode* out);
// The frame number of the time code in its mode.
int64_t TimeCode_FrameCount(const EdlTimeCode& tc);
// The time code of a frame number in the mode.
EdlTimeCode TimeCode_FromFrames(int64_t frames, int32_t mode);
// The time of the time code in 100-ns units (truncated).
int64_t TimeCode_ToNanos(const EdlTimeCode& tc);
// Sum and difference, in the first one's mode.
EdlTimeCode TimeCode_Add(const EdlTimeCode& a, const EdlTimeCode& b);
EdlTimeCode TimeCode_Subtract(const EdlTimeCode& a, const EdlTimeCode& b);
