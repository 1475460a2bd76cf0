// The Track Motion and Event Pan/Crop windows as the frame's tool windows:
// opened on their track or event each lives in the dockable tool window of
// its kind, fills it as it changes size, docks into the frame's dock area by
// a drag of its caption like the other tool windows, and goes when the tool
// window is closed. Through the program's refresh the pan/crop window
// follows an undo of its own edit, its editing cursor where it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/eventmotion.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/eventmotionmodelservice.h"
#include "motion/common/motionrefresh.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "motion/trackmotionmodelservice.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "persistence/undocommands.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/frame/motiondocks.h"
#include "shell/transport/maintimelinehost.h"
#include "shell/transport/motionfollow.h"
#include "shell/tests/dockmouse.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "model/services/timelineview.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "shell/startup/programservices.h"

namespace {

using framefixture::FrameTest;

constexpr int64_t kSecond = 10000000;

class MotionDocksTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetEventMotion(EventMotion_ModelService());
    ProgramServices_InstallPaneHosts();  // the hosts start-up installs
    ASSERT_EQ(MotionDocks_Start(), S_OK);
  }
  void TearDown() override {
    MotionDocks_Stop();
    ProgramServices_UninstallPaneHosts();
    ModelServices_SetEventMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
    ModelServices_SetTrackMotion(nullptr);
    FrameTest::TearDown();
  }
  static bool Fills(HWND tool, HWND content) {
    const RECT want = ToolWindow_ContentRect(tool);
    RECT placed;
    GetWindowRect(content, &placed);
    MapWindowPoints(nullptr, tool, reinterpret_cast<POINT*>(&placed), 2);
    return EqualRect(&want, &placed) != FALSE;
  }
  // What both windows do in their tool window: fill it, dock with it, go with it.
  void CheckDocking(int kind, HWND (*content)()) {
    DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kind);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(content(), nullptr);
    EXPECT_EQ(GetParent(content()), tool->window);
    EXPECT_TRUE(IsWindowVisible(content())) << "opened among other tabs, its own is shown; kind " << kind;
    MoveWindow(tool->window, 100, 100, 900, 640, TRUE);
    EXPECT_TRUE(Fills(tool->window, content())) << "kind " << kind;
    // A drag of the caption to the top of the frame docks it, the window inside.
    const POINT from = dock_test::CaptionPoint(tool->window);
    POINT target{4, 4};
    ClientToScreen(Frame_GetContext()->docks->mainArea->window, &target);
    const RECT r = dock_test::WindowRect(tool->window);
    dock_test::Drag(tool->window, from, POINT{from.x + target.x - r.left, from.y + target.y - r.top});
    EXPECT_TRUE(DockWindow_IsDocked(tool)) << "kind " << kind;
    EXPECT_EQ(GetParent(content()), tool->window);
    EXPECT_TRUE(Fills(tool->window, content())) << "docked, kind " << kind;
    // Closing the tool window closes the editor.
    DestroyWindow(tool->window);
    EXPECT_EQ(content(), nullptr);
    EXPECT_EQ(DockManager_FindKind(Frame_GetContext()->docks, kind), nullptr);
  }
  QZEVENT* AddVideoEvent() {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(App_CurrentProject->mediaList.FindOrCreateByPath(L"C:\\media\\dock.avi", &media), S_OK);
    MediaStream* s = media->AddStream(3, 600 * kSecond);
    s->hasVideoFormat = 1;
    s->width = 720;
    s->height = 576;
    s->SetFrameRate(25.0);
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, App_CurrentProject, track, kSecond, 8 * kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = 8 * kSecond;
    EXPECT_EQ(Event_AddTake(App_CurrentProject, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
};

HWND TrackMotionContent() { return TrackMotionWindow_Get() ? TrackMotionWindow_Get()->window : nullptr; }
HWND PanCropContent() { return EventPanCrop_GetWindow() ? EventPanCrop_GetWindow()->main : nullptr; }

TEST_F(MotionDocksTest, TheTrackMotionWindowLivesInItsToolWindowDocksAndGoesWithIt) {
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, QZTRACK_VIDEO, -1, nullptr, FALSE)));
  ASSERT_EQ(TrackMotionWindow_Open(track, FALSE, 0), S_OK);
  TrackMotionWindow* w = TrackMotionWindow_Get();
  // Opening it again on the track keeps the one tool window.
  ASSERT_EQ(TrackMotionWindow_Open(track, FALSE, 0), S_OK);
  EXPECT_EQ(TrackMotionWindow_Get(), w);
  CheckDocking(kDockKindTrackMotion, &TrackMotionContent);
}

TEST_F(MotionDocksTest, ThePanCropWindowLivesInItsToolWindowDocksAndGoesWithIt) {
  QZEVENT* event = AddVideoEvent();
  ASSERT_EQ(EventPanCrop_Show(event, nullptr), 1);
  DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kDockKindEventPanCrop);
  ASSERT_NE(tool, nullptr);
  wchar_t caption[300] = L"";
  GetWindowTextW(tool->window, caption, 300);
  EXPECT_NE(wcsstr(caption, L"dock"), nullptr) << "the tool window names the event's media";
  CheckDocking(kDockKindEventPanCrop, &PanCropContent);
}

TEST_F(MotionDocksTest, ThePanCropWindowFollowsAnUndoOfItsEditWithItsCursorKept) {
  QZEVENT* event = AddVideoEvent();
  ASSERT_EQ(EventPanCrop_Show(event, nullptr), 1);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  EventPanCropWnd_SetCursor(w, 2 * kSecond);
  App_FlushPendingRefresh();
  Pump();
  // 4:3 at the cursor: a keyframe, and the preview is told the picture changed.
  InterlockedAnd(&RefreshFlags[kMotionRefreshWord], 0);
  SendMessageW(w->presetCombo, CB_SETCURSEL, 2, 0);
  SendMessageW(w->main, WM_COMMAND, MAKEWPARAM(kCmdPresetCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(w->presetCombo));
  EXPECT_TRUE(RefreshFlags[kMotionRefreshWord] & kMotionRefreshPicture);
  ASSERT_EQ(event->video.panCrop.positionKeyframes->count, 2);
  PanCropPositionKeyframe shown;
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &shown);
  const PanCropPositionKeyframe* made =
      QzList_Item<PanCropPositionKeyframe>(event->video.panCrop.positionKeyframes, 1);
  EXPECT_EQ(shown.width, made->width);
  EXPECT_EQ(made->width / made->height, 4.0 / 3) << "a 4:3 crop";
  App_FlushPendingRefresh();
  Pump();
  ASSERT_EQ(EventPanCrop_GetWindow(), w) << "its own edit keeps it attached";
  ASSERT_EQ(w->event, event);

  ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(App_CurrentProject, kCmdEditUndo, 1)));
  App_FlushPendingRefresh();
  Pump();
  ASSERT_EQ(EventPanCrop_GetWindow(), w);
  ASSERT_EQ(w->event, event);
  EXPECT_EQ(event->video.panCrop.positionKeyframes->count, 1);
  EXPECT_EQ(event->video.panCrop.cursor, 2 * kSecond) << "the editing cursor stays";
  EXPECT_EQ(w->strip->ctx->cursor, 2 * kSecond);
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &shown);
  EXPECT_EQ(shown.width, 720) << "the window shows the undone crop, not its cached one";
  EXPECT_EQ(shown.height, 576);
}

// With the keyboard on the pan/crop window's tool window itself (its
// caption clicked), the workspace's keys act on the crop: Right nudges it.
TEST_F(MotionDocksTest, TheWorkspacesKeysWorkWithTheKeyboardOnThePanCropToolWindow) {
  QZEVENT* event = AddVideoEvent();
  ASSERT_EQ(EventPanCrop_Show(event, nullptr), 1);
  EventPanCropWindow* w = EventPanCrop_GetWindow();
  DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kDockKindEventPanCrop);
  ASSERT_NE(tool, nullptr);
  Pump();
  PanCropPositionKeyframe before;
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &before);
  SetFocus(tool->window);
  ASSERT_EQ(GetFocus(), tool->window);
  PostMessageW(tool->window, WM_KEYDOWN, VK_RIGHT, 1);
  PostMessageW(tool->window, WM_KEYUP, VK_RIGHT, 0xC0000001);
  Pump();
  PanCropPositionKeyframe after;
  EventPanCropWnd_GetCurrentPositionKeyframe(w, &after);
  EXPECT_GT(after.centreX, before.centreX) << "Right did not nudge the crop";
  EXPECT_EQ(after.centreY, before.centreY);
}

// The windows follow the main timeline's cursor (and the played position)
// only while the strips' follow setting is on; the pan/crop window's cursor
// is held to its event.
TEST_F(MotionDocksTest, TheMotionWindowsFollowTheTimelineCursorOnlyWithTheFollowSetting) {
  const int32_t saved = g_appPrefs.keyframeSyncMode;
  QZEVENT* event = AddVideoEvent();  // 1 s to 9 s
  ASSERT_EQ(TrackMotionWindow_Open(event->track, FALSE, 0), S_OK);
  ASSERT_EQ(EventPanCrop_Show(event, nullptr), 1);
  TrackMotionWindow* motion = TrackMotionWindow_Get();
  EventPanCropWindow* panCrop = EventPanCrop_GetWindow();
  const struct {
    int32_t follow;
    int64_t timeline, motionCursor, panCropCursor;
  } cases[] = {{0, 3 * kSecond, 0, 0},
               {1, 3 * kSecond, 3 * kSecond, 2 * kSecond},
               {1, 12 * kSecond, 12 * kSecond, 8 * kSecond},
               {1, 0, 0, 0},
               {0, 5 * kSecond, 0, 0}};
  // The edit cursor, and the played position the transport's idle update hands on.
  for (void (*follow)(int64_t) : {&MotionWindows_FollowCursor, &KeyframeWindows_FollowPlayPosition}) {
    for (const auto& c : cases) {
      g_appPrefs.keyframeSyncMode = c.follow;
      follow(c.timeline);
      EXPECT_EQ(motion->cursor, c.motionCursor) << c.follow << " at " << c.timeline;
      EXPECT_EQ(panCrop->data->cursor, c.panCropCursor) << c.follow << " at " << c.timeline;
    }
  }
  auto* timeline = static_cast<TrackViewContext*>(TrackView_Current);
  ASSERT_NE(timeline, nullptr);
  // The user moves the timeline's cursor (the transport's go to end and go
  // to start): the windows follow while the setting is on, and only then.
  // The timeline's host slots as start-up installs them with the audio services.
  struct TimelineHost {
    TimelineHost() { MainTimelineHost_Install(TRUE); }
    ~TimelineHost() { MainTimelineHost_Install(FALSE); }
  } host;
  g_appPrefs.keyframeSyncMode = 1;
  Project_UpdateLength(App_CurrentProject, TRUE, FALSE);
  ASSERT_EQ(Send(CMD_TRANSPORT_STEP_FORWARD).result, S_OK);
  ASSERT_GT(timeline->cursor, event->start);
  EXPECT_EQ(motion->cursor, timeline->cursor);
  EXPECT_EQ(panCrop->data->cursor, std::min(timeline->cursor - event->start, event->length));
  ASSERT_EQ(Send(CMD_TRANSPORT_STEP_BACK).result, S_OK);
  EXPECT_EQ(motion->cursor, 0);
  EXPECT_EQ(panCrop->data->cursor, 0) << "held to the event's start";
  g_appPrefs.keyframeSyncMode = 0;
  ASSERT_EQ(Send(CMD_TRANSPORT_STEP_FORWARD).result, S_OK);
  EXPECT_EQ(motion->cursor, 0);
  EXPECT_EQ(panCrop->data->cursor, 0);
  // Opened while following, the windows start at the timeline's cursor; else at the start.
  EventPanCrop_Close();
  g_appPrefs.keyframeSyncMode = 1;
  timeline->cursor = 4 * kSecond;
  ASSERT_EQ(EventPanCrop_Show(event, nullptr), 1);
  EXPECT_EQ(EventPanCrop_GetWindow()->data->cursor, 3 * kSecond);
  TrackMotionWindow_Close();
  ASSERT_EQ(TrackMotionWindow_Open(event->track, FALSE, 4 * kSecond), S_OK);
  EXPECT_EQ(TrackMotionWindow_Get()->cursor, 4 * kSecond);
  g_appPrefs.keyframeSyncMode = 0;
  ASSERT_EQ(TrackMotionWindow_Open(event->track, FALSE, 5 * kSecond), S_OK);
  EXPECT_EQ(TrackMotionWindow_Get()->cursor, 0);
  g_appPrefs.keyframeSyncMode = saved;
}

}  // namespace
