// The Transitions, Video FX and Media Generators tool windows: each View
// command opens its tool window with the effect browser pane of its kind
// filling the room below the header, the pane follows the tool window's size,
// and closing it keeps the list's width for the next time it opens.
#include <gtest/gtest.h>

#include "effectsui/effectbrowser/effectbrowserpane.h"
#include "effectsui/effectbrowser/thumbnailview.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/effectbrowserdocks.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framefixture.h"

namespace {

using framefixture::FrameTest;

class EffectBrowserDocksTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    saved_ = g_appPrefs;
    ASSERT_EQ(EffectBrowserDocks_Start(), S_OK);
  }
  void TearDown() override {
    EffectBrowserDocks_Stop();
    g_appPrefs = saved_;
    FrameTest::TearDown();
  }
  static void Pump() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  }
  static int KindOf(UINT command) {
    for (int k = 0; k < kWindowSetKinds; ++k)
      if (WindowSet_KindCommand(k) == command) return k;
    return -1;
  }
  AppPrefs saved_;
};

TEST_F(EffectBrowserDocksTest, EachViewCommandOpensItsPaneAndClosesIt) {
  struct Case {
    UINT command;
    int paneKind;
  };
  const Case cases[] = {{CMD_VIEW_TRANSITIONS, kBrowserTransitions},
                        {CMD_VIEW_VIDEO_FX, kBrowserVideoFx},
                        {CMD_VIEW_MEDIA_GENERATORS, kBrowserGenerators}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paneKind);
    const int kind = KindOf(c.command);
    ASSERT_GE(kind, 0);
    // The frame's layout may show the window already; else the command opens it.
    if (!DockManager_FindKind(Frame_GetContext()->docks, kind)) ASSERT_EQ(Send(c.command).result, S_OK);
    DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kind);
    ASSERT_NE(tool, nullptr);
    HWND window = FindWindowExW(tool->window, nullptr, kEffectBrowserClassName, nullptr);
    EffectBrowserPane* pane = EffectBrowser_Of(window);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->kind, c.paneKind);
    ASSERT_NE(EffectBrowser_View(pane), nullptr);
    // It fills the tool window below the header as the tool window changes size.
    MoveWindow(tool->window, 0, 0, 640, 360, TRUE);
    Pump();
    RECT client{}, inner{};
    GetClientRect(tool->window, &client);
    GetWindowRect(window, &inner);
    MapWindowPoints(nullptr, tool->window, reinterpret_cast<POINT*>(&inner), 2);
    EXPECT_EQ(inner.right, client.right);
    EXPECT_EQ(inner.bottom, client.bottom);
    EXPECT_GT(inner.top, 0);
    // The list's width is kept when the pane closes with its tool window.
    pane->wanted = 140;
    for (int tries = 0; tries < 2 && DockManager_FindKind(Frame_GetContext()->docks, kind); ++tries)
      ASSERT_EQ(Send(c.command).result, S_OK);
    EXPECT_EQ(DockManager_FindKind(Frame_GetContext()->docks, kind), nullptr);
    // Opened again, the pane comes back with the list as wide as it was.
    ASSERT_EQ(Send(c.command).result, S_OK);
    tool = DockManager_FindKind(Frame_GetContext()->docks, kind);
    ASSERT_NE(tool, nullptr);
    pane = EffectBrowser_Of(FindWindowExW(tool->window, nullptr, kEffectBrowserClassName, nullptr));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->wanted, 140);
    EXPECT_EQ(*EffectBrowser_SplitterPref(c.paneKind), 140);
  }
}

}  // namespace
