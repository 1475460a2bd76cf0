// What a render's frames cost along its range, on the render project of real
// media (a DV clip, an H.264 clip and a still one after another) with a
// second video track playing the H.264 clip over the first two and a muted
// track over everything: the profile's sweep over the events' edges against a
// plain sum of every frame's layers, over ranges that cut events and hold
// none of their edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "render/rendercost.h"
#include "render/tests/renderfixture.h"

namespace rendertest {
namespace {

constexpr int64_t kFrameTicks = int64_t(kSecond / kRate);
constexpr int kProjectFrames = int(kProjectLength / kFrameTicks);

class RenderCostProfileTest : public RenderProject {
 protected:
  QZTRACK* AddVideoTrack(const wchar_t* name) {
    QZTRACK* track = nullptr;
    EXPECT_EQ(Project_AddTrack(&track, project_, QZTRACK_VIDEO, -1, name, FALSE), S_OK);
    return track;
  }
  void AddEvent(QZTRACK* track, const wchar_t* file, int64_t at, int64_t length) {
    QZMEDIA* media = nullptr;
    int added = 0;
    ASSERT_EQ(project_->mediaList.FindOrCreate(InFolder(file).c_str(), nullptr, &media, 0, &added, 0), S_OK);
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project_, track, at, length), S_OK);
    QZTAKE pattern{};
    pattern.length = length;
    ASSERT_EQ(Event_AddTake(project_, event, media, &pattern, TRUE, TRUE), S_OK);
  }
  // Every frame's cost from the frame's middle: the output and each playing
  // track's event there.
  std::vector<double> FrameCosts(const std::vector<QZTRACK*>& playing) const {
    std::vector<double> costs;
    for (int frame = 0; frame < kProjectFrames; ++frame) {
      const int64_t middle = frame * kFrameTicks + kFrameTicks / 2;
      double cost = RenderCost_OutputFrame(kWidth, kHeight);
      for (const QZTRACK* track : playing)
        if (const QZEVENT* event = Track_FindEventAtTime(track, middle)) cost += RenderCost_LayerFrame(event);
      costs.push_back(cost);
    }
    return costs;
  }
};

TEST_F(RenderCostProfileTest, EqualsThePlainSumOfEveryFramesLayers) {
  QZTRACK* first = *QzList_Item<QZTRACK*>(Project_GetTrackList(project_), 0);
  QZTRACK* over = AddVideoTrack(L"Over");
  ASSERT_NO_FATAL_FAILURE(AddEvent(over, L"source_h264.mp4", 4 * kSecond / 10, 8 * kSecond / 10));
  QZTRACK* muted = AddVideoTrack(L"Muted");
  ASSERT_NO_FATAL_FAILURE(AddEvent(muted, L"source_h264.mp4", 0, kProjectLength));
  muted->flags |= QZTRACK_F_MUTE;
  const std::vector<double> costs = FrameCosts({first, over});
  // The three sources do not cost alike, or the profile would be the frames' count.
  const double dv = costs[0], both = costs[12], h264 = costs[32], still = costs[45];
  EXPECT_NE(dv, h264);
  EXPECT_LT(still, h264);
  EXPECT_GT(both, dv);

  struct Range {
    const char* name;
    int firstFrame, frames;
  };
  const Range ranges[] = {
      {"the whole project", 0, kProjectFrames},
      {"from inside the DV clip into the still", 7, 36},
      {"inside the H.264 clip under the second track's", 21, 8},
      {"the last frame", kProjectFrames - 1, 1},
  };
  for (const Range& range : ranges) {
    const RenderCostProfile profile =
        RenderCost_Profile(project_, range.firstFrame * kFrameTicks, (range.firstFrame + range.frames) * kFrameTicks,
                           kWidth, kHeight);
    // The layers' part alone: each frame's cost but its output's.
    const double output = RenderCost_OutputFrame(kWidth, kHeight);
    double whole = 0.0, wholeLayers = 0.0;
    for (int i = 0; i < range.frames; ++i) {
      whole += costs[size_t(range.firstFrame + i)];
      wholeLayers += costs[size_t(range.firstFrame + i)] - output;
    }
    double done = 0.0, doneLayers = 0.0;
    for (int i = 0; i < range.frames; ++i) {
      done += costs[size_t(range.firstFrame + i)];
      doneLayers += costs[size_t(range.firstFrame + i)] - output;
      const double fraction = double(i + 1) / range.frames;
      EXPECT_NEAR(RenderCost_DoneAt(&profile, fraction), done / whole, 1e-9) << range.name << ", frame " << i;
      const RenderCostParts parts = RenderCost_PartsAt(&profile, fraction);
      EXPECT_NEAR(parts.sources, doneLayers / wholeLayers, 1e-9) << range.name << ", the layers' part at frame " << i;
      EXPECT_DOUBLE_EQ(parts.frames, fraction) << range.name;
    }
    EXPECT_EQ(RenderCost_DoneAt(&profile, 0.0), 0.0) << range.name;
  }
}

TEST_F(RenderCostProfileTest, SoloedTracksAloneAndNoVideoWeighsFramesAlike) {
  QZTRACK* first = *QzList_Item<QZTRACK*>(Project_GetTrackList(project_), 0);
  QZTRACK* soloed = AddVideoTrack(L"Soloed");
  ASSERT_NO_FATAL_FAILURE(AddEvent(soloed, L"source_h264.mp4", 0, kSecond));
  soloed->flags |= QZTRACK_F_SOLO;
  const std::vector<double> costs = FrameCosts({soloed});
  const RenderCostProfile profile = RenderCost_Profile(project_, 0, kProjectLength, kWidth, kHeight);
  double whole = 0.0, done = 0.0;
  for (double cost : costs) whole += cost;
  for (int i = 0; i < kProjectFrames; ++i) {
    done += costs[size_t(i)];
    EXPECT_NEAR(RenderCost_DoneAt(&profile, double(i + 1) / kProjectFrames), done / whole, 1e-9) << "frame " << i;
  }
  // With the video muted only the output frame is left: every frame alike.
  soloed->flags &= ~QZTRACK_F_SOLO;
  soloed->flags |= QZTRACK_F_MUTE;
  first->flags |= QZTRACK_F_MUTE;
  const RenderCostProfile plain = RenderCost_Profile(project_, 0, kProjectLength, kWidth, kHeight);
  for (double fraction : {0.1, 0.37, 0.5, 0.93}) EXPECT_NEAR(RenderCost_DoneAt(&plain, fraction), fraction, 1e-12);
  EXPECT_TRUE(RenderCost_Profile(project_, kSecond, kSecond, kWidth, kHeight).points.empty()) << "an empty range";
}

}  // namespace
}  // namespace rendertest
