// A plain top-level host window with a dock manager over its top part, for
// the tests of tool windows docked, tabbed and floated outside the frame.
// Every window class the dock windows register goes again at the end.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockareas.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docktabs.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/programstate.h"
#include "shell/tests/dockmouse.h"

namespace dock_test {

constexpr wchar_t kHostClass[] = L"Tavro.Test.DockHost";
constexpr RECT kHostRect{0, 0, 900, 600};
constexpr RECT kAreaRect{0, 0, 900, 300};
constexpr RECT kFloatRect{200, 380, 500, 560};  // where new tool windows float

class DockHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedInstance = g_appState.instance;
    g_appState.instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = g_appState.instance;
    wc.lpszClassName = kHostClass;
    RegisterClassExW(&wc);
    host = CreateWindowExW(0, kHostClass, L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, kHostRect.left,
                           kHostRect.top, kHostRect.right, kHostRect.bottom, nullptr, nullptr, g_appState.instance,
                           nullptr);
    ASSERT_NE(host, nullptr);
    manager = DockManager_Create(host, kAreaRect);
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    DockManager_Destroy(manager);
    DestroyWindow(host);
    UnregisterClassW(kHostClass, g_appState.instance);
    for (const wchar_t* name : {kDockWindowClassName, kDockAreaClassName, kDockTabsClassName, kDockAreaFrameClassName}) {
      UnregisterClassW(name, g_appState.instance);
    }
    // What is left in the queue was for the windows just destroyed.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_appState.instance = savedInstance;
  }

  HINSTANCE savedInstance{};
  HWND host{};
  DockManager* manager{};
};

}  // namespace dock_test
