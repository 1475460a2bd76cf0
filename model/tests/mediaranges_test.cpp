/*
 * Checks how much of a media file the events on a timeline use, and how those stretches are
 * collected per stream. Single events are measured first, with offset, rate, looping, handles,
 * snapping and velocity varied from row to row. The tests after that work on the range list
 * itself, where a new stretch is merged into sorted records. The last fixture tests join the two:
 * events add their measured range to the list kept by their media stream, or by the source's
 * stream for a sub-clip.
 */
#include "model/media/mediaranges.h"

#include <gtest/gtest.h>

#include "model/tests/model_fixture.h"

namespace {

constexpr int64_t kMs = 10000;  // one millisecond

// The expected values rest on two unit lengths. One audio sample at 48000 Hz is 10000000 / 48000 =
// 208 units with the fraction dropped, and one video frame of the clip is 40 ms.
class MediaRangesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    audio = AddTrack(QZTRACK_AUDIO);
    video = AddTrack(QZTRACK_VIDEO);
    song = Media(L"C:\\m\\song.wav", 2, 10 * kSecond);
    song->streams[0].sampleRate = 48000;
    clip = Media(L"C:\\m\\clip.avi", 3, 10 * kSecond);
  }
  // Point times count from the event's start: the reversed events further down begin at 20 s and
  // still place their point at 0. A failed ASSERT leaves just this helper, so the calling test
  // would go on without the envelope.
  void AddVelocity(QZEVENT* event, std::initializer_list<tQZENVELOPE_PT> points) {
    std::vector<tQZENVELOPE_PT> list(points);
    ASSERT_EQ(EnvelopeList_Add(&event->envelopes, event->start, event->length, -4.0f, 4.0f, 1.0f, kEnvVelocity,
                               static_cast<int32_t>(list.size()), list.data()),
              S_OK);
  }
  struct Range {
    HRESULT hr;
    int64_t start, length;
    // 1 when the range takes in the entire medium, otherwise 0.
    int32_t whole;
  };
  // The result starts out zeroed, so a call that returns S_FALSE without writing anything still
  // reads as length 0.
  static Range Measure(const QZEVENT* event, int64_t handle, BOOL snap) {
    Range r{};
    r.hr = Event_GetUsedMediaRange(event, &r.start, &r.length, &r.whole, handle, snap);
    return r;
  }

  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
  QZMEDIA* song = nullptr;
  QZMEDIA* clip = nullptr;
};

TEST_F(MediaRangesTest, RangesOfAudioAndVideoEvents) {
  // Handles widen the range on both sides: offset 2 s, length 3 s and a 1 s handle give start 1 s
  // and length 5 s. Clamping the start at 0 does not shorten the range: 0.5 s - 1 s becomes 0, yet
  // the length stays 3 + 2 * 1 = 5 s. The rate scales offset and length alike, so 1 s + 2 s at
  // rate 2 is 2 s + 4 s of media. A loop past the end, 8 + 5 > 10, needs the whole medium.
  struct Case {
    const char* name;
    bool isVideo;
    int64_t offset, length;
    double rate;
    bool loop;
    int64_t handle;
    // With snapping on, one unit is added on both sides even when the handle is 0. Audio: 20000000
    // - 208 = 19999792 and 30000000 + 2 * 208 = 30000416. Video: 2010 ms goes back to the frame at
    // 2000 ms, less 40 ms is 1960 ms, and the length is 3000 + 2 * 40 = 3080 ms.
    BOOL snap;
    int64_t start, rangeLength;
    int32_t whole;
  } const cases[] = {
      {"handles", false, 2 * kSecond, 3 * kSecond, 1.0, false, kSecond, FALSE, kSecond, 5 * kSecond, 0},
      {"handle clamped at 0", false, 500 * kMs, 3 * kSecond, 1.0, false, kSecond, FALSE, 0, 5 * kSecond, 0},
      {"handle clamped at the end", false, 8 * kSecond, kSecond, 1.0, false, kSecond, FALSE, 7 * kSecond,
       3 * kSecond, 0},
      {"past the end", false, 8 * kSecond, 5 * kSecond, 1.0, false, 0, FALSE, 8 * kSecond, 2 * kSecond, 0},
      {"loop past the end", false, 8 * kSecond, 5 * kSecond, 1.0, true, kSecond, FALSE, 0, 10 * kSecond, 1},
      {"loop inside", false, 2 * kSecond, 3 * kSecond, 1.0, true, 0, FALSE, 2 * kSecond, 3 * kSecond, 0},
      {"rate 2", false, kSecond, 2 * kSecond, 2.0, false, 0, FALSE, 2 * kSecond, 4 * kSecond, 0},
      {"the whole file", false, 0, 10 * kSecond, 1.0, false, 0, FALSE, 0, 10 * kSecond, 1},
      {"one sample of handle", false, 2 * kSecond, 3 * kSecond, 1.0, false, 0, TRUE, 19999792, 30000416, 0},
      {"one frame of handle", true, 2 * kSecond, 3 * kSecond, 1.0, false, 0, TRUE, 1960 * kMs, 3080 * kMs, 0},
      {"snapped to frames", true, 2010 * kMs, 3 * kSecond, 1.0, false, 0, TRUE, 1960 * kMs, 3080 * kMs, 0},
      {"video handles", true, 2 * kSecond, 3 * kSecond, 1.0, false, kSecond, FALSE, kSecond, 5 * kSecond, 0},
      {"video loop", true, 9 * kSecond, 2 * kSecond, 1.0, true, 0, TRUE, 0, 10 * kSecond, 1},
  };
  for (const Case& c : cases) {
    QZEVENT* event = AddEvent(c.isVideo ? video : audio, 0, c.length, c.isVideo ? clip : song, c.offset);
    event->rate = c.rate;
    // Set or cleared explicitly, so a row does not depend on the flags AddEvent gives a new event.
    if (c.loop) event->flags |= QZEVENT_F_LOOP;
    else event->flags &= ~QZEVENT_F_LOOP;
    Range r = Measure(event, c.handle, c.snap);
    EXPECT_EQ(r.hr, S_OK) << c.name;
    EXPECT_EQ(r.start, c.start) << c.name;
    EXPECT_EQ(r.length, c.rangeLength) << c.name;
    EXPECT_EQ(r.whole, c.whole) << c.name;
  }
}

// S_FALSE is a success code, so callers that test with SUCCEEDED cannot tell this outcome from a
// measured range. The flags are cleared again between the checks, which keeps one reason in force
// at a time.
TEST_F(MediaRangesTest, NothingToMeasure) {
  QZEVENT* bare = AddEvent(audio, 0, kSecond);
  EXPECT_EQ(Measure(bare, 0, FALSE).hr, S_FALSE);
  QZEVENT* event = AddEvent(audio, 0, kSecond, song);
  song->flags |= QZMEDIA_F_OFFLINE;
  Range r = Measure(event, kSecond, FALSE);
  EXPECT_EQ(r.hr, S_FALSE);
  EXPECT_EQ(r.length, 0);
  song->flags &= ~QZMEDIA_F_OFFLINE;
  song->streams[0].flags |= 0x1;
  EXPECT_EQ(Measure(event, 0, FALSE).hr, S_FALSE);
  EXPECT_EQ(Event_AddUsedMediaRange(event, 0, nullptr), S_FALSE);
  song->streams[0].flags &= ~0x1u;
  // With no event the null result pointers are accepted too.
  EXPECT_EQ(Event_GetUsedMediaRange(nullptr, nullptr, nullptr, nullptr, 0, FALSE), S_FALSE);
}

TEST_F(MediaRangesTest, VelocityTurnsAndReversePlayback) {
  // Forward then back: the range ends at the turning point, not at the event's end.
  QZEVENT* turn = AddEvent(video, 0, 4 * kSecond, clip, 3 * kSecond);
  // The speed is 1 - t / 2, which reaches 0 at t = 2 s. The media played until then is the
  // triangle 2 s * 1 / 2 = 1 s, so the range runs from 3 s to 4 s and the second half plays the
  // same stretch backwards.
  AddVelocity(turn, {{0, 1.0f, kCurveLinear, {}, 0}, {4 * kSecond, -1.0f, kCurveLinear, {}, 0}});
  Range r = Measure(turn, 0, FALSE);
  EXPECT_EQ(r.start, 3 * kSecond);
  EXPECT_NEAR(static_cast<double>(r.length), static_cast<double>(kSecond), 10.0);

  // At speed -1 the offset is where the range ends: offset 5 s and 2 s of playback use 3 s to 5 s.
  // From offset 1 s playback would reach -1 s, so the range is cut to 0 to 1 s. A looped event
  // wraps round there and uses the whole medium.
  struct Case {
    const char* name;
    int64_t offset;
    bool loop;
    int64_t start, length;
    int32_t whole;
  } const reverse[] = {
      {"inside", 5 * kSecond, false, 3 * kSecond, 2 * kSecond, 0},
      {"clamped at 0", kSecond, false, 0, kSecond, 0},
      {"looped out of the media", kSecond, true, 0, 10 * kSecond, 1},
  };
  for (const Case& c : reverse) {
    QZEVENT* event = AddEvent(video, 20 * kSecond, 2 * kSecond, clip, c.offset);
    if (c.loop) event->flags |= QZEVENT_F_LOOP;
    else event->flags &= ~QZEVENT_F_LOOP;
    AddVelocity(event, {{0, -1.0f, kCurveHold, {}, 0}});
    Range back = Measure(event, 0, FALSE);
    EXPECT_EQ(back.start, c.start) << c.name;
    EXPECT_EQ(back.length, c.length) << c.name;
    EXPECT_EQ(back.whole, c.whole) << c.name;
  }
}

TEST_F(MediaRangesTest, RelationsOfRanges) {
  // The relation describes the second range as seen from the first, which is 2 to 6 here. Equal
  // ranges count as inside, and a shared end point counts as overlap, so 6 + 2 overlaps the end
  // while 7 + 1 lies after.
  struct Case {
    int64_t bs, bl;
    int relation;
  } const cases[] = {
      {3, 2, QZRANGE_INSIDE},         {2, 4, QZRANGE_INSIDE},  {1, 7, QZRANGE_COVERS},
      {4, 4, QZRANGE_OVERLAPS_END},   {6, 2, QZRANGE_OVERLAPS_END},  // touching the end
      {0, 3, QZRANGE_OVERLAPS_START}, {0, 2, QZRANGE_OVERLAPS_START},  // touching the start
      {7, 1, QZRANGE_AFTER},          {0, 1, QZRANGE_BEFORE},
  };
  for (const Case& c : cases) EXPECT_EQ(Range_Relate(2, 4, c.bs, c.bl), c.relation) << c.bs << "+" << c.bl;
}

TEST_F(MediaRangesTest, UsedRangeListStaysSortedAndDisjoint) {
  tQZLIST* list = nullptr;
  ASSERT_EQ(UsedRangeList_Create(&list), S_OK);
  auto shape = [&] {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int i = 0; i < list->count; ++i) {
      const UsedRange* r = QzList_Item<UsedRange>(list, i);
      out.push_back({r->start / kSecond, (r->start + r->length) / kSecond});
    }
    return out;
  };
  using Shape = std::vector<std::pair<int64_t, int64_t>>;
  // The steps build on one another, so their order matters. 8-9 touches 9-10 but leaves a gap
  // after 7, giving 8-10. The last step, 6-12, overlaps 1-7, swallows 8-10 and touches 12-13, so a
  // single add has to fold three records into one.
  struct Step {
    int64_t start, end;
    Shape after;
  } const steps[] = {
      {2, 4, {{2, 4}}},
      {4, 6, {{2, 6}}},  // touching ranges merge
      {1, 7, {{1, 7}}},
      {3, 5, {{1, 7}}},
      {9, 10, {{1, 7}, {9, 10}}},
      {0, 0, {{1, 7}, {9, 10}}},  // an empty range at 0 lies before
      {12, 13, {{1, 7}, {9, 10}, {12, 13}}},
      {8, 9, {{1, 7}, {8, 10}, {12, 13}}},
      {6, 12, {{1, 13}}},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(RangeList_Add(list, step.start * kSecond, (step.end - step.start) * kSecond, 0), S_OK);
    // An empty range is stored as a record of its own at index 0. Left there, it would show up as
    // {0, 0} in the comparison below.
    if (step.start == 0 && step.end == 0) QzList_DeleteList(list, 0, 1, 0);  // drop the empty record again
    EXPECT_EQ(shape(), step.after) << step.start << "-" << step.end;
  }
  ASSERT_EQ(RangeList_Add(list, 0, kSecond, UsedRange_Whole), S_OK);
  EXPECT_EQ(shape(), (Shape{{0, 13}}));
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->flags, UsedRange_Whole);  // the added range's flags
  EXPECT_EQ(RangeList_Add(nullptr, 0, 1, 0), QZ_E_NOLIST);
  // Negative starts and lengths are refused before the list is touched, as the unchanged shape
  // afterwards confirms.
  EXPECT_EQ(RangeList_Add(list, -1, 1, 0), E_INVALIDARG);
  EXPECT_EQ(RangeList_Add(list, 0, -1, 0), E_INVALIDARG);
  EXPECT_EQ(shape(), (Shape{{0, 13}}));
  UsedRangeList_Destroy(&list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(MediaRangesTest, FindOverlap) {
  tQZLIST* list = nullptr;
  ASSERT_EQ(UsedRangeList_Create(&list), S_OK);
  EXPECT_EQ(RangeList_FindOverlap(list, 0, kSecond), nullptr);
  EXPECT_EQ(RangeList_FindOverlap(nullptr, 0, kSecond), nullptr);
  // A record of length 0 is open-ended here: it is found for 4-6 s and still for 100-101 s.
  UsedRange open{5 * kSecond, 0, 0, nullptr};
  UsedRange early{kSecond, kSecond, 0, nullptr};
  // Inserting directly goes around the merging of RangeList_Add, so the records must be appended
  // in ascending order by hand.
  QzList_InsertList(list, -1, &early, 1);
  QzList_InsertList(list, -1, &open, 1);
  EXPECT_EQ(RangeList_FindOverlap(list, 4 * kSecond, 2 * kSecond), QzList_Item<UsedRange>(list, 1));
  EXPECT_EQ(RangeList_FindOverlap(list, 100 * kSecond, kSecond), QzList_Item<UsedRange>(list, 1));
  EXPECT_EQ(RangeList_FindOverlap(list, 3 * kSecond, 2 * kSecond), nullptr);  // ends at 5 s
  EXPECT_EQ(RangeList_FindOverlap(list, 0, kSecond), QzList_Item<UsedRange>(list, 0));  // touching counts
  UsedRangeList_Destroy(&list);
}

TEST_F(MediaRangesTest, EventsAddTheirRangesToTheStream) {
  QZEVENT* a = AddEvent(video, 0, 2 * kSecond, clip, kSecond);
  QZEVENT* b = AddEvent(video, 10 * kSecond, 2 * kSecond, clip, 2 * kSecond);
  // One frame is added on both sides: 1-3 s becomes 960-3040 ms and 2-4 s becomes 1960-4040 ms.
  // They overlap and merge into 960-4040 ms, which is 3080 ms long.
  EXPECT_EQ(Event_AddUsedMediaRange(a, 0, nullptr), S_OK);
  EXPECT_EQ(Event_AddUsedMediaRange(b, 0, nullptr), S_OK);
  tQZLIST* list = clip->streams[0].usedRanges;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->start, 960 * kMs);   // one frame of handle
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->length, 3080 * kMs);

  // Media flagged to be used whole, generated media and a whole-stream callback.
  QZMEDIA* always = Media(L"C:\\m\\always.avi", 3, 8 * kSecond);
  always->flags |= QZMEDIA_F_WHOLE;
  QZEVENT* c = AddEvent(video, 20 * kSecond, kSecond, always, kSecond);
  EXPECT_EQ(Event_AddUsedMediaRange(c, 0, nullptr), S_OK);
  ASSERT_EQ(always->streams[0].usedRanges->count, 1);
  EXPECT_EQ(QzList_Item<UsedRange>(always->streams[0].usedRanges, 0)->length, 8 * kSecond);
  EXPECT_EQ(QzList_Item<UsedRange>(always->streams[0].usedRanges, 0)->flags, UsedRange_Whole);

  QZMEDIA* generated = Media(L"C:\\m\\gen.avi", 3, 8 * kSecond);
  generated->flags |= QZMEDIA_F_GENERATED;
  // Generated media are skipped before a list is created for the stream.
  EXPECT_EQ(Event_AddUsedMediaRange(AddEvent(video, 30 * kSecond, kSecond, generated), 0, nullptr), S_FALSE);
  EXPECT_EQ(generated->streams[0].usedRanges, nullptr);

  QZMEDIA* song2 = Media(L"C:\\m\\song2.wav", 2, 6 * kSecond);
  QZEVENT* d = AddEvent(audio, 0, kSecond, song2, kSecond);
  // A callback that returns TRUE widens the 1 s event to the whole 6 s stream.
  EXPECT_EQ(Event_AddUsedMediaRange(d, 0, [](MediaStream*) -> BOOL { return TRUE; }), S_OK);
  EXPECT_EQ(QzList_Item<UsedRange>(song2->streams[0].usedRanges, 0)->length, 6 * kSecond);
}

TEST_F(MediaRangesTest, ReversedSubclipMapsIntoItsSource) {
  QZMEDIA* sub = Media(L"C:\\m\\sub.avi", 3, 4 * kSecond);
  sub->flags |= QZMEDIA_F_PSEUDO;
  sub->source = clip;
  sub->sourceStart = 2 * kSecond;
  sub->sourceLength = 4 * kSecond;
  sub->sourceReversed = 1;
  // The sub-clip covers 2-6 s of its source. The event uses 960-2040 ms of it, and played in
  // reverse the later end comes first: 6000 - 2040 = 3960 ms.
  QZEVENT* event = AddEvent(video, 0, kSecond, sub, kSecond);
  EXPECT_EQ(Event_AddUsedMediaRange(event, 0, nullptr), S_OK);
  EXPECT_EQ(sub->streams[0].usedRanges, nullptr);
  tQZLIST* list = clip->streams[0].usedRanges;
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 1);
  // Sub-clip range 0.96 s + 1.08 s mirrored inside [2 s, 6 s).
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->start, 3960 * kMs);
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->length, 1080 * kMs);

  sub->sourceReversed = 0;
  // The start is clamped at 0 and the length stays 1080 ms, so the source range is 2000-3080 ms. A
  // gap remains before 3960 ms, hence two records.
  QZEVENT* first = AddEvent(video, 10 * kSecond, kSecond, sub, 0);
  EXPECT_EQ(Event_AddUsedMediaRange(first, 0, nullptr), S_OK);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->start, 2 * kSecond);
  EXPECT_EQ(QzList_Item<UsedRange>(list, 0)->length, 1080 * kMs);
  // Cut at the sub-clip's end, then merged with the overlapping range.
  QZEVENT* last = AddEvent(video, 20 * kSecond, kSecond, sub, 3 * kSecond);
  // 2960-4040 ms is cut at 4000 ms and maps to 4960-6000 ms in the source. Joined with 3960-5040
  // ms that makes 3960-6000 ms, 2040 ms long.
  EXPECT_EQ(Event_AddUsedMediaRange(last, 0, nullptr), S_OK);
  ASSERT_EQ(list->count, 2);
  EXPECT_EQ(QzList_Item<UsedRange>(list, 1)->start, 3960 * kMs);
  EXPECT_EQ(QzList_Item<UsedRange>(list, 1)->length, 2040 * kMs);
}

}  // namespace

namespace {

// Random adds keep the list sorted, disjoint and free of touching records, and
// the list covers exactly the union of what was added.
TEST(UsedRangeListInvariants, RandomAddsMatchTheUnion) {
  uint32_t seed = 12345;
  // A fixed seed makes the sequence repeat on each run, so a failing round can be reproduced. The
  // low bits of such a generator repeat quickly and are shifted out.
  auto next = [&seed](uint32_t limit) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % limit;
  };
  for (int round = 0; round < 200; ++round) {
    tQZLIST* list = nullptr;
    ASSERT_EQ(UsedRangeList_Create(&list), S_OK);
    bool covered[64] = {};
    int adds = 1 + static_cast<int>(next(12));
    for (int i = 0; i < adds; ++i) {
      // The start is at most 55 and the length at most 8, so the end stays within the 64 units of
      // the arrays.
      int start = static_cast<int>(next(56));
      int length = 1 + static_cast<int>(next(8));
      ASSERT_EQ(RangeList_Add(list, start, length, 0), S_OK);
      for (int k = start; k < start + length; ++k) covered[k] = true;
    }
    bool listed[64] = {};
    for (int i = 0; i < list->count; ++i) {
      const UsedRange* r = QzList_Item<UsedRange>(list, i);
      ASSERT_GT(r->length, 0);
      if (i > 0) {
        const UsedRange* before = QzList_Item<UsedRange>(list, i - 1);
        // Strictly greater: equality would mean two touching records that should have been merged.
        ASSERT_GT(r->start, before->start + before->length) << "round " << round;  // apart, not touching
      }
      for (int64_t k = r->start; k < r->start + r->length; ++k) listed[k] = true;
    }
    for (int k = 0; k < 64; ++k) ASSERT_EQ(listed[k], covered[k]) << "round " << round << " unit " << k;
    UsedRangeList_Destroy(&list);
  }
}

}  // namespace
