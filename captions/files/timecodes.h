// Time codes of caption files (hours, minutes, seconds, frames) and the
// 100-ns times they stand for at a frame rate: 29.97 frames per second
// counts drop-frame time code (SMPTE 12M) after a ';' and 30 frames a second
// after a ':'; any other rate counts its whole frames each second.
#pragma once

#include <cstdint>

namespace CCLib {

// The time of the frame the time code names.
int64_t CaptionTimecode_ToTime(int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, double rate,
                               bool dropSeparator);
// The time code of the frame nearest `time`: at NTSC's rate counted as
// drop-frame time code (two frame numbers skipped each minute but every
// tenth), else whole frames of the rounded rate each second. Hours wrap at 100.
struct CaptionTimecode {
  int32_t hours, minutes, seconds, frames;
};
CaptionTimecode CaptionTimecode_FromTime(int64_t time, double rate);
// Whether the rate is NTSC's 30000/1001 (within 0.005).
bool CaptionTimecode_IsNtscRate(double rate);

}  // namespace CCLib
