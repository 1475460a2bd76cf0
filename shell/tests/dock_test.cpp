// Tool windows docked, tabbed, torn off and floated by mouse messages sent to
// the real windows, checked through the resulting layout tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "shell/docking/dockarea.h"
#include "shell/docking/dockareas.h"
#include "shell/docking/dockclient.h"
#include "shell/docking/docksnap.h"
#include "shell/docking/docklayout.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docktabs.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/programstate.h"
#include "shell/layouts/windowset.h"
#include "shell/tests/dockhostfixture.h"
#include "ui/skinlook.h"

namespace {

using namespace dock_test;

enum Kind { kExplorer = 1, kTrimmer = 2, kMixer = 3, kPreview = 4 };

// Explorer and trimmer tabbed in the first column, mixer and video preview beside them.
DockLayoutTree ThreeColumns() {
  DockLayoutTree tree;
  tree.columns = {{1, kExplorer, {kExplorer, kTrimmer}}, {241, kMixer, {kMixer}}, {481, kPreview, {kPreview}}};
  return tree;
}

class DockTest : public DockHostTest {
 protected:
  // Drags a floating window by its caption so that its top-left corner lands at corner (screen).
  static void DragFloatingTo(DockWindow* w, POINT corner, WPARAM keys = MK_LBUTTON) {
    const POINT from = CaptionPoint(w->window);
    const RECT r = WindowRect(w->window);
    Drag(w->window, from, POINT{from.x + corner.x - r.left, from.y + corner.y - r.top}, keys);
  }
  DockWindow* Open(int kind) { return DockManager_OpenKind(manager, kind, kFloatRect); }
  DockLayoutTree Tree() const { return DockLayout_Capture(manager); }
  // The set describes the tree, and applied to other windows (three docked
  // columns) it gives the same arrangement back.
  void ExpectSetGivesTree(const WindowSet& set, const DockLayoutTree& tree) {
    DockLayoutTree fromSet;
    ASSERT_TRUE(WindowSet_ToTree(set, &fromSet));
    EXPECT_EQ(fromSet, tree);
    ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
    ASSERT_EQ(WindowSet_ApplyDocks(manager, set), S_OK);
    EXPECT_EQ(Tree(), tree);
  }
  static std::vector<int> FloatingKinds(const DockLayoutTree& tree) {
    std::vector<int> kinds;
    for (const auto& f : tree.floating) kinds.push_back(f.kind);
    return kinds;
  }
};

TEST_F(DockTest, DocksTabsAndTearsOffByMouse) {
  DockWindow* explorer = Open(kExplorer);
  ASSERT_NE(explorer, nullptr);
  EXPECT_EQ(SendMessageW(explorer->window, WM_NCHITTEST, 0, Point(CaptionPoint(explorer->window))), HTCAPTION);
  DragFloatingTo(explorer, POINT{2, 2});
  EXPECT_TRUE(DockWindow_IsDocked(explorer));
  EXPECT_EQ(GetParent(explorer->window), manager->mainArea->window);
  EXPECT_EQ(Tree().columns, (std::vector<DockLayoutColumn>{{1, kExplorer, {kExplorer}}}));

  DockWindow* mixer = Open(kMixer);
  DragFloatingTo(mixer, POINT{400, 10});
  EXPECT_EQ(Tree().columns, (std::vector<DockLayoutColumn>{{1, kExplorer, {kExplorer}}, {400, kMixer, {kMixer}}}));

  // Dropped near the second column's left edge: a tab there.
  DockWindow* trimmer = Open(kTrimmer);
  DragFloatingTo(trimmer, POINT{420, 5});
  EXPECT_EQ(Tree().columns,
            (std::vector<DockLayoutColumn>{{1, kExplorer, {kExplorer}}, {400, kTrimmer, {kMixer, kTrimmer}}}));
  EXPECT_TRUE(IsWindowVisible(trimmer->window));
  EXPECT_FALSE(IsWindowVisible(mixer->window));
  ASSERT_NE(manager->mainArea->columns[1].tabs, nullptr);

  // Pressing the mixer's tab shows it; dragging the tab away tears it off.
  HWND tabs = manager->mainArea->columns[1].tabs;
  RECT tab{};
  ASSERT_TRUE(DockTabs_GetTabRect(manager->mainArea, 1, 0, &tab));
  POINT onTab{tab.left + 5, tab.top + 3};
  ClientToScreen(tabs, &onTab);
  Press(tabs, onTab);
  EXPECT_TRUE(IsWindowVisible(mixer->window));
  MoveTo(POINT{onTab.x + 10, onTab.y + 10});  // inside the tear-off distance: still docked
  EXPECT_TRUE(DockWindow_IsDocked(mixer));
  MoveTo(POINT{onTab.x + 60, onTab.y + 200});
  MoveTo(POINT{onTab.x + 60, onTab.y + 260});
  Release(POINT{onTab.x + 60, onTab.y + 260});
  EXPECT_FALSE(DockWindow_IsDocked(mixer));
  EXPECT_FALSE(GetWindowLongW(mixer->window, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetAncestor(mixer->window, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetCapture(), nullptr);
  DockLayoutTree tree = Tree();
  EXPECT_EQ(tree.columns, (std::vector<DockLayoutColumn>{{1, kExplorer, {kExplorer}}, {400, kTrimmer, {kTrimmer}}}));
  EXPECT_EQ(FloatingKinds(tree), std::vector<int>{kMixer});
  EXPECT_EQ(manager->mainArea->columns[1].tabs, nullptr);

  // The explorer's gripper below its buttons is a caption: dragging it tears the window off
  // and the trimmer's column takes the whole area.
  const RECT er = WindowRect(explorer->window);
  const POINT grip{er.left + 5, er.top + 60};
  EXPECT_EQ(SendMessageW(explorer->window, WM_NCHITTEST, 0, Point(grip)), HTCAPTION);
  Drag(explorer->window, grip, POINT{grip.x + 80, grip.y + 300});
  tree = Tree();
  EXPECT_EQ(tree.columns, (std::vector<DockLayoutColumn>{{1, kTrimmer, {kTrimmer}}}));
  EXPECT_EQ(FloatingKinds(tree), (std::vector<int>{kExplorer, kMixer}));
  RECT area{};
  GetClientRect(manager->mainArea->window, &area);
  EXPECT_EQ(WindowRect(trimmer->window).right, area.right - 1);
}

TEST_F(DockTest, CtrlHeldOrFarFromTheAreaNeverDocks) {
  struct Case {
    POINT corner;
    WPARAM keys;
  };
  const Case cases[] = {
      {{2, 2}, MK_LBUTTON | MK_CONTROL},  // Ctrl held over the area
      {{2, 120}, MK_LBUTTON},             // top too far below the area's top
      {{950, 2}, MK_LBUTTON},             // left of the area's right edge
  };
  for (const Case& c : cases) {
    DockWindow* w = Open(kPreview);
    ASSERT_NE(w, nullptr);
    DragFloatingTo(w, c.corner, c.keys);
    EXPECT_FALSE(DockWindow_IsDocked(w)) << c.corner.x << "," << c.corner.y;
    EXPECT_EQ(WindowRect(w->window).left, c.corner.x);
    EXPECT_TRUE(Tree().columns.empty());
    DestroyWindow(w->window);
  }
}

TEST_F(DockTest, GripperButtonsActOnlyWhenReleasedInsideTheirSquare) {
  DockWindow* mixer = Open(kMixer);
  DockWindow* explorer = Open(kExplorer);
  DragFloatingTo(explorer, POINT{2, 2});
  DragFloatingTo(mixer, POINT{400, 2});
  const RECT er = WindowRect(explorer->window);
  const POINT close{er.left + 7, er.top + 7};
  const POINT maximize{er.left + 7, er.top + 22};
  ASSERT_EQ(SendMessageW(explorer->window, WM_NCHITTEST, 0, Point(close)), HTCLOSE);
  ASSERT_EQ(SendMessageW(explorer->window, WM_NCHITTEST, 0, Point(maximize)), HTMAXBUTTON);

  Drag(explorer->window, maximize, POINT{maximize.x + 20, maximize.y});  // released outside
  EXPECT_FALSE(explorer->flags & DOCKF_MAXIMIZED);
  Drag(explorer->window, maximize, maximize);
  EXPECT_TRUE(explorer->flags & DOCKF_MAXIMIZED);
  EXPECT_EQ(manager->mainArea->columns[1].rect.right - manager->mainArea->columns[1].rect.left, kDockColumnMinWidth);
  Drag(explorer->window, maximize, maximize);
  EXPECT_EQ(Tree().columns, (std::vector<DockLayoutColumn>{{1, kExplorer, {kExplorer}}, {400, kMixer, {kMixer}}}));

  Drag(explorer->window, close, POINT{close.x, close.y + 20});  // released outside
  EXPECT_NE(DockManager_FindKind(manager, kExplorer), nullptr);
  Drag(explorer->window, close, close);
  EXPECT_EQ(DockManager_FindKind(manager, kExplorer), nullptr);
  EXPECT_EQ(Tree().columns, (std::vector<DockLayoutColumn>{{1, kMixer, {kMixer}}}));
}

TEST_F(DockTest, MaximisingOneOfThreeColumnsLeavesTheOthersTheirMinimumAndRestores) {
  ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
  DockArea* area = manager->mainArea;
  ASSERT_EQ(area->columns.size(), 3u);
  std::vector<RECT> before;
  for (const DockColumn& c : area->columns) before.push_back(c.rect);
  DockWindow* mixer = DockManager_FindKind(manager, kMixer);
  SendMessageW(mixer->window, WM_SYSCOMMAND, kDockSysMaximize, 0);
  EXPECT_EQ(area->columns[0].rect.right - area->columns[0].rect.left, kDockColumnMinWidth);
  EXPECT_EQ(area->columns[2].rect.right - area->columns[2].rect.left, kDockColumnMinWidth);
  EXPECT_GT(area->columns[1].rect.right - area->columns[1].rect.left, 800);
  SendMessageW(mixer->window, WM_SYSCOMMAND, kDockSysMaximize, 0);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(EqualRect(&before[i], &area->columns[i].rect)) << i;
}

TEST_F(DockTest, SplitterDragKeepsBothColumnsAtLeastTheirMinimumWidth) {
  const int targets[] = {-500, 0, 100, 300, 600, 890, 2000};
  for (int target : targets) {
    ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
    DockArea* area = manager->mainArea;
    RECT strip{};
    ASSERT_EQ(DockArea_GetSplitterRect(area, 0, &strip), S_OK);
    POINT from{(strip.left + strip.right) / 2, 100};
    ClientToScreen(area->window, &from);
    POINT to{target, 100};
    ClientToScreen(area->window, &to);
    Drag(area->window, from, to);
    EXPECT_EQ(GetCapture(), nullptr);
    for (const DockColumn& c : area->columns) EXPECT_GE(c.rect.right - c.rect.left, kDockColumnMinWidth) << target;
    const int left = area->columns[1].rect.left;
    if (target > 20 && target < 400) EXPECT_NEAR(left, target, 4) << target;
  }
  RECT unused{};
  EXPECT_EQ(DockArea_GetSplitterRect(manager->mainArea, 2, &unused), E_INVALIDARG);
}

TEST_F(DockTest, WindowSetRoundTripsThroughTheWindows) {
  DockLayoutTree tree;
  tree.columns = {{1, kTrimmer, {kExplorer, kTrimmer}}, {300, kPreview, {kPreview}}, {620, 9, {9, 7}}};
  tree.floating = {{kMixer, RECT{100, 350, 420, 520}}, {12, RECT{500, 340, 800, 590}}};
  ASSERT_EQ(DockLayout_Apply(manager, tree), S_OK);
  WindowSet set{};
  WindowSet_CaptureDocks(manager, &set);
  EXPECT_EQ(set.entries[kMixer].command, 32221u);
  EXPECT_EQ(set.entries[kMixer].right - set.entries[kMixer].left, 320);
  EXPECT_EQ(set.entries[kTrimmer].flags & kDockStateDocked, kDockStateDocked);
  EXPECT_EQ(set.entries[kDockLastToolKind].command, 0u);
  ExpectSetGivesTree(set, tree);
  EXPECT_TRUE(IsWindowVisible(DockManager_FindKind(manager, kTrimmer)->window));
  EXPECT_FALSE(IsWindowVisible(DockManager_FindKind(manager, kExplorer)->window));
  // Applying three columns afterwards closes the windows it does not name.
  ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
  EXPECT_EQ(Tree(), ThreeColumns());
  EXPECT_EQ(DockManager_FindKind(manager, 12), nullptr);
  EXPECT_EQ(DockManager_FindKind(manager, 9), nullptr);
}

// Windows attached to the main window without docking, and floating ones
// that may not dock, keep their state through the tree and the window set,
// whatever state the windows were in before.
TEST_F(DockTest, AttachedAndNonDockingWindowsRoundTripThroughTheTreeAndTheWindowSet) {
  DockLayoutTree tree;
  tree.columns = {{1, kTrimmer, {kExplorer, kTrimmer}}};
  tree.floating = {{kMixer, RECT{100, 350, 420, 520}, false}, {12, RECT{500, 340, 800, 590}}};
  tree.attached = {{kPreview, RECT{40, 320, 340, 520}}, {9, RECT{600, 20, 880, 200}}};
  ASSERT_EQ(DockLayout_Apply(manager, tree), S_OK);
  EXPECT_EQ(Tree(), tree);
  DockWindow* preview = DockManager_FindKind(manager, kPreview);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->flags & DOCKF_STATE_MASK, DOCKF_ATTACHED);
  EXPECT_EQ(GetParent(preview->window), host);
  EXPECT_EQ(GetWindowLongW(preview->window, GWL_STYLE) & (WS_CHILD | WS_POPUP), WS_CHILD);
  EXPECT_EQ(DockManager_FindKind(manager, kMixer)->flags & DOCKF_STATE_MASK, 0u);

  WindowSet set{};
  WindowSet_CaptureDocks(manager, &set);
  const WindowSetEntry& e = set.entries[kPreview];
  EXPECT_EQ(e.command, 32222u);
  EXPECT_EQ(e.flags & DOCKF_STATE_MASK, DOCKF_ATTACHED);
  EXPECT_EQ((std::vector<int32_t>{e.left, e.top, e.right, e.bottom}), (std::vector<int32_t>{40, 320, 340, 520}))
      << "the frame's client coordinates";
  EXPECT_EQ(e.floatWidth, preview->floatRect.right - preview->floatRect.left) << "the size it floats at again";
  EXPECT_GT(e.floatWidth, 0);
  // Also from other states (the preview docked, the mixer docked).
  ExpectSetGivesTree(set, tree);
  // Attached windows dock again when a tree docks them.
  ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
  EXPECT_EQ(Tree(), ThreeColumns());
  EXPECT_EQ(GetParent(DockManager_FindKind(manager, kPreview)->window), manager->mainArea->window);

  // Attached entries that cannot be placed make the set unsound.
  struct Case {
    const char* what;
    RECT rect;
  };
  const Case damaged[] = {{"inverted", {340, 320, 40, 520}}, {"empty", {40, 320, 40, 320}},
                          {"out of range", {40, 320, 340, 70000}}};
  for (const Case& c : damaged) {
    WindowSet bad = set;
    bad.entries[kPreview].left = c.rect.left;
    bad.entries[kPreview].top = c.rect.top;
    bad.entries[kPreview].right = c.rect.right;
    bad.entries[kPreview].bottom = c.rect.bottom;
    EXPECT_FALSE(WindowSet_IsSound(bad)) << c.what;
    EXPECT_EQ(WindowSet_ApplyDocks(manager, bad), kDockLayoutDamaged) << c.what;
    EXPECT_EQ(Tree(), ThreeColumns()) << c.what << ": nothing changed";
  }
}

static bool SameRect(RECT a, RECT b) { return EqualRect(&a, &b) != FALSE; }

static void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A tool window dropped onto another floating one forms an additional dock
// area in that window's place; further windows dock into it; when all but one
// have left, the last floats where the area was and the area goes.
TEST_F(DockTest, DroppingOnAFloatingWindowFormsAnAreaThatGoesWithItsLastWindow) {
  DockWindow* explorer = Open(kExplorer);
  DockWindow* trimmer = DockManager_OpenKind(manager, kTrimmer, RECT{620, 330, 860, 450});
  DockWindow* mixer = DockManager_OpenKind(manager, kMixer, RECT{620, 460, 860, 590});
  ASSERT_TRUE(explorer && trimmer && mixer);
  const RECT explorerRect = WindowRect(explorer->window);
  POINT explorerClient{0, 0};
  ClientToScreen(explorer->window, &explorerClient);

  // Near the target's left edge: a tab of its column.
  DragFloatingTo(trimmer, POINT{explorerClient.x + 5, explorerClient.y + 2});
  ASSERT_NE(manager->additional[1], nullptr);
  DockArea* area = manager->additional[1];
  EXPECT_TRUE(DockWindow_IsDocked(explorer));
  EXPECT_TRUE(DockWindow_IsDocked(trimmer));
  EXPECT_EQ(GetParent(trimmer->window), area->window);
  EXPECT_TRUE(SameRect(explorerRect, WindowRect(area->container))) << "the area takes the target's place";
  DockLayoutTree tree = Tree();
  EXPECT_TRUE(tree.columns.empty());
  ASSERT_EQ(tree.areas.size(), 1u);
  EXPECT_EQ(tree.areas[0].index, 1);
  EXPECT_EQ(tree.areas[0].columns, (std::vector<DockLayoutColumn>{{1, kTrimmer, {kExplorer, kTrimmer}}}));

  // Well right of the column's left edge: a column of its own.
  POINT areaClient{0, 0};
  ClientToScreen(area->window, &areaClient);
  DragFloatingTo(mixer, POINT{areaClient.x + 150, areaClient.y + 2});
  tree = Tree();
  ASSERT_EQ(tree.areas.size(), 1u);
  ASSERT_EQ(tree.areas[0].columns.size(), 2u);
  EXPECT_EQ(tree.areas[0].columns[1].kinds, std::vector<int>{kMixer});
  EXPECT_TRUE(FloatingKinds(tree).empty());

  // The window set keeps the area and gives it back.
  WindowSet set{};
  WindowSet_CaptureDocks(manager, &set);
  EXPECT_EQ(DockWordA_Area(set.entries[kMixer].dockA), 1);
  EXPECT_TRUE(SameRect(set.areaRects[0], explorerRect));
  DockLayoutTree fromSet;
  ASSERT_TRUE(WindowSet_ToTree(set, &fromSet));
  EXPECT_EQ(fromSet, tree);
  ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
  EXPECT_EQ(manager->additional[1], nullptr);
  ASSERT_EQ(WindowSet_ApplyDocks(manager, set), S_OK);
  EXPECT_EQ(Tree(), tree);
  // A stored area without its rectangle does not hold together.
  WindowSet damaged = set;
  damaged.areaRects[0] = RECT{};
  EXPECT_FALSE(WindowSet_IsSound(damaged));

  // Tearing off two of the three: the last floats in the area's place.
  area = manager->additional[1];
  ASSERT_NE(area, nullptr);
  const RECT areaRect = WindowRect(area->container);
  for (int kind : {kMixer, kTrimmer}) {
    DockWindow* w = DockManager_FindKind(manager, kind);
    ASSERT_TRUE(DockWindow_IsDocked(w)) << kind;
    const RECT r = WindowRect(w->window);
    const POINT grip{r.left + 5, r.top + 40};
    Drag(w->window, grip, POINT{grip.x - 300, grip.y - 250});
    Pump();
    EXPECT_FALSE(DockWindow_IsDocked(w)) << kind;
  }
  tree = Tree();
  EXPECT_TRUE(tree.areas.empty());
  EXPECT_EQ(manager->additional[1], nullptr);
  EXPECT_EQ(FloatingKinds(tree), (std::vector<int>{kExplorer, kTrimmer, kMixer}));
  DockWindow* last = DockManager_FindKind(manager, kExplorer);
  EXPECT_TRUE(SameRect(areaRect, WindowRect(last->window)));
}

// Random runs of opening, dragging, tearing off, tab presses and closing, all
// by mouse messages; after every step the area's columns and the layout tree
// must be sound.
TEST_F(DockTest, RandomMouseRunsKeepTheLayoutSound) {
  for (const uint32_t seed : {3u, 17u, 256u, 4711u, 65537u}) {
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    for (int step = 0; step < 40; ++step) {
      const int action = pick(5);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step << " action " << action);
      std::vector<DockWindow*> windows = manager->windows;
      if (action == 0 || windows.empty()) {
        Open(1 + pick(8));
      } else {
        DockWindow* w = windows[pick(static_cast<int>(windows.size()))];
        if (!DockWindow_IsDocked(w)) {
          if (action == 4) DestroyWindow(w->window);
          else DragFloatingTo(w, POINT{pick(950) - 20, pick(200) - 30});
        } else if (action == 1 || action == 2) {
          if (!IsWindowVisible(w->window)) DockArea_SelectTab(manager->mainArea, w, false);
          const RECT r = WindowRect(w->window);
          const POINT grip{r.left + 5, r.top + 40};
          Drag(w->window, grip, POINT{grip.x + pick(200), grip.y + 30 + pick(300)});
        } else if (action == 3) {
          const int c = DockArea_FindColumnOfWindow(manager->mainArea, w);
          RECT tab{};
          if (DockTabs_GetTabRect(manager->mainArea, c, 0, &tab)) {
            POINT at{(tab.left + tab.right) / 2, tab.top + 3};
            ClientToScreen(manager->mainArea->columns[c].tabs, &at);
            Press(manager->mainArea->columns[c].tabs, at);
            Release(at);
          }
        } else {
          const RECT r = WindowRect(w->window);
          Drag(w->window, POINT{r.left + 7, r.top + 7}, POINT{r.left + 7, r.top + 7});  // the close button
        }
      }
      ASSERT_EQ(GetCapture(), nullptr) << "seed " << seed << " step " << step;
      const DockArea* area = manager->mainArea;
      RECT client{};
      GetClientRect(area->window, &client);
      size_t docked = 0;
      int previousRight = -kDockSplitterWidth;
      for (const DockColumn& c : area->columns) {
        ASSERT_FALSE(c.windows.empty()) << "seed " << seed << " step " << step;
        EXPECT_GE(c.rect.right - c.rect.left, kDockColumnMinWidth) << "seed " << seed << " step " << step;
        EXPECT_GE(c.rect.left, previousRight + kDockSplitterWidth) << "seed " << seed << " step " << step;
        EXPECT_LE(c.rect.right, client.right) << "seed " << seed << " step " << step;
        EXPECT_EQ(c.tabs != nullptr, c.windows.size() > 1) << "seed " << seed << " step " << step;
        for (const DockWindow* w : c.windows) {
          EXPECT_TRUE(DockWindow_IsDocked(w)) << "seed " << seed << " step " << step;
          EXPECT_EQ(IsWindowVisible(w->window) != FALSE, w == c.active) << "seed " << seed << " step " << step;
        }
        previousRight = c.rect.right;
        docked += c.windows.size();
      }
      EXPECT_EQ(docked, area->docked.size()) << "seed " << seed << " step " << step;
      const DockLayoutTree tree = Tree();
      ASSERT_TRUE(DockLayout_IsValid(tree)) << "seed " << seed << " step " << step;
      WindowSet set{};
      WindowSet_CaptureDocks(manager, &set);
      DockLayoutTree fromSet;
      ASSERT_TRUE(WindowSet_IsSound(set)) << "seed " << seed << " step " << step;
      ASSERT_TRUE(WindowSet_ToTree(set, &fromSet)) << "seed " << seed << " step " << step;
      EXPECT_EQ(fromSet, tree) << "seed " << seed << " step " << step;
    }
    while (!manager->windows.empty()) DestroyWindow(manager->windows.back()->window);
  }
}

// Tabs follow the mouse along their strip: each drag is a table row of the
// tab pressed and the tab it is dropped on, with the column's order after it.
// The windows stay docked and their tab numbers follow the new order.
TEST_F(DockTest, TabsReorderByDraggingThemAlongTheStrip) {
  DockLayoutTree tree;
  tree.columns = {{1, kExplorer, {kExplorer, kTrimmer, kMixer}}};
  ASSERT_EQ(DockLayout_Apply(manager, tree), S_OK);
  DockArea* area = manager->mainArea;
  ASSERT_EQ(area->columns.size(), 1u);
  struct Case {
    int from, to;
    std::vector<int> order;
  };
  const Case cases[] = {{0, 2, {kTrimmer, kMixer, kExplorer}},
                        {2, 0, {kExplorer, kTrimmer, kMixer}},
                        {1, 2, {kExplorer, kMixer, kTrimmer}},
                        {1, 1, {kExplorer, kMixer, kTrimmer}},
                        {2, 0, {kTrimmer, kExplorer, kMixer}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << c.from << " to " << c.to);
    HWND strip = area->columns[0].tabs;
    ASSERT_NE(strip, nullptr);
    RECT from{}, to{};
    ASSERT_TRUE(DockTabs_GetTabRect(area, 0, c.from, &from));
    ASSERT_TRUE(DockTabs_GetTabRect(area, 0, c.to, &to));
    POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
    POINT drop{(to.left + to.right) / 2, press.y};
    ClientToScreen(strip, &press);
    ClientToScreen(strip, &drop);
    DockWindow* held = area->columns[0].windows[c.from];
    Drag(strip, press, drop);
    EXPECT_EQ(GetCapture(), nullptr);
    std::vector<int> order;
    for (const DockWindow* w : area->columns[0].windows) {
      order.push_back(w->kind);
      EXPECT_TRUE(DockWindow_IsDocked(w));
      EXPECT_EQ(DockWordB_Tab(w->dockB), static_cast<int>(order.size()) - 1) << "kind " << w->kind;
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(area->columns[0].active, held) << "the dragged tab is shown";
    EXPECT_EQ(Tree().columns[0].kinds, c.order);
  }
}

// A tab asked to flash alternates with its flash colour on each step of the
// strip's timer: three times for request 1, until request 3 for request 2.
// Request 0 gives the column's screen rectangle; a kind not in the area is not found.
TEST_F(DockTest, TabsFlashWhenAskedAndStopWhenTold) {
  ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
  DockArea* area = manager->mainArea;
  DockWindow* trimmer = DockManager_FindKind(manager, kTrimmer);
  HWND strip = area->columns[0].tabs;
  ASSERT_NE(strip, nullptr);
  auto step = [&] { SendMessageW(strip, WM_TIMER, kDockFlashTimer, 0); };

  ASSERT_EQ(DockArea_GetWindowInfo(area, kTrimmer, DOCKINFO_FLASH, nullptr), S_OK);
  std::vector<bool> lit;
  for (int i = 0; i < 8; ++i) {
    step();
    lit.push_back(trimmer->tabLit);
  }
  EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false, true, false, false, false}));
  EXPECT_EQ(trimmer->tabFlashes, 0);

  ASSERT_EQ(DockArea_GetWindowInfo(area, kTrimmer, DOCKINFO_FLASH_UNTIL_STOPPED, nullptr), S_OK);
  for (int i = 0; i < 21; ++i) step();
  EXPECT_TRUE(trimmer->tabLit) << "still flashing after 21 steps";
  ASSERT_EQ(DockArea_GetWindowInfo(area, kTrimmer, DOCKINFO_STOP_FLASHING, nullptr), S_OK);
  EXPECT_FALSE(trimmer->tabLit);
  step();
  EXPECT_FALSE(trimmer->tabLit);

  RECT column{};
  ASSERT_EQ(DockArea_GetWindowInfo(area, kMixer, DOCKINFO_COLUMN_RECT, &column), S_OK);
  RECT expected = area->columns[1].rect;
  MapWindowPoints(area->window, nullptr, reinterpret_cast<POINT*>(&expected), 2);
  EXPECT_TRUE(EqualRect(&column, &expected));
  EXPECT_EQ(DockArea_GetWindowInfo(area, 9, DOCKINFO_FLASH, nullptr), kDockKindNotInArea);
  EXPECT_EQ(DockArea_GetWindowInfo(area, kMixer, 7, nullptr), E_INVALIDARG);
  EXPECT_EQ(DockArea_GetWindowInfo(area, kMixer, DOCKINFO_COLUMN_RECT, nullptr), E_POINTER);
}

// A window that forwards its keys hands every key message to the main window;
// one that does not keeps them.
TEST_F(DockTest, KeysOfAForwardingWindowGoToTheMainWindow) {
  static std::vector<UINT> heard;
  heard.clear();
  const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(host, GWLP_WNDPROC));
  SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m >= WM_KEYFIRST && m <= WM_KEYLAST) heard.push_back(m);
    return DefWindowProcW(w, m, wp, lp);
  }));
  DockWindow* explorer = Open(kExplorer);
  ASSERT_NE(explorer, nullptr);
  const UINT keys[] = {WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};
  for (UINT key : keys) SendMessageW(explorer->window, key, 'A', 1);
  EXPECT_TRUE(heard.empty());
  explorer->flags |= DOCKF_FORWARD_KEYS;
  for (UINT key : keys) SendMessageW(explorer->window, key, 'A', 1);
  EXPECT_EQ(heard, std::vector<UINT>(std::begin(keys), std::end(keys)));
  SetWindowLongPtrW(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

// While a drag would dock the window where it stands, the window is outlined;
// dragged away from every area it is not, and dropping ends the outline.
TEST_F(DockTest, ADockingDragOutlinesTheWindowOnlyOverADockArea) {
  DockWindow* explorer = Open(kExplorer);
  ASSERT_NE(explorer, nullptr);
  const POINT from = CaptionPoint(explorer->window);
  Press(explorer->window, from);
  EXPECT_FALSE(DockWindow_IsDockingDrag(explorer));
  const RECT r = WindowRect(explorer->window);
  const POINT overArea{from.x + 50 - r.left, from.y + 20 - r.top};
  for (int i = 1; i <= 4; ++i) MoveTo(POINT{from.x + (overArea.x - from.x) * i / 4, from.y + (overArea.y - from.y) * i / 4});
  EXPECT_TRUE(DockWindow_IsDockingDrag(explorer));
  MoveTo(from);
  EXPECT_FALSE(DockWindow_IsDockingDrag(explorer)) << "back where it floats";
  MoveTo(overArea);
  EXPECT_TRUE(DockWindow_IsDockingDrag(explorer));
  Release(overArea);
  EXPECT_FALSE(DockWindow_IsDockingDrag(explorer));
  EXPECT_TRUE(DockWindow_IsDocked(explorer));
}

// A window made with a client child: the child fills the client area in every
// state, its messages reach the window's client handler (with 1860 while the
// pointer is over it and nothing holds the capture), and its keys go on to the
// main window when the window forwards keys.
TEST_F(DockTest, TheClientChildFillsTheClientAreaAndTakesItsMessages) {
  struct Heard {
    std::vector<UINT> messages;
  } heard;
  DockWindow* w = DockWindow_CreateWithFlags(manager, kMixer, L"Mixer", kFloatRect, DOCKF_ALLOWED | DOCKF_CLIENT_CHILD);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->client, nullptr);
  wchar_t name[64] = {};
  GetClassNameW(w->client, name, 64);
  EXPECT_STREQ(name, kDockClientClassName);
  w->clientData = &heard;
  w->clientHandler = [](DockWindow* record, HWND client, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_LBUTTONDOWN || message == kDockClientMouseOverMessage || message == WM_KEYDOWN) {
      static_cast<Heard*>(record->clientData)->messages.push_back(message);
    }
    return DefWindowProcW(client, message, wParam, lParam);
  };
  auto fills = [&] {
    RECT outer{}, inner{};
    GetClientRect(w->window, &outer);
    GetWindowRect(w->client, &inner);
    MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&inner), 2);
    return EqualRect(&outer, &inner) != FALSE;
  };
  EXPECT_TRUE(fills());
  SetWindowPos(w->window, nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(fills()) << "follows a resize";
  RECT client{};
  GetClientRect(manager->mainArea->window, &client);
  ASSERT_EQ(DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(0, 0), 0, &client), 1);
  EXPECT_EQ(GetParent(w->client), w->window);
  EXPECT_TRUE(fills()) << "docked";
  RECT r{};
  GetWindowRect(w->client, &r);
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(SendMessageW(w->client, WM_NCHITTEST, 0, Point(centre)), HTCLIENT);
  SendMessageW(w->client, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(w->client, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  SendMessageW(w->client, WM_KEYDOWN, 'A', 1);
  EXPECT_EQ(heard.messages, (std::vector<UINT>{kDockClientMouseOverMessage, WM_LBUTTONDOWN, WM_KEYDOWN}));
  heard.messages.clear();
  w->flags |= DOCKF_FORWARD_KEYS;
  SendMessageW(w->client, WM_KEYDOWN, 'A', 1);
  EXPECT_TRUE(heard.messages.empty()) << "forwarded to the main window";
}

// A cover lies over the whole client area, keeps the focus with the main
// window and makes a small-caption window drag by any point.
TEST_F(DockTest, ACoverLiesOverTheClientAreaAndKeepsTheFocusWithTheMainWindow) {
  DockWindow* w = DockWindow_CreateToolWindow(manager, kPreview, L"Video Preview", kFloatRect, true);
  ASSERT_NE(w, nullptr);
  HWND cover = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  RECT frame = WindowRect(w->window);
  const POINT inside{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
  EXPECT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(inside)), HTCLIENT);
  EXPECT_EQ(DockWindow_SetCover(w, w->window), E_INVALIDARG);
  ASSERT_EQ(DockWindow_SetCover(w, cover), S_OK);
  EXPECT_EQ(GetParent(cover), w->window);
  RECT client{}, covered{};
  GetClientRect(w->window, &client);
  GetWindowRect(cover, &covered);
  MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&covered), 2);
  EXPECT_TRUE(EqualRect(&client, &covered));
  EXPECT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(inside)), HTCAPTION);
  SetActiveWindow(host);
  SetFocus(w->window);
  EXPECT_EQ(GetFocus(), host);
  SetWindowPos(w->window, nullptr, 0, 0, 360, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(w->window, &client);
  GetWindowRect(cover, &covered);
  MapWindowPoints(nullptr, w->window, reinterpret_cast<POINT*>(&covered), 2);
  EXPECT_TRUE(EqualRect(&client, &covered)) << "follows a resize";
  ASSERT_EQ(DockWindow_SetCover(w, nullptr), S_OK);
  EXPECT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(inside)), HTCLIENT);
}

// The time display dragged near the timeline view's corner is taken by the
// view's snap: sized as the view says while the drag lasts, closed when
// dropped there, its own size back when the drag leaves; Ctrl never snaps.
TEST_F(DockTest, TheTimeDisplaySnapsToTheViewWithinFortyPixelsAndClosesThere) {
  struct View final : IDockCompanionSnap {
    int Snap(DockWindow*, RECT* moving) override { return DockSnap_CompanionRect(topLeft, companion, moving); }
    POINT topLeft{};
    SIZE companion{};
  };
  static View view;
  POINT corner{100, 450};
  ClientToScreen(host, &corner);
  view.topLeft = corner;
  view.companion = SIZE{204, 62};
  IDockCompanionSnap* const previous = DockSnap_Install(&view);
  struct Case {
    int dx, dy;
    bool ctrl;
    bool snaps;
  };
  const Case cases[] = {{0, 0, false, true},  {28, 28, false, true},  {-39, 0, false, true},
                        {29, 29, false, false}, {0, 40, false, false}, {0, 0, true, false}};
  constexpr RECT kStart{600, 420, 760, 500};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "corner " << c.dx << "," << c.dy << (c.ctrl ? " with Ctrl" : ""));
    DockWindow* w = DockWindow_CreateWithFlags(manager, kDockKindTimeDisplay, L"Time Display", kStart, DOCKF_ALLOWED);
    ASSERT_NE(w, nullptr);
    HWND window = w->window;
    const POINT from = CaptionPoint(window);
    const RECT r = WindowRect(window);
    const POINT to{from.x + view.topLeft.x + c.dx - r.left, from.y + view.topLeft.y + c.dy - r.top};
    Press(window, from);
    for (int i = 1; i <= 4; ++i) {
      MoveTo(POINT{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}, MK_LBUTTON | (c.ctrl ? MK_CONTROL : 0));
    }
    const RECT shown = WindowRect(window);
    if (c.snaps) {
      EXPECT_EQ(shown.right - shown.left, view.companion.cx - kDockSnapWidthInset);
      EXPECT_EQ(shown.bottom - shown.top, view.companion.cy - kDockSnapHeightInset + kDockSnapDropBelow);
      EXPECT_TRUE(w->flags & DOCKF_THIN_BORDER);
    } else {
      EXPECT_EQ(shown.right - shown.left, kStart.right - kStart.left);
      EXPECT_FALSE(w->flags & DOCKF_THIN_BORDER);
    }
    Release(to);
    EXPECT_EQ(IsWindow(window) == FALSE, c.snaps) << "dropped on the view it closes";
    EXPECT_EQ(DockManager_FindKind(manager, kDockKindTimeDisplay) == nullptr, c.snaps);
    if (IsWindow(window)) DestroyWindow(window);
  }
  // Into the snap and out again: the window keeps its own size and stays open.
  DockWindow* w = DockWindow_CreateWithFlags(manager, kDockKindTimeDisplay, L"Time Display", kStart, DOCKF_ALLOWED);
  ASSERT_NE(w, nullptr);
  const POINT from = CaptionPoint(w->window);
  const RECT r = WindowRect(w->window);
  Press(w->window, from);
  MoveTo(POINT{from.x + view.topLeft.x - r.left, from.y + view.topLeft.y - r.top});
  ASSERT_TRUE(w->flags & DOCKF_THIN_BORDER);
  const POINT away{from.x + view.topLeft.x + 200 - r.left, from.y + view.topLeft.y + 60 - r.top};
  MoveTo(away);
  Release(away);
  ASSERT_TRUE(IsWindow(w->window));
  const RECT after = WindowRect(w->window);
  EXPECT_EQ(after.right - after.left, kStart.right - kStart.left);
  EXPECT_EQ(after.bottom - after.top, kStart.bottom - kStart.top);
  DockSnap_Install(previous);
}

}  // namespace

// Help asked of a tool window with a client child (What's This sends it the
// tool window) is its content's first: content that answers gives the answer;
// content that passes it on to the default procedure sends it up through the
// tool window once, not round again to itself.
TEST_F(DockTest, HelpAskedOfAToolWindowGoesToItsContentOnce) {
  struct HelpCase {
    const char* name;
    bool answers;
    LRESULT result;
  };
  const HelpCase cases[] = {{"content that answers", true, TRUE}, {"content that passes it on", false, FALSE}};
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    struct Heard {
      bool answers;
      int helps;
    } heard{c.answers, 0};
    DockWindow* w = DockWindow_CreateWithFlags(manager, kMixer, L"Mixer", kFloatRect, DOCKF_ALLOWED | DOCKF_CLIENT_CHILD);
    ASSERT_NE(w, nullptr);
    w->clientData = &heard;
    w->clientHandler = [](DockWindow* record, HWND client, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      auto* h = static_cast<Heard*>(record->clientData);
      if (message == WM_HELP) {
        ++h->helps;
        if (h->answers) return TRUE;
      }
      return DefWindowProcW(client, message, wParam, lParam);
    };
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, w->client, 0, POINT{}};
    EXPECT_EQ(SendMessageW(w->window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), c.result);
    EXPECT_EQ(heard.helps, 1);
    EXPECT_FALSE(w->askingClientHelp);
    DestroyWindow(w->window);
  }
}

namespace {

// What the content of each tool window heard, by kind.
struct Notices {
  std::map<int, std::vector<UINT>> heard;
  int Count(int kind, UINT message) const {
    auto it = heard.find(kind);
    return it == heard.end() ? 0 : static_cast<int>(std::count(it->second.begin(), it->second.end(), message));
  }
};

LRESULT HearNotices(DockWindow* record, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDockPlacementChangedMessage || message == WM_MOUSELEAVE || message == kDockFitToContentMessage) {
    static_cast<Notices*>(record->clientData)->heard[record->kind].push_back(message);
    return 0;
  }
  return DefWindowProcW(client, message, wParam, lParam);
}

}  // namespace

// The content of a tool window hears when its place changed (after a layout,
// once at the end of a splitter drag, after its own drag), when the pointer
// left it, and when a double click on a floating caption asks it to fit.
TEST_F(DockTest, ToolWindowsHearOfTheirPlaceThePointerLeavingAndFitRequests) {
  Notices notices;
  for (int kind : {kExplorer, kTrimmer, kMixer, kPreview}) {
    DockWindow* w = DockWindow_CreateWithFlags(manager, static_cast<uint16_t>(kind), DockManager_KindTitle(kind),
                                               kFloatRect, DOCKF_ALLOWED | DOCKF_CLIENT_CHILD);
    ASSERT_NE(w, nullptr);
    w->clientData = &notices;
    w->clientHandler = &HearNotices;
  }
  ASSERT_EQ(DockLayout_Apply(manager, ThreeColumns()), S_OK);
  for (int kind : {kExplorer, kTrimmer, kMixer, kPreview}) EXPECT_GE(notices.Count(kind, kDockPlacementChangedMessage), 1) << kind;

  // A splitter drag: nothing while it moves, one notice each at the release.
  DockArea* area = manager->mainArea;
  RECT strip{};
  ASSERT_EQ(DockArea_GetSplitterRect(area, 0, &strip), S_OK);
  POINT from{(strip.left + strip.right) / 2, 100};
  ClientToScreen(area->window, &from);
  notices.heard.clear();
  Press(area->window, from);
  MoveTo(POINT{from.x + 40, from.y});
  MoveTo(POINT{from.x + 60, from.y});
  for (int kind : {kExplorer, kTrimmer, kMixer, kPreview}) EXPECT_EQ(notices.Count(kind, kDockPlacementChangedMessage), 0);
  Release(POINT{from.x + 60, from.y});
  for (int kind : {kExplorer, kTrimmer, kMixer, kPreview}) EXPECT_EQ(notices.Count(kind, kDockPlacementChangedMessage), 1) << kind;
  // A drag cancelled by the system goes back, and the windows hear of it.
  const int left = area->columns[1].rect.left;
  notices.heard.clear();
  Press(area->window, POINT{from.x + 60, from.y});
  MoveTo(POINT{from.x + 120, from.y});
  EXPECT_NE(area->columns[1].rect.left, left);
  SendMessageW(area->window, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  EXPECT_EQ(area->columns[1].rect.left, left);
  EXPECT_GE(notices.Count(kMixer, kDockPlacementChangedMessage), 1);

  // The pointer over one window's client area, then another's: the first
  // hears it left; leaving the second tells the second, once.
  DockWindow* mixer = DockManager_FindKind(manager, kMixer);
  DockWindow* preview = DockManager_FindKind(manager, kPreview);
  auto overClient = [&](DockWindow* w) {
    RECT r{};
    GetWindowRect(w->client, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  notices.heard.clear();
  EXPECT_EQ(SendMessageW(mixer->window, WM_NCHITTEST, 0, Point(overClient(mixer))), HTCLIENT);
  EXPECT_EQ(manager->hotWindow, mixer);
  EXPECT_EQ(SendMessageW(preview->window, WM_NCHITTEST, 0, Point(overClient(preview))), HTCLIENT);
  EXPECT_EQ(notices.Count(kMixer, WM_MOUSELEAVE), 1);
  EXPECT_EQ(manager->hotWindow, preview);
  SendMessageW(preview->window, WM_MOUSELEAVE, 0, 0);
  SendMessageW(preview->window, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(notices.Count(kPreview, WM_MOUSELEAVE), 1);
  EXPECT_EQ(manager->hotWindow, nullptr);

  // A double click on a floating caption asks the content to fit; a docked
  // gripper does not. The dock area hands the request to the window in use.
  DockWindow* trimmer = DockManager_FindKind(manager, kTrimmer);
  const RECT shown = WindowRect(trimmer->window);
  POINT gripper{shown.left + 5, shown.top + kDockMaximizeButtonBottom + 10};
  SendMessageW(trimmer->window, WM_NCLBUTTONDBLCLK, HTCAPTION, Point(gripper));
  EXPECT_EQ(notices.Count(kTrimmer, kDockFitToContentMessage), 0);
  DockManager_SelectKind(manager, kTrimmer);
  SendMessageW(area->window, kDockFitToContentMessage, 0, 0);
  EXPECT_EQ(notices.Count(kTrimmer, kDockFitToContentMessage), 1);
  DockWindow_Float(mixer, kFloatRect);
  ASSERT_FALSE(DockWindow_IsDocked(mixer));
  notices.heard.clear();
  SendMessageW(mixer->window, WM_NCLBUTTONDBLCLK, HTCAPTION, Point(CaptionPoint(mixer->window)));
  EXPECT_EQ(notices.Count(kMixer, kDockFitToContentMessage), 1);
  // The floating window's own drag ends with a notice.
  DragFloatingTo(mixer, POINT{kFloatRect.left + 30, kFloatRect.top + 40}, MK_LBUTTON | MK_CONTROL);
  EXPECT_FALSE(DockWindow_IsDocked(mixer));
  EXPECT_EQ(notices.Count(kMixer, kDockPlacementChangedMessage), 1);
}

// A floating tool window never grows past its monitor's work area; the dock
// area paints its labels in the skin's colours.
TEST_F(DockTest, FloatingWindowsKeepToTheMonitorAndAreaLabelsTakeTheSkinsColours) {
  DockWindow* w = Open(kMixer);
  ASSERT_NE(w, nullptr);
  MONITORINFO monitor{sizeof(monitor)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(host, MONITOR_DEFAULTTONEAREST), &monitor));
  MINMAXINFO info{};
  info.ptMaxTrackSize = POINT{100000, 100000};
  info.ptMaxSize = POINT{100000, 100000};
  SendMessageW(w->window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxTrackSize.x, monitor.rcWork.right - monitor.rcWork.left);
  EXPECT_EQ(info.ptMaxTrackSize.y, monitor.rcWork.bottom - monitor.rcWork.top);
  EXPECT_GE(info.ptMinTrackSize.x, 16);
  EXPECT_GE(info.ptMinTrackSize.y, 26);
  SetWindowPos(w->window, nullptr, 0, 0, 20000, 20000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT r = WindowRect(w->window);
  EXPECT_LE(r.right - r.left, monitor.rcWork.right - monitor.rcWork.left);

  HDC dc = GetDC(manager->mainArea->window);
  const LRESULT brush = SendMessageW(manager->mainArea->window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_FACE)));
  EXPECT_EQ(GetTextColor(dc), Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
  EXPECT_EQ(GetBkColor(dc), Skin_GetColor(QZSKINCOLOR_FACE));
  ReleaseDC(manager->mainArea->window, dc);
}
