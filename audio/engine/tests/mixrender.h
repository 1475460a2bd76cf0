// Mixes a plan's master through a fresh engine mixer in blocks that cut
// across its chunks, as the engine tests compare it sample by sample, and the
// pans those tests work out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"

// `frames` frames of `channels` channels from frame 0; a failure is reported
// and leaves the rest of the output at 0.
inline std::vector<float> MixRender_Master(const MixPlan& plan, DiskReader* reader, int32_t workers, int64_t frames,
                                           int32_t channels = 2, int32_t block = 1000) {
  std::vector<float> out(size_t(channels * frames));
  EngineMixer* mixer = nullptr;
  EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
  for (int64_t at = 0; mixer && at < frames; at += block)
    EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, out.data() + channels * at,
                                  int32_t(std::min<int64_t>(block, frames - at)), channels));
  delete mixer;
  return out;
}

// The six channels of a 5.1 mix a stereo frame pans to: each pair's 2-by-2
// matrix from the law (the laws' own values are checked by the pan-law tests).
inline void MixRender_PanSix(PanLawInput in, int32_t law, double left, double right, double* six) {
  const uint32_t pairs[3] = {PANLAW_PAIR_FRONT, PANLAW_PAIR_CENTRE_LFE, PANLAW_PAIR_SURROUND};
  for (int p = 0; p < 3; ++p) {
    tQZENGINE_PAN2STEREO g = {};
    SurroundPan_ComputeGains(&in, &g, law, pairs[p]);
    six[2 * p] = g.g0 * left + g.g3 * right;
    six[2 * p + 1] = g.g1 * right + g.g2 * left;
  }
}

// The stereo matrix of each pan law, worked out from the laws' formulas:
// left out = g0 left + g3 right, right out = g1 right + g2 left.
struct MixRenderGains {
  double g0, g1, g2, g3;
};
inline double MixRender_PowerCubic(double t) {
  return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t;
}
inline MixRenderGains MixRender_StereoGains(int32_t law, double x) {
  switch (law) {
    case 0:  // add channels: what leaves one side is added to the other
      return x < 0 ? MixRenderGains{1.0, x + 1.0, 0.0, -x} : MixRenderGains{1.0 - x, 1.0, x, 0.0};
    case 1:  // constant power and film: -3 dB at the centre
    case 5: {
      const double u = 1.0 - (x + 1.0) / 2.0;
      return {MixRender_PowerCubic(u), MixRender_PowerCubic(1.0 - u), 0.0, 0.0};
    }
    case 2:  // balance: the far side fades out
      return {x > 0 ? 1.0 - x : 1.0, x < 0 ? x + 1.0 : 1.0, 0.0, 0.0};
    default: {  // balance with a -3 or -6 dB centre, rising to 0 dB at the near side
      const double e = (law == 3 ? -3.0 : -6.0) / 20.0, k = std::pow(10.0, e);
      if (x < 0) return {k * std::pow(10.0, e * x), (x + 1.0) * k, 0.0, 0.0};
      if (x > 0) return {(1.0 - x) * k, k * std::pow(10.0, -e * x), 0.0, 0.0};
      return {k, k, 0.0, 0.0};
    }
  }
}
