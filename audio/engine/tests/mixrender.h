// Mixes a plan's master through a fresh engine mixer in blocks that cut
// across its chunks, as the engine tests compare it sample by sample, and the
// pans those tests work out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/panlaw.h"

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
