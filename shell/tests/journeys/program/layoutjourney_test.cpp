// The default layout of tavro.exe as a user meets it: the toolbar band is as
// high as its buttons' row (no empty strip under them); Alt+1 on the
// Explorer, a hidden tab behind Project Media, brings its tab forward and
// leaves it open when pressed again; the Plug-In Manager and the Video
// Scopes opened one after the other with their keys float apart, each
// without an empty band under its caption. A layout saved with the Edit
// Details window open shows the window filled when activated from Organize
// Layouts (the dialog still up) and when loaded from its slot's command.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The user's commands and the Organize Layouts dialog's controls, by number.
constexpr UINT kLayoutJourneyViewEditDetails = 32224;
constexpr UINT kLayoutJourneySaveSlot1 = 32251;
constexpr UINT kLayoutJourneyLoadSlot1 = 32261;
constexpr UINT kLayoutJourneyLoadDefault = 33146;
constexpr UINT kLayoutJourneyOrganize = 33143;
constexpr int kLayoutJourneySlotList = 33158;
constexpr int kLayoutJourneyActivateButton = 33163;
constexpr wchar_t kLayoutJourneySlot1PathMetric[] = L"10942";
constexpr wchar_t kEditDetailsClass[] = L"Tavro.Class.EditDetails";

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
  const StoreSnapshot store;  // the windows it opens keep their settings at the exit
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();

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

POINT Middle(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The Edit Details window filling the tool window it sits in, or not.
bool EditDetailsFillsItsToolWindow(const RunningProgram& program) {
  HWND details = FindProgramWindow(program, kEditDetailsClass);
  if (!details || !IsWindowVisible(details)) return false;
  HWND tool = GetParent(details);
  RECT inner{}, outer{};
  GetClientRect(details, &inner);
  GetClientRect(tool, &outer);
  HWND grid = FindWindowExW(details, nullptr, nullptr, nullptr);  // its rows
  return !IsRectEmpty(&inner) && inner.right == outer.right && inner.bottom == outer.bottom && grid &&
         IsWindowVisible(grid);
}

TEST(LayoutJourney, ALoadedLayoutFillsItsEditDetailsWindow) {
  const StoreSnapshot store;
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring layout = std::wstring(folder) + L"tavro-journey-edit-details.layout";
  DeleteFileW(layout.c_str());
  StoreText(kLayoutJourneySlot1PathMetric, layout.c_str());

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_EQ(FindProgramWindow(program, kEditDetailsClass), nullptr) << "the default layout has no Edit Details window";

  // View > Edit Details, then the layout into slot 1 (its file is named, so
  // no question), then the default layout, which closes the window again.
  PostMessageW(program.Frame(), WM_COMMAND, kLayoutJourneyViewEditDetails, 0);
  ASSERT_STEP(program.WaitUntil([&] { return EditDetailsFillsItsToolWindow(program); }), program);
  PostMessageW(program.Frame(), WM_COMMAND, kLayoutJourneySaveSlot1, 0);
  ASSERT_STEP(program.WaitUntil([&] { return GetFileAttributesW(layout.c_str()) != INVALID_FILE_ATTRIBUTES; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, kLayoutJourneyLoadDefault, 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindProgramWindow(program, kEditDetailsClass) == nullptr; }), program);

  // Organize Layouts: slot 1 clicked, then Activate, the dialog still open.
  PostMessageW(program.Frame(), WM_COMMAND, kLayoutJourneyOrganize, 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.FindOwnWindow(L"Organize Layouts")) != nullptr; }), program);
  program.AllowBoxes(true);  // the dialog is the window worked in, not a box in the way
  HWND slots = FindControl(dialog, kLayoutJourneySlotList);
  HWND activate = FindControl(dialog, kLayoutJourneyActivateButton);
  ASSERT_NE(slots, nullptr);
  ASSERT_NE(activate, nullptr);
  const int itemHeight = static_cast<int>(SendMessageW(slots, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(itemHeight, 0);
  program.Click(slots, POINT{Middle(slots).x, itemHeight + itemHeight / 2});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(slots, LB_GETCURSEL, 0, 0) == 1; })) << "slot 1 not chosen";
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(activate) != FALSE; })) << "slot 1 holds no layout";
  program.Click(activate, Middle(activate));
  EXPECT_TRUE(program.WaitUntil([&] { return EditDetailsFillsItsToolWindow(program); }))
      << "the layout's Edit Details window stayed empty while the dialog was up";
  EXPECT_TRUE(IsWindow(dialog)) << "the dialog closed";

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);

  // View > Window Layouts > 1 after the default layout: filled as well.
  PostMessageW(program.Frame(), WM_COMMAND, kLayoutJourneyLoadDefault, 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindProgramWindow(program, kEditDetailsClass) == nullptr; }), program);
  PostMessageW(program.Frame(), WM_COMMAND, kLayoutJourneyLoadSlot1, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return EditDetailsFillsItsToolWindow(program); }))
      << "the slot's Edit Details window stayed empty";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(layout.c_str());
}

}  // namespace
}  // namespace journey
