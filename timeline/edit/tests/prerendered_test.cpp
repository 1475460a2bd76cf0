// The prerendered-segment helpers: record sizes, the time comparison, range
// overlaps and the index of a video track among the video tracks.
#include <gtest/gtest.h>

#include <malloc.h>

#include "kernel/base/qzlist.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/edit/prerendered.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Times here count 100 ns units, so ten million of them make one second.
constexpr int64_t kSecond = 10000000;

class PrerenderedTest : public ::testing::Test {
 protected:
  void SetUp() override { project = Project_Create(TRUE, 0); }
  void TearDown() override { Project_Destroy(project, TRUE, TRUE); }
  QZTRACK* Add(int type) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, nullptr, FALSE)));
    return track;
  }
  QZPROJECT* project = nullptr;
};

TEST_F(PrerenderedTest, RecordsAreSizedForTheVideoTracks) {
  struct Case {
    int videoTracks;
    int words;
  };
  // A record holds 150 words up to one video track and 3 more for each track past the first: 2
  // tracks take 153, 3 take 156. The rows go up in track count because tracks are added to the one
  // project and not removed.
  const Case cases[] = {{0, 150}, {1, 150}, {2, 153}, {3, 156}};
  int made = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.videoTracks);
    while (made < k.videoTracks) {
      // An audio track goes in with each video track, so a count that took in every track would
      // reach 6 instead of 3 in the last row.
      Add(QZTRACK_AUDIO);
      Add(QZTRACK_VIDEO);
      ++made;
    }
    uint32_t* record = nullptr;
    ASSERT_EQ(Project_AllocPrerenderRecord(project, &record), S_OK);
    EXPECT_EQ(Prerender_RecordWords(k.videoTracks), k.words);
    EXPECT_EQ(record[kPrerenderWordVideoTracks], static_cast<uint32_t>(k.videoTracks));
    // This reads the size of the heap block itself, so the allocation has to be exact: 153 words
    // are 612 bytes.
    EXPECT_EQ(_msize(record), k.words * sizeof(uint32_t));
    for (int w = 0; w < k.words; ++w)
      if (w != kPrerenderWordVideoTracks) ASSERT_EQ(record[w], 0u) << "word " << w;
    Prerender_FreeRecord(record);
  }
  uint32_t* record = nullptr;
  EXPECT_EQ(Project_AllocPrerenderRecord(nullptr, &record), E_INVALIDARG);
  EXPECT_EQ(Project_AllocPrerenderRecord(project, nullptr), E_INVALIDARG);
  EXPECT_EQ(Project_CreatePrerenderLists(nullptr), E_INVALIDARG);
  EXPECT_EQ(Project_CreatePrerenderLists(project), S_FALSE);  // the project made them
}

TEST_F(PrerenderedTest, TimesAndRanges) {
  PrerenderedSegment segment{};
  segment.start = 2 * kSecond;
  segment.length = kSecond;
  struct TimeCase {
    int64_t time;
    int order;
  };
  // The segment covers [2 s, 3 s): its last unit, 3 s less 1, still counts as inside, and 3 s
  // itself is already after it.
  for (const TimeCase& k : {TimeCase{kSecond, -1}, {2 * kSecond, 0}, {3 * kSecond - 1, 0}, {3 * kSecond, 1}}) {
    SCOPED_TRACE(k.time);
    EXPECT_EQ(PrerenderList_CompareTime(k.time, &segment), k.order);
  }
  struct RangeCase {
    int64_t startA, lengthA, startB, lengthB;
    bool overlap;
  };
  // Ranges that merely touch, such as [0, 10) and [10, 15), do not overlap, yet the empty range at
  // 0 counts as overlapping [0, 10). The first six rows are three pairs given both ways round,
  // since the answer must not depend on the order.
  const RangeCase ranges[] = {
      {0, 10, 5, 10, true}, {5, 10, 0, 10, true}, {0, 10, 10, 5, false}, {10, 5, 0, 10, false},
      {0, 10, 2, 3, true},  {2, 3, 0, 10, true},  {0, 0, 0, 10, true},   {0, 10, 20, 5, false},
  };
  for (const RangeCase& k : ranges) {
    SCOPED_TRACE(testing::Message() << k.startA << "+" << k.lengthA << " " << k.startB << "+" << k.lengthB);
    EXPECT_EQ(TimeRange_Overlaps(k.startA, k.lengthA, k.startB, k.lengthB), k.overlap);
    EXPECT_EQ(TimeRange_OverlapsEnds(k.startA, k.startA + k.lengthA, k.startB, k.startB + k.lengthB), k.overlap);
  }
}

TEST_F(PrerenderedTest, VideoTrackIndexAndSegmentById) {
  QZTRACK* first = Add(QZTRACK_VIDEO);
  QZTRACK* audio = Add(QZTRACK_AUDIO);
  Add(QZTRACK_AUDIO);
  QZTRACK* second = Add(QZTRACK_VIDEO);
  EXPECT_EQ(Project_GetVideoTrackIndex(project, first), 0);
  // This track is fourth in the project but second among the video tracks.
  EXPECT_EQ(Project_GetVideoTrackIndex(project, second), 1);
  EXPECT_EQ(Project_GetVideoTrackIndex(project, audio), -1);
  EXPECT_EQ(Project_GetVideoTrackIndex(project, nullptr), -1);
  PrerenderedSegment* a = nullptr;
  PrerenderedSegment* b = nullptr;
  PrerenderedSegmentDesc desc{};
  desc.path = L"C:\\render\\a.avi";
  desc.id = 41;
  ASSERT_EQ(PrerenderedVideo_AddSegment(project, &desc, &a), S_OK);
  // The descriptor is reused with the same path, so the id is what tells the two segments apart.
  desc.id = 42;
  ASSERT_EQ(PrerenderedVideo_AddSegment(project, &desc, &b), S_OK);
  EXPECT_EQ(PrerenderList_FindById(project, project->prerendered[0], 42), b);
  EXPECT_EQ(PrerenderList_FindById(project, project->prerendered[0], 41), a);
  EXPECT_EQ(PrerenderList_FindById(project, project->prerendered[0], 43), nullptr);
}

}  // namespace
