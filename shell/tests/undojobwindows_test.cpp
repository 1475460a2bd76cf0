// Undo and Redo from the main toolbar of a real frame tell the main timeline
// what came back: the focus track stays on a track that exists when the
// steps removed the one it was on, and no error box is raised.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undojobgui.h"
#include "shell/jobs/jobmanager.h"
#include "shell/tests/framefixture.h"
#include "shell/jobs/undojobwindows.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "shell/transport/timedisplay.h"
#include "model/services/undorecorder.h"
#include <iterator>
#include "timeline/view/layout/trackviewselection.h"
#include "ui/toolbars/maintoolbar.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr UINT kUndoJobWindowsUndo = CMD_EDIT_UNDO, kUndoJobWindowsRedo = CMD_EDIT_REDO;
constexpr int kUndoJobWindowsFreeTextStep = 1111;
constexpr int kUndoJobWindowsTrackAdded = 11;

class UndoJobWindowsTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetWindowPos(frame, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    savedWindows = UndoJobWindows_Get();
    UndoJobWindows_Install(UndoJob_Windows());
  }
  void TearDown() override {
    UndoJobWindows_Install(savedWindows);
    FrameTest::TearDown();
  }
  QZPROJECT* Project() { return App_CurrentProject; }
  TrackViewContext* Timeline() { return static_cast<TrackViewContext*>(TrackView_Current); }
  void AddTrackStep() {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(UndoBegin(Project(), kUndoJobWindowsFreeTextStep, L"add track")));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, Project(), QZTRACK_AUDIO, -1, nullptr, FALSE)));
    UndoRecordTrack(Project(), track, kUndoJobWindowsTrackAdded, 0);
    UndoMarkModified(Project());
    ASSERT_TRUE(SUCCEEDED(UndoEnd(Project(), FALSE)));
  }
  // A click in the middle of the command's button, left of its drop-down arrow.
  void ClickButton(UINT command) {
    CQzMainToolbarPane* pane = MainToolbar_Get();
    HWND toolbar = pane ? pane->Toolbar() : nullptr;
    ASSERT_NE(toolbar, nullptr);
    RECT r{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r))) << command;
    const LPARAM at = MAKELPARAM(r.left + (r.right - r.left) / 3, (r.top + r.bottom) / 2);
    SendMessageW(toolbar, WM_MOUSEMOVE, 0, at);
    SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
    JobManager_WaitIdle(FALSE);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  IUndoJobWindows* savedWindows = nullptr;
};

TEST_F(UndoJobWindowsTest, TheFocusTrackFollowsTheTracksAnUndoOrRedoLeaves) {
  ASSERT_NE(Timeline(), nullptr) << "the frame has no main timeline";
  for (int i = 0; i < 3; ++i) AddTrackStep();
  UndoBuffer_ClearHistory(Project());
  AddTrackStep();
  ASSERT_EQ(Project_GetTrackCount(Project()), 4);

  struct Case {
    const char* name;
    int focusBefore;
    UINT command;
    int tracksAfter;
    int focusAfter;
  } const kCases[] = {
      {"undo removes the focus track: the focus goes to the new last", 3, kUndoJobWindowsUndo, 3, 2},
      {"redo adds a track after the focus: the focus stays", 2, kUndoJobWindowsRedo, 4, 2},
      {"undo removes a track after the focus: the focus stays", 1, kUndoJobWindowsUndo, 3, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TrackView_SetFocusTrack(Timeline(), c.focusBefore, kFocusKeepSelected);
    ASSERT_EQ(TrackView_GetFocusTrack(Timeline()), c.focusBefore);
    ClickButton(c.command);
    EXPECT_EQ(Project_GetTrackCount(Project()), c.tracksAfter);
    EXPECT_EQ(TrackView_GetFocusTrack(Timeline()), c.focusAfter);
  }
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(boxes[0].begin(), boxes[0].end()));
}

// A ruler step (the record part the project properties' Ruler page records)
// undone and redone from the toolbar: the main timeline's rulers, whose
// format the time display reads, show the format and frame rate that came
// back, and the time display's text is in it.
TEST_F(UndoJobWindowsTest, TheRulersAndTheTimeDisplayShowTheTimeFormatAnUndoOrRedoBringsBack) {
  ASSERT_NE(Timeline(), nullptr) << "the frame has no main timeline";
  constexpr int kRecordPartAttributes = 23;
  UndoBuffer_ClearHistory(Project());
  const QZTIMESETTINGS before = Project()->time;
  QZTIMESETTINGS after = before;
  after.timeFormat = before.timeFormat == kTimeFormatSmpteEbu ? kTimeFormatSeconds : kTimeFormatSmpteEbu;
  after.frameRate = before.frameRate == 25.0 ? 30.0 : 25.0;
  ASSERT_TRUE(SUCCEEDED(UndoBegin(Project(), kUndoJobWindowsFreeTextStep, L"ruler")));
  ASSERT_TRUE(SUCCEEDED(UndoRecordProjectPart(Project(), kRecordPartAttributes, FALSE)));
  Project()->time = after;
  TimeRuler_FollowProject(Timeline());
  UndoMarkModified(Project());
  ASSERT_TRUE(SUCCEEDED(UndoEnd(Project(), FALSE)));
  ASSERT_EQ(Timeline()->timeFormat.timeFormat, after.timeFormat);
  // The display docked in the track list's top strip, as the program starts it.
  ASSERT_EQ(TimeDisplay_Start(), S_OK);
  struct Stop {
    ~Stop() { TimeDisplay_Stop(); }
  } stop;

  struct Case {
    const char* name;
    UINT command;
    QZTIMESETTINGS shown;
  } const kCases[] = {{"undo", kUndoJobWindowsUndo, before}, {"redo", kUndoJobWindowsRedo, after}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClickButton(c.command);
    EXPECT_EQ(Project()->time.timeFormat, c.shown.timeFormat);
    EXPECT_EQ(Timeline()->timeFormat.timeFormat, c.shown.timeFormat);
    EXPECT_EQ(Timeline()->timeFormat.frameRate, c.shown.frameRate);
    wchar_t expected[64] = {};
    QzNanoTimeToText(&c.shown, Timeline()->cursor, expected, std::size(expected));
    TimeDisplayPane* pane = TimeDisplay_GetPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->timeText, expected);
  }
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : std::string(boxes[0].begin(), boxes[0].end()));
}

}  // namespace
