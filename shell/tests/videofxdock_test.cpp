// The video FX window as the frame's tool window: opened on an event's chain
// it lives in the "Video FX Chain" tool window, fills it as it changes size, docks
// into the frame's dock area by a drag of its caption, fits a floating tool
// window to the size the window gives itself when it floats alone (a double
// click of the caption), keeps a docked one's size, and goes with it. With
// TAVRO_POOL_SHOTS naming a folder (under Xvfb) the floating and the docked
// window are saved there as pictures.
#include <gtest/gtest.h>

#include "effectsui/videofx/videofxwindow.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/tracklifecycle.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "mediapool/tests/windowshot.h"
#include "shell/frame/videofxdock.h"
#include "shell/tests/dockmouse.h"
#include "shell/tests/framefixture.h"
#include "shell/startup/programservices.h"

namespace {

using framefixture::FrameTest;

constexpr int64_t kSecond = 10000000;

class NamedEffect final : public CVideoPluginInstance {
 public:
  int GetName(wchar_t* buffer, int size) const override { return lstrlenW(lstrcpynW(buffer, L"Glow", size)); }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new NamedEffect();
  }
};

class VideoFxDockTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, App_CurrentProject, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, App_CurrentProject, track_, kSecond, 8 * kSecond), S_OK);
    event_->video.fxChain = new CVideoEffectChain();
    ASSERT_EQ(event_->video.fxChain->InsertInstance(new NamedEffect()), S_OK);
    ProgramServices_InstallPaneHosts();  // the hosts start-up installs
    ASSERT_EQ(VideoFxDock_Start(), S_OK);
    ShowWindow(frame, SW_SHOWNOACTIVATE);  // as the program shows it: tool windows dock into a visible frame
    Pump();
  }
  void TearDown() override {
    VideoFxDock_Stop();
    ProgramServices_UninstallPaneHosts();
    Pump();
    delete event_->video.fxChain;
    event_->video.fxChain = nullptr;
    FrameTest::TearDown();
  }
  void Open() {
    const VideoFxTarget target{kVideoFxEventChain, event_, 0};
    ASSERT_EQ(VideoFxView_Open(&target, 0, FALSE), S_OK);
    Pump();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  static SIZE Size(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }
  static bool Fills(HWND tool, HWND content) {
    const RECT want = ToolWindow_ContentRect(tool);
    RECT placed;
    GetWindowRect(content, &placed);
    MapWindowPoints(nullptr, tool, reinterpret_cast<POINT*>(&placed), 2);
    return EqualRect(&want, &placed) != FALSE;
  }
  DockWindow* Tool() { return DockManager_FindKind(Frame_GetContext()->docks, kDockKindVideoFx); }
  void DoubleClickCaption(HWND tool) {
    SendMessageW(tool, WM_NCLBUTTONDBLCLK, HTCAPTION, dock_test::Point(dock_test::CaptionPoint(tool)));
    Pump();
  }

  QZTRACK* track_ = nullptr;
  QZEVENT* event_ = nullptr;
};

TEST_F(VideoFxDockTest, TheWindowLivesInItsToolWindowFitsItWhileItFloatsDocksAndGoesWithIt) {
  // On its own (no host) the window's fit gives the size the tool window's content must take.
  VideoFxView_InstallHost(nullptr);
  Open();
  ASSERT_EQ(VideoFxView_Host(), nullptr);
  ASSERT_EQ(GetParent(VideoFxView_Window()), nullptr) << "a top-level window of its own";
  VideoFxView_FitToPage();
  RECT alone{};
  GetClientRect(VideoFxView_Window(), &alone);
  VideoFxView_Close();
  Pump();
  ASSERT_EQ(VideoFxView_Window(), nullptr);
  VideoFxView_InstallHost(VideoFxDock_Host());

  Open();
  DockWindow* tool = Tool();
  ASSERT_NE(tool, nullptr);
  HWND content = VideoFxView_Window();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(VideoFxView_Host(), tool->window);
  EXPECT_EQ(GetParent(content), tool->window);
  EXPECT_TRUE(IsWindowVisible(content)) << "docked among other tabs, its own is shown";
  wchar_t caption[200] = L"";
  GetWindowTextW(tool->window, caption, 200);
  EXPECT_NE(wcsstr(caption, L"Glow"), nullptr) << "the tool window names the current plug-in";
  // Opening it again keeps the one tool window and the one window.
  Open();
  EXPECT_EQ(Tool(), tool);
  EXPECT_EQ(VideoFxView_Window(), content);

  EXPECT_TRUE(Fills(tool->window, content));
  SaveWindowShot(frame, L"videofx-opened");
  // It opens where the window set puts the kind: a docked one is floated first.
  if (DockWindow_IsDocked(tool)) {
    DockWindow_Float(tool, RECT{100, 100, 1000, 740});
    Pump();
  }
  ASSERT_FALSE(DockWindow_IsDocked(tool));
  EXPECT_EQ(GetParent(content), tool->window);
  MoveWindow(tool->window, 100, 100, 900, 640, TRUE);
  EXPECT_TRUE(Fills(tool->window, content));
  DoubleClickCaption(tool->window);
  const SIZE fitted = Size(ToolWindow_ContentRect(tool->window));
  EXPECT_EQ(fitted.cx, alone.right);
  EXPECT_EQ(fitted.cy, alone.bottom);
  EXPECT_TRUE(Fills(tool->window, content));
  SaveWindowShot(tool->window, L"videofx-floating");

  // A drag of the caption to the top of the frame docks it, the window inside.
  const POINT from = dock_test::CaptionPoint(tool->window);
  POINT target{4, 4};
  ClientToScreen(Frame_GetContext()->docks->mainArea->window, &target);
  const RECT r = dock_test::WindowRect(tool->window);
  dock_test::Drag(tool->window, from, POINT{from.x + target.x - r.left, from.y + target.y - r.top});
  Pump();
  ASSERT_TRUE(DockWindow_IsDocked(tool));
  EXPECT_EQ(GetParent(content), tool->window);
  EXPECT_TRUE(Fills(tool->window, content)) << "docked";
  SaveWindowShot(frame, L"videofx-docked");
  // Docked, a fit leaves its size to the dock area.
  const RECT docked = dock_test::WindowRect(tool->window);
  VideoFxView_FitToPage();
  Pump();
  const RECT after = dock_test::WindowRect(tool->window);
  EXPECT_TRUE(EqualRect(&docked, &after));

  // Closing the tool window closes the video FX window.
  DestroyWindow(tool->window);
  Pump();
  EXPECT_EQ(VideoFxView_Window(), nullptr);
  EXPECT_EQ(Tool(), nullptr);
}

}  // namespace
