// Where pasted and dragged events land: the paste and drag mappers asked as
// the placement asks them (the caller creating each track it is told to
// before the next question), and a paste through the Tracks pane.
#include "timeline/edit/clipboard/eventmapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/edit/clipboard/eventcopy.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Checks which track the paste and drag mappers choose for each source track of a clip or drag.
// Each case is a list of questions with expected answers, and Run puts them to a mapper in order,
// inserting a real track whenever the answer asks for one, so later indices count the tracks added
// before them. A mapper is set up with Init, then Begin, then asked. The last two fixtures drive
// the same placement through the timeline, by copy and paste and by mouse drag, and compare the
// stored project after an undo.
constexpr int A = QZTRACK_AUDIO;
constexpr int V = QZTRACK_VIDEO;

// One question to a mapper and the answer expected.
struct Ask {
  // The source track's index and the track type its item needs.
  int source, type;
  // With use 1 the item goes to the existing track at index; with use 0 a new track has to be
  // inserted at index first. So {0, V, 0, 1} reads: source 0 is video and needs a new video track
  // at index 1.
  int use, index;
};

class EventMapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The editing preferences are global and the drag cases overwrite two of them, so they are
    // kept here and put back in TearDown.
    saved_ = g_appPrefs.editing;
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
  }
  void TearDown() override {
    Project_Destroy(project_, TRUE, TRUE);
    g_appPrefs.editing = saved_;
  }
  void Tracks(std::initializer_list<int> types) {
    for (int type : types) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, type, -1, nullptr, FALSE)));
    }
  }
  int Count() const { return project_->tracks->count; }
  QZTRACK* TrackAt(int i) const { return *QzList_Item<QZTRACK*>(project_->tracks, i); }
  // The track types top to bottom, as "AVA".
  std::string Types() const {
    // Any type other than video prints as 'A', including type 0.
    std::string out;
    for (int i = 0; i < Count(); ++i) out += TrackAt(i)->type == V ? 'V' : 'A';
    return out;
  }
  // Asks each question in turn and creates the tracks the answers ask for.
  void Run(QZEventMapper& mapper, const std::vector<Ask>& asks, const std::string& name) {
    for (size_t i = 0; i < asks.size(); ++i) {
      // Starting from -1 makes an answer the mapper never writes fail both checks, since the
      // expected values are 0 or more.
      EventMapDecision d{-1, -1};
      // The track count is read again for each question because the previous answer may have added
      // a track.
      mapper.MapTrack(asks[i].source, asks[i].type, Count(), 0, 0, &d);
      EXPECT_EQ(d.useExisting, asks[i].use) << name << ", question " << i;
      EXPECT_EQ(d.index, asks[i].index) << name << ", question " << i;
      // The mapper's own answer is acted on, not the expected one. A failed assertion here leaves
      // Run only; the calling test goes on.
      if (d.useExisting == 0) {
        QZTRACK* track = nullptr;
        ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, asks[i].type, d.index, nullptr, FALSE))) << name;
      }
    }
  }

  QZPROJECT* project_ = nullptr;
  AppEditingPrefs saved_{};
};

TEST_F(EventMapperTest, PasteLaysTheClipOutFromTheFocusTrack) {
  struct Case {
    const char* name;
    std::vector<int> tracks;
    // firstSource is the source track that lines up with the focus: with focus 1 and firstSource
    // 3, source 3 lands on track 1 and source 4 on track 2.
    int focus, firstSource;
    std::vector<Ask> asks;
    std::string after;
  };
  // Indices refer to the tracks as they stand at that question. From VVA with focus 0, audio
  // source 0 inserts at 1, giving VAVA, and source 1 inserts at 2, giving VAAVA. In the
  // skipped-source case the first insert gives VAVVAA, and source 2 then takes track 4, the next
  // audio track below the new one.
  const Case cases[] = {
      {"video and audio onto audio under video: the video goes to the track above",
       {V, A}, 1, 0, {{0, V, 1, 0}, {1, A, 1, 1}}, "VA"},
      {"video and audio onto audio under audio: a new video track above the focus",
       {A, A}, 1, 0, {{0, V, 0, 1}, {1, A, 1, 2}}, "AVA"},
      {"two audio sources onto video: the first searches down, the second gets a new track",
       {V, V, A}, 0, 0, {{0, A, 0, 1}, {1, A, 0, 2}}, "VAAVA"},
      {"a skipped source track searches again",
       {V, V, V, A, A}, 0, 0, {{0, A, 0, 1}, {2, A, 1, 4}}, "VAVVAA"},
      {"past the last track: created at the end, the source's later items use it",
       {A}, 0, 0, {{0, A, 1, 0}, {1, A, 0, 1}, {1, A, 1, 1}}, "AA"},
      {"the clip's own first source track lines up with the focus",
       {A, A, A}, 1, 3, {{3, A, 1, 1}, {4, A, 1, 2}}, "AAA"},
      {"a focus out of range starts at the first track",
       {A, A}, 7, 0, {{0, A, 1, 0}}, "AA"},
      {"video above the first track is created at the top",
       {A}, 0, 0, {{0, V, 0, 0}}, "VA"},
      {"a track of type 0 takes either type",
       {0, A}, 0, 0, {{0, V, 1, 0}, {1, A, 1, 1}}, "AA"},
  };
  for (const Case& k : cases) {
    // Each case gets a new project in the fixture's member, so added tracks don't carry over and
    // TearDown destroys the last one.
    Project_Destroy(project_, TRUE, TRUE);
    project_ = Project_Create(TRUE, 0);
    for (int type : k.tracks) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, type ? type : A, -1, nullptr, FALSE))) << k.name;
      // The track is added as audio and its type cleared afterwards.
      if (type == 0) track->type = 0;
    }
    QZPasteEventMapper mapper(nullptr);
    EXPECT_EQ(mapper.Init(project_, k.firstSource), 0);
    EXPECT_EQ(mapper.Begin(Count(), k.focus), 0);
    Run(mapper, k.asks, k.name);
    if (k.tracks[0] == 0) TrackAt(0)->type = A;  // shown as audio
    EXPECT_EQ(Types(), k.after) << k.name;
  }
}

TEST_F(EventMapperTest, EveryPasteRepeatPassStartsAfresh) {
  Tracks({A, A});
  QZPasteEventMapper mapper(nullptr);
  mapper.Init(project_, 0);
  for (int pass = 0; pass < 3; ++pass) {
    mapper.Begin(Count(), 1);
    // Pass 0 has no track below the focus for source 1 and creates track 2; the later passes find
    // it there. Three passes therefore add one track, 2 + 1 = 3.
    Run(mapper, {{0, A, 1, 1}, {1, A, pass == 0 ? 0 : 1, 2}}, "pass " + std::to_string(pass));
  }
  EXPECT_EQ(Count(), 3);
  // Cancelling holds until the next Init clears it.
  mapper.Cancel();
  EXPECT_TRUE(mapper.Cancelled());
  mapper.Init(project_, 0);
  EXPECT_FALSE(mapper.Cancelled());
}

TEST_F(EventMapperTest, DragShiftsSourcesCrushesAndAppends) {
  struct Case {
    const char* name;
    int trackCount;
    // -1 matches no index, so no track is selected.
    int selectedTrack;
    int crushToSelected, crushToBottom;
    int anchorTarget, anchorSource;
    std::vector<Ask> asks;
  };
  // The shift is anchorTarget minus anchorSource. With 2 and 0, source 3 goes to track 5. With
  // track 3 selected and that option on, source 2 would reach 4 but stops at 3, while source 4,
  // already below the selected track, still goes to 6. With three tracks and no crushing to the
  // bottom, source 1 appends track 3, reuses it for its next item, and source 2 appends track 4.
  const Case cases[] = {
      {"down by two: each source shifts", 6, -1, 0, 1, 2, 0, {{0, A, 1, 2}, {1, A, 1, 3}, {3, A, 1, 5}}},
      {"down by two onto a selected track: events stop there, sources below it keep their shift",
       8, 3, 1, 1, 2, 0, {{0, A, 1, 2}, {1, A, 1, 3}, {2, A, 1, 3}, {4, A, 1, 6}}},
      {"a selected track is ignored while the option is off", 8, 3, 0, 1, 2, 0, {{2, A, 1, 4}}},
      {"past the bottom with crushing to the bottom: the last track", 3, -1, 0, 1, 2, 0,
       {{0, A, 1, 2}, {1, A, 1, 2}, {2, A, 1, 2}}},
      {"past the bottom without it: one appended track per source, in source order", 3, -1, 0, 0, 2, 0,
       {{0, A, 1, 2}, {1, A, 0, 3}, {1, A, 1, 3}, {2, A, 0, 4}}},
      {"up past the top: the first track", 4, -1, 0, 1, 0, 2, {{2, A, 1, 0}, {3, A, 1, 1}}},
      {"no move: every source stays", 3, -1, 1, 1, 1, 1, {{0, A, 1, 0}, {2, A, 1, 2}}},
  };
  for (const Case& k : cases) {
    Project_Destroy(project_, TRUE, TRUE);
    project_ = Project_Create(TRUE, 0);
    for (int i = 0; i < k.trackCount; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, A, -1, nullptr, FALSE)));
      if (i == k.selectedTrack) track->flags |= QZTRACK_F_SELECTED;
    }
    // Both options are written for every case, so none inherits the previous case's setting.
    g_appPrefs.editing.crushDraggedToSelected = k.crushToSelected;
    g_appPrefs.editing.crushDraggedToBottom = k.crushToBottom;
    QZDragEventMapper mapper;
    mapper.Init(project_, 0);
    EXPECT_EQ(mapper.Begin(Count(), k.anchorTarget, A, 0, k.anchorSource), 0) << k.name;
    Run(mapper, k.asks, k.name);
  }
}

TEST_F(EventMapperTest, DragLandsOnlyOnTracksOfTheItemsType) {
  Tracks({A, V, V, A});
  QZDragEventMapper mapper;
  mapper.Init(project_, 0);
  // Audio from track 0 dragged onto the video track 2 steps back up to the
  // nearest audio track: the source itself.
  EXPECT_EQ(mapper.Begin(Count(), 2, A, 0, 0), 1);
  Run(mapper, {{0, A, 1, 0}}, "audio onto video");
  EXPECT_EQ(mapper.Begin(Count(), 1, V, 0, 1), 0);
  Run(mapper, {{1, V, 1, 1}, {2, V, 1, 2}}, "video in place");
  struct Anchor {
    int target, type, mismatch;
  };
  // Begin returns 1 when the anchor's target doesn't suit the item's type. Out of range, -1 also
  // reports 1, while -2 and 9 report 0.
  const Anchor anchors[] = {{-1, A, 1}, {-2, A, 0}, {0, A, 0}, {1, A, 1}, {1, V, 0}, {9, A, 0}};
  for (const Anchor& k : anchors)
    EXPECT_EQ(mapper.Begin(Count(), k.target, k.type, 0, 0), k.mismatch) << "anchor target " << k.target;
}

using namespace edit_test;

class PasteMappingTest : public MainTimelineTest {
 protected:
  void TearDown() override {
    EventClipboard_ReleaseAll();
    MainTimelineTest::TearDown();
  }
};

// A clip of a video and an audio event pasted with the focus on an audio
// track under an audio track: the audio lands on the focus track and the
// video on a new track above it, in one undo step.
TEST_F(PasteMappingTest, PasteThroughTheTracksPanePlacesEachSourceTrack) {
  MakeTimeline({V, A, A, A});
  AddEvent(0, 1 * kSecond, kSecond)->flags |= QZEVENT_F_SELECTED;
  AddEvent(1, 1 * kSecond, kSecond)->flags |= QZEVENT_F_SELECTED;
  // The selected flags were set directly on the events, so the view's selection is brought in line
  // before the copy.
  TrackView_SyncSelectedEvents(ctx);
  ASSERT_EQ(TrackView_Copy(ctx, 0), S_OK);
  Click(X(5 * kSecond), RowY(3));  // focus and cursor
  ASSERT_EQ(TrackView_GetFocusTrack(ctx), 3);
  ASSERT_EQ(TrackView_GetCursorTime(ctx), 5 * kSecond);
  const std::string before = Stored();
  const int steps = UndoSteps();
  ASSERT_EQ(TrackView_Paste(ctx, 0, 1), S_OK);
  ASSERT_EQ(project->tracks->count, 5);
  // The new video track is inserted at 3, the old focus position, which pushes the focused audio
  // track to 4.
  EXPECT_EQ(Track(3)->type, V);
  ASSERT_EQ(EventCount(3), 1);
  EXPECT_EQ(EventOf(3, 0)->start, 5 * kSecond);
  ASSERT_EQ(EventCount(4), 1);
  EXPECT_EQ(EventOf(4, 0)->start, 5 * kSecond);
  // The audio track directly above the focus is passed over and stays empty.
  EXPECT_EQ(EventCount(2), 0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before) << "undo leaves another project";
}

}  // namespace

namespace {

using namespace edit_test;

// A drag of events from two rows across rows: the drag mapper places them.
class MoveMappingTest : public MainTimelineTest {};

TEST_F(MoveMappingTest, EventsDraggedPastTheLastTrackCrushOntoItOrGetANewTrack) {
  const struct {
    const char* name;
    int32_t crushToBottom;
    int tracksAfter;
    int qRow;  // where the event of the second row lands
  } cases[] = {
      {"crushed to the last track", 1, 3, 2},
      {"a new track below", 0, 4, 3},
  };
  // Dragging from row 0 to row 2 shifts by two, so the event on row 1 aims at row 3, one past the
  // last of these three tracks.
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO});
  QZEVENT* p = AddEvent(0, 1 * kSecond, kSecond);
  QZEVENT* q = AddEvent(1, 3 * kSecond, kSecond);
  const AppEditingPrefs saved = g_appPrefs.editing;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.crushDraggedToBottom = k.crushToBottom;
    Click(X(p->start + kSecond / 2), RowY(0));
    {
      // Ctrl is held for the second click only, adding q to the selection; the drag below runs
      // without it.
      ScopedModifiers held(false, true);
      Click(X(q->start + kSecond / 2), RowY(1), MK_CONTROL);
    }
    const std::string before = Stored();
    const int steps = UndoSteps();
    // Both ends share the same x, so the move is purely vertical and q must keep its start at 3 s.
    Drag(X(p->start + kSecond / 2), RowY(0), X(p->start + kSecond / 2), RowY(2));
    EXPECT_EQ(UndoSteps(), steps + 1);
    ASSERT_EQ(project->tracks->count, k.tracksAfter);
    EXPECT_EQ(p->track, Track(2));
    EXPECT_EQ(q->track, Track(k.qRow));
    EXPECT_EQ(q->start, 3 * kSecond);
    Undo();
    EXPECT_EQ(project->tracks->count, 3);
    EXPECT_TRUE(Stored() == before);
    TrackView_SyncSelectedEvents(ctx);
    // The events are looked up again after the undo, because the next case clicks and drags by
    // these pointers.
    p = EventOf(0, 0);
    q = EventOf(1, 0);
  }
  g_appPrefs.editing = saved;
}

}  // namespace
