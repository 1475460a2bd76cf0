/*
 * Pins down how a motion set's rows are created, searched, edited, rescaled, switched between 2-D
 * and 3-D, and copied. The tests fill set_ with the fixture's Make, then write straight into
 * keyframes through Position and Fx before calling the operation under test. Those accessors look
 * a keyframe up by index at each call, so an insertion ahead of a keyframe changes the index that
 * later lines must use.
 */
#include "motion/trackmotion/tests/trackmotionfixture.h"

#include "motion/trackmotion/keyframecurve.h"

namespace {

using TrackMotionDataTest = TrackMotionFixture;

TEST_F(TrackMotionDataTest, NewSetHasOneDefaultKeyframePerRowAndNoMotion) {
  Make(FALSE, 16.0 / 9.0);
  EXPECT_EQ(set_.flags, kTrackMotionPresent);
  EXPECT_EQ(set_.revision, 1);
  for (int row = 0; row < 3; ++row) {
    ASSERT_EQ(Count(row), 1) << row;
    // Position keyframes and effect keyframes are different structs, so a row's list must be
    // created with the item size of that row.
    EXPECT_EQ(set_.rows[row]->itemSize, TrackMotion_RowItemSize(row));
  }
  // Without a project the display aspect is 1: width 1, depth 0.05.
  EXPECT_DOUBLE_EQ(Position(0)->box.size.x, 1.0);
  EXPECT_DOUBLE_EQ(Position(0)->box.size.z, 0.05);
  EXPECT_DOUBLE_EQ(Position(0)->extras.vector[2], -1.0);
  EXPECT_DOUBLE_EQ(Fx(1, 0)->box.position.x, 0.05);
  EXPECT_DOUBLE_EQ(Fx(1, 0)->box.position.y, -0.05);
  EXPECT_FLOAT_EQ(Fx(1, 0)->fx.colour[1], 0.0f);
  EXPECT_DOUBLE_EQ(Fx(2, 0)->box.size.x, 1.05);
  EXPECT_FLOAT_EQ(Fx(2, 0)->fx.colour[1], 1.0f);
  EXPECT_DOUBLE_EQ(Fx(2, 0)->fx.blur, 0.05);
  // The default box is 1 wide, while Make was given 16:9. Setting the aspect to 1 makes the two
  // agree, so the default keyframe counts as no motion.
  set_.aspect = 1.0;
  EXPECT_EQ(TrackMotion_HasMotion(&set_, kTrackMotionAskTransform), 0);
  EXPECT_EQ(TrackMotion_HasMotion(&set_, 0xFFFFFFFF), 0);
  // A lone keyframe away from time 0 already counts as motion, although its box is still the
  // default.
  Position(0)->time = 10;
  EXPECT_EQ(TrackMotion_HasMotion(&set_, kTrackMotionAskTransform), 1);
  Position(0)->time = 0;
  Position(0)->box.rotation.z = 0.1;
  EXPECT_EQ(TrackMotion_HasMotion(&set_, kTrackMotionAskTransform), 1);
  EXPECT_EQ(TrackMotion_HasMotion(&set_, kTrackMotionAskShadow), 0);
  // The switch alone decides here: the shadow row still holds just its default keyframe.
  set_.flags |= kTrackMotionShadowOn;
  EXPECT_EQ(TrackMotion_HasMotion(&set_, kTrackMotionAskShadow), 1);
  EXPECT_EQ(TrackMotion_HasMotion(&set_, kTrackMotionAskGlow), 0);
  // A zeroed set lacks kTrackMotionPresent and answers 0 for every question bit, as a null set
  // does.
  TrackMotionData absent{};
  EXPECT_EQ(TrackMotion_HasMotion(&absent, 0xFFFFFFFF), 0);
  EXPECT_EQ(TrackMotion_HasMotion(nullptr, 0xFFFFFFFF), 0);
}

TEST_F(TrackMotionDataTest, RowsResolveAndClampByMode) {
  // A request of -1 takes the selected row, and the result is held to 0 .. 2, so -3 gives 0 and 5
  // gives 2. Mode 12 gives row 0 whatever is asked; mode 1000 gets no such treatment.
  struct Case {
    int32_t mode;
    int selected, requested, expected;
  } cases[] = {{12, 2, -1, 0}, {0, 2, -1, 2}, {0, -3, -1, 0}, {0, 0, 5, 2}, {12, 0, 2, 0}, {0, 1, 1, 1}, {1000, 0, 9, 2}};
  Make();
  for (const Case& c : cases) {
    set_.selectedRow = c.selected;
    EXPECT_EQ(TrackMotion_GetRow(&set_, c.mode, c.requested), c.expected) << c.mode << " " << c.requested;
  }
  // In a zeroed set mode 12 does not force row 0; the requested 7 is merely clamped to 2.
  TrackMotionData trackless{};
  EXPECT_EQ(TrackMotion_GetRow(&trackless, 12, 7), 2);
}

TEST_F(TrackMotionDataTest, InsertFindsOrAddsAndUniqueSkipsOccupiedTicks) {
  Make();
  tQZLIST* row = set_.rows[0];
  // Time 0 is taken by the default keyframe, so its index comes back and nothing is added.
  EXPECT_EQ(TrackMotion_InsertKeyframe(&set_, 0, 0, FALSE), 0);
  EXPECT_EQ(Count(0), 1);
  Position(0)->box.position.x = 0.5;
  Position(0)->flags = kTrackMotionKeyPinned;
  Position(0)->scriptId = 7;
  // The copy takes the flags along but not the script id, which has to stay unique to the keyframe
  // it was given to.
  ASSERT_EQ(TrackMotion_InsertKeyframe(&set_, 0, 100, FALSE), 1);
  EXPECT_DOUBLE_EQ(Position(1)->box.position.x, 0.5);  // copy of the last
  EXPECT_EQ(Position(1)->flags, kTrackMotionKeyPinned);
  EXPECT_EQ(Position(1)->scriptId, 0);
  ASSERT_EQ(TrackMotion_InsertKeyframe(&set_, 0, 101, FALSE), 2);
  EXPECT_EQ(TrackMotion_InsertKeyframe(&set_, 0, 100, TRUE), 3);  // 100, 101 taken
  EXPECT_EQ(Position(3)->time, 102);
  ASSERT_EQ(TrackMotion_InsertKeyframe(&set_, 0, -50, FALSE), 0);  // copy of the first
  EXPECT_EQ(Position(0)->time, -50);
  // The row now holds -50, 0, 100, 101, 102; the insertion at the front moved each older index up
  // by one.
  EXPECT_EQ(TrackMotion_FindKeyframe(row, 101), 3);
  EXPECT_EQ(TrackMotion_FindKeyframe(row, 55), -1);
  EXPECT_EQ(TrackMotion_FindAtOrBefore(row, 55), 1);
  // -1 means that no keyframe qualifies, here because the time lies before the first one.
  EXPECT_EQ(TrackMotion_FindAtOrBefore(row, -51), -1);
  EXPECT_EQ(TrackMotion_FindAfter(row, 101), 4);
  EXPECT_EQ(TrackMotion_FindAfter(row, 102), -1);
  EXPECT_EQ(TrackMotion_FindKeyframe(nullptr, 0), -1);
}

TEST_F(TrackMotionDataTest, InsertBetweenKeyframesInterpolatesEveryField) {
  Make();
  Position(0)->curve = kKeyframeLinear;
  ASSERT_EQ(TrackMotion_InsertKeyframe(&set_, 0, 1000, FALSE), 1);
  Position(1)->box.size.y = 3.0;
  Position(1)->smoothness = 0.8;
  Position(1)->extras.vector[0] = 4.0;
  Position(1)->extras.mode = 2;
  // 250 is a quarter of the linear segment: height 1 + 0.25 * 2 = 1.5, smoothness 0.25 * 0.8 =
  // 0.2, vector 0.25 * 4 = 1. The mode comes out 0 although the later keyframe holds 2.
  ASSERT_EQ(TrackMotion_InsertKeyframe(&set_, 0, 250, FALSE), 1);
  EXPECT_DOUBLE_EQ(Position(1)->box.size.y, 1.5);
  EXPECT_DOUBLE_EQ(Position(1)->smoothness, 0.2);
  EXPECT_DOUBLE_EQ(Position(1)->extras.vector[0], 1.0);
  EXPECT_EQ(Position(1)->extras.mode, 0u);
  EXPECT_DOUBLE_EQ(Position(1)->extras.last, 1.0);
  EXPECT_EQ(Count(0), 3);
  // Glow colour blends too.
  ASSERT_EQ(TrackMotion_InsertKeyframe(&set_, 2, 100, FALSE), 1);
  Fx(2, 1)->fx.colour[0] = 1.0f;
  Fx(2, 1)->fx.intensity = 2.0;
  TrackMotionFxKeyframe at{};
  // 75 of 100 gives 0.75, so the intensity is 0.75 * 2 = 1.5.
  TrackMotion_GetKeyframeAt(&set_, 2, 75, &at);
  EXPECT_EQ(at.time, 75);
  EXPECT_FLOAT_EQ(at.fx.colour[0], 0.75f);
  EXPECT_DOUBLE_EQ(at.fx.intensity, 1.5);
  EXPECT_EQ(Count(2), 2);  // reading does not insert
}

TEST_F(TrackMotionDataTest, SortMakesTimesStrictlyIncreasingSelectedFirst) {
  Make();
  TrackMotion_InsertKeyframe(&set_, 0, 200, FALSE);
  TrackMotion_InsertKeyframe(&set_, 0, 300, FALSE);
  // All three times are made equal by direct writes, since inserting at a taken time would find
  // the existing keyframe.
  Position(0)->time = 100, Position(0)->box.position.x = 1;
  Position(1)->time = 100, Position(1)->box.position.x = 2, Position(1)->flags = kTrackMotionKeySelected;
  Position(2)->time = 100, Position(2)->box.position.x = 3;
  // With TRUE the selected keyframe wins the tie and keeps 100; the other two are pushed on a tick
  // each, to 101 and 102.
  TrackMotion_SortRow(set_.rows[0], TRUE);
  EXPECT_EQ(Position(0)->time, 100);
  EXPECT_EQ(Position(1)->time, 101);
  EXPECT_EQ(Position(2)->time, 102);
  EXPECT_DOUBLE_EQ(Position(0)->box.position.x, 2);
  EXPECT_DOUBLE_EQ(Position(1)->box.position.x, 1);
}

TEST_F(TrackMotionDataTest, ThreeDEmptiesShadowAndGlowAndTwoDFlattens) {
  Make();
  set_.flags |= kTrackMotionShadowOn | kTrackMotionGlowOn;
  TrackMotion_InsertKeyframe(&set_, 1, 500, FALSE);
  TrackMotion_InsertKeyframe(&set_, 2, 500, FALSE);
  Fx(1, 0)->box.position.x = 0.3;
  TrackMotion_InsertKeyframe(&set_, 0, 500, FALSE);
  Position(1)->box.rotation.x = 0.4, Position(1)->box.position.z = 2, Position(1)->box.rotation.z = 0.2;
  Position(1)->box.orientation.Set(0.5, 0, 1, 0);
  // Entering 3-D cuts the shadow and glow rows back to one default keyframe at time 0 and clears
  // their switches, while the Position row keeps both keyframes.
  TrackMotion_SetMode3D(&set_, TRUE);
  EXPECT_EQ(set_.flags & (kTrackMotionShadowOn | kTrackMotionGlowOn), 0u);
  ASSERT_EQ(Count(1), 1);
  EXPECT_EQ(Fx(1, 0)->time, 0);
  EXPECT_DOUBLE_EQ(Fx(1, 0)->box.position.x, 0.05);
  EXPECT_EQ(Count(2), 1);
  EXPECT_EQ(Count(0), 2);
  // Going back to 2-D drops what a flat picture cannot show: x rotation, z position and
  // orientation (w = 1 is the identity). Depth returns to 0.05, and the turn about z survives.
  TrackMotion_SetMode3D(&set_, FALSE);
  EXPECT_EQ(Count(0), 2);
  EXPECT_DOUBLE_EQ(Position(1)->box.rotation.x, 0);
  EXPECT_DOUBLE_EQ(Position(1)->box.position.z, 0);
  EXPECT_DOUBLE_EQ(Position(1)->box.size.z, 0.05);
  EXPECT_DOUBLE_EQ(Position(1)->box.rotation.z, 0.2);
  EXPECT_DOUBLE_EQ(Position(1)->box.orientation.w, 1);
}

TEST_F(TrackMotionDataTest, RescaleMultipliesHorizontalPositionValuesOnly) {
  Make(FALSE, 4.0 / 3.0);
  TrackMotion_InsertKeyframe(&set_, 0, 100, FALSE);
  for (int i = 0; i < 2; ++i) {
    Position(i)->box.centreOffset.x = 0.3, Position(i)->box.position.x = -0.6, Position(i)->box.size.x = 1.2;
    Position(i)->box.size.y = 0.7;
  }
  TrackMotion_RescaleAspect(&set_, 16.0 / 9.0);
  // k is (16/9) / (4/3) = 4/3, so a width of 1.2 becomes 1.6.
  const double k = (16.0 / 9.0) / (4.0 / 3.0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(Position(i)->box.centreOffset.x, 0.3 * k);
    EXPECT_DOUBLE_EQ(Position(i)->box.position.x, -0.6 * k);
    EXPECT_DOUBLE_EQ(Position(i)->box.size.x, 1.2 * k);
    EXPECT_DOUBLE_EQ(Position(i)->box.size.y, 0.7);
  }
  // Shadow offsets are not rescaled with the Position row.
  EXPECT_DOUBLE_EQ(Fx(1, 0)->box.position.x, 0.05);
  EXPECT_DOUBLE_EQ(set_.aspect, 16.0 / 9.0);
  TrackMotion_Free(&set_);
  // A parent set ignores the rescale: both its widths and its stored aspect stay as they were.
  Make(TRUE, 1.0);
  TrackMotion_RescaleAspect(&set_, 2.0);
  EXPECT_DOUBLE_EQ(Position(0)->box.size.x, 1.0);
  EXPECT_DOUBLE_EQ(set_.aspect, 1.0);
}

TEST_F(TrackMotionDataTest, SettersStoreIntoTheRightRowsAndReportInsertion) {
  Make();
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  box.position.x = 0.25;
  // The setters return 1 when they had to insert a keyframe and 0 when one at that time was
  // reused.
  EXPECT_EQ(TrackMotion_SetKeyframeBox(&set_, 0, 0, &box, FALSE), 0);
  EXPECT_DOUBLE_EQ(Position(0)->box.position.x, 0.25);
  // A shadow box in frame coordinates is stored relative to the Position box.
  tBOUNDINGEDITBOX shadow = box;
  shadow.position.x = 0.35;
  // The Position row holds 0.25 at time 40, so 0.35 is stored as 0.35 - 0.25 = 0.10.
  EXPECT_EQ(TrackMotion_SetKeyframeBox(&set_, 1, 40, &shadow, TRUE), 1);
  EXPECT_NEAR(Fx(1, 1)->box.position.x, 0.10, 1e-12);
  TrackMotionKeyframeExtras extras{1, {1, 2, 3}, 4};
  EXPECT_EQ(TrackMotion_SetKeyframeExtras(&extras, &set_, 1, 0), 0);
  EXPECT_EQ(TrackMotion_SetKeyframeExtras(&extras, &set_, 0, 70), 1);
  EXPECT_DOUBLE_EQ(Position(1)->extras.vector[1], 2);
  TrackMotionFxParams fx{{0.1f, 0.2f, 0.3f, 0.4f}, 0.5, 0.6, 1};
  EXPECT_EQ(TrackMotion_SetKeyframeFx(&fx, &set_, 0, 0), 0);
  // Rows 0 and 2 both answer 0 here, so the stored colour and intensity are read back to show that
  // the glow row took the values.
  EXPECT_EQ(TrackMotion_SetKeyframeFx(&fx, &set_, 2, 0), 0);
  EXPECT_FLOAT_EQ(Fx(2, 0)->fx.colour[3], 0.4f);
  EXPECT_DOUBLE_EQ(Fx(2, 0)->fx.intensity, 0.6);
  // The Position row is on without any switch; the glow row follows its flag.
  EXPECT_EQ(TrackMotion_IsRowOn(&set_, 0), 1);
  EXPECT_EQ(TrackMotion_IsRowOn(&set_, 2), 0);
  set_.flags |= kTrackMotionGlowOn;
  EXPECT_EQ(TrackMotion_IsRowOn(&set_, 2), 1);
}

TEST_F(TrackMotionDataTest, CopyOwnsItsListsAndClearsScriptIds) {
  Make();
  Position(0)->scriptId = 9;
  TrackMotionData copy{};
  ASSERT_EQ(TrackMotion_Copy(&copy, &set_, track_.get()), S_OK);
  EXPECT_NE(copy.rows[0], set_.rows[0]);
  EXPECT_EQ(QzList_Item<TrackMotionKeyframe>(copy.rows[0], 0)->scriptId, 0);
  EXPECT_EQ(Position(0)->scriptId, 9);
  // Counted while the copy is alive, so that freeing it must lower the number by exactly its three
  // row lists. The fixture frees set_ only, which leaves the copy to this test.
  const int32_t lists = QzList_LiveCount();
  TrackMotion_Free(&copy);
  EXPECT_EQ(QzList_LiveCount(), lists - 3);
  EXPECT_EQ(copy.flags, 0u);
}

}  // namespace
