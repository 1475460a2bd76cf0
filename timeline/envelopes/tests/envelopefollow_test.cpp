// Track envelopes following moved events: drags within a track under both
// follow types (steps, cancel) and moves onto other tracks, with and without
// the envelope type there, as tables of the exact points left.
#include <gtest/gtest.h>

#include <vector>

#include "framework/appprefs.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/envelopes/envelopefollow.h"
#include "timeline/envelopes/envelopesection.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Tests how envelope points go along with moved events, on small projects that the tables rebuild
// for each case. Event sets the moving flag that stands for a dragged event, Volume puts points on
// the track, and Get reads them back for an exact comparison. Three ways in are covered:
// EnvelopeFollow_OnEventDrag for a drag within a track, EnvelopeFollow_BuildRanges for the time
// spans alone, and the EnvelopeMoves calls, made in the order Create, Set, Apply, for other
// tracks. S is one second, 10000000 time units.
constexpr int64_t S = 10000000;
constexpr uint32_t kMoving = 0x40;
// Expected on points carried along under follow type 1; type 0 leaves them unflagged.
constexpr uint32_t kMarked = 0x4;

struct Pt {
  int64_t time;
  float value;
  uint32_t flags = 0;
  bool operator==(const Pt& o) const { return time == o.time && value == o.value && flags == o.flags; }
};
std::ostream& operator<<(std::ostream& out, const Pt& p) {
  return out << "{" << p.time << ", " << p.value << ", " << p.flags << "}";
}
using Points = std::vector<Pt>;

class EnvelopeFollowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appPrefs.editing;
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
  void TearDown() override {
    // Ends a drag that a failed test left open, while its project still exists; the third argument
    // finishes the drag and the fourth would cancel it.
    EnvelopeFollow_OnEventDrag(project, 0, TRUE, FALSE);
    Project_Destroy(project, TRUE, TRUE);
    g_appPrefs.editing = saved_;
  }
  QZTRACK* Track() {
    QZTRACK* t = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&t, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    return t;
  }
  QZEVENT* Event(QZTRACK* track, int64_t start, int64_t length, bool moving) {
    QZEVENT* e = nullptr;
    EXPECT_EQ(Track_AddEvent(&e, project, track, start, length), S_OK);
    if (moving) e->flags |= kMoving;
    return e;
  }
  void Volume(QZTRACK* track, const Points& points) {
    std::vector<tQZENVELOPE_PT> raw;
    for (const Pt& p : points) {
      tQZENVELOPE_PT q{};
      q.time = p.time;
      q.value = p.value;
      q.curve = kCurveLinear;
      q.flags = p.flags;
      raw.push_back(q);
    }
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume,
                               static_cast<int32_t>(raw.size()), raw.data()),
              S_OK);
  }
  static Points Get(const QZTRACK* track) {
    Points out;
    const Envelope* e = EnvelopeList_Find(&track->envelopes, kEnvVolume);
    for (int i = 0; e && i < Envelope_PointCount(e); ++i)
      out.push_back({Envelope_Points(e)[i].time, Envelope_Points(e)[i].value, Envelope_Points(e)[i].flags});
    return out;
  }

  QZPROJECT* project = nullptr;

 private:
  AppEditingPrefs saved_;
};

// The moving event covers 4 s to 8 s, so the points at 5 s and 6 s go with it; those at 1 s and 9
// s show what its new place clears.
const Points kUnder = {{0, 1.0f}, {S, 0.5f}, {5 * S, 0.2f}, {6 * S, 0.8f}, {9 * S, 1.5f}};

TEST_F(EnvelopeFollowTest, DragsMoveThePointsUnderTheEvents) {
  struct Case {
    const char* name;
    int followType;
    std::vector<int64_t> steps;  // drag offsets in turn; the last one stays
    bool cancel;
    Points expected;
  };
  // Moved by 2 s, the span is 6 s to 10 s. Type 0 clears all of it, the point at 9 s included;
  // type 1 clears only from the first to the last carried point, 7 s to 8 s, so 9 s stays. Moved 3
  // s to the left, the span 1 s to 5 s loses the point at 1 s.
  const std::vector<Case> cases = {
      {"whole spans: the point in the new span goes", 0, {2 * S}, false,
       {{0, 1.0f}, {S, 0.5f}, {7 * S, 0.2f}, {8 * S, 0.8f}}},
      {"covered span only", 1, {2 * S}, false,
       {{0, 1.0f}, {S, 0.5f}, {7 * S, 0.2f, kMarked}, {8 * S, 0.8f, kMarked}, {9 * S, 1.5f}}},
      {"steps start from the snapshot", 0, {S, 3 * S, 2 * S}, false,
       {{0, 1.0f}, {S, 0.5f}, {7 * S, 0.2f}, {8 * S, 0.8f}}},
      {"to the left over a point", 0, {-3 * S}, false, {{0, 1.0f}, {2 * S, 0.2f}, {3 * S, 0.8f}, {9 * S, 1.5f}}},
      {"cancel restores the snapshot", 1, {2 * S, -S}, true, kUnder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.envelopeFollowType = c.followType;
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    QZTRACK* track = Track();
    Event(track, 0, 3 * S, false);
    Event(track, 4 * S, 4 * S, true);  // 4 s to 8 s, followed by an empty place
    Volume(track, kUnder);
    // Offsets count from the start of the drag, not from the step before: after 1, 3 and 2 s the
    // point from 5 s is at 7 s, not at 11 s.
    for (int64_t offset : c.steps) EnvelopeFollow_OnEventDrag(project, offset, FALSE, FALSE);
    EXPECT_TRUE(TrackEnvelopes_IsFollowing(track));
    EnvelopeFollow_OnEventDrag(project, 0, TRUE, c.cancel);
    EXPECT_FALSE(TrackEnvelopes_IsFollowing(track));
    EXPECT_EQ(Get(track), c.expected);
    // The drag must leave no point selection on the envelope once it ends, be it finished or
    // cancelled.
    EXPECT_EQ(EnvelopeList_Find(&track->envelopes, kEnvVolume)->pointSelection, nullptr);
  }
}

TEST_F(EnvelopeFollowTest, RangesFollowTheMovingEvents) {
  QZTRACK* track = Track();
  Event(track, 0, 2 * S, true);
  Event(track, 3 * S, 2 * S, true);   // after an empty place
  Event(track, 5 * S, S, false);
  Event(track, 7 * S, S, true);
  EnvelopeTimeRanges ranges;
  ASSERT_EQ(EnvelopeFollow_BuildRanges(&ranges, track, 0, kFollowMoving), S_OK);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, 0);
  EXPECT_EQ(ranges[0].length, 2 * S);  // the empty place ends the run
  EXPECT_EQ(ranges[1].start, 3 * S);
  EXPECT_EQ(ranges[1].length, 2 * S);
  EXPECT_EQ(ranges[2].start, 7 * S);
  EXPECT_EQ(ranges[2].length, S);
  ASSERT_EQ(EnvelopeFollow_BuildRanges(&ranges, track, 1, kFollowMoving), S_OK);
  // The unmoved event at 5 s still ends the first run, so the event at 7 s stays a range of its
  // own.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].length, 5 * S);  // an empty place before a member keeps the run
}

// Follow type 2 takes the empty places beside a run of moved events along, as
// far as the wider of "Envelope Follow Snap Min" and the snap width at the
// envelopes' last paint, never past the middle of the place.
TEST_F(EnvelopeFollowTest, FollowTypeTwoReachesIntoTheEmptyPlacesBesideTheRun) {
  constexpr int kPaintedWidth = 400;  // pixels showing ten seconds: 40 pixels a second
  struct Case {
    const char* name;
    int64_t snapMin;
    int32_t snapWidthPixels;
    bool eventAfter;  // an unmoved event at 10 s closes the place after the run
    EnvelopeTimeRange expected;
  };
  // The run is 2 s to 4 s. A reach of 1 s gives 1 s to 5 s, a length of 4 s. With 5 s the middles
  // stop it, at 1 s in the place from 0 to 2 s and at 7 s in that from 4 s to 10 s, a length of 6
  // s.
  const std::vector<Case> cases = {
      {"the least reach on both sides", S, 0, true, {S, 4 * S}},
      {"the middles of the places bound a long reach", 5 * S, 0, true, {S, 6 * S}},
      {"the snap width when it is wider", 0, 40, true, {S, 4 * S}},
      {"the last place has no middle", S, 0, false, {S, 4 * S}},
      {"no reach at all: the events alone", 0, 0, true, {2 * S, 2 * S}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.editing.envelopeFollowSnapMin = c.snapMin;
    g_appPrefs.editing.snapWidthPixels = c.snapWidthPixels;
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    QZTRACK* track = Track();
    // Sets by hand what a paint would leave: with 400 pixels for 10 s, a snap width of 40 pixels
    // is worth 1 s.
    track->envelopes.displayRect = RECT{0, 0, kPaintedWidth, 40};
    track->envelopes.viewDuration = 10 * S;
    Event(track, 2 * S, 2 * S, true);  // 2 s to 4 s, an empty place before it
    if (c.eventAfter) Event(track, 10 * S, S, false);
    EnvelopeTimeRanges ranges;
    ASSERT_EQ(EnvelopeFollow_BuildRanges(&ranges, track, kFollowIntoEmptyPlaces, kFollowMoving), S_OK);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].start, c.expected.start);
    EXPECT_EQ(ranges[0].length, c.expected.length);
  }
}

TEST_F(EnvelopeFollowTest, MovesOntoOtherTracksCarryThePoints) {
  struct Case {
    const char* name;
    bool targetHasEnvelope;
    int destination;
    HRESULT result;
    Points source, target;
    bool targetEnvelope;
  };
  // The event moves by 1 s, so its points land at 6 s and 7 s and are gone from the source. A
  // track that had no envelope also gets a point at 0 with the default 1.0.
  const std::vector<Case> cases = {
      {"onto a track without the envelope", false, 1, S_OK,
       {{0, 1.0f}, {S, 0.5f}, {9 * S, 1.5f}},
       {{0, 1.0f}, {6 * S, 0.2f, kMarked}, {7 * S, 0.8f, kMarked}}, true},
      {"onto a track with it: the covered span is cleared", true, 1, S_OK,
       {{0, 1.0f}, {S, 0.5f}, {9 * S, 1.5f}},
       {{0, 0.3f}, {6 * S, 0.2f, kMarked}, {7 * S, 0.8f, kMarked}, {8 * S, 0.9f}}, true},
      {"to a track that does not exist", false, 5, static_cast<HRESULT>(0x8000FFFF), kUnder, {}, false},
  };
  g_appPrefs.editing.envelopeFollowType = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    QZTRACK* source = Track();
    QZTRACK* target = Track();
    Event(source, 4 * S, 4 * S, true);
    Volume(source, kUnder);
    // The middle point is at 6.5 s, between the two arriving points, and goes; the one at 8 s is
    // past the covered span and stays, though the moved event would reach to 9 s.
    if (c.targetHasEnvelope) Volume(target, {{0, 0.3f}, {6500000 * 10, 0.7f}, {8 * S, 0.9f}});
    HGLOBAL block = nullptr;
    ASSERT_EQ(EnvelopeMoves_Create(project, &block), S_OK);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(EnvelopeMoves_Set(project, block, source, 0, c.destination, S), S_OK);
    // With an index beyond the two tracks this fails with E_UNEXPECTED, and the source must keep
    // its points.
    EXPECT_EQ(EnvelopeMoves_Apply(project, block, FALSE), c.result);
    EXPECT_EQ(Get(source), c.source);
    EXPECT_EQ(EnvelopeList_Find(&target->envelopes, kEnvVolume) != nullptr, c.targetEnvelope);
    if (c.targetEnvelope) EXPECT_EQ(Get(target), c.target);
  }
  // A cancelled move changes nothing and frees the record.
  QZTRACK* source = *QzList_Item<QZTRACK*>(project->tracks, 0);
  HGLOBAL block = nullptr;
  ASSERT_EQ(EnvelopeMoves_Create(project, &block), S_OK);
  ASSERT_EQ(EnvelopeMoves_Set(project, block, source, 0, 1, S), S_OK);
  EXPECT_EQ(EnvelopeMoves_Apply(project, block, TRUE), S_OK);
  EXPECT_EQ(Get(source), kUnder);
}

}  // namespace
