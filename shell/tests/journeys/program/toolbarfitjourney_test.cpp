// The default layout as a user first meets it on the screen of the running
// program: every button of the docked windows' toolbars (Project Media, the
// Explorer, the Mixer, the Video Preview) lies whole inside its toolbar and
// inside its window, none overlaps another, and the Explorer's search box
// covers no button; the windows too narrow for one row of buttons have
// theirs in rows. The Explorer, a tab behind Project Media, is brought
// forward (Alt+1) as the user does to see it. Read from the program's own
// windows (their item rectangles asked in its memory).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPoolClass[] = L"Tavro.MediaPoolParent";
constexpr wchar_t kMixerPaneClass[] = L"Tavro.Class.MixerPane";
constexpr wchar_t kPreviewToolbarHostClass[] = L"Tavro.Class.VideoPreview.Transport";
constexpr wchar_t kExplorerClass[] = L"QzKrn_ExplorerEx_Class";
constexpr int kExplorerSearchBoxId = 7;
constexpr int kToolbarFitJourneyPollsHeld = 5;

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

bool Inside(const RECT& r, const RECT& outer) {
  return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

std::vector<HWND> Toolbars(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(window, [](HWND child, LPARAM list) -> BOOL {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (lstrcmpW(name, TOOLBARCLASSNAMEW) == 0) reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The item rectangles of a toolbar in the window's client coordinates
// (hidden items, with empty rectangles, left out); the rows they take.
std::vector<RECT> Items(const RunningProgram& program, HWND toolbar, HWND window, int* rows) {
  std::vector<RECT> items;
  std::vector<LONG> tops;
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{};
    if (!program.AskRect(toolbar, TB_GETITEMRECT, WPARAM(i), &r) || IsRectEmpty(&r)) continue;
    MapWindowPoints(toolbar, window, reinterpret_cast<POINT*>(&r), 2);
    items.push_back(r);
    bool seen = false;
    for (LONG top : tops) seen = seen || top == r.top;
    if (!seen) tops.push_back(r.top);
  }
  *rows = static_cast<int>(tops.size());
  return items;
}

// Every item of every toolbar of the window whole inside its toolbar and
// the window, apart from the others; the most rows a toolbar took.
int CheckToolbars(const RunningProgram& program, HWND window, const char* name) {
  SCOPED_TRACE(name);
  RECT client{};
  GetClientRect(window, &client);
  int most = 0;
  const std::vector<HWND> toolbars = Toolbars(window);
  EXPECT_FALSE(toolbars.empty()) << "no toolbar";
  for (HWND toolbar : toolbars) {
    RECT bar{};
    GetClientRect(toolbar, &bar);
    MapWindowPoints(toolbar, window, reinterpret_cast<POINT*>(&bar), 2);
    RECT shown{};
    IntersectRect(&shown, &bar, &client);
    int rows = 0;
    const std::vector<RECT> items = Items(program, toolbar, window, &rows);
    EXPECT_FALSE(items.empty()) << "a toolbar without buttons";
    most = std::max(most, rows);
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_TRUE(Inside(items[i], shown)) << "item " << i << " " << Text(items[i]) << " is cut off: the toolbar shows "
                                           << Text(shown);
      for (size_t j = i + 1; j < items.size(); ++j) {
        RECT meet{};
        EXPECT_FALSE(IntersectRect(&meet, &items[i], &items[j])) << "items " << i << " and " << j << " overlap";
      }
    }
  }
  return most;
}

// The window's client width once the docking layout has held it for a few polls.
void Settle(RunningProgram& program, HWND window) {
  int last = -1, held = 0;
  program.WaitUntil([&] {
    RECT r{};
    GetClientRect(window, &r);
    held = r.right == last ? held + 1 : 0;
    last = r.right;
    return held >= kToolbarFitJourneyPollsHeld;
  });
}

TEST(ToolbarFitJourney, InTheDefaultLayoutNoToolbarButtonIsCutOffOrCovered) {
  const StoreSnapshot store;  // the windows it shows keep their settings at the exit
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  std::printf("screen %dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  HWND pool = nullptr, mixer = nullptr, previewHost = nullptr, explorer = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    pool = program.FindChild(kPoolClass);
    mixer = program.FindChild(kMixerPaneClass);
    previewHost = program.FindChild(kPreviewToolbarHostClass);
    return pool && mixer && previewHost;
  }), program) << "the default layout lacks a window: pool " << (pool != nullptr) << ", mixer " << (mixer != nullptr)
               << ", preview " << (previewHost != nullptr);
  HWND preview = GetParent(previewHost);
  for (HWND window : {pool, mixer, preview}) Settle(program, window);
  RECT poolClient{};
  GetClientRect(pool, &poolClient);
  std::printf("Project Media %ld px wide\n", poolClient.right);
  EXPECT_GT(CheckToolbars(program, pool, "Project Media"), 1) << "a docked Project Media this narrow needs rows";
  CheckToolbars(program, mixer, "Mixer");
  CheckToolbars(program, preview, "Video Preview");
  program.PressKeys({VK_MENU, '1'});
  ASSERT_STEP(program.WaitUntil([&] {
    explorer = program.FindChild(kExplorerClass);
    return explorer && IsWindowVisible(explorer);
  }), program) << "Alt+1 shows no Explorer";
  Settle(program, explorer);
  CheckToolbars(program, explorer, "Explorer");
  // The Explorer's search box covers no button and no part of the toolbar.
  HWND search = GetDlgItem(explorer, kExplorerSearchBoxId);
  ASSERT_NE(search, nullptr);
  RECT box{};
  GetWindowRect(search, &box);
  MapWindowPoints(nullptr, explorer, reinterpret_cast<POINT*>(&box), 2);
  for (HWND toolbar : Toolbars(explorer)) {
    RECT bar{};
    GetWindowRect(toolbar, &bar);
    MapWindowPoints(nullptr, explorer, reinterpret_cast<POINT*>(&bar), 2);
    RECT meet{};
    EXPECT_FALSE(IntersectRect(&meet, &bar, &box)) << "the search box " << Text(box) << " lies over the toolbar "
                                                  << Text(bar);
  }
  // Project Media forward again: the layout the program keeps is the default one for the journeys after this.
  program.PressKeys({VK_MENU, '5'});
  ASSERT_STEP(program.WaitUntil([&] { return IsWindowVisible(pool) && !IsWindowVisible(explorer); }), program);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
