// Mixes a plan's master through a fresh engine mixer in blocks that cut
// across its chunks, as the engine tests compare it sample by sample.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/engine/enginemixer.h"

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
