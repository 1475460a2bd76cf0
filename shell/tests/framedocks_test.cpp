// The frame's dock area: the stored arrangement restored and stored again,
// a damaged record replaced by the default, and the splitter between dock
// area and main pane dragged by mouse messages.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/qzmetric.h"
#include "shell/dockarea.h"
#include "shell/docklayout.h"
#include "shell/dockmanager.h"
#include "shell/dockwindow.h"
#include "shell/framedocks.h"
#include "shell/tests/framefixture.h"

namespace {

constexpr DWORD kVersion = 0x0A0001D5;
const wchar_t kProduct[] = L"Tavro Frame Docks Test";
constexpr RECT kFrameRect{0, 0, 1000, 700};

LPARAM Point(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

class FrameDocksTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
    ASSERT_EQ(QzMetric_Open(kProduct, kVersion, nullptr, &key), S_OK);
    savedKey = g_appState.applicationKey;
    g_appState.applicationKey = key;
    FrameTest::SetUp();
    Size();
  }
  void TearDown() override {
    FrameTest::TearDown();
    g_appState.applicationKey = savedKey;
    QzMetric_Close(key);
    QzMetric_DeleteUserMetrics(kProduct, kVersion);
  }
  void Size() {
    SetWindowPos(frame, nullptr, kFrameRect.left, kFrameRect.top, kFrameRect.right, kFrameRect.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Reopen() {
    Frame_Teardown(g_appState.instance);
    frame = Frame_Create(g_appState.instance, nullptr);
    ASSERT_NE(frame, nullptr);
    Size();
  }
  FrameContext* Context() { return Frame_GetContext(); }
  DockManager* Docks() { return Context()->docks; }
  RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // A drag by client points of a window: press, four moves to the captured window, release.
  static void DragClient(HWND target, POINT from, POINT to) {
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, Point(from));
    for (int i = 1; i <= 4; ++i) {
      HWND captured = GetCapture();
      ASSERT_EQ(captured, target);
      SendMessageW(captured, WM_MOUSEMOVE, MK_LBUTTON, Point(POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}));
    }
    SendMessageW(target, WM_LBUTTONUP, 0, Point(to));
  }

  HQZMETRIC key = nullptr;
  HQZMETRIC savedKey = nullptr;
};

TEST_F(FrameDocksTest, WithoutAStoredRecordTheDefaultSitsAboveTheMainPane) {
  ASSERT_NE(Docks(), nullptr);
  EXPECT_EQ(DockLayout_Capture(Docks()), DockLayout_Default());
  const RECT area = ChildRect(Docks()->mainArea->window);
  const RECT pane = ChildRect(Context()->mainPane);
  EXPECT_GT(area.bottom - area.top, 100);
  EXPECT_LE(area.bottom, pane.top);
  EXPECT_GE(pane.bottom - pane.top, kFrameMinMainPaneHeight);
}

TEST_F(FrameDocksTest, TheArrangementIsStoredAtCloseAndRestored) {
  DockWindow* explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_NE(explorer, nullptr);
  RECT r{};
  GetWindowRect(explorer->window, &r);
  const POINT grip{r.left + 5, r.top + 60};
  ASSERT_EQ(SendMessageW(explorer->window, WM_NCHITTEST, 0, Point(grip)), HTCAPTION);
  SendMessageW(explorer->window, WM_NCLBUTTONDOWN, HTCAPTION, Point(grip));
  for (int dy : {30, 200, 500}) {
    POINT at{grip.x + 100, grip.y + dy};
    ScreenToClient(GetCapture(), &at);
    SendMessageW(GetCapture(), WM_MOUSEMOVE, MK_LBUTTON, Point(at));
  }
  SendMessageW(GetCapture(), WM_LBUTTONUP, 0, 0);
  const DockLayoutTree before = DockLayout_Capture(Docks());
  ASSERT_EQ(before.floating.size(), 1u);
  EXPECT_EQ(before.floating[0].kind, 1);
  Reopen();
  EXPECT_EQ(DockLayout_Capture(Docks()), before);
}

TEST_F(FrameDocksTest, ADamagedStoredRecordGivesTheDefault) {
  DockLayoutTree odd;
  odd.columns = {{1, 5, {5}}};
  std::vector<uint8_t> bytes = DockLayout_Serialize(odd);
  bytes[12] ^= 0x40;
  Frame_Teardown(g_appState.instance);  // stores its own arrangement first
  ASSERT_EQ(QzSetMetricBinary(key, kDockLayoutMetric, bytes.data(), static_cast<DWORD>(bytes.size())), S_OK);
  frame = Frame_Create(g_appState.instance, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(DockLayout_Capture(Docks()), DockLayout_Default());
}

TEST_F(FrameDocksTest, SplitterDragResizesMinimisesAndRestoresTheDockArea) {
  const int split = Context()->layout.upperSplit;
  const int height = ChildRect(Docks()->mainArea->window).bottom - ChildRect(Docks()->mainArea->window).top;
  DragClient(frame, POINT{400, split + 1}, POINT{400, split + 61});
  EXPECT_EQ(GetCapture(), nullptr);
  const RECT grown = ChildRect(Docks()->mainArea->window);
  EXPECT_EQ(grown.bottom - grown.top, height + 60);
  EXPECT_LE(grown.bottom, ChildRect(Context()->mainPane).top);
  // Dragged above the minimum the area minimises; the drag keeps its last stored height.
  const int stored = Context()->layoutValues.upperHeight;
  const int nowSplit = Context()->layout.upperSplit;
  DragClient(frame, POINT{400, nowSplit + 1}, POINT{400, 2});
  EXPECT_TRUE(Context()->layoutValues.dockMinimized);
  const RECT gone = ChildRect(Docks()->mainArea->window);
  EXPECT_EQ(gone.bottom - gone.top, 0);
  EXPECT_EQ(Context()->layoutValues.upperHeight, stored);
  // Dragging it out again never lets it cover the main pane's minimum.
  DragClient(frame, POINT{400, Context()->layout.upperSplit + 1}, POINT{400, 5000});
  EXPECT_FALSE(Context()->layoutValues.dockMinimized);
  RECT client{};
  GetClientRect(frame, &client);
  EXPECT_LE(Context()->layout.upperSplit, client.bottom - kFrameMinMainPaneHeight);
}

}  // namespace
