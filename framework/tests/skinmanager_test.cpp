#include "framework/skinmanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/application.h"

namespace {

std::vector<HWND> gNotified;

LRESULT CALLBACK NotedProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_WININICHANGE) gNotified.push_back(w);
  return DefWindowProcW(w, m, wp, lp);
}

HWND MakeTopLevel(HWND owner) {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &NotedProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroSkinChangeTestWindow";
    return RegisterClassW(&wc);
  }();
  (void)atom;
  return CreateWindowExW(0, L"TavroSkinChangeTestWindow", L"", WS_POPUP, 0, 0, 10, 10, owner, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

bool Has(HWND w) { return std::find(gNotified.begin(), gNotified.end(), w) != gNotified.end(); }

TEST(FrameworkSkinManager, SkinChangeReachesOwnedWindowsOnly) {
  CQzApp app;
  CQzWSkynManagerFramework manager;
  HWND main = MakeTopLevel(nullptr);
  HWND tool = MakeTopLevel(main);
  HWND nested = MakeTopLevel(tool);
  HWND stranger = MakeTopLevel(nullptr);
  gNotified.clear();
  EXPECT_EQ(0, manager.BroadcastSkinChange(nullptr, 1));  // no main window yet
  EXPECT_TRUE(gNotified.empty());
  app.SetMainWnd(main);
  EXPECT_EQ(0, manager.BroadcastSkinChange(nullptr, 0));  // no context
  EXPECT_TRUE(gNotified.empty());
  EXPECT_NE(0, manager.BroadcastSkinChange(nullptr, 1));
  EXPECT_TRUE(Has(main));
  EXPECT_TRUE(Has(tool));
  EXPECT_TRUE(Has(nested));
  EXPECT_FALSE(Has(stranger));
  for (HWND w : {nested, tool, main, stranger}) DestroyWindow(w);
}

TEST(FrameworkSkinManager, StartsWithoutApplicationElementsAndKeepsSystemMetrics) {
  CQzWSkynManagerFramework manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  lstrcpyW(start.skinFolder, L"skins");
  ASSERT_EQ(S_OK, manager.Start(&start, 0));
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), manager.GetMetric(1178));
  EXPECT_EQ(S_OK, manager.LoadSkinFile(L"", nullptr));
  manager.Shutdown();
}

}  // namespace
