// A small stream of our own intra encoder (176 x 144, 25 a second) for the
// readers' tests: `frames` pictures of a moving ramp at `bitRate`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mpeg2/intraencoder.h"

inline std::vector<uint8_t> IntraTestStream(int frames, int64_t bitRate) {
  Mpeg2StreamSettings s;
  s.width = 176, s.height = 144, s.bitRate = bitRate, s.vbvBufferBits = 1835008;
  Mpeg2IntraEncoder encoder;
  EXPECT_TRUE(encoder.Start(s));
  std::vector<uint8_t> bgr(176 * 144 * 3), coded;
  for (int f = 0; f < frames; ++f) {
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(16 + (i * 7 + size_t(f) * 13) % 200);
    encoder.EncodeFrame(bgr.data(), 176 * 3, 24, &coded);
  }
  encoder.Finish(&coded);
  return coded;
}
