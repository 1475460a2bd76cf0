// The strip's selected-event list against a project with tracks and events.
#include <gtest/gtest.h>

#include "framework/appstate.h"
#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Tests the strip's selected-event list, the select-all and cut/copy queries that go with it, and
// the reading of a summary record from the clipboard. The fixture needs no window: it gives a bare
// context a new project, then creates the list. The events' selected flags come first and the list
// follows, so a test that sets a flag by hand has to sync before it looks at the list. The
// clipboard test stands apart from the fixture and works on the system clipboard.
constexpr int64_t kTrackViewSelectionSecond = 10000000;

class StripSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    TrackView_InitContext(&ctx, nullptr);
    ctx.project = project;
    // Set after TrackView_InitContext, since the pane is reached through the context. Sixty
    // seconds leave room for the events the tests place at 0 and 2 s.
    ctx.panes[kPaneHorizontalBar]->data.horizontal.timelineLength = 60 * kTrackViewSelectionSecond;
    ASSERT_EQ(TrackView_CreateSelectedEventList(&ctx), S_OK);
  }
  void TearDown() override {
    // The list holds pointers to the project's events, so it goes before the project does.
    TrackView_FreeSelectedEventList(&ctx);
    Project_Destroy(project, TRUE, TRUE);
  }
  QZEVENT* AddEvent(QZTRACK* track, int64_t start) {
    QZEVENT* event = nullptr;
    // An ASSERT cannot be used in a function that returns a value, so a failed add is recorded and
    // the test goes on.
    EXPECT_EQ(Track_AddEvent(&event, project, track, start, kTrackViewSelectionSecond), S_OK);
    return event;
  }
  QZPROJECT* project = nullptr;
  TrackViewContext ctx;
};

TEST_F(StripSelectionTest, TheListMirrorsTheEventsSelectedFlag) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)) && track);
  QZEVENT* a = AddEvent(track, 0);
  QZEVENT* b = AddEvent(track, 2 * kTrackViewSelectionSecond);
  ASSERT_TRUE(a && b);
  // Setting the flag directly leaves the list as it was until the sync below.
  b->flags |= kEventSelected;
  EXPECT_EQ(TrackView_SyncSelectedEvents(&ctx), S_OK);
  ASSERT_EQ(TrackView_GetSelectedEventCount(&ctx), 1);
  EXPECT_EQ(*QzList_Item<QZEVENT*>(ctx.selectedEvents, 0), b);

  // Read after the sync, so that only the two clears below are measured.
  const int changes = ctx.selectionChangeCount;
  TrackView_ClearSelectedEvents(&ctx);
  EXPECT_EQ(TrackView_GetSelectedEventCount(&ctx), 0);
  EXPECT_EQ(ctx.selectionChangeCount, changes + 1);
  EXPECT_TRUE(b->flags & kEventSelected);  // the flags are the truth, untouched here
  TrackView_ClearSelectedEvents(&ctx);      // already empty: no count
  EXPECT_EQ(ctx.selectionChangeCount, changes + 1);

  // Unlike TrackView_ClearSelectedEvents, this changes the flags too: 1 selects both events and
  // their track, 0 takes all of that back.
  TrackView_SelectAll(&ctx, 1);
  EXPECT_EQ(TrackView_GetSelectedEventCount(&ctx), 2);
  EXPECT_TRUE(track->flags & kTrackSelected);
  TrackView_SelectAll(&ctx, 0);
  EXPECT_EQ(TrackView_GetSelectedEventCount(&ctx), 0);
  EXPECT_FALSE(a->flags & kEventSelected);
  EXPECT_FALSE(track->flags & kTrackSelected);
}

TEST_F(StripSelectionTest, CutAndCopyNeedSomethingToTake) {
  struct Case {
    bool track, event, timeSelection, envelopeTool, busy;
    int can;
  };
  const Case cases[] = {
      {false, false, true, false, false, 0},  // an empty project without bus rows
      {true, false, false, false, false, 0},
      {true, false, true, false, false, 1},
      {true, true, false, false, false, 1},
      {true, true, false, true, false, 0},  // the envelope tool needs a time selection
      {true, false, true, true, false, 1},
      {true, true, true, false, true, 0},   // nothing while the program is busy
  };
  for (const Case& c : cases) {
    // Each row needs an untouched project, so the fixture is taken down and rebuilt by hand. The
    // framework's own SetUp before the loop and TearDown after it keep the calls paired.
    TearDown();
    SetUp();
    if (c.track) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)) && track);
      if (c.event) AddEvent(track, 0)->flags |= kEventSelected;
    }
    TrackView_SyncSelectedEvents(&ctx);
    ctx.selectionLength = c.timeSelection ? kTrackViewSelectionSecond : 0;
    ctx.panes[kPaneEventArea]->data.eventArea.tool = c.envelopeTool ? 1 : 0;
    // The busy state is the program's, not the context's, so the same pass lowers it again. The
    // checks in between are EXPECTs, so a failing row still gets there.
    if (c.busy) App_RaiseBusy();
    EXPECT_EQ(TrackView_CanCutCopy(&ctx), c.can) << c.track << c.event << c.timeSelection << c.envelopeTool;
    // A length alone is not enough: the first row has one but no track, and the last has both
    // while the program is busy, so both expect 0.
    EXPECT_EQ(TrackView_HasTimeSelection(&ctx), c.track && c.timeSelection && !c.busy ? 1 : 0);
    if (c.busy) App_LowerBusy();
  }
}

TEST(StripClipboardSummary, ReadsTheSummaryRecord) {
  // Registering the same name again yields the same format number, so a block stored under it can
  // be found by name.
  const UINT format = RegisterClipboardFormatW(kClipboardSummaryFormat);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  uint8_t out[kClipboardSummaryBytes] = {};
  EXPECT_EQ(TrackView_ReadClipboardSummary(nullptr, out), 0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kClipboardSummaryBytes);
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  // Each byte depends on its index, which shows up a shifted copy: byte 51 holds 51 * 3 = 153.
  for (int i = 0; i < kClipboardSummaryBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 3);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Once this succeeds the system owns the block, so the test must not free it.
  ASSERT_NE(SetClipboardData(format, block), nullptr);
  CloseClipboard();
  EXPECT_EQ(TrackView_ReadClipboardSummary(nullptr, out), 1);
  EXPECT_EQ(out[51], 153);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace
