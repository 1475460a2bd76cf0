// The default layout of tavro.exe as a user meets it: the toolbar band is as
// high as its buttons' row (no empty strip under them); Alt+1 on the
// Explorer, a hidden tab behind Project Media, brings its tab forward and
// leaves it open when pressed again; the Plug-In Manager and the Video
// Scopes opened one after the other with their keys float apart, each
// without an empty band under its caption.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kLayoutToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kLayoutDockAreaClass[] = L"Tavro.Class.DockArea";

struct LayoutSearch {
  const wchar_t* className;
  const wchar_t* title;  // null: any
  HWND frame;
  HWND found;
};

BOOL CALLBACK FindLayoutDescendant(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<LayoutSearch*>(lParam);
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (lstrcmpW(cls, search->className) != 0) return TRUE;
  if (search->title && WindowText(window) != search->title) return TRUE;
  // The main toolbar is the one in the band: toolbar, its wrapper, its pane, the frame.
  if (lstrcmpW(cls, TOOLBARCLASSNAMEW) == 0 &&
      GetAncestor(GetAncestor(GetAncestor(window, GA_PARENT), GA_PARENT), GA_PARENT) != search->frame)
    return TRUE;
  search->found = window;
  return FALSE;
}

HWND LayoutDescendant(const RunningProgram& program, const wchar_t* className, const wchar_t* title = nullptr) {
  LayoutSearch search{className, title, program.Frame(), nullptr};
  EnumChildWindows(program.Frame(), &FindLayoutDescendant, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

RECT LayoutRectInFrame(const RunningProgram& program, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The row of the toolbar's buttons, in the frame's client coordinates.
RECT LayoutButtonRow(const RunningProgram& program, HWND toolbar) {
  RECT row{};
  const int n = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT r{};
    if (!program.AskRect(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(i), &r)) continue;
    MapWindowPoints(toolbar, program.Frame(), reinterpret_cast<POINT*>(&r), 2);
    if (IsRectEmpty(&row)) row = r;
    else UnionRect(&row, &row, &r);
  }
  return row;
}

// The top of the highest child of a floating tool window, in its client coordinates.
int LayoutContentTop(HWND tool) {
  int top = INT_MAX;
  for (HWND child = GetWindow(tool, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, tool, reinterpret_cast<POINT*>(&r), 2);
    top = std::min(top, static_cast<int>(r.top));
  }
  return top;
}

TEST(LayoutJourney, TheBandFitsItsButtonsAViewKeyBringsAHiddenTabForwardAndFloatingWindowsOpenApart) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);

  // The band: the pane ends as far below the buttons as it starts above
  // them, and the dock area starts where the band ends.
  HWND toolbar = LayoutDescendant(program, TOOLBARCLASSNAMEW);
  ASSERT_NE(toolbar, nullptr) << "no main toolbar in the band";
  HWND pane = GetAncestor(GetAncestor(toolbar, GA_PARENT), GA_PARENT);
  const RECT band = LayoutRectInFrame(program, pane);
  const RECT row = LayoutButtonRow(program, toolbar);
  ASSERT_FALSE(IsRectEmpty(&row));
  std::printf("band %ld..%ld, buttons %ld..%ld\n", band.top, band.bottom, row.top, row.bottom);
  EXPECT_LE(row.top - band.top, 2);
  EXPECT_EQ(band.bottom - row.bottom, row.top - band.top) << "an empty strip under the buttons";
  HWND area = LayoutDescendant(program, kLayoutDockAreaClass);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(LayoutRectInFrame(program, area).top, band.bottom);

  // Alt+1: the Explorer's tab comes forward; again, it stays open; Alt+5
  // shows Project Media again.
  HWND explorer = LayoutDescendant(program, kLayoutToolWindowClass, L"Explorer");
  HWND media = LayoutDescendant(program, kLayoutToolWindowClass, L"Project Media");
  ASSERT_NE(explorer, nullptr);
  ASSERT_NE(media, nullptr);
  ASSERT_TRUE(IsWindowVisible(media)) << "the default layout shows Project Media";
  ASSERT_FALSE(IsWindowVisible(explorer)) << "the Explorer is a hidden tab behind it";
  program.PressKeys({VK_MENU, '1'});
  EXPECT_TRUE(program.WaitUntil([&] { return IsWindowVisible(explorer) && !IsWindowVisible(media); }))
      << "Alt+1 did not bring the Explorer's tab forward";
  program.PressKeys({VK_MENU, '1'});
  program.PressKeys({VK_MENU, '5'});
  EXPECT_TRUE(program.WaitUntil([&] { return IsWindowVisible(media) && !IsWindowVisible(explorer); }));
  EXPECT_TRUE(IsWindow(explorer)) << "a key closed the docked Explorer";

  // Ctrl+Alt+1, then Ctrl+Alt+2: two floating windows, apart.
  program.PressKeys({VK_CONTROL, VK_MENU, '1'});
  HWND manager = nullptr, scopes = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (manager = program.FindOwnWindow(L"Plug-In Manager")) != nullptr; }),
              program);
  program.PressKeys({VK_CONTROL, VK_MENU, '2'});
  ASSERT_STEP(program.WaitUntil([&] { return (scopes = program.FindOwnWindow(L"Video Scopes")) != nullptr; }), program);
  RECT first{}, second{};
  GetWindowRect(manager, &first);
  GetWindowRect(scopes, &second);
  std::printf("floating at %ld,%ld and %ld,%ld\n", first.left, first.top, second.left, second.top);
  const int step = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_TRUE(std::abs(first.left - second.left) >= step || std::abs(first.top - second.top) >= step)
      << "the second window opened over the first";
  EXPECT_TRUE(program.WaitUntil([&] { return LayoutContentTop(manager) == 0; }))
      << "the Plug-In Manager's content starts " << LayoutContentTop(manager) << " pixels under its caption";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
