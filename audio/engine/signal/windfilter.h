#pragma once

#include <cstdint>
#include <vector>

// The low-pass a wind or scrub faster than normal reads the normal-rate mix
// through: a Blackman-windowed sinc whose cut-off follows the step (the
// normal-rate frames one output frame moves over), so that what lies above
// the output's half rate is taken out before the frames are picked rather
// than folded back into what is heard.
class WindFilter {
 public:
  // How many normal-rate frames either side of a place the filter reads at
  // `step` (above 1).
  static int64_t Reach(double step);

  // Makes the filter for `step`; the table is kept while the step stays.
  void Prepare(double step);

  // The filtered frame at `place` (fractional) of `frames`, which holds
  // `span` frames of `channels` from frame `lo`. Frames outside them (before
  // the timeline's start) are silence and count as such.
  void At(double place, const float* frames, int64_t lo, int64_t span, int32_t channels, float* out) const;

 private:
  double Weight(double distance) const;

  double step_ = 0;
  double halfWidth_ = 0;        // in normal-rate frames
  std::vector<float> table_;    // the kernel from 0 to the half width, kWindTablePerFrame points a frame
};
