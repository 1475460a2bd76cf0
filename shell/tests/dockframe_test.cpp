// The tool windows' own frame and menus, driven by the messages the system
// sends: the system menu opened by a right click and by Alt+Space and chosen
// with keys, the small caption's hit zones and drag, client sizes, the
// selected kind's refresh bits, hover selection of tabs during a drag, a tool
// window run as a modal dialog and the free place for a new window.
#include <gtest/gtest.h>

#include "controlsurface/controlsurface.h"
#include "framework/appprefs.h"
#include "kernel/tests/menuletters.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockareas.h"
#include "shell/docking/dockframe.h"
#include "shell/docking/docklayout.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockmodal.h"
#include "shell/docking/dockplacement.h"
#include "shell/docking/docksysmenu.h"
#include "shell/docking/docktabs.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/tests/dockhostfixture.h"
#include "ui/dragdrop.h"

namespace {

using namespace dock_test;

enum DockFrameKind { kDockFrameExplorer = 1, kDockFrameTrimmer = 2, kDockFrameMixer = 3, kDockFramePreview = 4, kDockFrameScriptWindow = 17 };
constexpr DWORD kDockFrameWaitMs = 5000;

void DockFramePump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Keys for a menu or dialog loop that is about to start: they wait in the queue.
void DockFramePostKeys(HWND window, std::initializer_list<WPARAM> keys) {
  for (WPARAM key : keys) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
  }
}

class DockFrameTest : public DockHostTest {
 protected:
  // Drags a floating window by a caption point so that its top-left corner lands at corner.
  static void DragBy(DockWindow* w, POINT grip, POINT corner) {
    const RECT r = WindowRect(w->window);
    Drag(w->window, grip, POINT{grip.x + corner.x - r.left, grip.y + corner.y - r.top});
  }
  DockWindow* OpenDocked(int kind, int left) {
    DockWindow* w = DockManager_OpenKind(manager, kind, kFloatRect);
    if (w) DragBy(w, CaptionPoint(w->window), POINT{left, 2});
    return w;
  }
};

struct MenuItem {
  bool present;
  bool checked;
  bool enabled;
};
MenuItem ItemOf(HMENU menu, UINT id) {
  MENUITEMINFOW info{sizeof(info)};
  info.fMask = MIIM_STATE;
  if (!GetMenuItemInfoW(menu, id, FALSE, &info)) return {false, false, false};
  return {true, (info.fState & MFS_CHECKED) != 0, (info.fState & MFS_DISABLED) == 0};
}

TEST_F(DockFrameTest, SystemMenuItemsFollowTheWindowState) {
  DockWindow* w = DockManager_OpenKind(manager, kDockFrameMixer, kFloatRect);
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* name;
    uint32_t flags;
    MenuItem floatItem, allowItem, toolbarItem;
  };
  const Case cases[] = {
      {"floating, may dock", DOCKF_ALLOWED, {true, true, true}, {true, true, true}, {false, false, false}},
      {"floating, may not dock", 0, {true, true, true}, {true, false, true}, {false, false, false}},
      {"docked", kDockStateDocked, {true, false, true}, {true, true, true}, {false, false, false}},
      {"attached without docking", DOCKF_ATTACHED, {true, false, true}, {true, false, true}, {false, false, false}},
      {"toolbar-capable", DOCKF_ALLOWED | DOCKF_TOOLBAR_CAPABLE, {true, true, true}, {true, true, true}, {true, false, true}},
      {"toolbar style", DOCKF_ALLOWED | DOCKF_TOOLBAR_CAPABLE | DOCKF_TOOLBAR_STYLE, {true, true, true},
       {false, false, false}, {true, true, true}},
  };
  const uint32_t saved = w->flags;
  for (const Case& c : cases) {
    w->flags = c.flags;
    HMENU menu = DockWindow_BuildSystemMenu(w);
    ASSERT_NE(menu, nullptr);
    for (const std::string& clash : menuletters::Clashes(menu, c.name)) ADD_FAILURE() << clash;
    const MenuItem items[] = {ItemOf(menu, kDockSysFloatToggle), ItemOf(menu, kDockSysAllowDocking),
                              ItemOf(menu, kDockSysToolbarStyle)};
    const MenuItem wanted[] = {c.floatItem, c.allowItem, c.toolbarItem};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].present, wanted[i].present) << c.name << " item " << i;
      if (wanted[i].present) {
        EXPECT_EQ(items[i].checked, wanted[i].checked) << c.name << " item " << i;
        EXPECT_EQ(items[i].enabled, wanted[i].enabled) << c.name << " item " << i;
      }
    }
    DestroyMenu(menu);
  }
  w->flags = saved;
}

// A right click on the gripper opens the menu; Down and Enter choose its
// first item and the docked window floats. Alt+Space on the floating window
// and the second item forbid docking: dragging over the area no longer docks.
TEST_F(DockFrameTest, SystemMenuFloatsAndForbidsDockingByMouseAndKeys) {
  DockWindow* explorer = OpenDocked(kDockFrameExplorer, 2);
  DockWindow* mixer = OpenDocked(kDockFrameMixer, 400);
  ASSERT_TRUE(DockWindow_IsDocked(explorer) && DockWindow_IsDocked(mixer));
  const RECT er = WindowRect(explorer->window);
  const POINT grip{er.left + 5, er.top + 60};
  ASSERT_EQ(SendMessageW(explorer->window, WM_NCHITTEST, 0, Point(grip)), HTCAPTION);
  DockFramePostKeys(explorer->window, {VK_DOWN, VK_RETURN});
  SendMessageW(explorer->window, WM_NCRBUTTONUP, HTCAPTION, Point(grip));
  EXPECT_FALSE(DockWindow_IsDocked(explorer));
  EXPECT_EQ(DockLayout_Capture(manager).columns, (std::vector<DockLayoutColumn>{{1, kDockFrameMixer, {kDockFrameMixer}}}));

  DockFramePostKeys(explorer->window, {VK_DOWN, VK_DOWN, VK_RETURN});
  SendMessageW(explorer->window, WM_SYSCOMMAND, SC_KEYMENU, L' ');
  EXPECT_FALSE(explorer->flags & DOCKF_ALLOWED);
  DragBy(explorer, CaptionPoint(explorer->window), POINT{2, 2});
  EXPECT_FALSE(DockWindow_IsDocked(explorer));

  // Docking allowed again, the float item docks it back at its column's
  // left edge, which the mixer's column has taken meanwhile: a tab there.
  SendMessageW(explorer->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
  SendMessageW(explorer->window, WM_SYSCOMMAND, kDockSysFloatToggle, 0);
  EXPECT_TRUE(DockWindow_IsDocked(explorer));
  EXPECT_EQ(DockLayout_Capture(manager).columns, (std::vector<DockLayoutColumn>{{1, kDockFrameExplorer, {kDockFrameMixer, kDockFrameExplorer}}}));
  // The same item on a docked window: it may no longer dock and stays
  // attached to the frame, out of the dock area.
  SendMessageW(explorer->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
  EXPECT_FALSE(DockWindow_IsDocked(explorer));
  EXPECT_TRUE(DockWindow_IsAttachedToFrame(explorer));
  EXPECT_FALSE(explorer->flags & DOCKF_ALLOWED);
  // Escape closes the menu without a choice.
  DockFramePostKeys(explorer->window, {VK_ESCAPE});
  SendMessageW(explorer->window, WM_SYSCOMMAND, SC_KEYMENU, L' ');
  EXPECT_FALSE(explorer->flags & DOCKF_ALLOWED);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The own small caption: hit zones by place, drags like the system caption,
// and comes back after the window is docked and torn off again.
TEST_F(DockFrameTest, SmallCaptionHitZonesDragAndSurviveDocking) {
  DockWindow* w = DockWindow_CreateToolWindow(manager, kDockFramePreview, L"Video Preview", kFloatRect, true);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWindowLongW(w->window, GWL_STYLE) & WS_DLGFRAME, 0) << "no system caption";
  const RECT r = WindowRect(w->window);
  const int caption = DockWindow_SmallCaptionHeight();
  EXPECT_GE(caption, 9);
  POINT client{0, 0};
  ClientToScreen(w->window, &client);
  EXPECT_EQ(client.y - r.top, caption + 1) << "the client starts below the caption strip";
  struct Case {
    POINT at;
    LRESULT hit;
  };
  const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
  const Case cases[] = {
      {{midX, r.top + 2 + caption / 2}, HTCAPTION}, {{midX, r.top}, HTTOP},
      {{r.left + 1, midY}, HTLEFT},                 {{r.right - 2, midY}, HTRIGHT},
      {{midX, r.bottom - 2}, HTBOTTOM},             {{r.left, r.top}, HTTOPLEFT},
      {{r.right - 1, r.bottom - 1}, HTBOTTOMRIGHT}, {{midX, midY}, HTCLIENT},
      {{r.right + 5, midY}, HTNOWHERE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(c.at)), c.hit) << c.at.x << "," << c.at.y;
  }
  const POINT grip{midX, r.top + 2 + caption / 2};
  DragBy(w, grip, POINT{300, 420});
  EXPECT_EQ(GetActiveWindow(), w->window) << "a press on the caption activates the window";
  EXPECT_EQ(WindowRect(w->window).left, 300);
  EXPECT_EQ(WindowRect(w->window).top, 420);
  DragBy(w, POINT{WindowRect(w->window).left + 40, WindowRect(w->window).top + 4}, POINT{2, 2});
  ASSERT_TRUE(DockWindow_IsDocked(w));
  SendMessageW(w->window, WM_SYSCOMMAND, kDockSysFloatToggle, 0);
  ASSERT_FALSE(DockWindow_IsDocked(w));
  EXPECT_EQ(GetWindowLongW(w->window, GWL_STYLE) & WS_DLGFRAME, 0) << "no system caption";
  const RECT after = WindowRect(w->window);
  EXPECT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(POINT{(after.left + after.right) / 2, after.top + 4})),
            HTCAPTION);
}

// "Attached without docking": a docked window that may no longer dock stays
// where it was as a child of the main window, out of its dock area; it has no
// caption to drag and no buttons, floats from the menu where it stands at
// its floating size, attaches again from the menu, and docks back into its
// column once docking is allowed again.
TEST_F(DockFrameTest, AttachedWithoutDockingIsEnteredAndLeftThroughTheSystemMenu) {
  DockWindow* explorer = OpenDocked(kDockFrameExplorer, 2);
  DockWindow* mixer = OpenDocked(kDockFrameMixer, 400);
  ASSERT_TRUE(DockWindow_IsDocked(explorer) && DockWindow_IsDocked(mixer));
  const SIZE floatingSize{kFloatRect.right - kFloatRect.left, kFloatRect.bottom - kFloatRect.top};
  const RECT dockedAt = WindowRect(explorer->window);
  RECT inHost = dockedAt;
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&inHost), 2);

  // The second item of the gripper's menu, chosen with keys.
  const POINT grip{dockedAt.left + 5, dockedAt.top + 60};
  DockFramePostKeys(explorer->window, {VK_DOWN, VK_DOWN, VK_RETURN});
  SendMessageW(explorer->window, WM_NCRBUTTONUP, HTCAPTION, Point(grip));
  EXPECT_EQ(explorer->flags & DOCKF_STATE_MASK, DOCKF_ATTACHED);
  EXPECT_EQ(GetParent(explorer->window), host);
  EXPECT_EQ(GetWindowLongW(explorer->window, GWL_STYLE) & (WS_CHILD | WS_CAPTION | WS_BORDER), WS_CHILD);
  EXPECT_EQ(GetWindowLongW(explorer->window, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE), 0);
  EXPECT_TRUE(IsWindowVisible(explorer->window));
  DockLayoutTree tree = DockLayout_Capture(manager);
  EXPECT_EQ(tree.columns, (std::vector<DockLayoutColumn>{{1, kDockFrameMixer, {kDockFrameMixer}}}));
  EXPECT_TRUE(tree.floating.empty());
  EXPECT_EQ(tree.attached, (std::vector<DockLayoutAttached>{{kDockFrameExplorer, inHost}}));
  // Over the docked column's old place it lies above the area.
  EXPECT_EQ(ChildWindowFromPointEx(host, POINT{inHost.left + 40, inHost.top + 40}, CWP_SKIPINVISIBLE), explorer->window);

  // The menu's float item takes it out: floating where it stands, at its
  // floating size, still without docking.
  DockFramePostKeys(explorer->window, {VK_DOWN, VK_RETURN});
  SendMessageW(explorer->window, WM_SYSCOMMAND, SC_KEYMENU, L' ');
  EXPECT_EQ(explorer->flags & DOCKF_STATE_MASK, 0u);
  EXPECT_EQ(GetAncestor(explorer->window, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindow(explorer->window, GW_OWNER), host);
  EXPECT_NE(GetWindowLongW(explorer->window, GWL_STYLE) & WS_CAPTION, 0);
  const RECT floated = WindowRect(explorer->window);
  EXPECT_EQ(floated.left, dockedAt.left);
  EXPECT_EQ(floated.top, dockedAt.top);
  EXPECT_EQ(floated.right - floated.left, floatingSize.cx);
  EXPECT_EQ(floated.bottom - floated.top, floatingSize.cy);
  tree = DockLayout_Capture(manager);
  EXPECT_TRUE(tree.attached.empty());
  ASSERT_EQ(tree.floating.size(), 1u);
  EXPECT_FALSE(tree.floating[0].allowsDocking);

  // The float item of a floating window that may not dock attaches it where it floats.
  SendMessageW(explorer->window, WM_SYSCOMMAND, kDockSysFloatToggle, 0);
  EXPECT_EQ(explorer->flags & DOCKF_STATE_MASK, DOCKF_ATTACHED);
  RECT expected = floated;
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&expected), 2);
  EXPECT_EQ(DockLayout_Capture(manager).attached, (std::vector<DockLayoutAttached>{{kDockFrameExplorer, expected}}));
  EXPECT_EQ(WindowRect(explorer->window).right - WindowRect(explorer->window).left, floatingSize.cx)
      << "the floating window's own rectangle, not a docked one";

  // Allowing docking again docks it back into its column's place.
  SendMessageW(explorer->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
  EXPECT_TRUE(DockWindow_IsDocked(explorer));
  EXPECT_EQ(GetParent(explorer->window), manager->mainArea->window);
  tree = DockLayout_Capture(manager);
  EXPECT_TRUE(tree.attached.empty());
  ASSERT_EQ(tree.columns.size(), 1u);
  EXPECT_EQ(tree.columns[0].kinds, (std::vector<int>{kDockFrameMixer, kDockFrameExplorer}));
  EXPECT_EQ(GetCapture(), nullptr);
}

// Attached, a small-caption window keeps its caption strip but answers no
// drag: a press there only gives it the focus; off its caption it is client.
TEST_F(DockFrameTest, AnAttachedWindowsCaptionIsPlainAndDoesNotDrag) {
  DockWindow* w = DockWindow_CreateToolWindow(manager, kDockFramePreview, L"Video Preview", kFloatRect, true);
  ASSERT_NE(w, nullptr);
  SendMessageW(w->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
  SendMessageW(w->window, WM_SYSCOMMAND, kDockSysFloatToggle, 0);
  ASSERT_TRUE(DockWindow_IsAttachedToFrame(w));
  const RECT r = WindowRect(w->window);
  POINT client{0, 0};
  ClientToScreen(w->window, &client);
  EXPECT_EQ(client.y - r.top, DockWindow_SmallCaptionHeight() + 1) << "the caption strip stays";
  const int midX = (r.left + r.right) / 2;
  struct Case {
    POINT at;
    LRESULT hit;
  };
  const Case cases[] = {{{midX, r.top + 4}, HTBORDER},
                        {{r.left, r.top}, HTBORDER},
                        {{r.right - 1, r.bottom - 1}, HTBORDER},
                        {{r.right - 2, r.bottom - 2}, HTCLIENT},
                        {{midX, (r.top + r.bottom) / 2}, HTCLIENT},
                        {{r.right + 3, r.top + 4}, HTNOWHERE}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(c.at)), c.hit) << c.at.x << "," << c.at.y;
  }
  SetFocus(host);
  Press(w->window, POINT{midX, r.top + 4});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), w->window);
  const RECT after = WindowRect(w->window);
  EXPECT_TRUE(EqualRect(&r, &after)) << "it did not move";
  // A rectangle reaching out of the frame's client area is moved inside it.
  EXPECT_EQ(DockWindow_AttachToFrame(w, RECT{-50, -50, 100, 100}), 1);
  RECT placed = WindowRect(w->window);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 0) << "kept inside the frame's client area";
  EXPECT_EQ(placed.top, 0);
}

TEST_F(DockFrameTest, SetClientSizeGivesFloatingWindowsThatClient) {
  DockWindow* plain = DockManager_OpenKind(manager, kDockFrameMixer, kFloatRect);
  DockWindow* small = DockWindow_CreateToolWindow(manager, kDockFramePreview, L"Video Preview", kFloatRect, true);
  ASSERT_TRUE(plain && small);
  const SIZE sizes[] = {{320, 200}, {150, 60}, {641, 333}};
  for (DockWindow* w : {plain, small}) {
    for (const SIZE& s : sizes) {
      DockWindow_SetClientSize(w, s.cx, s.cy);
      RECT client{};
      GetClientRect(w->window, &client);
      EXPECT_EQ(client.right, s.cx) << w->kind;
      EXPECT_EQ(client.bottom, s.cy) << w->kind;
    }
  }
  // A docked window keeps the size as its dock size; the main area does not grow.
  DragBy(plain, CaptionPoint(plain->window), POINT{2, 2});
  ASSERT_TRUE(DockWindow_IsDocked(plain));
  const RECT area = WindowRect(manager->mainArea->window);
  DockWindow_SetClientSize(plain, 200, 100);
  EXPECT_EQ(plain->dockSize.cx, 200 + kDockGripperWidth + kDockRightBorder);
  const RECT areaAfter = WindowRect(manager->mainArea->window);
  EXPECT_TRUE(EqualRect(&area, &areaAfter));

  // A floating area of one column grows by what its window asks for.
  DockLayoutTree tree;
  tree.areas = {{1, RECT{450, 320, 800, 560}, {{1, kDockFrameExplorer, {kDockFrameExplorer}}}}};
  ASSERT_EQ(DockLayout_Apply(manager, tree), S_OK);
  DockWindow* explorer = DockManager_FindKind(manager, kDockFrameExplorer);
  ASSERT_TRUE(DockWindow_IsDocked(explorer));
  ASSERT_NE(manager->additional[1], nullptr);
  RECT client{};
  GetClientRect(explorer->window, &client);
  const RECT before = WindowRect(manager->additional[1]->container);
  DockWindow_SetClientSize(explorer, client.right + 40, client.bottom + 30);
  const RECT after = WindowRect(manager->additional[1]->container);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 40);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 30);
  GetClientRect(explorer->window, &client);
  RECT grown = client;
  DockWindow_SetClientSize(explorer, grown.right, grown.bottom);
  const RECT same = WindowRect(manager->additional[1]->container);
  EXPECT_TRUE(EqualRect(&after, &same)) << "asking for the size it has changes nothing";
}

// Moving a dock area tells each column's shown window, not the hidden tabs.
TEST_F(DockFrameTest, AreaMoveReachesEachColumnsActiveWindow) {
  DockLayoutTree tree;
  tree.columns = {{1, kDockFrameTrimmer, {kDockFrameExplorer, kDockFrameTrimmer}}, {400, kDockFrameMixer, {kDockFrameMixer}}};
  ASSERT_EQ(DockLayout_Apply(manager, tree), S_OK);
  static std::vector<int> told;
  static WNDPROC original = nullptr;
  told.clear();
  auto spy = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == kDockAreaMovedMessage) {
      told.push_back(reinterpret_cast<DockWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))->kind);
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
  };
  for (int kind : {kDockFrameExplorer, kDockFrameTrimmer, kDockFrameMixer}) {
    HWND w = DockManager_FindKind(manager, kind)->window;
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(static_cast<WNDPROC>(spy))));
  }
  SetWindowPos(manager->mainArea->window, nullptr, 0, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(told, (std::vector<int>{kDockFrameTrimmer, kDockFrameMixer}));
  for (int kind : {kDockFrameExplorer, kDockFrameTrimmer, kDockFrameMixer}) {
    SetWindowLongPtrW(DockManager_FindKind(manager, kind)->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
}

TEST_F(DockFrameTest, SelectingTheTrimmerOrScriptWindowMarksTheRefresh) {
  for (int kind : {kDockFrameTrimmer, kDockFrameMixer, kDockFrameScriptWindow}) ASSERT_NE(DockManager_OpenKind(manager, kind, kFloatRect), nullptr);
  struct Step {
    int kind;
    uint32_t bits;
    int selected;
  };
  const Step steps[] = {
      {kDockFrameTrimmer, REFRESH_UI_TRIMMER_SELECTED, kDockFrameTrimmer},
      {kDockFrameTrimmer, 0, kDockFrameTrimmer},
      {kDockFrameMixer, REFRESH_UI_TRIMMER_DESELECTED, kDockFrameMixer},
      {kDockFrameScriptWindow, REFRESH_UI_SCRIPT_WINDOW_SELECTED, kDockFrameScriptWindow},
      {kDockFrameTrimmer, REFRESH_UI_SCRIPT_WINDOW_DESELECTED | REFRESH_UI_TRIMMER_SELECTED, kDockFrameTrimmer},
      {kDockFramePreview, 0, kDockFrameTrimmer},  // no window of that kind
      {24, 0, kDockFrameTrimmer},        // no tool-window kind
      {0, REFRESH_UI_TRIMMER_DESELECTED, 0},
  };
  const uint32_t kWatched = REFRESH_UI_TRIMMER_SELECTED | REFRESH_UI_TRIMMER_DESELECTED |
                            REFRESH_UI_SCRIPT_WINDOW_SELECTED | REFRESH_UI_SCRIPT_WINDOW_DESELECTED;
  for (const Step& s : steps) {
    InterlockedAnd(&RefreshFlags[REFRESH_WORD_UI], ~static_cast<LONG>(kWatched));
    DockManager_SelectKind(manager, s.kind);
    EXPECT_EQ(static_cast<uint32_t>(RefreshFlags[REFRESH_WORD_UI]) & kWatched, s.bits) << "kind " << s.kind;
    EXPECT_EQ(manager->selectedKind, s.selected) << "kind " << s.kind;
  }
  // A click that activates a tool window selects its kind.
  SendMessageW(DockManager_FindKind(manager, kDockFrameMixer)->window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host),
               MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(manager->selectedKind, kDockFrameMixer);
  InterlockedAnd(&RefreshFlags[REFRESH_WORD_UI], ~static_cast<LONG>(kWatched));
}

// A drag from elsewhere in the program that stays over a hidden tab shows
// that tab's window; one that only passes does not.
TEST_F(DockFrameTest, HoveringADragOverATabSelectsIt) {
  DockLayoutTree tree;
  tree.columns = {{1, kDockFrameTrimmer, {kDockFrameExplorer, kDockFrameTrimmer}}};
  ASSERT_EQ(DockLayout_Apply(manager, tree), S_OK);
  DockArea* area = manager->mainArea;
  HWND strip = area->columns[0].tabs;
  ASSERT_NE(strip, nullptr);
  RECT tab{};
  ASSERT_TRUE(DockTabs_GetTabRect(area, 0, 0, &tab));  // the explorer's tab, hidden
  const POINT over{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
  DockWindow* explorer = DockManager_FindKind(manager, kDockFrameExplorer);
  ASSERT_NE(area->columns[0].active, explorer);

  CQzDragData data;
  CQzDropSource source(kDragKindGeneral);
  ASSERT_EQ(source.Begin(&data), S_OK);
  source.Track(strip, over.x, over.y);
  EXPECT_NE(area->columns[0].active, explorer) << "a drag passing over a tab does not select it";
  const DWORD start = GetTickCount();
  while (area->columns[0].active != explorer && GetTickCount() - start < kDockFrameWaitMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    DockFramePump();
  }
  EXPECT_EQ(area->columns[0].active, explorer);
  EXPECT_TRUE(IsWindowVisible(explorer->window));
  HWND dropped = nullptr;
  source.End(TRUE, strip, over, 0, &dropped);
  EXPECT_EQ(area->hoverStrip, nullptr) << "the hover ends with the drag";
}

struct ModalSeen {
  int creates = 0;
  std::vector<int> notices;  // what the control surfaces heard, open or closed
  size_t noticesAtCreate = 0;
  bool ownerEnabled = true;
  bool floatingEnabled = true;
  HWND floating = nullptr;
  HWND owner = nullptr;
  bool refuse = false;
};

INT_PTR ModalHandler(void* context, HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  auto* seen = static_cast<ModalSeen*>(context);
  if (message == WM_CREATE) {
    ++seen->creates;
    seen->noticesAtCreate = seen->notices.size();
    if (seen->refuse) return -1;
    DockFramePostKeys(dialog, {VK_ESCAPE});
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    seen->ownerEnabled = IsWindowEnabled(seen->owner) != FALSE;
    seen->floatingEnabled = IsWindowEnabled(seen->floating) != FALSE;
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DockFrameTest, ModalToolWindowDisablesTheOthersUntilEscapeEndsIt) {
  DockWindow* floating = DockManager_OpenKind(manager, kDockFrameMixer, kFloatRect);
  ASSERT_NE(floating, nullptr);
  ModalSeen seen;
  seen.owner = host;
  seen.floating = floating->window;
  struct Notices final : IControlSurfaceModal {
    explicit Notices(ModalSeen* seen) : seen(seen) {}
    void ModalDialog(int open, int second) override { seen->notices.push_back(second == 0 ? open : -1); }
    ModalSeen* seen;
  } notices(&seen);
  ControlSurface_InstallModal(&notices);
  EXPECT_EQ(DockWindow_RunModal(manager, host, L"Modal", RECT{100, 100, 400, 300}, &ModalHandler, &seen), IDCANCEL);
  ControlSurface_InstallModal(nullptr);
  EXPECT_EQ(seen.notices, (std::vector<int>{1, 0})) << "the control surfaces hear the dialog open and close";
  EXPECT_EQ(seen.noticesAtCreate, 1u) << "told before the window is made";
  EXPECT_EQ(seen.creates, 1);
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_FALSE(seen.floatingEnabled);
  EXPECT_TRUE(IsWindowEnabled(host));
  EXPECT_TRUE(IsWindowEnabled(floating->window));
  EXPECT_EQ(manager->modalDepth, 0);
  EXPECT_EQ(manager->modalWindow, nullptr);
  seen.refuse = true;
  EXPECT_EQ(DockWindow_RunModal(manager, host, L"Modal", RECT{100, 100, 400, 300}, &ModalHandler, &seen), -1);
  EXPECT_TRUE(IsWindowEnabled(host));
  EXPECT_TRUE(IsWindowEnabled(floating->window));
}

TEST(WindowFreePosition, TakesTheFirstPlaceWithoutOverlapInsideTheBounds) {
  const RECT bounds{0, 0, 900, 600};
  struct Case {
    const char* name;
    std::vector<RECT> obstacles;
    RECT wanted;  // empty: any place without overlap
  };
  const Case cases[] = {
      {"nothing floats: centred, a third down", {}, RECT{300, 133, 600, 333}},
      {"an obstacle elsewhere", {RECT{0, 500, 100, 600}}, RECT{300, 133, 600, 333}},
      {"an obstacle at the centre", {RECT{250, 100, 650, 400}}, RECT{}},
      {"two obstacles", {RECT{250, 100, 650, 400}, RECT{0, 0, 900, 120}}, RECT{}},
  };
  for (const Case& c : cases) {
    RECT r{10, 10, 310, 210};
    Window_FindFreePositionAmong(&r, bounds, c.obstacles);
    EXPECT_EQ(r.right - r.left, 300) << c.name;
    EXPECT_EQ(r.bottom - r.top, 200) << c.name;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 900 && r.bottom <= 600) << c.name;
    if (!IsRectEmpty(&c.wanted)) {
      EXPECT_TRUE(EqualRect(&r, &c.wanted)) << c.name << ": " << r.left << "," << r.top;
    }
    for (const RECT& o : c.obstacles) {
      RECT both{};
      EXPECT_FALSE(IntersectRect(&both, &r, &o)) << c.name;
    }
  }
  // Covered everywhere: it stays inside, at the least overlap.
  RECT r{0, 0, 300, 200};
  Window_FindFreePositionAmong(&r, bounds, {RECT{0, 0, 900, 600}});
  EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 900 && r.bottom <= 600);
}

TEST(ToolWindowHeader, LayoutByFlagsAndHelpTopics) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    UINT flags;
    int iconWidth, iconLeft;
    bool buttons;
  };
  const Case cases[] = {{0, 18, 4, false},
                        {TOOLHEADER_WIDE_ICON, 22, 4, false},
                        {TOOLHEADER_LARGE_ICON, 34, 4, false},
                        {TOOLHEADER_ICON_AT_EDGE, 18, 0, false},
                        {TOOLHEADER_OK_CANCEL, 18, 4, true}};
  for (const Case& c : cases) {
    const ToolWindowHeader h = ToolWindow_LayoutHeader(window, nullptr, c.flags);
    EXPECT_EQ(h.icon.right - h.icon.left, c.iconWidth) << c.flags;
    EXPECT_EQ(h.icon.left, c.iconLeft) << c.flags;
    EXPECT_EQ(h.header.top, 0) << c.flags;
    if (c.flags & TOOLHEADER_LARGE_ICON) EXPECT_EQ(h.header.bottom, 40) << c.flags;
    else EXPECT_GE(h.header.bottom, 26) << c.flags;
    EXPECT_GE(h.titleRow.top, h.header.top) << c.flags;
    EXPECT_LE(h.titleRow.bottom, h.header.bottom) << c.flags;
    EXPECT_GT(h.title.left, h.icon.right - 1) << c.flags;
    EXPECT_EQ(!IsRectEmpty(&h.ok), c.buttons) << c.flags;
    if (c.buttons) {
      EXPECT_LT(h.header.right, 500);
      EXPECT_GT(h.cancel.top, h.ok.bottom);
      EXPECT_GT(h.ok.left, h.header.right);
    } else {
      EXPECT_EQ(h.header.right, 500) << c.flags;
    }
  }
  DestroyWindow(window);
  const std::pair<int, int> topics[] = {{0, 0}, {1, 99201}, {13, 99213}, {14, 0}, {20, 3645}, {21, 99222}, {22, 0}};
  for (const auto& [kind, topic] : topics) EXPECT_EQ(ToolWindow_HelpTopic(kind), topic) << kind;
}

}  // namespace
