// A frame's BGR pixels as the 4:2:0 planes the encoder codes: BT.601 codes
// of the engine's studio-range RGB (as the DV encoder takes them), each
// plane grown to whole macroblocks by repeating the last column and row.
// Chroma is sited between the pixels it covers, taken from each 2 x 2 square:
// of the frame's lines for a progressive stream; for an interlaced one, of
// each field's lines (4:2:0 of an interlaced frame is sampled per field)
// where the picture's colour is laid out per field, else of the frame's lines
// (twice the detail down). The square's mean is sharpened
// across and down by the inverse of what the engine's cubic widening of 4:2:0
// chroma followed by that mean does, so a 4:2:0 picture brought to RGB by the
// engine gives back its own chroma, and detail below the chroma's own limit
// keeps its strength.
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
  // The squares' chroma and its sharpening across, in 1/1024 of a code about 0.
  std::vector<int32_t> meanCb_, meanCr_, acrossCb_, acrossCr_;
};
