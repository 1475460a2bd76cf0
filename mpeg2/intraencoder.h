// The intra-only MPEG-2 video encoder: every picture an I-frame in a closed
// group of its own, headed by the sequence header so that any picture starts
// a decode. Slices are coded in parallel; the rate control picks one
// quantiser per picture (dithered across its slices for the fractions) so
// that the average rate stays on the settings' bit rate and the decoder's
// buffer (filled at the rate, emptied a picture at a time) never runs dry.
#pragma once

#include <cstdint>
#include <vector>

#include "mpeg2/bitpacker.h"
#include "mpeg2/pictureplanes.h"
#include "mpeg2/streamsettings.h"

class Mpeg2IntraEncoder {
 public:
  // False for settings the stream cannot carry (size, rate code, bit rate).
  bool Start(const Mpeg2StreamSettings& settings);
  // Codes one picture (BGR 24 or BGRA 32, `top` its top row) and appends
  // its bytes to `coded`.
  bool EncodeFrame(const uint8_t* top, ptrdiff_t stride, int bitCount, std::vector<uint8_t>* coded);
  // Codes planes already converted.
  void EncodePlanes(const Mpeg2Planes& planes, std::vector<uint8_t>* coded);
  // The sequence end code.
  void Finish(std::vector<uint8_t>* coded);

  int64_t FramesCoded() const { return frames_; }
  double LastQuantiser() const { return lastQuantiser_; }
  // Times the slices were coded (a picture off its budget is coded again).
  int64_t SlicePasses() const { return slicePasses_; }

 private:
  // Codes the picture's slices at quantiser `q` (fractional: each slice's
  // code is q's floor or ceiling so that their mean is q); its bits.
  uint64_t CodeSlices(const Mpeg2Planes& planes, double q);

  Mpeg2StreamSettings settings_;
  Mpeg2PicturePlanes picture_;
  std::vector<Mpeg2BitPacker> slices_;
  double frameBits_ = 0;       // the rate's share of one picture
  double fieldBits_ = 0;       // the rate's share of one field period
  double quantiser_ = 4.0;     // the estimate for the next picture
  double exponent_ = 1.0;      // bits go as the quantiser to the power minus this
  double lastQuantiser_ = 0;
  double owed_ = 0;            // bits spent beyond the rate's share so far
  double fullness_ = 0;        // the decoder's buffer before the next picture's share arrives
  int64_t frames_ = 0;
  int64_t slicePasses_ = 0;
};
