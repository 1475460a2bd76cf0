// The timeline's edits of time ranges (insert time, delete, ripple delete,
// the post-edit ripple) move a video track's own and parent motion keyframes;
// each edit is one undo step that restores the project's stored form byte
// for byte, and redone gives the edited one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/keyframeedit.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trackmotion.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/tests/undo_fixture.h"
#include "persistence/undocommands.h"
#include "timeline/edit/clipboard/rangeenvelopes.h"

namespace {

// Two tests share a fixture that gives a new video track two motion sets with identical keyframes,
// so one list of expected times serves both. The first test runs a table of edits over that track;
// each pass ends with an undo, which hands the next case the same starting keyframes. The second
// test calls the shift directly on one set, with no undo step, to check keyframes that are flagged
// as pinned. Times are in ticks, 10,000,000 to the second.
constexpr int64_t kSecond = 10000000;

TrackMotionData* Motion(QZTRACK* track, int block) {
  return static_cast<TrackMotionData*>(track->video.blocks[block].motion);
}

// Row 0 holds the Position keyframes and row 1 the shadow's. A missing set or row gives an empty
// list, so a lost set shows up as a failed comparison instead of a crash.
std::vector<int64_t> Times(QZTRACK* track, int block, int row) {
  std::vector<int64_t> out;
  const TrackMotionData* set = Motion(track, block);
  for (int i = 0; set && set->rows[row] && i < set->rows[row]->count; ++i)
    out.push_back(QzList_Item<TrackMotionKeyframeHead>(set->rows[row], i)->time);
  return out;
}

class TrackMotionTimelineEditTest : public UndoTest {
 protected:
  void SetUp() override {
    UndoTest::SetUp();
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    // Own and parent motion: Position keyframes at 0, 2 and 3 s, a shadow at 1 s.
    for (int block = 0; block < 2; ++block) {
      auto* set = new TrackMotionData{};
      ASSERT_EQ(TrackMotion_Init(set, track, TrackMotion_ProjectAspect(project), block, FALSE), S_OK);
      // From here the track holds the set; the test never deletes it.
      track->video.blocks[block].motion = set;
      // Just 2 s and 3 s are inserted: the keyframe at 0 that the tests expect is already there
      // after TrackMotion_Init.
      for (int64_t t : {2 * kSecond, 3 * kSecond}) ASSERT_GE(TrackMotion_InsertKeyframe(set, 0, t, FALSE), 0);
      // Index 2 is the keyframe at 3 s. Its curve value marks it, so a test can tell whether the
      // whole record travelled with the time.
      QzList_Item<TrackMotionKeyframeHead>(set->rows[0], 2)->curve = 3;
      ASSERT_GE(TrackMotion_InsertKeyframe(set, 1, kSecond, FALSE), 0);
      // Drops the shadow row's first keyframe, the one at 0, leaving the one at 1 s alone.
      QzList_DeleteList(set->rows[1], 0, 1, 0);
    }
  }
  // The motion service stays installed until the base class has finished its teardown.
  void TearDown() override {
    UndoTest::TearDown();
    ModelServices_SetTrackMotion(nullptr);
  }
};

TEST_F(TrackMotionTimelineEditTest, RangeEditsMoveBothSetsAndUndoByteForByte) {
  struct Case {
    const char* name;
    int mode;  // a range edit, or -1 for the post-edit ripple shift
    int64_t start, length;
    // Expected times afterwards. Ripple delete of 1.5 to 2.5 s drops the keyframe at 2 s and pulls
    // 3 s back to 2 s, while plain delete leaves it at 3 s. Inserting at 1 s also moves the shadow
    // lying exactly there. Deleting the lone shadow leaves one at 0, not an empty row.
    std::vector<int64_t> position, shadow;
  } cases[] = {
      {"insert time", kRangeInsert, kSecond, 2 * kSecond, {0, 4 * kSecond, 5 * kSecond}, {3 * kSecond}},
      {"insert time after every keyframe", kRangeInsert, 4 * kSecond, kSecond, {0, 2 * kSecond, 3 * kSecond},
       {kSecond}},
      {"delete", kRangeDelete, 3 * kSecond / 2, kSecond, {0, 3 * kSecond}, {kSecond}},
      {"ripple delete", kRangeRipple, 3 * kSecond / 2, kSecond, {0, 2 * kSecond}, {kSecond}},
      {"delete the only shadow", kRangeDelete, kSecond / 2, kSecond, {0, 2 * kSecond, 3 * kSecond}, {0}},
      {"ripple shift", -1, kSecond, kSecond, {0, 3 * kSecond, 4 * kSecond}, {2 * kSecond}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZTRACK* track = TrackAt(0);
    const std::string before = Stored();
    const std::vector<int64_t> position = Times(track, 0, 0), shadow = Times(track, 0, 1);
    ASSERT_EQ(UndoBegin(project, 1111, L"range edit"), S_OK);
    if (c.mode < 0) {
      // The shift is handed just a motion set, so the track is recorded here, before the first
      // change; the range edit below gets the project and track itself.
      UndoRecordTrack(project, track, kUndoKindVideoTrackData, 0);
      for (int block = 0; block < 2; ++block)
        ASSERT_EQ(KeyframeList_EditTimes(track->video.blocks[block].motion, c.start, c.length, 3, TRUE), S_OK);
    } else {
      ASSERT_TRUE(SUCCEEDED(VideoTrack_EditKeyframesInRange(project, track, c.start, c.length, c.mode)));
    }
    UndoMarkModified(project);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    for (int block = 0; block < 2; ++block) {
      EXPECT_EQ(Times(track, block, 0), c.position) << block;
      EXPECT_EQ(Times(track, block, 1), c.shadow) << block;
    }
    const tQZLIST* row = Motion(track, 0)->rows[0];
    // Read from the end because the deletes shorten the row: the marked keyframe is last in each
    // case, though its index may be 1 instead of 2.
    EXPECT_EQ(QzList_Item<TrackMotionKeyframeHead>(row, row->count - 1)->curve, 3) << "the record moved whole";
    const std::string after = Stored();
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Stored(), before) << "undo";
    // The track is looked up again after the undo instead of going through the earlier pointer.
    EXPECT_EQ(Times(TrackAt(0), 0, 0), position);
    EXPECT_EQ(Times(TrackAt(0), 0, 1), shadow);
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
    EXPECT_EQ(Stored(), after) << "redo";
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    EXPECT_EQ(Stored(), before) << "undone again for the next case";
  }
}

TEST_F(TrackMotionTimelineEditTest, PinnedKeyframesStayThroughTheRippleShift) {
  QZTRACK* track = TrackAt(0);
  // Pins the keyframe at 2 s. The shift from 1 s by 2 s then passes it over and takes 3 s to 5 s.
  QzList_Item<TrackMotionKeyframeHead>(Motion(track, 0)->rows[0], 1)->flags |= kTrackMotionKeyPinned;
  ASSERT_EQ(KeyframeList_EditTimes(Motion(track, 0), kSecond, 2 * kSecond, 3, TRUE), S_OK);
  EXPECT_EQ(Times(track, 0, 0), (std::vector<int64_t>{0, 2 * kSecond, 5 * kSecond}));
  // Moved onto a pinned keyframe's time: both stay, one tick apart.
  ASSERT_EQ(KeyframeList_EditTimes(Motion(track, 0), 4 * kSecond, -3 * kSecond, 3, TRUE), S_OK);
  // 5 s less 3 s would land on the pinned 2 s, so the moved keyframe goes one tick later and the
  // times stay distinct and ascending.
  EXPECT_EQ(Times(track, 0, 0), (std::vector<int64_t>{0, 2 * kSecond, 2 * kSecond + 1}));
  // The moved mark must not outlast the edit, on pinned or shifted keyframes.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(QzList_Item<TrackMotionKeyframeHead>(Motion(track, 0)->rows[0], i)->flags & kTrackMotionKeyMoved, 0u);
}

}  // namespace
