// The frame's notices to its children: tool windows hear where the frame
// moved, and a right click on a child opens that child's window menu unless
// the busy overlay is up or the child is the status bar.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kernel/base/qzmetric.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/docking/dockmanager.h"
#include "shell/app/framemessages.h"
#include "shell/tests/framesettingsfixture.h"

namespace {

constexpr DWORD kFrameNoticesVersion = 0x0A0001D5;
const wchar_t kFrameNoticesProduct[] = L"Tavro Frame Notices Test";

// Every message 1867 a subclassed window heard, by window.
struct Heard {
  WPARAM wParam;
  LPARAM lParam;
};
std::map<HWND, std::vector<Heard>> g_moved;
std::map<HWND, WNDPROC> g_previous;
int g_menusShown = 0;

LRESULT CALLBACK Listen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == DOCK_MSG_FRAME_MOVED) g_moved[window].push_back(Heard{wParam, lParam});
  if (message == WM_INITMENUPOPUP) ++g_menusShown;
  // The menu loop idles once its popup is up: close it so the test goes on.
  if (message == WM_ENTERIDLE && wParam == MSGF_MENU) EndMenu();
  return CallWindowProcW(g_previous[window], window, message, wParam, lParam);
}

void Subclass(HWND window) {
  g_previous[window] = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Listen)));
}

class FrameNoticesTest : public framefixture::FrameOwnSettingsTest {
 protected:
  FrameNoticesTest() : FrameOwnSettingsTest(kFrameNoticesProduct, kFrameNoticesVersion) {}
  void SetUp() override {
    g_moved.clear();
    g_previous.clear();
    g_menusShown = 0;
    ASSERT_NO_FATAL_FAILURE(FrameOwnSettingsTest::SetUp());
  }
  void TearDown() override {
    if (child) DestroyWindow(child);
    FrameOwnSettingsTest::TearDown();
  }
  FrameContext* Context() { return Frame_GetContext(); }
  // A child of the frame with a window menu, listened to.
  HWND MakeChildWithWindowMenu() {
    child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 200, 100, frame,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    Subclass(child);
    return child;
  }
  void RightClick(HWND from) { SendMessageW(frame, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(from), MAKELPARAM(40, 40)); }

  HWND child = nullptr;
};

TEST_F(FrameNoticesTest, EveryToolWindowHearsWhereTheFrameMoved) {
  ASSERT_NE(Context()->docks, nullptr);
  std::vector<HWND> tools;
  for (DockWindow* w : Context()->docks->windows) tools.push_back(w->window);
  ASSERT_GE(tools.size(), 2u);
  for (HWND w : tools) Subclass(w);

  SetWindowPos(frame, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  for (HWND w : tools) {
    ASSERT_FALSE(g_moved[w].empty()) << "a tool window missed the move";
    const Heard& last = g_moved[w].back();
    EXPECT_EQ(last.wParam, 0u);
    EXPECT_EQ(static_cast<short>(LOWORD(last.lParam)), origin.x);
    EXPECT_EQ(static_cast<short>(HIWORD(last.lParam)), origin.y);
  }
}

TEST_F(FrameNoticesTest, ARightClickOnAChildOpensItsWindowMenu) {
  HWND from = MakeChildWithWindowMenu();
  RightClick(from);
  EXPECT_EQ(g_menusShown, 1);
}

TEST_F(FrameNoticesTest, NoWindowMenuWhileBusyOrFromTheStatusBarOrTheFrame) {
  HWND from = MakeChildWithWindowMenu();
  Frame_BeginBusy(Context());
  RightClick(from);
  Frame_EndBusy(Context());
  EXPECT_EQ(g_menusShown, 0) << "busy overlay up";

  if (Context()->statusBar) {
    Subclass(Context()->statusBar);
    RightClick(Context()->statusBar);
    EXPECT_EQ(g_menusShown, 0) << "status bar";
  }
  RightClick(frame);
  RightClick(nullptr);
  EXPECT_EQ(g_menusShown, 0) << "the frame itself";

  RightClick(from);
  EXPECT_EQ(g_menusShown, 1) << "after the busy overlay went away";
}

}  // namespace
