#include "shell/tests/journeys/render/stretchpictures.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr int kStretchComparedFrames = 5;
// Both pictures measure 45 dB against their own chain; the other picture 14 dB.
constexpr double kStretchMinPsnr = 36.0;
constexpr const char* kStretchedPictureChain = "scale=720:576";
// 720 x 442.5 of the 59:54 pixels between bars (ffmpeg's nearest rows: 442 from row 67).
constexpr const char* kBetweenBarsPictureChain = "scale=720:442,pad=720:576:0:67";

}  // namespace

void ExpectStretchPicture(const std::wstring& file, const std::wstring& source, bool stretched,
                          const std::vector<unsigned>& seeds, int frames, const std::wstring& work, const char* what) {
  ASSERT_GT(frames, kStretchComparedFrames) << what;
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      file, source, stretched ? kStretchedPictureChain : kBetweenBarsPictureChain, seeds, frames, kStretchComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), seeds.size()) << why;
  for (size_t s = 0; s < bySeed.size(); ++s) {
    for (const FramePsnr& m : bySeed[s]) {
      EXPECT_GE(m.psnr, kStretchMinPsnr) << what << " seed " << seeds[s] << " frame " << m.frame;
      std::printf("%s seed %u frame %d: %.2f dB\n", what, seeds[s], m.frame, m.psnr);
    }
  }
}

}  // namespace journey
