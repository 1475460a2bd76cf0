/*
 * Turns byte pairs into SCC text. SccWriter::Add gathers the pairs of consecutive frames in an
 * open line, EndLine moves that line into the file text, and Finish must come last to flush it.
 * Line21_TimeCode supplies each line's start.
 */
#include "media/line21.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

std::string Line21_TimeCode(int64_t frame, double frameRate) {
  if (frame < 0) frame = 0;
  const bool drop = std::fabs(frameRate - 29.97) < 0.01;
  const int nominal = std::max(1, static_cast<int>(std::lround(frameRate)));
  if (drop) {
    // Two frame numbers are skipped each minute but every tenth.
    constexpr int64_t kFramesPer10Minutes = 17982, kFramesPerMinute = 1798;
    const int64_t tens = frame / kFramesPer10Minutes, rest = frame % kFramesPer10Minutes;
    // Frame 1800 gives rest 1800 and so adds 2: 1802 at 30 per second reads 00:01:00;02.
    frame += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / kFramesPerMinute) : 0);
  }
  const int64_t ff = frame % nominal, seconds = frame / nominal;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(seconds / 3600 % 100),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60), drop ? ';' : ':',
                static_cast<long long>(ff));
  return text;
}

void SccWriter::Add(int64_t frame, uint8_t first, uint8_t second) {
  const bool null = (first & 0x7F) == 0 && (second & 0x7F) == 0;
  // A line carries one time code, for its first pair, so a gap in the frame numbers has to start a
  // new one.
  if (null || frame != next_) EndLine();
  if (null) return;
  if (line_.empty()) line_ = Line21_TimeCode(frame, frameRate_) + "\t";
  else line_ += ' ';
  char hex[8];
  std::snprintf(hex, sizeof(hex), "%02x%02x", first, second);
  line_ += hex;
  next_ = frame + 1;
  wrote_ = true;
}

void SccWriter::EndLine() {
  if (!line_.empty()) text_ += "\r\n" + line_ + "\r\n";
  line_.clear();
  next_ = -1;
}

std::string SccWriter::Finish() {
  EndLine();
  return text_;
}
