// The status bar's help for the menus of a tool window, docked and floating,
// in tavro.exe: Alt+3 opens the mixer in the dock area; the menu key in the
// mixer opens its menu, and Down to Insert Bus shows that item's help. The
// window's own menu (a right click on its gripper), Float, makes the mixer
// a window of its own, and its menu's help still reaches the frame's status
// bar; closing the menu clears it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kMixerPaneClass[] = L"Tavro.Class.MixerPane";
constexpr wchar_t kDockWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kInsertBusHelp[] = L"Inserts a new audio bus.";
constexpr int kGripperInset = 4;  // into the gripper along the window's left edge

struct PaneSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MixerPaneIn(HWND top, LPARAM data) {
  auto* search = reinterpret_cast<PaneSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(top, &owner);
  if (owner != search->process) return TRUE;
  EnumChildWindows(
      top,
      [](HWND w, LPARAM out) -> BOOL {
        wchar_t name[64] = L"";
        GetClassNameW(w, name, 64);
        if (!IsWindowVisible(w) || lstrcmpW(name, kMixerPaneClass) != 0) return TRUE;
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search->found));
  return search->found == nullptr;
}

// The program's visible mixer pane, or null.
HWND MixerPane(const RunningProgram& program) {
  PaneSearch search{GetProcessId(program.Process()), nullptr};
  EnumWindows(&MixerPaneIn, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The tool window that holds `pane`, or null.
HWND ToolWindowOf(HWND pane) {
  for (HWND w = pane; w; w = GetParent(w)) {
    wchar_t name[64] = L"";
    GetClassNameW(w, name, 64);
    if (lstrcmpW(name, kDockWindowClass) == 0) return w;
  }
  return nullptr;
}

::testing::AssertionResult StatusShows(RunningProgram& program, HWND bar, const std::wstring& text) {
  std::wstring shown;
  if (program.WaitUntil([&] { return (shown = WindowText(bar)) == text; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the status bar shows \"" << Narrow(shown) << "\", not \"" << Narrow(text)
                                       << "\"";
}

// The mixer's menu from the keyboard, Down to Insert Bus (past Insert FX),
// its help in the status bar, then Escape.
void InsertBusHelpShows(RunningProgram& program, HWND bar, HWND pane) {
  program.Click(pane, POINT{kGripperInset, kGripperInset});
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND focus = program.FocusWindow();
    return focus == pane || IsChild(pane, focus);
  })) << "the click left the mixer without the keyboard";
  program.PressKeysHere({VK_APPS});
  ASSERT_TRUE(program.WaitUntil([] { return PopupMenuUp(); })) << "the menu key opened no menu; " << program.Failure();
  program.PressKeysHere({VK_DOWN});
  program.PressKeysHere({VK_DOWN});
  EXPECT_TRUE(StatusShows(program, bar, kInsertBusHelp));
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([] { return !PopupMenuUp(); })) << "the menu stays";
  EXPECT_TRUE(StatusShows(program, bar, L""));
}

TEST(FloatingMenuHelpJourney, AToolWindowsMenuHelpReachesTheStatusBarDockedAndFloating) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L""))
      << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  program.PressKeys({VK_MENU, '3'});
  HWND pane = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (pane = MixerPane(program)) != nullptr; })) << "Alt+3 opened no mixer";
  ASSERT_EQ(GetAncestor(pane, GA_ROOT), program.Frame()) << "the mixer opens docked";
  {
    SCOPED_TRACE("docked");
    ASSERT_NO_FATAL_FAILURE(InsertBusHelpShows(program, bar, pane));
  }

  // The window's own menu from its gripper: its first item floats it.
  HWND tool = ToolWindowOf(pane);
  ASSERT_NE(tool, nullptr);
  RECT outer{};
  GetWindowRect(tool, &outer);
  POINT gripper{outer.left + kGripperInset, (outer.top + outer.bottom) / 2};
  ASSERT_NE(SendMessageW(tool, WM_NCHITTEST, 0, MAKELPARAM(gripper.x, gripper.y)), HTCLIENT)
      << "no gripper at the window's left edge";
  ScreenToClient(tool, &gripper);
  program.RightClick(tool, gripper);
  ASSERT_TRUE(program.WaitUntil([] { return PopupMenuUp(); })) << "the gripper opened no menu; " << program.Failure();
  program.PressKeysHere({VK_DOWN});
  program.PressKeysHere({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] {
    pane = MixerPane(program);
    return pane && GetAncestor(pane, GA_ROOT) != program.Frame();
  })) << "Float left the mixer docked";
  {
    SCOPED_TRACE("floating");
    ASSERT_NO_FATAL_FAILURE(InsertBusHelpShows(program, bar, pane));
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
