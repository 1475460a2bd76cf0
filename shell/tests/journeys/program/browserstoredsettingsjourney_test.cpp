// The width of an effect browser pane's plug-in list, set by dragging its
// splitter, comes back after the program restarts, and the colour scheme's
// switch saved at the same exit keeps its own value beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace browser_stored_settings_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kBrowserClass[] = L"Tavro.Class.EffectBrowser";
constexpr wchar_t kTransitions[] = L"Transitions";
constexpr wchar_t kTransitionsWidth[] = L"11304";  // "cxTransitionPaneSplitter"
constexpr wchar_t kUseScheme[] = L"11051";  // "Use Tavro Color Scheme"
// How far the splitter is dragged; the list must stay this far from the pane's edges.
constexpr int kDragDistance = 40;
constexpr int kSplitterMargin = 32;

struct BrowserSearch {
  std::wstring title;  // empty: the first shown pane
  HWND found;
};

BOOL CALLBACK FindBrowser(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BrowserSearch*>(data);
  wchar_t name[64] = {}, title[128] = {};
  GetClassNameW(window, name, 64);
  GetWindowTextW(window, title, 128);
  if (lstrcmpW(name, kBrowserClass) != 0) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  if (!search->title.empty() && search->title != title) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK FindBrowserUnder(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BrowserSearch*>(data);
  if (FindBrowser(window, data)) EnumChildWindows(window, &FindBrowser, data);
  return search->found ? FALSE : TRUE;
}

// Docked in the frame or in a floating tool window of the program's thread.
HWND ShownBrowser(const RunningProgram& program, const std::wstring& title = L"") {
  BrowserSearch search{title, nullptr};
  EnumThreadWindows(GetWindowThreadProcessId(program.Frame(), nullptr), &FindBrowserUnder,
                    reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The list's width: where the splitter stands in the pane.
int ListWidth(HWND pane) {
  HWND list = FindWindowExW(pane, nullptr, WC_LISTVIEWW, nullptr);
  RECT r{};
  if (!list || !GetWindowRect(list, &r)) return -1;
  return r.right - r.left;
}

TEST(BrowserStoredSettingsJourney, ADraggedListWidthAndTheSchemeSwitchBothComeBackAfterARestart) {
  StoreSnapshot snapshot;
  StoreNumber(kUseScheme, 1);
  const std::wstring title = kTransitions;
  int dragged = 0;
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(L""), program);
    // Alt+7 brings the Transitions tab forward.
    SetForegroundWindow(program.Frame());
    program.PressKeys({VK_MENU, '7'});
    ASSERT_STEP(program.WaitUntil([&] { return ShownBrowser(program, kTransitions) != nullptr; }), program);
    HWND pane = ShownBrowser(program, kTransitions);
    RECT client{};
    GetClientRect(pane, &client);
    const int splitter = ListWidth(pane);
    ASSERT_GT(splitter, 0) << "no plug-in list in the " << Narrow(title) << " pane";
    // Towards the wider side, so that the margins do not hold the list back.
    const int room = client.right - kSplitterMargin - splitter;
    const int step = room >= kDragDistance ? kDragDistance : -kDragDistance;
    ASSERT_GE(splitter + step, kSplitterMargin) << "the pane is too narrow to drag in: " << client.right;
    const POINT from{splitter + 2, client.bottom / 2};
    program.Drag(pane, from, POINT{from.x + step, from.y});
    dragged = splitter + step;
    ASSERT_STEP(program.WaitUntil([&] { return ListWidth(pane) == dragged; }), program)
        << "the list is " << ListWidth(pane) << " wide, not " << dragged;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kUseScheme), 1) << "the exit did not keep the scheme's switch";
  EXPECT_EQ(StoredNumber(kTransitionsWidth), dragged) << "the exit did not keep the list's width";
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(L""), program);
    SetForegroundWindow(program.Frame());
    program.PressKeys({VK_MENU, '7'});
    ASSERT_STEP(program.WaitUntil([&] { return ShownBrowser(program, kTransitions) != nullptr; }), program);
    HWND pane = ShownBrowser(program, kTransitions);
    EXPECT_TRUE(program.WaitUntil([&] { return ListWidth(pane) == dragged; }))
        << "the " << Narrow(title) << " list came back " << ListWidth(pane) << " wide, not " << dragged;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kUseScheme), 1);
}

}  // namespace browser_stored_settings_journey
}  // namespace journey
