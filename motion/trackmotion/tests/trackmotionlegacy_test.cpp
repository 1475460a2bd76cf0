/*
 * Converts hand-built records of the older motion format into a set and checks the times, boxes
 * and effect values that come out. SetUp creates a record with three keyframe lists, and
 * AddPlacement and AddShadow append to the first two. TrackMotion_ConvertLegacy then fills set_
 * itself, without a Make before it.
 */
#include "motion/trackmotion/trackmotionlegacy.h"

#include <cstring>

#include "motion/trackmotion/tests/trackmotionfixture.h"
#include "motion/trackmotion/videomotion.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kWidth = 720, kHeight = 576;

class TrackMotionLegacyTest : public TrackMotionFixture {
 protected:
  void SetUp() override {
    TrackMotionFixture::SetUp();
    // Only the glow is switched off, so a converted set has its shadow on.
    record_.flags = kVideoMotionValid | kVideoMotionOfTrack | kVideoMotionGlowOff;
    record_.pixelAspect = 1.0;
    const PanCropQuad frame = VideoMotion_FrameQuad(kWidth, kHeight);
    std::memcpy(record_.sourceRect, &frame, sizeof(frame));
    ASSERT_EQ(QzList_CreateExZ(&record_.rows, sizeof(tQZLIST*), -1, -1, 0, nullptr, nullptr, nullptr), S_OK);
    for (int row = 0; row < 3; ++row) {
      tQZLIST* list = nullptr;
      ASSERT_EQ(QzList_CreateExZ(&list, row ? kVideoMotionEffectKeyframeSize : kVideoMotionKeyframeSize, -1, -1, 0,
                                 nullptr, nullptr, nullptr),
                S_OK);
      ASSERT_EQ(QzList_InsertList(record_.rows, -1, &list, 1), S_OK);
    }
  }
  void TearDown() override {
    // The outer list holds plain pointers here, created without callbacks, so each row is
    // destroyed before the list that leads to it.
    for (int row = 0; row < record_.rows->count; ++row) QzList_Destroy(*QzList_Item<tQZLIST*>(record_.rows, row));
    QzList_Destroy(record_.rows);
    TrackMotionFixture::TearDown();
  }
  // A placement: the frame halved about (cx, cy) in pixels, turned by angle.
  void AddPlacement(int64_t time, float cx, float cy, double angle) {
    VideoMotionKeyframe k{};
    k.size = kVideoMotionKeyframeSize;
    k.time = time;
    k.curveType = 3;
    k.smoothness = 0.5f;
    // Half-extents of a quarter frame, 180 by 144, give a box of 360 by 288 pixels.
    const float hw = kWidth / 4.0f, hh = kHeight / 4.0f;
    const float xs[4] = {cx - hw, cx + hw, cx + hw, cx - hw}, ys[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
    PanCropQuad q{};
    // Corners run from the top left through top right and bottom right to bottom left, with y
    // growing downwards.
    for (int i = 0; i < 4; ++i) q.corner[i] = PanCropPoint{xs[i], ys[i], 0, 1};
    q.centre = PanCropPoint{cx, cy, 0, 1};
    PanCropQuad_Rotate(&k.placement, &q, angle, nullptr);
    QzList_InsertList(*QzList_Item<tQZLIST*>(record_.rows, 0), -1, &k, 1);
  }
  void AddShadow(int64_t time, float ox, float oy) {
    // Built as raw bytes because the 64-bit time sits at offset 4, off its natural alignment;
    // memcpy avoids a misaligned write.
    uint8_t k[kVideoMotionEffectKeyframeSize] = {};
    const uint32_t size = kVideoMotionEffectKeyframeSize;
    std::memcpy(k, &size, 4);
    std::memcpy(k + 4, &time, 8);
    // offset, width and height factors, angle, colour, feather
    const float params[10] = {ox, oy, 1.1f, 0.9f, 0.2f, 0.5f, 0.25f, 0.125f, 1.0f, 0.3f};
    std::memcpy(k + 76, params, sizeof(params));  // the shadow block
    const float intensity = 0.6f;
    // The intensity follows the ten floats of the block, 40 bytes on.
    std::memcpy(k + 76 + 40, &intensity, 4);
    QzList_InsertList(*QzList_Item<tQZLIST*>(record_.rows, 1), -1, k, 1);
  }
  VideoMotionRecord record_{};
};

TEST_F(TrackMotionLegacyTest, RowsHoldExactlyTheOldKeyframes) {
  struct Case {
    int64_t first;
    // The second case starts at 2 s and must still give two keyframes: no default is left at 0.
    size_t count;
  } cases[] = {{0, 2}, {2 * kSecond, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // Empties the placements of the previous round, since record_ lives for the whole test.
    QzList_DeleteList(*QzList_Item<tQZLIST*>(record_.rows, 0), 0, -1, 0);
    AddPlacement(c.first, kWidth / 2.0f, kHeight / 2.0f, 0.0);
    AddPlacement(5 * kSecond, kWidth * 0.75f, kHeight * 0.25f, 0.5);
    ASSERT_EQ(TrackMotion_ConvertLegacy(&set_, &record_, track_.get()), S_OK);
    ASSERT_EQ(Count(0), 2);
    EXPECT_EQ(Position(0)->time, c.first);
    EXPECT_EQ(Position(1)->time, 5 * kSecond);
    EXPECT_EQ(Position(0)->curve, 3);
    EXPECT_DOUBLE_EQ(Position(0)->smoothness, 0.5);
    EXPECT_NEAR(Position(0)->box.position.x, 0.0, 1e-6);
    EXPECT_NEAR(Position(0)->box.size.x, 0.5, 1e-6);
    EXPECT_NEAR(Position(0)->box.size.y, 0.5, 1e-6);
    // Centre (540, 144): right and up by half of the half-extents.
    EXPECT_NEAR(Position(1)->box.position.x, 0.5, 1e-5);
    EXPECT_NEAR(Position(1)->box.position.y, 0.5, 1e-5);
    EXPECT_NEAR(Position(1)->box.rotation.z, 0.5, 1e-12);
    EXPECT_NEAR(Position(1)->box.size.x, 0.5, 1e-5);
    EXPECT_DOUBLE_EQ(set_.aspect, 1.0);
    TrackMotion_Free(&set_);
  }
}

TEST_F(TrackMotionLegacyTest, ShadowAndGlowTakeTheirBlocksAndSwitches) {
  AddPlacement(0, kWidth / 2.0f, kHeight / 2.0f, 0.0);
  AddShadow(kSecond, 0.01f, 0.02f);
  ASSERT_EQ(TrackMotion_ConvertLegacy(&set_, &record_, track_.get()), S_OK);
  EXPECT_TRUE(set_.flags & kTrackMotionShadowOn);
  EXPECT_FALSE(set_.flags & kTrackMotionGlowOn);
  // The old keyframe at 1 s replaces the row's default instead of joining it.
  ASSERT_EQ(Count(1), 1);
  const TrackMotionFxKeyframe* k = Fx(1, 0);
  EXPECT_EQ(k->time, kSecond);
  // Both offsets are shares of the frame width, stored in half-heights: 2 * 0.01 * 720 / 576 =
  // 0.025 across, and 0.05 downwards, hence negative.
  EXPECT_NEAR(k->box.position.x, 2 * 0.01 * kWidth / kHeight, 1e-6);
  EXPECT_NEAR(k->box.position.y, -2 * 0.02 * kWidth / kHeight, 1e-6);
  EXPECT_NEAR(k->box.size.x, 1.1, 1e-6);
  EXPECT_NEAR(k->box.rotation.z, 0.2, 1e-6);
  EXPECT_FLOAT_EQ(k->fx.colour[1], 0.25f);
  EXPECT_NEAR(k->fx.blur, 0.3, 1e-6);
  EXPECT_NEAR(k->fx.intensity, 0.6, 1e-6);
  EXPECT_EQ(Count(2), 1);  // the glow row keeps its default
  // A record without the valid flag is turned down with S_FALSE, which is not a failure code.
  record_.flags &= ~kVideoMotionValid;
  EXPECT_EQ(TrackMotion_ConvertLegacy(&set_, &record_, track_.get()), S_FALSE);
}

}  // namespace
