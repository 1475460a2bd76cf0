// The View menu's tool-window commands as a user gives them: a key on a
// docked window that is a hidden tab brings its tab forward, a key closes
// only a floating window in front, the menu's item closes an open window;
// floating windows opened one after another do not open over each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/framekeys.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framesettingsfixture.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keytranslate.h"

namespace {

constexpr DWORD kViewTestVersion = 0x0A0001D7;
const wchar_t kViewTestProduct[] = L"Tavro View Commands Test";

// The modifier keys held while a key goes to the key map.
struct HeldModifiers final : IKeyModifierSource {
  UINT held = 0;
  UINT Modifiers() override { return held; }
};

class ViewCommandsTest : public framefixture::FrameOwnSettingsTest {
 protected:
  ViewCommandsTest() : FrameOwnSettingsTest(kViewTestProduct, kViewTestVersion) {}
  void SetUp() override {
    FrameOwnSettingsTest::SetUp();
    if (HasFatalFailure()) return;
    ShowWindow(frame, SW_SHOW);
    SetForegroundWindow(frame);
  }
  DockManager* Docks() { return Frame_GetContext()->docks; }
  static int KindOf(UINT command) {
    for (int kind = 0; kind < kWindowSetKinds; ++kind)
      if (WindowSet_KindCommand(kind) == command) return kind;
    return -1;
  }
  DockWindow* Tool(UINT command) { return DockManager_FindKind(Docks(), KindOf(command)); }
  // A key pressed on the frame as the main loop hands it to the key map: Alt
  // makes it a system key.
  void PressKey(UINT key, UINT modifiers) {
    HeldModifiers held;
    held.held = modifiers;
    IKeyModifierSource* previous = KeyMap_InstallModifierSource(&held);
    const bool alt = (modifiers & FHK_ALT) != 0;
    const MSG message{frame, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), key, alt ? 0x20000001 : 1};
    EXPECT_EQ(FrameKeys_Translate(&message), 1) << "the key map took the key";
    KeyMap_InstallModifierSource(previous);
  }
  // The column of the main dock area that holds the window, and its shown tab.
  DockWindow* ShownTabBeside(DockWindow* w) {
    DockArea* area = Docks()->mainArea;
    const int column = DockArea_FindColumnOfWindow(area, w);
    return column >= 0 ? area->columns[column].active : nullptr;
  }
};

// Alt+1 on the Explorer, a hidden tab behind Project Media in the default
// layout: its tab comes forward; again, it stays (a key never closes a
// docked window); the View menu's item closes it.
TEST_F(ViewCommandsTest, AKeyBringsAHiddenTabForwardAndTheMenuClosesIt) {
  DockWindow* explorer = Tool(CMD_VIEW_EXPLORER);
  DockWindow* media = Tool(CMD_VIEW_PROJECT_MEDIA);
  ASSERT_NE(explorer, nullptr);
  ASSERT_NE(media, nullptr);
  ASSERT_TRUE(DockWindow_IsDocked(explorer));
  ASSERT_EQ(ShownTabBeside(explorer), media) << "the default layout shows Project Media in the Explorer's column";
  EXPECT_FALSE(IsWindowVisible(explorer->window));

  PressKey('1', FHK_ALT);
  ASSERT_EQ(Tool(CMD_VIEW_EXPLORER), explorer) << "the hidden tab was closed";
  EXPECT_EQ(ShownTabBeside(explorer), explorer);
  EXPECT_TRUE(IsWindowVisible(explorer->window));
  EXPECT_FALSE(IsWindowVisible(media->window));

  PressKey('1', FHK_ALT);
  ASSERT_EQ(Tool(CMD_VIEW_EXPLORER), explorer) << "a key does not close a docked window";
  EXPECT_EQ(ShownTabBeside(explorer), explorer);

  // Project Media's key brings its tab back in front of the Explorer's.
  PressKey('5', FHK_ALT);
  EXPECT_EQ(ShownTabBeside(explorer), media);

  EXPECT_EQ(Send(CMD_VIEW_EXPLORER).result, S_OK);
  EXPECT_EQ(Tool(CMD_VIEW_EXPLORER), nullptr) << "the menu's item closes it";
  EXPECT_EQ(ShownTabBeside(media), media);
}

// Ctrl+Alt+1 opens the Plug-In Manager floating, in front; with the frame
// in front the key brings it to the front; in front the key closes it.
TEST_F(ViewCommandsTest, AKeyBringsAFloatingWindowToTheFrontAndClosesItOnlyThere) {
  ASSERT_EQ(Tool(CMD_VIEW_PLUG_IN_MANAGER), nullptr);
  PressKey('1', FHK_CTRL | FHK_ALT);
  DockWindow* manager = Tool(CMD_VIEW_PLUG_IN_MANAGER);
  ASSERT_NE(manager, nullptr);
  ASSERT_FALSE(DockWindow_IsDocked(manager));
  ASSERT_FALSE(DockWindow_IsAttachedToFrame(manager));
  EXPECT_EQ(GetForegroundWindow(), manager->window) << "opened behind the frame";
  SetForegroundWindow(frame);
  ASSERT_NE(GetForegroundWindow(), manager->window);

  PressKey('1', FHK_CTRL | FHK_ALT);
  ASSERT_EQ(Tool(CMD_VIEW_PLUG_IN_MANAGER), manager) << "behind, the key brings it forward";
  EXPECT_EQ(GetForegroundWindow(), manager->window);

  PressKey('1', FHK_CTRL | FHK_ALT);
  EXPECT_EQ(Tool(CMD_VIEW_PLUG_IN_MANAGER), nullptr) << "in front, the key closes it";
}

// Three tool windows with no place of their own opened floating one after
// another from the View menu: each lies on the screen's work area, and no
// two start within a caption's height of each other, so none covers another.
TEST_F(ViewCommandsTest, FloatingWindowsOpenedOneAfterAnotherCascade) {
  const UINT commands[] = {CMD_VIEW_PLUG_IN_MANAGER, CMD_VIEW_VIDEO_SCOPES, CMD_VIEW_EDIT_DETAILS};
  std::vector<RECT> opened;
  MONITORINFO monitor{sizeof(monitor)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST), &monitor));
  for (UINT command : commands) {
    SCOPED_TRACE(command);
    ASSERT_EQ(Tool(command), nullptr);
    EXPECT_EQ(Send(command).result, S_OK);
    DockWindow* w = Tool(command);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(DockWindow_IsDocked(w));
    RECT r{};
    GetWindowRect(w->window, &r);
    EXPECT_GE(r.left, monitor.rcWork.left);
    EXPECT_GE(r.top, monitor.rcWork.top);
    EXPECT_LE(r.right, monitor.rcWork.right);
    EXPECT_LE(r.bottom, monitor.rcWork.bottom);
    opened.push_back(r);
  }
  const int step = GetSystemMetrics(SM_CYCAPTION);
  for (size_t i = 0; i < opened.size(); ++i) {
    for (size_t j = i + 1; j < opened.size(); ++j) {
      SCOPED_TRACE(testing::Message() << "windows " << i << " and " << j);
      EXPECT_FALSE(EqualRect(&opened[i], &opened[j]));
      EXPECT_TRUE(std::abs(opened[i].left - opened[j].left) >= step || std::abs(opened[i].top - opened[j].top) >= step)
          << "opened over the other";
    }
  }
  // Closed and opened again, a window comes back where it was.
  EXPECT_EQ(Send(commands[0]).result, S_OK);
  ASSERT_EQ(Tool(commands[0]), nullptr);
  EXPECT_EQ(Send(commands[0]).result, S_OK);
  ASSERT_NE(Tool(commands[0]), nullptr);
  RECT again{};
  GetWindowRect(Tool(commands[0])->window, &again);
  EXPECT_TRUE(EqualRect(&again, &opened[0]));
}

}  // namespace
