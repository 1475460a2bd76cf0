// The CD layout commands on a project: one track per stretch of audio (the
// first from 0, abutting events in one stretch), one per marker (the first
// from 2 s), the existing layout replaced in one step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "disc/audiocdburn.h"
#include "disc/cdaddfiles.h"
#include "disc/cdlayoutcommands.h"
#include "model/core/cdlayout.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr int64_t kSecond = 10000000;
using Spans = std::vector<std::pair<int64_t, int64_t>>;  // (position, length) in seconds

class CdLayoutCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio_, project_, QZTRACK_AUDIO, -1, nullptr, TRUE)));
    ASSERT_NE(audio_, nullptr);
  }
  void TearDown() override {
    if (project_) Project_Destroy(project_, TRUE, FALSE);
  }
  void AddEvents(const Spans& spans) {
    for (const auto& [at, length] : spans) {
      QZEVENT* event = nullptr;
      ASSERT_EQ(Track_AddEvent(&event, project_, audio_, at * kSecond, length * kSecond), S_OK);
    }
    Project_UpdateLength(project_, TRUE, FALSE);
  }
  void AddMarker(int64_t at, const wchar_t* name) {
    _qzmarker* m = nullptr;
    ASSERT_EQ(Marker_Create(&m, at * kSecond, 0, 0, name, nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(Project_GetMarkerList(project_), Project_GetMarkerList(project_)->count, &m, 1), S_OK);
  }
  Spans Tracks() const {
    Spans out;
    const tQZLIST* list = Project_GetCDTrackList(project_);
    for (int i = 0; list && i < list->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
      EXPECT_TRUE(m->flags & QZMARKER_F_REGION);
      out.push_back({m->position, m->length});
    }
    return out;
  }
  static Spans InUnits(const Spans& seconds) {
    Spans out;
    for (const auto& [at, length] : seconds) out.push_back({at * kSecond, length * kSecond});
    return out;
  }
  QZPROJECT* project_ = nullptr;
  QZTRACK* audio_ = nullptr;
};

TEST_F(CdLayoutCommands, OneTrackPerStretchOfAudio) {
  const struct {
    Spans events, tracks;
  } cases[] = {
      {{{0, 5}, {5, 3}, {10, 2}}, {{0, 8}, {10, 2}}},
      {{{3, 4}}, {{0, 7}}},
      {{{0, 4}, {2, 6}, {20, 5}}, {{0, 8}, {20, 5}}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    AddEvents(c.events);
    ASSERT_EQ(CDLayout_CreateFromEvents(nullptr, project_), S_OK);
    EXPECT_EQ(Tracks(), InUnits(c.tracks));
  }
}

TEST_F(CdLayoutCommands, OneTrackPerMarkerTheFirstAfterThePregap) {
  AddEvents({{0, 180}});
  AddMarker(0, L"Intro");
  AddMarker(60, nullptr);
  AddMarker(120, L"Coda");
  ASSERT_EQ(CDLayout_CreateFromMarkers(project_), S_OK);
  // The first track ends where the second starts: the tracks never overlap.
  EXPECT_EQ(Tracks(), InUnits({{2, 58}, {60, 60}, {120, 60}}));
  const tQZLIST* list = Project_GetCDTrackList(project_);
  EXPECT_STREQ((*QzList_Item<_qzmarker*>(list, 0))->name, L"Intro");
  EXPECT_STREQ((*QzList_Item<_qzmarker*>(list, 2))->name, L"Coda");
  // A second layout replaces the first.
  ASSERT_EQ(CDLayout_CreateFromMarkers(project_), S_OK);
  EXPECT_EQ(Tracks().size(), 3u);
}

// The disc's track list: every entry moved by the first track's pregap
// shortfall and one unit, a track keeping its name; an index on its track's
// start frame left out.
TEST_F(CdLayoutCommands, TheDiscTrackListLeavesThePregapAndInvalidIndicesOut) {
  QZCDTRACKEXTRA index{kCdDataIndexMarker, {}, 0};
  struct Case {
    int64_t firstTrack;
    int64_t shortfall;
  } cases[] = {{0, 2 * kSecond}, {3 * kSecond, 0}};
  for (const Case& c : cases) {
    tQZLIST* list = Project_GetCDTrackList(project_);
    _qzmarker::MarkerListDeleteAll(list);
    const struct {
      int64_t at, length;
      bool isIndex;
    } entries[] = {{c.firstTrack, 10 * kSecond, false},
                   {c.firstTrack + 1000, 0, true},       // on the track's start frame
                   {c.firstTrack + 4 * kSecond, 0, true},
                   {c.firstTrack + 10 * kSecond, 10 * kSecond, false}};
    for (const auto& e : entries) {
      _qzmarker* m = nullptr;
      ASSERT_EQ(Marker_Create(&m, e.at, e.length, static_cast<uint16_t>(e.isIndex ? 0u : uint32_t(QZMARKER_F_REGION)),
                              e.isIndex ? nullptr : L"Song", nullptr),
                S_OK);
      if (e.isIndex) {
        // A copy of the block the list owns (the markers free their blocks).
        auto* extra = static_cast<QZCDTRACKEXTRA*>(std::calloc(1, sizeof(QZCDTRACKEXTRA)));
        *extra = index;
        m->tag = QZMARKER_TAG_CDTRACK;
        m->extra = extra;
        m->extraSize = sizeof(*extra);
      }
      ASSERT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
    }
    int64_t shortfall = -1;
    const std::vector<_qzmarker> disc = AudioCd_DiscTrackList(project_, &shortfall);
    EXPECT_EQ(shortfall, c.shortfall);
    ASSERT_EQ(disc.size(), 3u);
    EXPECT_EQ(disc[0].position, c.firstTrack + c.shortfall + 1);
    EXPECT_EQ(disc[1].position, c.firstTrack + 4 * kSecond + c.shortfall + 1);
    EXPECT_EQ(disc[2].position, c.firstTrack + 10 * kSecond + c.shortfall + 1);
    EXPECT_STREQ(disc[0].name, L"Song") << "a track's name goes to the disc as its title";
    EXPECT_EQ(disc[1].name, nullptr);
  }
}

// Where added files go: after the CD tracks whose middle lies before the
// cursor (a gap before them), at the disc's start before the first track's
// middle (a gap after when that track starts at 0), and at the cursor with
// an empty layout or a cursor more than 2 s past the project's end.
TEST_F(CdLayoutCommands, FilesGoAfterTheTracksWhoseMiddleLiesBeforeTheCursor) {
  AddEvents({{0, 30}});
  struct Case {
    const char* name;
    Spans tracks;  // seconds
    int64_t cursor;
    int64_t at;
    bool gapBefore, firstAtZero;
  };
  const Case cases[] = {
      {"no tracks: the cursor", {}, 7, 7, false, false},
      {"before the first track's middle", {{0, 10}, {12, 8}}, 4, 0, false, true},
      {"a first track not at 0", {{2, 10}, {12, 8}}, 6, 0, false, false},
      {"past the first track's middle", {{0, 10}, {12, 8}}, 6, 10, true, false},
      {"past both middles", {{0, 10}, {12, 8}}, 17, 20, true, false},
      {"just past the project's end", {{0, 10}, {12, 8}}, 31, 20, true, false},
      {"more than 2 s past the end", {{0, 10}, {12, 8}}, 33, 33, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _qzmarker::MarkerListDeleteAll(Project_GetCDTrackList(project_));
    for (const auto& [at, length] : c.tracks) {
      _qzmarker* m = nullptr;
      ASSERT_EQ(Marker_Create(&m, at * kSecond, length * kSecond, QZMARKER_F_REGION, nullptr, nullptr), S_OK);
      tQZLIST* list = Project_GetCDTrackList(project_);
      ASSERT_EQ(QzList_InsertList(list, list->count, &m, 1), S_OK);
    }
    bool gapBefore = !c.gapBefore, firstAtZero = !c.firstAtZero;
    EXPECT_EQ(CDLayout_FindInsertPoint(project_, c.cursor * kSecond, &gapBefore, &firstAtZero), c.at * kSecond);
    EXPECT_EQ(gapBefore, c.gapBefore);
    EXPECT_EQ(firstAtZero, c.firstAtZero);
  }
}

}  // namespace
