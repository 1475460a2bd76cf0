// A change of the project's frame format (its size, pixel aspect or turn)
// reaches the tracks' own motion through the engine's refresh: a box keeps
// its place and size in the frame (as fractions of the frame's width and
// height) in the new display aspect; a parent's motion, stored without the
// aspect, is left as it is; a refresh that finds the aspect unchanged
// changes nothing; a render's hold on the context (the output's format for
// the time of a render) is not taken for the project's format.
#include <gtest/gtest.h>

#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trackmotion.h"
#include "model/video/videocontext.h"
#include "model/video/videocontextrender.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotioneval.h"
#include "motion/trackmotionmodelservice.h"
#include "video/buffers/enginechanges.h"

namespace {

constexpr int kActive = 0;
constexpr uint32_t kFormatWords[4] = {0, 0, kEngineVideoFormatChanged, 0};
constexpr double kNear = 1e-9;

// Where a box stands in the frame: its centre and half-sizes as fractions
// of the frame's half-width and half-height.
struct FramePlace {
  double x, y, width, height;
};

class TrackMotionAspect : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, 0, L"V", FALSE)));
    SetFormat(720, 480, 10.0 / 11.0, 0);
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    ModelServices_SetTrackMotion(nullptr);
  }
  void SetFormat(int32_t width, int32_t height, double pixelAspect, int32_t rotation) {
    tQZVIDEOEXTENSION format{};
    Project_GetVideoFormat(project, kActive, nullptr, &format, nullptr, nullptr, nullptr, nullptr);
    format.pixelAspect = pixelAspect;
    const int32_t size[2] = {width, height};
    ASSERT_EQ(Project_SetVideoFormat(project, kActive, 0, &format, size, &rotation, nullptr, nullptr, 0.0), S_OK);
  }
  // The track's own (block 0) or parent (block 1) motion: a box a quarter of
  // the frame wide, its centre three quarters of the way to the right edge.
  TrackMotionData* Give(int block) {
    auto* set = new TrackMotionData{};
    EXPECT_EQ(TrackMotion_Init(set, track, block ? 1.0 : TrackMotion_ProjectAspect(project), block, FALSE), S_OK);
    track->video.blocks[block].motion = set;
    tBOUNDINGEDITBOX box;
    TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, block, project);
    const double aspect = block ? 1.0 : set->aspect;
    box.position.x = 0.75 * aspect, box.position.y = 0.5;
    box.size.x = 0.25 * aspect, box.size.y = 0.25;
    EXPECT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, 0, &box, FALSE), 0);
    return set;
  }
  // The own box as the render places it in the project's frame now.
  FramePlace Placed(const TrackMotionData* set) {
    const double aspect = Project_GetDisplayAspect(project, kActive);
    tBOUNDINGEDITBOX box;
    TrackMotion_GetBoxAt(&box, project, set, FALSE, kTrackMotionRowPosition, 0, TRUE, aspect);
    return {box.position.x / aspect, box.position.y, box.size.x / aspect, box.size.y};
  }
  int32_t Refresh() {
    RenderEngineRefreshResult r{};
    EXPECT_EQ(RenderEngine_OnRefresh(kFormatWords, project, nullptr, nullptr, &r), S_OK);
    return r.tracksRescaled;
  }
  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;
};

struct FormatCase {
  const char* what;
  int32_t width, height;
  double pixelAspect;
  int32_t rotation;
};
const FormatCase kFormats[] = {
    {"twice as wide", 1440, 480, 10.0 / 11.0, 0},
    {"widescreen pixels", 720, 480, 40.0 / 33.0, 0},
    {"HD square pixels", 1920, 1080, 1.0, 0},
    {"turned a quarter", 720, 480, 10.0 / 11.0, 1},
};

TEST_F(TrackMotionAspect, AFormatChangeKeepsTheOwnBoxWhereItStoodInTheFrame) {
  TrackMotionData* set = Give(0);
  const FramePlace before = Placed(set);
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(SetFormat(c.width, c.height, c.pixelAspect, c.rotation));
    EXPECT_EQ(Refresh(), 1);
    EXPECT_NEAR(set->aspect, Project_GetDisplayAspect(project, kActive), kNear);
    const FramePlace after = Placed(set);
    EXPECT_NEAR(after.x, before.x, kNear) << "across the frame";
    EXPECT_NEAR(after.y, before.y, kNear);
    EXPECT_NEAR(after.width, before.width, kNear);
    EXPECT_NEAR(after.height, before.height, kNear);
    EXPECT_EQ(Refresh(), 0) << "the same aspect again changes nothing";
  }
}

TEST_F(TrackMotionAspect, AParentsMotionAndARendersHoldAreLeftAsTheyAre) {
  TrackMotionData* parent = Give(1);
  const tBOUNDINGEDITBOX before = QzList_Item<TrackMotionKeyframe>(parent->rows[kTrackMotionRowPosition], 0)->box;
  ASSERT_NO_FATAL_FAILURE(SetFormat(1920, 1080, 1.0, 0));
  EXPECT_EQ(Refresh(), 0);
  const tBOUNDINGEDITBOX& after = QzList_Item<TrackMotionKeyframe>(parent->rows[kTrackMotionRowPosition], 0)->box;
  EXPECT_DOUBLE_EQ(after.position.x, before.position.x);
  EXPECT_DOUBLE_EQ(after.size.x, before.size.x);
  EXPECT_DOUBLE_EQ(parent->aspect, 1.0);

  TrackMotionData* own = Give(0);
  const double kept = own->aspect;
  const QZRENDERVIDEOFORMAT output{720, 576, 25.0, 16.0 / 11.0, 0};
  ASSERT_EQ(Project_HoldVideoContextForRender(project, output), S_OK);
  EXPECT_EQ(Refresh(), 0) << "the render's output format is not the project's";
  EXPECT_DOUBLE_EQ(own->aspect, kept);
  ASSERT_EQ(Project_ReleaseRenderVideoContext(project), S_OK);
  EXPECT_EQ(Refresh(), 0);
}

}  // namespace
