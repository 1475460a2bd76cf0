// Duplicating and deleting tracks from their headers (the header menu and
// the Delete key): event groups stay whole and come back on undo, a deleted
// track lets go of its level meter and of the strip's event selection, and
// deleting every track leaves an empty view.
#include <string>
#include <vector>

#include "model/core/eventgroups.h"
#include "persistence/undocommands.h"
#include "timeline/edit/eventselection.h"
#include "timeline/headers/tests/grouplayout.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

using namespace tracklist_test;

class TrackDuplicateTest : public HeaderMenuTest {
 protected:
  void SetUp() override {
    HeaderMenuTest::SetUp();
    // One event on each audio track (rows 0 and 2), tied in an event group.
    first = AddEvent(0, 0, kSecond);
    second = AddEvent(2, 0, kSecond);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int index = -1;
    ASSERT_EQ(Project_CreateEventGroup(project, QZEVENTGROUP_DEFAULT_FLAGS, &group, &index), S_OK);
    ASSERT_EQ(EventGroup_AddEvent(project, group, first), S_OK);
    ASSERT_EQ(EventGroup_AddEvent(project, group, second), S_OK);
    state->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 1);
    Pump();
  }
  // The events of the project's group that holds `event`.
  std::vector<int64_t> GroupOf(QZEVENT* event) {
    std::vector<int64_t> members;
    int position = 0;
    if (QZEVENTGROUP* g = Project_FindGroupOfEvent(project, &position, event))
      for (int i = 0; g->members && i < g->members->count; ++i)
        members.push_back(QzList_Item<QZEVENTGROUPMEMBER>(g->members, i)->identity);
    return members;
  }

  QZEVENT* first = nullptr;
  QZEVENT* second = nullptr;
  QZEVENTGROUP* group = nullptr;
};

TEST_F(TrackDuplicateTest, DeletingATrackTakesItsEventsOutOfTheirGroupAndUndoPutsThemBack) {
  const std::string before = StoredPlain();
  const std::string groups = StoredEventGroups(project);
  ClickAt(HeaderPoint(0));
  const int steps = UndoSteps();
  KeyToList(VK_DELETE);
  ASSERT_EQ(project->tracks->count, 3);
  EXPECT_EQ(GroupOf(second), std::vector<int64_t>{second->identity});
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(StoredDifference(StoredPlain(), before), "");
  EXPECT_EQ(StoredDifference(StoredEventGroups(project), groups), "");
  EXPECT_EQ(Project_CountGroupsOfEvent(project, EventOf(0, 0)), 1);
}

TEST_F(TrackDuplicateTest, DuplicatingGroupedTracksGroupsTheCopiesAmongThemselves) {
  const std::string before = StoredPlain();
  const std::string groups = StoredEventGroups(project);
  ClickAt(HeaderPoint(0));
  {
    ScopedModifiers ctrl(false, true);
    ClickAt(HeaderPoint(2), MK_CONTROL);
  }
  ASSERT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  const int steps = UndoSteps();
  {
    MenuChooser choose(L"d");
    RightClick(HeaderPoint(0));
    EXPECT_TRUE(choose.Chose());
  }
  // The copies stand below the selection: 0, 1, 2, copy of 0, copy of 2, 3.
  ASSERT_EQ(project->tracks->count, 6);
  QZEVENT* firstCopy = EventOf(3, 0);
  QZEVENT* secondCopy = EventOf(4, 0);
  EXPECT_EQ(GroupOf(first), (std::vector<int64_t>{first->identity, second->identity}));
  EXPECT_EQ(GroupOf(firstCopy), (std::vector<int64_t>{firstCopy->identity, secondCopy->identity}));
  EXPECT_EQ(Project_CountEventGroups(project), 2);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{3, 4}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(StoredDifference(StoredPlain(), before), "");
  EXPECT_EQ(StoredDifference(StoredEventGroups(project), groups), "");
}

TEST_F(TrackDuplicateTest, ADeletedTrackLetsGoOfItsMeterAndOfTheSelectedEvents) {
  QZTRACK* audio = Track(0);
  ASSERT_EQ(audio->audio.meterClients[0], 1) << "the header shows the track's output meter";
  TrackView_AddToSelection(ctx, first);
  ASSERT_EQ(TrackView_SelectedEventAt(ctx, 0), first);
  ClickAt(HeaderPoint(0));
  KeyToList(VK_DELETE);
  Pump();
  ASSERT_EQ(project->tracks->count, 3);
  // The removed track is kept for undo, without a meter asking for its levels.
  EXPECT_EQ(audio->audio.meterClients[0], 0);
  EXPECT_EQ(TrackView_SelectedEventAt(ctx, 0), nullptr);
  Undo();
  state->flags |= kListRelayout;
  TrackView_InvalidateAll(ctx, 1);
  Pump();
  EXPECT_EQ(Track(0)->audio.meterClients[0], 1);
}

// Through deleting, undoing, redoing and undoing again, each audio track the
// list shows is one meter client and every track kept for undo is none.
TEST_F(TrackDuplicateTest, UndoAndRedoOfADeleteLeaveOneMeterClientPerShownMeter) {
  auto relayout = [&] {
    state->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 1);
    Pump();
  };
  auto check = [&](const char* when) {
    for (int i = 0; i < project->tracks->count; ++i) {
      const QZTRACK* t = Track(i);
      if (t->type != QZTRACK_AUDIO) continue;
      const bool shown = TrackMeters_Output(state, t) != nullptr;
      EXPECT_TRUE(shown) << when << ": track " << i;
      EXPECT_EQ(t->audio.meterClients[0], shown ? 1 : 0) << when << ": track " << i;
    }
    for (int i = 0; project->removedTracks && i < project->removedTracks->count; ++i) {
      const QZTRACK* t = *QzList_Item<QZTRACK*>(project->removedTracks, i);
      if (t && t->type == QZTRACK_AUDIO) EXPECT_EQ(t->audio.meterClients[0], 0) << when << ": removed track " << i;
    }
  };
  check("at the start");
  ClickAt(HeaderPoint(0));
  KeyToList(VK_DELETE);
  relayout();
  ASSERT_EQ(project->tracks->count, 3);
  check("deleted");
  Undo();
  relayout();
  check("undone");
  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditRedo, 1)));
  relayout();
  ASSERT_EQ(project->tracks->count, 3);
  check("redone");
  Undo();
  relayout();
  ASSERT_EQ(project->tracks->count, 4);
  check("undone again");
  // Undo without a layout in between: the next layout settles the counts.
  ClickAt(HeaderPoint(0));
  KeyToList(VK_DELETE);
  Undo();
  relayout();
  check("deleted and undone at once");
}

TEST_F(TrackDuplicateTest, DeletingEveryTrackLeavesAnEmptyViewAndEndsTheMaximisedTrack) {
  const std::string before = StoredPlain();
  TrackView_ToggleTrackMaximized(ctx, 1);
  ASSERT_TRUE(TrackView_IsTrackMaximized(ctx));
  Select({0, 1, 2, 3});
  KeyToList(VK_DELETE);
  ASSERT_EQ(project->tracks->count, 0);
  EXPECT_FALSE(TrackView_IsTrackMaximized(ctx));
  EXPECT_EQ(ctx->verticalPosition, 0);
  EXPECT_EQ(ctx->panes[kPaneVerticalBar]->data.vertical.contentExtent, 0);
  Undo();
  EXPECT_EQ(StoredDifference(StoredPlain(), before), "");
}

}  // namespace
