// What one MPEG-2 video stream is made with: the picture size and rate,
// display aspect, field order, profile and level and the rate figures the
// sequence header carries.
#pragma once

#include <cstdint>

struct Mpeg2StreamSettings {
  int32_t width = 720;
  int32_t height = 576;
  uint32_t frameRateCode = 3;    // 1 23.976, 2 24, 3 25, 4 29.97, 5 30, 6 50, 7 59.94, 8 60
  uint32_t aspectCode = 2;       // 1 square samples, 2 4:3, 3 16:9, 4 2.21:1 (display aspect)
  int64_t bitRate = 6000000;     // bits per second, the average the encoder keeps
  uint32_t vbvBufferBits = 1835008;
  uint8_t profileLevel = 0x48;   // Main profile at Main level
  bool progressive = false;      // progressive_sequence and progressive_frame
  bool topFieldFirst = false;    // of interlaced frames
  uint8_t colourPrimaries = 5;   // sequence display extension: BT.470 B/G (5), SMPTE 170M (6), BT.709 (1)
  uint8_t matrixCoefficients = 5;
  uint8_t videoFormat = 1;       // 1 PAL, 2 NTSC, 5 unspecified
  int32_t groupLength = 1;       // pictures a group of pictures (and its sequence header) holds
  // Film coded at frameRateCode 4 with 3:2 pulldown: progressive pictures
  // in an interlaced sequence, shown for three and two fields in turn.
  bool pulldown = false;
};

// 3:2 pulldown's four-picture cycle: the first picture shows its top field
// first and repeats it (three fields), the second shows two fields bottom
// first, the third three bottom first, the fourth two top first.
bool Mpeg2_PulldownTopFirst(int64_t picture);
bool Mpeg2_PulldownRepeatsField(int64_t picture);
// Fields shown before `picture` in that cycle (0, 3, 5, 8, 10, ...).
int64_t Mpeg2_PulldownFieldsBefore(int64_t picture);

// The frame_rate_code of a rate in frames per second; 0 when none is close.
uint32_t Mpeg2_FrameRateCode(double framesPerSecond);
// Frames per second of a frame_rate_code (1 to 8); 0 for another.
double Mpeg2_FrameRate(uint32_t code);
// The aspect_ratio_information of a picture size and pixel aspect: 4:3, 16:9
// or 2.21:1 when the display aspect is within 3% of it, else square samples.
uint32_t Mpeg2_AspectCode(int32_t width, int32_t height, double pixelAspect);
