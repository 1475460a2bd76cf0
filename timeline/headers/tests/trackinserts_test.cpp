// The track menu's Insert Empty Event with the program's inserts installed:
// which tracks take the event, how long it is, and that it is one undo step
// that undo takes back byte for byte; with no track to take it nothing
// changes but the error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "interchange/trackinserts.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackeventinserts.h"
#include "timeline/headers/trackmenus.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

using namespace tracklist_test;

// Runs the insert command through the strip's command handler and checks the tracks' event lists,
// the undo count and the stored content. The fixture installs the inserts after the base set-up
// and takes them back before the base tear-down. Each table case sets a track selection and a time
// selection, runs the command on a row or on none, then undoes it, so the next case starts from
// the same project. Times count 10,000,000 units to the second.
constexpr int64_t kUnitsPerSecond = 10000000;

class TrackInsertsTest : public TrackListTest {
 protected:
  void SetUp() override {
    TrackListTest::SetUp();
    TrackInserts_Install(true);
  }
  void TearDown() override {
    TrackInserts_Install(false);
    TrackListTest::TearDown();
  }
  LRESULT Run(int row) {
    // A negative row passes a null track, which is how the command arrives from a key, with no
    // header clicked.
    return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdInsertEmptyEvent, 0, row >= 0 ? Track(row) : nullptr);
  }
  int EventCount(int row) { return Track(row)->events ? Track(row)->events->count : 0; }
  // Needs at least one event in the row. The caller checks the raised count with an assertion
  // first, so the last item is the event just inserted.
  QZEVENT* LastEvent(int row) { return *QzList_Item<QZEVENT*>(Track(row)->events, EventCount(row) - 1); }
};

TEST_F(TrackInsertsTest, TheEventGoesOnTheSelectedTracksOverTheSelectionAsOneUndoStep) {
  struct Case {
    const char* name;
    std::initializer_list<int> selected;
    int clicked;
    int64_t start, length;  // the time selection; 0 long for none
    std::vector<int> takers;
  };
  const int64_t s = kUnitsPerSecond;
  const Case cases[] = {
      {"a selected track clicked takes it alone", {1, 3}, 1, 2 * s, 0, {1}},
      {"an unselected track clicked: every selected track", {1, 3}, 0, 2 * s, 0, {1, 3}},
      {"a key (no track): every selected track", {0, 2}, -1, 4 * s, 0, {0, 2}},
      {"the time selection's span", {2}, 2, 2 * s, 3 * s / 2, {2}},
      {"a selection made backwards", {3}, 3, 5 * s, -2 * s, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.selected);
    TrackView_SetCursorAndSelection(ctx, c.start, c.length, 0);
    const std::string before = StoredContent();
    const int steps = UndoSteps();
    std::vector<int> counts;
    for (int i = 0; i < project->tracks->count; ++i) counts.push_back(EventCount(i));
    EXPECT_EQ(Run(c.clicked), 0);
    EXPECT_EQ(UndoSteps(), steps + 1);
    // A negative length means the selection was dragged leftwards from its start. For 5 s and -2 s
    // the event must start at 3 s and be 2 s long; a length of 0 falls back to the project's
    // default length.
    const int64_t start = c.length < 0 ? c.start + c.length : c.start;
    const int64_t length = c.length == 0 ? Project_GetDefaultEventLength(project) : (c.length < 0 ? -c.length : c.length);
    for (int i = 0; i < project->tracks->count; ++i) {
      const bool takes = std::find(c.takers.begin(), c.takers.end(), i) != c.takers.end();
      ASSERT_EQ(EventCount(i), counts[static_cast<size_t>(i)] + (takes ? 1 : 0)) << "track " << i;
      if (!takes) continue;
      const QZEVENT* e = LastEvent(i);
      EXPECT_EQ(e->start, start);
      EXPECT_EQ(e->length, length);
      EXPECT_EQ(e->activeTake, nullptr) << "an empty event";
    }
    Undo();
    EXPECT_EQ(StoredContent(), before);
  }
}

TEST_F(TrackInsertsTest, WithNoSelectedTrackNothingChanges) {
  Select({});
  const std::string before = StoredContent();
  const int steps = UndoSteps();
  ScopedBoxCounter boxes;
  EXPECT_EQ(Run(1), E_FAIL);
  EXPECT_EQ(boxes.boxes, 1) << "the error box says the insert failed";
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(StoredContent(), before);
}

TEST_F(TrackInsertsTest, TheHeaderMenuOffersTheInsertOnlyWhileTheInsertsAreInstalled) {
  // The second pass ends with the inserts taken back and TearDown takes them back again, so doing
  // it twice must be harmless.
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "installed" : "taken back");
    TrackInserts_Install(installed);
    HMENU menu = TrackMenus_Build(ctx, kTrackMenuHeader, Track(0));
    ASSERT_NE(menu, nullptr);
    // GetMenuState gives -1 for an item the menu lacks. All its bits are set, so a missing item
    // reads as greyed and fails the installed pass.
    EXPECT_EQ((GetMenuState(menu, kCmdInsertEmptyEvent, MF_BYCOMMAND) & MF_GRAYED) == 0, installed);
    TrackMenus_Destroy(menu);
  }
}

}  // namespace
