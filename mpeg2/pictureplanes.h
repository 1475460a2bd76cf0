// A frame's BGR pixels as the 4:2:0 planes the encoder codes: BT.601 codes
// of the engine's studio-range RGB (as the DV encoder takes them), each
// plane grown to whole macroblocks by repeating the last column and row.
// Chroma is the mean of each 2 x 2 square: of the frame's lines for a
// progressive stream, of each field's lines for an interlaced one (4:2:0 of
// an interlaced frame is sampled per field).
#pragma once

#include <cstdint>
#include <vector>

#include "mpeg2/intraslices.h"

class Mpeg2PicturePlanes {
 public:
  // False when the sizes are not positive.
  bool Resize(int32_t width, int32_t height);
  // Converts a BGR (24) or BGRA (32) picture: `top` is its top row, `stride`
  // the step from a row to the one below (negative for a bottom-up image).
  void Convert(const uint8_t* top, ptrdiff_t stride, int bitCount, bool interlaced);
  Mpeg2Planes Planes() const;

 private:
  int32_t width_ = 0, height_ = 0, paddedWidth_ = 0, paddedHeight_ = 0;
  std::vector<uint8_t> y_, cb_, cr_;
};
