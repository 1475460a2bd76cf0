// The line-21 caption waveform of one CEA-608 byte pair in one 720-pixel
// UYVY video line (per pixel a chroma byte 0x80, then luma): blanking, seven
// cycles of clock run-in, the start bits 0 0 1 and the 16 data bits, least
// significant bit of each byte first, 27 pixels a bit. The encoder draws the
// constant part once and each frame's pair over it; the decoder finds the
// waveform in a line and reads the pair back.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kLine21Pixels = 720;
constexpr int kLine21LineBytes = kLine21Pixels * 2;
// Luma levels: blank and the data high level.
constexpr uint8_t kLine21Low = 16;
constexpr uint8_t kLine21High = 126;
constexpr uint8_t kLine21Chroma = 0x80;
// The byte of a pair sent when there is nothing to say.
constexpr uint8_t kLine21NullByte = 0x80;
constexpr int kLine21DefaultLeadIn = 7;

namespace CCLib {

// The encoder of one video stream that embeds line-21 captions.
class CaptionFrameState {
 public:
  CaptionFrameState() { Init(); }
  // Lead-in 7, the template not drawn.
  void Init();
  // Draws the blanking, the clock run-in and the start bits after `leadIn`
  // blank pixels (0 to 100).
  void BuildTemplate(int leadIn);
  // Draws the pair's 16 bits (bytes as transmitted, parity included); the
  // template is drawn first when it is not.
  void EncodePair(uint8_t first, uint8_t second);
  // The line: kLine21Pixels UYVY pixels.
  const uint8_t* Line() const { return line_; }
  int DataStart() const { return dataStart_; }

 private:
  void SetLuma(int pixel, uint8_t luma) {
    if (pixel >= 0 && pixel < kLine21Pixels) line_[2 * pixel + 1] = luma;
  }
  uint8_t line_[kLine21LineBytes];
  int leadIn_ = kLine21DefaultLeadIn;
  int dataStart_ = 0;
  bool built_ = false;
};

// Reads the pair of one UYVY line of kLine21Pixels pixels: S_OK with the two
// bytes as sent, S_FALSE ("not found") with 0x80 0x80 when the line carries
// no waveform; E_INVALIDARG for null pointers.
HRESULT DecodeLine21(const uint8_t* line, uint8_t* first, uint8_t* second);

}  // namespace CCLib
