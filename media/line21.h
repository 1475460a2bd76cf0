// Line-21 closed captions: the CEA-608 data of one video row decoded from
// its waveform (the clock run-in, three start bits and two bytes of seven
// data bits with odd parity), and the SCC side file the extracted byte pairs
// are written to. A stand-in for the closed-caption library's line-21
// decoder, caption encoder and file writer, which replace it in one place.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "kernel/vocabulary/results.h"

// The captions' data rate: 32 times the NTSC line rate.
constexpr double kLine21BitRate = 503496.5;
// Samples per second of a 720-sample row (Rec. 601).
constexpr double kLine21RowSampleRate = 13.5e6;
constexpr int kLine21RunInCycles = 7;
constexpr int kLine21StartBits = 3;
constexpr int kLine21DataBits = 16;

// The pair sent when there is nothing to say: two zero bytes with odd parity.
constexpr uint8_t kLine21NullByte = 0x80;

// Decodes the 8-bit luma row (`width` samples spread over the 720 samples of a
// full row). S_OK with the pair (parity bits kept), S_FALSE when the row
// carries no line-21 signal, QZ_E_LINE21PARITY when a byte fails its parity.
HRESULT Line21_DecodeRow(const uint8_t* luma, int width, uint8_t pair[2]);

// True when the byte has odd parity.
bool Line21_OddParity(uint8_t byte);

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
