// The SCC side file that the byte pairs of line-21 captions are written to
// (the waveform itself is read and drawn by captions/line21). A stand-in for
// the caption library's SCC file writer, which replaces it in one place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "captions/line21/line21waveform.h"

// The time code of a frame as SCC writes it: drop-frame ("HH:MM:SS;FF") for
// 29.97 frames per second, else non-drop at the rounded rate.
std::string Line21_TimeCode(int64_t frame, double frameRate);

// Collects the field-1 byte pairs of consecutive frames into the lines of an
// SCC file: a line starts at the first frame of a run of pairs that are not
// null and holds the run's pairs in hexadecimal.
class SccWriter {
 public:
  explicit SccWriter(double frameRate) : frameRate_(frameRate) {}
  void Add(int64_t frame, uint8_t first, uint8_t second);
  // True when any pair other than the null pair was added.
  bool HasCaptions() const { return wrote_; }
  // The whole file's text.
  std::string Finish();

 private:
  void EndLine();
  double frameRate_;
  std::string text_ = "Scenarist_SCC V1.0\r\n";
  std::string line_;
  int64_t next_ = -1;  // the frame that continues the open line
  bool wrote_ = false;
};
