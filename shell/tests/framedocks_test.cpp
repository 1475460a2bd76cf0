// The frame's dock area: the stored arrangement restored and stored again,
// a damaged record replaced by the default, and the splitter between dock
// area and main pane dragged by mouse messages.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/base/qzmetric.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/dispatch/commandtable.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/docklayout.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksysmenu.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/framedocks.h"
#include "shell/app/shellprefs.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/framesettingsfixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/tracklist.h"

namespace {

constexpr DWORD kVersion = 0x0A0001D5;
const wchar_t kProduct[] = L"Tavro Frame Docks Test";

LPARAM Point(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

// The kinds of each column in tab order with its shown kind first, and the floating kinds.
std::vector<std::vector<int>> Shape(const DockLayoutTree& tree) {
  std::vector<std::vector<int>> shape;
  for (const DockLayoutColumn& c : tree.columns) {
    std::vector<int> column{c.active};
    column.insert(column.end(), c.kinds.begin(), c.kinds.end());
    shape.push_back(column);
  }
  std::vector<int> floating;
  for (const DockLayoutFloat& f : tree.floating) floating.push_back(f.kind);
  shape.push_back(floating);
  return shape;
}

// Project media shown among the five tabs of the first column, then trimmer, preview and mixer.
const std::vector<std::vector<int>> kDefaultShape = {{5, 5, 1, 7, 8, 9}, {2, 2}, {4, 4}, {3, 3}, {}};

class FrameDocksTest : public framefixture::FrameOwnSettingsTest {
 protected:
  FrameDocksTest() : FrameOwnSettingsTest(kProduct, kVersion) {}
  FrameContext* Context() { return Frame_GetContext(); }
  DockManager* Docks() { return Context()->docks; }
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
};

TEST_F(FrameDocksTest, WithoutAStoredRecordTheDefaultSitsAboveTheMainPane) {
  ASSERT_NE(Docks(), nullptr);
  EXPECT_EQ(Shape(DockLayout_Capture(Docks())), kDefaultShape);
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

// At start-up the frame is made hidden behind the splash: the floating
// windows of the stored arrangement, and those opened before the frame
// shows, stay hidden until it shows, then show with it; docked ones are
// inside it all along.
TEST_F(FrameDocksTest, FloatingWindowsWaitHiddenUntilTheFrameShows) {
  DockWindow* explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_NE(explorer, nullptr);
  RECT r{};
  GetWindowRect(explorer->window, &r);
  const POINT grip{r.left + 5, r.top + 60};
  SendMessageW(explorer->window, WM_NCLBUTTONDOWN, HTCAPTION, Point(grip));
  for (int dy : {30, 200, 500}) {
    POINT at{grip.x + 100, grip.y + dy};
    ScreenToClient(GetCapture(), &at);
    SendMessageW(GetCapture(), WM_MOUSEMOVE, MK_LBUTTON, Point(at));
  }
  SendMessageW(GetCapture(), WM_LBUTTONUP, 0, 0);
  ASSERT_FALSE(DockWindow_IsDocked(explorer)) << "the explorer floats in the stored arrangement";
  ShowWindow(frame, SW_HIDE);

  FrameDocks_HoldFloatingWindows(nullptr);  // start-up, before the frame is made
  Reopen();
  ASSERT_FALSE(IsWindowVisible(frame));
  explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_NE(explorer, nullptr);
  EXPECT_FALSE(DockWindow_IsDocked(explorer));
  EXPECT_FALSE(IsWindowVisible(explorer->window)) << "no floating window stands alone before the frame";
  // A window opened by the steps after the frame's creation waits as well.
  DockWindow* later = DockWindow_Create(Docks(), 11, L"Opened later", RECT{300, 300, 600, 500});
  ASSERT_NE(later, nullptr);
  ASSERT_TRUE(IsWindowVisible(later->window));
  FrameDocks_HoldFloatingWindows(Context());
  for (const DockWindow* w : Docks()->windows) {
    if (!(w->flags & DOCKF_ATTACHED)) EXPECT_FALSE(IsWindowVisible(w->window)) << "kind " << w->kind;
  }
  ShowWindow(frame, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(explorer->window)) << "shown with the frame";
  EXPECT_TRUE(IsWindowVisible(later->window));
  DestroyWindow(later->window);
  // Once the frame has shown nothing is held any more.
  ShowWindow(frame, SW_HIDE);
  Reopen();
  explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_NE(explorer, nullptr);
  EXPECT_TRUE(IsWindowVisible(explorer->window));
}

// A docked window that may no longer dock stays attached to the frame; the
// stored arrangement brings it back there after a restart.
TEST_F(FrameDocksTest, AnAttachedWindowIsStoredAtCloseAndRestoredInTheFrame) {
  DockWindow* trimmer = DockManager_FindKind(Docks(), 2);
  ASSERT_NE(trimmer, nullptr);
  const RECT docked = ChildRect(trimmer->window);
  SendMessageW(trimmer->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
  ASSERT_EQ(trimmer->flags & DOCKF_STATE_MASK, DOCKF_ATTACHED);
  EXPECT_EQ(GetParent(trimmer->window), frame);
  const DockLayoutTree before = DockLayout_Capture(Docks());
  ASSERT_EQ(before.attached.size(), 1u);
  EXPECT_EQ(before.attached[0].kind, 2);
  EXPECT_TRUE(EqualRect(&before.attached[0].rect, &docked));
  Reopen();
  EXPECT_EQ(DockLayout_Capture(Docks()), before);
  trimmer = DockManager_FindKind(Docks(), 2);
  ASSERT_NE(trimmer, nullptr);
  EXPECT_EQ(trimmer->flags & DOCKF_STATE_MASK, DOCKF_ATTACHED);
  EXPECT_EQ(GetParent(trimmer->window), frame);
  // And once more, unchanged.
  Reopen();
  EXPECT_EQ(DockLayout_Capture(Docks()), before);
}

// Stored records that must not be applied: each gives the default set.
TEST_F(FrameDocksTest, DamagedStoredWindowSetsGiveTheDefault) {
  // A sound record of its own: mixer alone docked, explorer floating.
  WindowSet good{};
  good.dockHeight = 300;
  good.dockAtTop = 1;
  good.entries[3] = WindowSetEntry{CMD_VIEW_MIXER, kDockStateDocked, 0x5, DockWordB(1, 0, 0, true), 126, 320, 1, 1, 200, 300};
  good.entries[1] = WindowSetEntry{CMD_VIEW_EXPLORER, DOCKF_ALLOWED, kDockWordNoSlot, 0, 300, 200, 100, 400, 400, 600};
  ASSERT_TRUE(WindowSet_IsSound(good));
  auto bytesOf = [](const WindowSet& set) {
    const auto* p = reinterpret_cast<const uint8_t*>(&set);
    return std::vector<uint8_t>(p, p + sizeof(set));
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  const std::vector<uint8_t> goodBytes = bytesOf(good);
  cases.push_back({"one byte short", std::vector<uint8_t>(goodBytes.begin(), goodBytes.end() - 1)});
  std::vector<uint8_t> longer = goodBytes;
  longer.push_back(0);
  cases.push_back({"one byte long", longer});
  cases.push_back({"a version-3 size", std::vector<uint8_t>(1112, 0)});
  auto damaged = [&](const char* what, auto change) {
    WindowSet set = good;
    change(set);
    cases.push_back({what, bytesOf(set)});
  };
  damaged("another kind's command", [](WindowSet& s) { s.entries[3].command = CMD_VIEW_VIDEO_PREVIEW; });
  damaged("a command for the timeline slot of another kind", [](WindowSet& s) { s.entries[22].command = CMD_VIEW_EXPLORER; });
  damaged("an inverted floating rectangle", [](WindowSet& s) { std::swap(s.entries[1].left, s.entries[1].right); });
  damaged("a coordinate out of range", [](WindowSet& s) { s.entries[1].bottom = 0x7FFFFFFF; });
  damaged("a negative floating size", [](WindowSet& s) { s.entries[3].floatWidth = -5; });
  damaged("an attached window without a rectangle", [](WindowSet& s) {
    s.entries[2] = WindowSetEntry{CMD_VIEW_TRIMMER, DOCKF_ATTACHED, 0, 0, 300, 200, 40, 40, 40, 300};
  });
  damaged("an attached window out of range", [](WindowSet& s) {
    s.entries[2] = WindowSetEntry{CMD_VIEW_TRIMMER, DOCKF_ATTACHED, 0, 0, 300, 200, 40, 40, 100000, 300};
  });
  damaged("a placement to apply without its length", [](WindowSet& s) {
    s.applyPlacement = 1;
    s.placement.length = 0;
  });
  damaged("a negative dock height", [](WindowSet& s) { s.dockHeight = -1; });
  damaged("a time display entry with a command", [](WindowSet& s) { s.timeDisplay.command = CMD_VIEW_EXPLORER; });
  damaged("two columns at one left edge", [](WindowSet& s) {
    s.entries[2] = WindowSetEntry{CMD_VIEW_TRIMMER, kDockStateDocked, 0x5, DockWordB(1, 1, 0, true), 100, 100, 1, 1, 50, 50};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame_Teardown(g_appState.instance);  // stores its own arrangement first
    ASSERT_EQ(QzSetMetricBinary(key, kWindowSetMetric, c.bytes.data(), static_cast<DWORD>(c.bytes.size())), S_OK);
    frame = Frame_Create(g_appState.instance, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Shape(DockLayout_Capture(Docks())), kDefaultShape);
  }
  // The sound record itself is applied.
  Frame_Teardown(g_appState.instance);
  ASSERT_EQ(QzSetMetricBinary(key, kWindowSetMetric, &good, sizeof(good)), S_OK);
  frame = Frame_Create(g_appState.instance, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Shape(DockLayout_Capture(Docks())), (std::vector<std::vector<int>>{{3, 3}, {1}}));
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

// A double click on the splitter minimises the dock area and brings it back;
// one on the frame's own surface above it opens the toolbar customisation.
// "View.MinimizeDock" does what the splitter does, and activating a docked
// window brings the area back.
TEST_F(FrameDocksTest, DoubleClicksAndTheMinimiseCommandToggleTheDockArea) {
  const int split = Context()->layout.upperSplit;
  RECT strip{};
  ASSERT_EQ(Frame_GetDockSplitterRect(&strip), S_OK);
  EXPECT_EQ(strip.top, split - 2);
  EXPECT_EQ(strip.bottom, split + 2);
  SendMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(POINT{400, split + 1}));
  SendMessageW(frame, WM_LBUTTONUP, 0, Point(POINT{400, split + 1}));
  EXPECT_TRUE(Context()->layoutValues.dockMinimized);
  EXPECT_EQ(GetCapture(), nullptr);
  const int minimizedSplit = Context()->layout.upperSplit;
  EXPECT_LT(minimizedSplit, split);
  SendMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(POINT{400, minimizedSplit + 1}));
  EXPECT_FALSE(Context()->layoutValues.dockMinimized);
  EXPECT_EQ(Context()->layout.upperSplit, split);

  EXPECT_EQ(Send(CMD_VIEW_MINIMIZE_DOCK).result, S_OK);
  EXPECT_TRUE(Context()->layoutValues.dockMinimized);
  DockWindow* explorer = DockManager_FindKind(Docks(), 1);  // a hidden tab of the first column
  ASSERT_NE(explorer, nullptr);
  auto shown = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };  // the frame itself is hidden
  ASSERT_FALSE(shown(explorer->window));
  DockWindow_Activate(explorer);
  EXPECT_FALSE(Context()->layoutValues.dockMinimized);
  EXPECT_TRUE(shown(explorer->window));
  EXPECT_EQ(Docks()->selectedKind, 1);
  EXPECT_TRUE(Frame_IsKindInMainDockArea(Context(), 1));
  EXPECT_FALSE(Frame_IsKindFloating(Docks(), 1));

  // The customisation dialog is modal: the posted command is taken, not run.
  SendMessageW(frame, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(POINT{400, Context()->layoutValues.bandHeight / 2}));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), 33117u);
}

// A tool window's own placement metric brings it back floating or docked.
TEST_F(FrameDocksTest, APlacementMetricRestoresFloatingAndDockedWindows) {
  constexpr int kMetric = 19001;
  DockWindow* explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_TRUE(DockWindow_IsDocked(explorer));
  ASSERT_EQ(DockWindow_SavePlacement(explorer, kMetric), S_OK);
  const int column = DockArea_FindColumnOfWindow(Docks()->mainArea, explorer);
  DockWindow_Float(explorer, RECT{100, 400, 400, 600});
  ASSERT_FALSE(DockWindow_IsDocked(explorer));
  RECT stored{};
  ASSERT_EQ(DockWindow_LoadPlacement(explorer, kMetric, &stored), S_OK);
  EXPECT_TRUE(DockWindow_IsDocked(explorer));
  EXPECT_EQ(DockArea_FindColumnOfWindow(Docks()->mainArea, explorer), column);

  DockWindow_Float(explorer, RECT{100, 400, 400, 600});
  ASSERT_EQ(DockWindow_SavePlacement(explorer, kMetric), S_OK);
  DockArea_SelectTab(Docks()->mainArea, DockManager_FindKind(Docks(), 2), false);
  SetWindowPos(explorer->window, nullptr, 0, 0, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(DockWindow_LoadPlacement(explorer, kMetric, &stored), S_OK);
  EXPECT_FALSE(DockWindow_IsDocked(explorer));
  RECT now{};
  GetWindowRect(explorer->window, &now);
  EXPECT_EQ(now.left, 100);
  EXPECT_EQ(now.right - now.left, 300);
  EXPECT_TRUE(Frame_IsKindFloating(Docks(), 1));

  // Attached to the frame without docking: the record brings it back there
  // from the floating state, and the floating one back out of it.
  const RECT attachedAt{60, 120, 360, 320};
  ASSERT_EQ(DockWindow_AttachToFrame(explorer, attachedAt), 1);
  ASSERT_EQ(DockWindow_SavePlacement(explorer, kMetric + 1), S_OK);
  ASSERT_EQ(DockWindow_LoadPlacement(explorer, kMetric, &stored), S_OK);
  EXPECT_TRUE(Frame_IsKindFloating(Docks(), 1));
  GetWindowRect(explorer->window, &now);
  EXPECT_EQ(now.left, 100);
  ASSERT_EQ(DockWindow_LoadPlacement(explorer, kMetric + 1, &stored), S_OK);
  EXPECT_TRUE(DockWindow_IsAttachedToFrame(explorer));
  EXPECT_EQ(GetParent(explorer->window), frame);
  const RECT placed = ChildRect(explorer->window);
  EXPECT_TRUE(EqualRect(&placed, &attachedAt));
  ASSERT_EQ(DockWindow_LoadPlacement(explorer, kMetric, &stored), S_OK);
  EXPECT_TRUE(Frame_IsKindFloating(Docks(), 1));
  // Another size in the metric changes nothing.
  const uint8_t shorter[39] = {};
  ASSERT_EQ(QzSetMetricBinary(key, kMetric, shorter, sizeof(shorter)), S_OK);
  EXPECT_EQ(DockWindow_LoadPlacement(explorer, kMetric, &stored), S_FALSE);
  EXPECT_FALSE(DockWindow_IsDocked(explorer));
}


// The popup of the frame's menu bar that holds the command, opened as the system opens it.
HMENU OpenPopupWith(HWND frame, UINT id) {
  HMENU bar = GetMenu(frame);
  for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
    HMENU popup = GetSubMenu(bar, i);
    if (GetMenuState(popup, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
    return popup;
  }
  return nullptr;
}

// "View.StatusBar" hides the status bar, the main pane takes its room and the
// menu item loses its check; the preference follows, and a new frame starts
// without the bar until the command shows it again.
TEST_F(FrameDocksTest, TheStatusBarCommandGivesItsRoomToTheMainPane) {
  constexpr UINT kStatusBar = CMD_VIEW_STATUS_BAR;
  HWND bar = Context()->statusBar;
  ASSERT_NE(bar, nullptr);
  const int barHeight = Context()->layoutValues.statusHeight;
  ASSERT_GT(barHeight, 0);
  const RECT before = ChildRect(Context()->mainPane);
  HMENU view = OpenPopupWith(frame, kStatusBar);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(GetMenuState(view, kStatusBar, MF_BYCOMMAND) & MF_CHECKED);

  EXPECT_EQ(Send(kStatusBar).result, S_OK);
  EXPECT_FALSE(GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(g_shellPrefs.statusBarShown, 0);
  EXPECT_EQ(Context()->layoutValues.statusHeight, 0);
  EXPECT_EQ(ChildRect(Context()->mainPane).bottom, before.bottom + barHeight);
  OpenPopupWith(frame, kStatusBar);
  EXPECT_FALSE(GetMenuState(view, kStatusBar, MF_BYCOMMAND) & MF_CHECKED);

  Reopen();
  EXPECT_FALSE(GetWindowLongW(Context()->statusBar, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(Send(kStatusBar).result, S_OK);
  EXPECT_TRUE(GetWindowLongW(Context()->statusBar, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(g_shellPrefs.statusBarShown, 1);
  EXPECT_EQ(ChildRect(Context()->mainPane).bottom, before.bottom);
}

// "View.MinimizeAll" and "View.ToggleMinimizeAll" minimise the dock area and
// the track list together, and bring both back only when both were minimised.
TEST_F(FrameDocksTest, MinimiseAllTakesTheDockAreaAndTheTrackListTogether) {
  ASSERT_NE(Context()->timeline, nullptr);
  TrackListState* list = TrackList_GetState(Context()->timeline->ctx);
  ASSERT_NE(list, nullptr);
  struct Case {
    UINT command;
    bool dockBefore, listBefore, after;
  };
  const Case cases[] = {{CMD_VIEW_MINIMIZE_ALL, false, false, true}, {CMD_VIEW_MINIMIZE_ALL, true, false, true}, {CMD_VIEW_MINIMIZE_ALL, false, true, true},
                        {CMD_VIEW_MINIMIZE_ALL, true, true, false},  {CMD_VIEW_TOGGLE_MINIMIZE_ALL, false, false, true}, {CMD_VIEW_TOGGLE_MINIMIZE_ALL, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << " dock " << c.dockBefore << " list " << c.listBefore);
    Frame_SetDockMinimized(Context(), c.dockBefore);
    if ((list->minimized != FALSE) != c.listBefore) TrackView_ToggleTrackListMinimized(Context()->timeline->ctx);
    EXPECT_EQ(Send(c.command).result, S_OK);
    EXPECT_EQ(Context()->layoutValues.dockMinimized, c.after);
    EXPECT_EQ(list->minimized != FALSE, c.after);
  }
  if (list->minimized) TrackView_ToggleTrackListMinimized(Context()->timeline->ctx);
}

// CMD_VIEW_DOCK_AUTO_MINIMIZE switches the dock area's automatic minimising; switching it off
// brings a minimised dock area back. The window set keeps the switch.
TEST_F(FrameDocksTest, TheAutoMinimiseSwitchIsKeptByTheWindowSet) {
  constexpr UINT kAutoMinimize = CMD_VIEW_DOCK_AUTO_MINIMIZE;
  g_shellPrefs.dockAutoMinimize = 0;
  EXPECT_EQ(Send(kAutoMinimize).result, S_OK);
  EXPECT_EQ(g_shellPrefs.dockAutoMinimize, 1);
  EXPECT_FALSE(Context()->layoutValues.dockMinimized) << "switching it on leaves the area as it is";
  HMENU popup = OpenPopupWith(frame, kAutoMinimize);
  if (popup) EXPECT_TRUE(GetMenuState(popup, kAutoMinimize, MF_BYCOMMAND) & MF_CHECKED);

  WindowSet_Capture(Context());
  EXPECT_EQ(WindowSet_Current()->dockAutoMinimize, 1);
  const WindowSet stored = *WindowSet_Current();
  Frame_SetDockMinimized(Context(), true);
  EXPECT_EQ(Send(kAutoMinimize).result, S_OK);
  EXPECT_EQ(g_shellPrefs.dockAutoMinimize, 0);
  EXPECT_FALSE(Context()->layoutValues.dockMinimized);

  ASSERT_EQ(Frame_ApplyWindowSet(Context(), stored), S_OK);
  EXPECT_EQ(g_shellPrefs.dockAutoMinimize, 1);
  ASSERT_EQ(Frame_ResetWindowLayout(Context()), S_OK);
  EXPECT_EQ(g_shellPrefs.dockAutoMinimize, 0);
}

// The frame counts as large enough from the smallest usable size on.
TEST_F(FrameDocksTest, TheFrameIsLargeEnoughFromTheSmallestUsableSize) {
  struct Case {
    int width, height;
    bool large;
  };
  g_shellPrefs.minUsableWidth = 640;
  g_shellPrefs.minUsableHeight = 480;
  const Case cases[] = {{640, 480, true}, {1000, 700, true}, {639, 700, false}, {1000, 479, false}, {200, 100, false}};
  for (const Case& c : cases) {
    SetWindowPos(frame, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Frame_IsLargeEnough(), c.large) << c.width << " x " << c.height;
  }
  Frame_Teardown(g_appState.instance);
  EXPECT_FALSE(Frame_IsLargeEnough()) << "no frame";
  frame = Frame_Create(g_appState.instance, nullptr);
  ASSERT_NE(frame, nullptr);
}

}  // namespace

namespace {

// With the switch on, a press in the timeline minimises the dock area (the
// main pane hears it as the system tells ancestors of a pressed window:
// WM_PARENTNOTIFY); activating a docked tool window brings the area back.
// With the switch off presses change nothing.
TEST_F(FrameDocksTest, AutoMinimiseTakesTheDockAreaAwayWhileTheTimelineIsWorkedIn) {
  constexpr UINT kAutoMinimize = CMD_VIEW_DOCK_AUTO_MINIMIZE;
  HWND pane = Context()->mainPane;
  DockWindow* mixer = DockManager_FindKind(Docks(), 3);
  ASSERT_NE(mixer, nullptr);
  ASSERT_TRUE(DockWindow_IsDocked(mixer));
  const int open = ChildRect(Context()->mainPane).top;
  struct Case {
    bool switchOn;
    UINT event;
    bool minimizes;
  };
  const Case cases[] = {{false, WM_LBUTTONDOWN, false}, {true, WM_LBUTTONDOWN, true}, {true, WM_RBUTTONDOWN, true},
                        {true, WM_CREATE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.switchOn << " event " << c.event);
    if ((g_shellPrefs.dockAutoMinimize != 0) != c.switchOn) ASSERT_EQ(Send(kAutoMinimize).result, S_OK);
    SendMessageW(pane, WM_PARENTNOTIFY, MAKEWPARAM(c.event, 0), MAKELPARAM(200, 100));
    EXPECT_EQ(Context()->layoutValues.dockMinimized, c.minimizes);
    if (c.minimizes) EXPECT_LT(ChildRect(Context()->mainPane).top, open) << "the main pane takes the room";
    DockWindow_Activate(mixer);
    EXPECT_FALSE(Context()->layoutValues.dockMinimized) << "a docked window activated brings the area back";
    EXPECT_EQ(ChildRect(Context()->mainPane).top, open);
  }
  g_shellPrefs.dockAutoMinimize = 0;
}

}  // namespace

// The window in the frame's active-document slot receives the document
// window commands from the menu bar; "close all documents" closes it, and the
// slot empties when its window goes, so both commands become unavailable.
TEST_F(FrameDocksTest, TheActiveDocumentTakesTheDocumentCommandsUntilCloseAllEndsIt) {
  EXPECT_EQ(Frame_GetActiveDocumentWindow(), nullptr);
  EXPECT_EQ(CommandTable_State(CMD_VIEW_CLOSE_ALL_DOCUMENTS), COMMAND_UNAVAILABLE) << "no document window";
  DockWindow* explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_NE(explorer, nullptr);
  DockWindow_Float(explorer, RECT{100, 400, 400, 600});
  HWND window = explorer->window;
  Docks()->activeDocument = explorer;
  EXPECT_EQ(Frame_GetActiveDocumentWindow(), window);
  EXPECT_EQ(CommandTable_State(CMD_VIEW_CLOSE_ALL_DOCUMENTS), COMMAND_ENABLED);

  const uint32_t attachedBefore = explorer->flags & DOCKF_ATTACHED;
  EXPECT_EQ(Send(kDockSysFloat).result, S_OK);
  EXPECT_NE(explorer->flags & DOCKF_ATTACHED, attachedBefore) << "the float item of its system menu ran";

  EXPECT_EQ(Send(CMD_VIEW_CLOSE_ALL_DOCUMENTS).result, S_OK);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Docks()->activeDocument, nullptr) << "the slot forgets the destroyed window";
  EXPECT_EQ(Frame_GetActiveDocumentWindow(), nullptr);
  EXPECT_EQ(CommandTable_State(CMD_VIEW_CLOSE_ALL_DOCUMENTS), COMMAND_UNAVAILABLE);
  EXPECT_EQ(CommandTable_State(kDockSysFloat), COMMAND_UNAVAILABLE);
}

namespace {

// Whether `above` comes before `below` in the z-order of the top-level windows.
bool IsAbove(HWND above, HWND below) {
  for (HWND w = GetWindow(below, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (w == above) return true;
  return false;
}

}  // namespace

// A floating tool window is owned by the frame: when the frame comes to the
// front (a click in the timeline activates it) the tool window stays above
// it, whether it was opened floating or floated out of the dock area.
TEST_F(FrameDocksTest, FloatingToolWindowsStayAboveTheFrameWhenItIsClicked) {
  ShowWindow(frame, SW_SHOW);
  DockWindow* explorer = DockManager_FindKind(Docks(), 1);
  ASSERT_NE(explorer, nullptr);
  DockWindow_Float(explorer, RECT{100, 400, 400, 600});
  DockWindow* opened = DockManager_OpenKind(Docks(), 10, RECT{200, 200, 500, 400});
  ASSERT_NE(opened, nullptr);
  for (DockWindow* tool : {explorer, opened}) {
    SCOPED_TRACE(tool->kind);
    ASSERT_FALSE(DockWindow_IsDocked(tool));
    EXPECT_EQ(GetWindow(tool->window, GW_OWNER), frame);
    EXPECT_EQ(GetAncestor(tool->window, GA_ROOTOWNER), frame);
  }
  // The frame activated and brought to the top as a click on it does.
  SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(frame);
  SendMessageW(frame, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  for (DockWindow* tool : {explorer, opened}) {
    SCOPED_TRACE(tool->kind);
    EXPECT_TRUE(IsWindowVisible(tool->window));
    EXPECT_TRUE(IsAbove(tool->window, frame)) << "the floating window went behind the frame";
  }
}
