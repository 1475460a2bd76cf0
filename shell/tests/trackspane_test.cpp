// The Tracks pane in the frame: it fills the main pane, shows the current
// project through File.New, and the timeline's menu commands run in it or
// answer as not built.
#include <gtest/gtest.h>

#include "kernel/vocabulary/commandids.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "shell/dispatch/commandtable.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

using framefixture::FrameTest;

constexpr UINT kCmdEditTrim = CMD_EDIT_TRIM;
constexpr UINT kCmdEditSelectAll = CMD_EDIT_SELECT_ALL;
constexpr UINT kCmdToolSelection = CMD_EDIT_TOOL_SELECTION;
constexpr UINT kCmdInsertMarker = CMD_INSERT_MARKER;
constexpr UINT kCmdUnbuiltTimelineCommand = CMD_INSERT_COMMAND;

class TracksPaneTest : public FrameTest {
 protected:
  MainTimeline* Pane() { return Frame_GetContext()->timeline; }
};

TEST_F(TracksPaneTest, FillsTheMainPaneAndFollowsTheCurrentProject) {
  MainTimeline* pane = Pane();
  ASSERT_NE(pane, nullptr);
  HWND strip = MainTimeline_Window(pane);
  EXPECT_EQ(GetParent(strip), Frame_GetContext()->mainPane);
  EXPECT_TRUE(GetWindowLongW(strip, GWL_STYLE) & WS_VISIBLE);  // the frame itself is not shown
  MoveWindow(frame, 0, 0, 900, 650, TRUE);
  RECT paneRect{}, stripRect{};
  GetClientRect(Frame_GetContext()->mainPane, &paneRect);
  GetClientRect(strip, &stripRect);
  EXPECT_GT(paneRect.right, 0);
  EXPECT_TRUE(EqualRect(&paneRect, &stripRect));
  EXPECT_EQ(pane->ctx->project, App_CurrentProject);

  QZPROJECT* before = App_CurrentProject;
  EXPECT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  ASSERT_NE(App_CurrentProject, before);
  EXPECT_EQ(Pane()->ctx->project, App_CurrentProject);
  // The fresh project's events are the pane's: Select All through the menu selects them.
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, App_CurrentProject, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, App_CurrentProject, track, 0, 10000000), S_OK);
  EXPECT_EQ(Send(kCmdEditSelectAll).result, S_OK);
  EXPECT_TRUE(event->flags & QZEVENT_F_SELECTED);
}

TEST_F(TracksPaneTest, TimelineCommandsRunInThePaneOrAnswerAsNotBuilt) {
  ASSERT_NE(Pane(), nullptr);
  const struct {
    UINT id;
    CommandState state;
  } cases[] = {
      {kCmdEditSelectAll, COMMAND_ENABLED},
      {kCmdToolSelection, COMMAND_ENABLED},
      {kCmdEditTrim, COMMAND_NOT_BUILT},
      {kCmdUnbuiltTimelineCommand, COMMAND_NOT_BUILT},
      {kCmdInsertMarker, COMMAND_NOT_BUILT},
  };
  for (const auto& c : cases) {
    boxes.clear();
    EXPECT_EQ(CommandTable_State(c.id), c.state) << c.id;
    const CommandOutcome outcome = Send(c.id);
    EXPECT_EQ(outcome.result, c.state == COMMAND_ENABLED ? S_OK : E_NOTIMPL) << c.id;
    EXPECT_EQ(boxes.size(), c.state == COMMAND_ENABLED ? 0u : 1u) << c.id;
  }
  EXPECT_EQ(TrackView_GetEditTool(Pane()->ctx), kToolSelection);
}

// The pane hears the frame's refresh: an event selected in the model joins
// the pane's selection list when the selection bit comes through.
TEST_F(TracksPaneTest, FollowsTheFramesRefresh) {
  ASSERT_NE(Pane(), nullptr);
  ASSERT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, App_CurrentProject, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, App_CurrentProject, track, 0, 10000000), S_OK);
  event->flags |= QZEVENT_F_SELECTED;
  EXPECT_EQ(TrackView_GetSelectedEventCount(Pane()->ctx), 0);
  RefreshMasks masks;
  masks.ui = 0x8000;
  Frame_ApplyRefresh(Frame_GetContext(), masks, TRUE);
  EXPECT_EQ(TrackView_GetSelectedEventCount(Pane()->ctx), 1);
}

// View > Minimize All Tracks reaches the pane's tracks: every track
// minimised, and chosen again each given its own state back.
TEST_F(TracksPaneTest, MinimizeAllTracksFromTheFrameTogglesEveryTracksHeight) {
  ASSERT_NE(Pane(), nullptr);
  ASSERT_EQ(Send(CMD_FILE_NEW).result, S_OK);
  for (int type : {QZTRACK_VIDEO, QZTRACK_AUDIO}) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, type, -1, nullptr, FALSE)) && track) << type;
  }
  TrackViewContext* ctx = Pane()->ctx;
  ASSERT_FALSE(TrackView_AreAllTracksMinimized(ctx));
  boxes.clear();
  EXPECT_EQ(CommandTable_State(CMD_VIEW_MINIMIZE_ALL_TRACKS), COMMAND_ENABLED);
  EXPECT_EQ(Send(CMD_VIEW_MINIMIZE_ALL_TRACKS).result, S_OK);
  EXPECT_TRUE(TrackView_AreAllTracksMinimized(ctx));
  EXPECT_EQ(Send(CMD_VIEW_MINIMIZE_ALL_TRACKS).result, S_OK);
  EXPECT_FALSE(TrackView_AreAllTracksMinimized(ctx));
  EXPECT_TRUE(boxes.empty()) << "a box: " << boxes.size();
}

}  // namespace
