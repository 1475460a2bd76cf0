// Timeline edits of a range move, delete and keep a set's keyframes: a table
// of edits over one row, empty rows refilled, pins kept, 3-D sets edited on
// their one row.
#include "motion/trackmotion/trackmotionedit.h"

#include <vector>

#include "motion/trackmotion/tests/trackmotionfixture.h"

namespace {

// Ten million ticks make a second, so one tick is 100 ns.
constexpr int64_t kSecond = 10000000;

// Adds a way to fill a row from a list of times and to read the times back. Fill expects a fresh
// set from Make, whose rows hold one default keyframe at 0.
class TrackMotionEditTest : public TrackMotionFixture {
 protected:
  // Row keyframes at the times (the default at 0 s is kept when listed).
  void Fill(int row, const std::vector<int64_t>& times) {
    // A listed 0 finds the default keyframe instead of adding a second one, so the count can match
    // the list.
    for (int64_t t : times) ASSERT_GE(TrackMotion_InsertKeyframe(&set_, row, t, FALSE), 0);
    // The default goes last, once the row has other keyframes copied from it. It is at index 0
    // because the listed times are not negative.
    if (!times.empty() && times.front() != 0) QzList_DeleteList(set_.rows[row], 0, 1, 0);
    ASSERT_EQ(Count(row), static_cast<int>(times.size()));
  }
  std::vector<int64_t> Times(int row) {
    std::vector<int64_t> out;
    for (int i = 0; i < Count(row); ++i) out.push_back(QzList_Item<TrackMotionKeyframeHead>(set_.rows[row], i)->time);
    return out;
  }
};

TEST_F(TrackMotionEditTest, EditsOfARangeMoveAndDeleteTheKeyframes) {
  // Ranges are half-open: deleting 10 s .. 20 s removes 10 and 15 but keeps 20. Closing then pulls
  // 20 and 30 back to 10 and 20. Opening moves keyframes from the start on, so 9.9 s stays. In the
  // ripple, 15 moves back onto 10 and the tie is parted by one tick.
  const std::vector<int64_t> row = {0, 10 * kSecond, 15 * kSecond, 20 * kSecond, 30 * kSecond};
  struct Case {
    const char* name;
    int kind;
    int64_t start, length;
    std::vector<int64_t> times;
    std::vector<int64_t> after;
  } cases[] = {
      {"delete", kTrackMotionEditDelete, 10 * kSecond, 10 * kSecond, row, {0, 20 * kSecond, 30 * kSecond}},
      {"delete and close", kTrackMotionEditDeleteClose, 10 * kSecond, 10 * kSecond, row,
       {0, 10 * kSecond, 20 * kSecond}},
      {"open", kTrackMotionEditOpen, 10 * kSecond, 5 * kSecond, {0, 99 * kSecond / 10, 10 * kSecond, 30 * kSecond},
       {0, 99 * kSecond / 10, 15 * kSecond, 35 * kSecond}},
      {"open and reorder", kTrackMotionEditOpenReorder, 10 * kSecond, 5 * kSecond, row,
       {0, 15 * kSecond, 20 * kSecond, 25 * kSecond, 35 * kSecond}},
      {"ripple back onto a keyframe", kTrackMotionEditOpenReorder, 15 * kSecond, -5 * kSecond, row,
       {0, 10 * kSecond, 10 * kSecond + 1, 15 * kSecond, 25 * kSecond}},
      {"empty range", kTrackMotionEditDeleteClose, 12 * kSecond, 0, row, row},
      {"range past the end", kTrackMotionEditDelete, 40 * kSecond, 5 * kSecond, row, row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    // A fatal assertion inside Fill only leaves Fill, so the caller has to check for it and stop.
    ASSERT_NO_FATAL_FAILURE(Fill(0, c.times));
    ASSERT_NO_FATAL_FAILURE(Fill(1, c.times));
    ASSERT_EQ(TrackMotion_ApplyTimelineEdit(&set_, c.start, c.length, c.kind, FALSE), S_OK);
    EXPECT_EQ(Times(0), c.after);
    EXPECT_EQ(Times(1), c.after);  // every row follows
    // The moved mark serves only while an edit runs and must not remain on a keyframe afterwards.
    for (int i = 0; i < Count(0); ++i)
      EXPECT_EQ(QzList_Item<TrackMotionKeyframeHead>(set_.rows[0], i)->flags & kTrackMotionKeyMoved, 0u);
    // set_ is filled again in the next round, so its lists are released here.
    TrackMotion_Free(&set_);
  }
}

TEST_F(TrackMotionEditTest, ARowLeftEmptyGetsOneDefaultKeyframe) {
  Make();
  ASSERT_NO_FATAL_FAILURE(Fill(1, {2 * kSecond, 3 * kSecond}));
  // A default keyframe built directly, as the reference for the one that the edit puts into the
  // emptied row.
  TrackMotionFxKeyframe fresh;
  TrackMotion_InitKeyframe(&fresh, 1, 0, FALSE, nullptr);
  // The range 1 s .. 6 s covers both keyframes.
  ASSERT_EQ(TrackMotion_ApplyTimelineEdit(&set_, kSecond, 5 * kSecond, kTrackMotionEditDelete, FALSE), S_OK);
  ASSERT_EQ(Count(1), 1);
  EXPECT_EQ(Fx(1, 0)->time, 0);
  EXPECT_EQ(Fx(1, 0)->box.size.x, fresh.box.size.x);
  EXPECT_EQ(Fx(1, 0)->fx.intensity, fresh.fx.intensity);
}

TEST_F(TrackMotionEditTest, PinnedKeyframesStayAndTheRowStaysInOrder) {
  Make();
  // An unpinned keyframe at 5 s pushed by 5 s onto a pinned one at 10 s.
  ASSERT_NO_FATAL_FAILURE(Fill(0, {0, 5 * kSecond, 10 * kSecond}));
  Position(0)->flags |= kTrackMotionKeyPinned;
  Position(2)->flags |= kTrackMotionKeyPinned;
  // The last argument TRUE makes pins count: 10 s stays, 5 s lands on it, and one tick keeps the
  // times strictly increasing.
  ASSERT_EQ(TrackMotion_ApplyTimelineEdit(&set_, kSecond, 5 * kSecond, kTrackMotionEditOpenReorder, TRUE), S_OK);
  EXPECT_EQ(Times(0), (std::vector<int64_t>{0, 10 * kSecond, 10 * kSecond + 1}));
  // Without pins respected, every keyframe at or after the start moves.
  TrackMotion_Free(&set_);
  Make();
  ASSERT_NO_FATAL_FAILURE(Fill(0, {0, 5 * kSecond, 10 * kSecond}));
  Position(2)->flags |= kTrackMotionKeyPinned;
  // With FALSE the pinned keyframe moves too, from 10 s to 15 s; the one at 0 lies before the
  // start.
  ASSERT_EQ(TrackMotion_ApplyTimelineEdit(&set_, kSecond, 5 * kSecond, kTrackMotionEditOpen, FALSE), S_OK);
  EXPECT_EQ(Times(0), (std::vector<int64_t>{0, 10 * kSecond, 15 * kSecond}));
}

TEST_F(TrackMotionEditTest, AThreeDSetEditsItsOneRowAndAnAbsentSetNothing) {
  Make(FALSE, 1.0, 12);
  ASSERT_TRUE(TrackMotion_Is3D(&set_));
  ASSERT_NO_FATAL_FAILURE(Fill(0, {0, 4 * kSecond}));
  // No keyframe lies within 1 s .. 3 s, so the edit only closes the gap: 4 s - 2 s = 2 s.
  ASSERT_EQ(TrackMotion_ApplyTimelineEdit(&set_, kSecond, 2 * kSecond, kTrackMotionEditDeleteClose, FALSE), S_OK);
  EXPECT_EQ(Times(0), (std::vector<int64_t>{0, 2 * kSecond}));
  TrackMotionData absent{};
  // An absent set is no error and gives S_FALSE, while an unknown edit kind is refused.
  EXPECT_EQ(TrackMotion_ApplyTimelineEdit(&absent, 0, kSecond, kTrackMotionEditOpen, FALSE), S_FALSE);
  EXPECT_EQ(TrackMotion_ApplyTimelineEdit(&set_, 0, kSecond, 7, FALSE), E_INVALIDARG);
}

}  // namespace
