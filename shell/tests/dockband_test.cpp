// Toolbar-style tool windows in the frame's band, moved by real mouse
// messages: docking into the band by dragging, holding in the band and
// tearing off, the tool window's menu moving a window between band and dock
// area, and the stored placement bringing a window back into the band.
#include <gtest/gtest.h>

#include "kernel/base/qzmetric.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockband.h"
#include "shell/docking/dockframeops.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksysmenu.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/frametoolbar.h"
#include "shell/tests/dockmouse.h"
#include "shell/tests/framesettingsfixture.h"

namespace {

constexpr DWORD kDockBandVersion = 0x0A0001D6;
const wchar_t kDockBandProduct[] = L"Tavro Dock Band Test";
constexpr RECT kFrameRect{0, 0, 1100, 700};
constexpr uint16_t kBandKind = 22;
constexpr uint16_t kSecondBandKind = 23;
constexpr uint32_t kToolbarFlags = DOCKF_ALLOWED | DOCKF_TOOLBAR_CAPABLE | DOCKF_TOOLBAR_STYLE;
constexpr int kPlacementMetric = 17022;

using namespace dock_test;

class DockBandTest : public framefixture::FrameOwnSettingsTest {
 protected:
  DockBandTest() : FrameOwnSettingsTest(kDockBandProduct, kDockBandVersion, kFrameRect) {}
  DockManager* Docks() { return Frame_GetContext()->docks; }
  POINT FrameTop() {
    POINT p{0, 0};
    ClientToScreen(frame, &p);
    return p;
  }
  DockWindow* OpenToolbar(uint16_t kind, int x, int y) {
    const POINT top = FrameTop();
    const RECT r{top.x + x, top.y + y, top.x + x + 180, top.y + y + 60};
    return DockWindow_CreateWithFlags(Docks(), kind, L"Band Tool", r, kToolbarFlags);
  }

  // The release of a drag in the band, at the client origin of the window holding the capture.
  static void Release() {
    HWND captured = GetCapture();
    ASSERT_NE(captured, nullptr);
    SendMessageW(captured, WM_LBUTTONUP, 0, 0);
  }
  // Presses at `from`, moves by (dx, dy) in steps, releases.
  static void Drag(HWND target, POINT from, int dx, int dy) {
    Press(target, from);
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) MoveTo(POINT{from.x + dx * i / kSteps, from.y + dy * i / kSteps});
    Release();
  }
  // The grip of a band window: left of its client area.
  static POINT GripPoint(HWND w) {
    const RECT r = WindowRect(w);
    return POINT{r.left + 6, r.top + (r.bottom - r.top) / 2};
  }
};

TEST_F(DockBandTest, ATopEdgeDraggedToTheBandDocksTheWindowAfterTheToolbars) {
  DockWindow* w = OpenToolbar(kBandKind, 400, 300);
  ASSERT_NE(w, nullptr);
  HWND pane = FrameToolbar_Pane(0);
  ASSERT_NE(pane, nullptr) << "the main toolbar is shown";
  const RECT paneRect = ChildRect(pane);
  const RECT start = WindowRect(w->window);
  // Dragged to 40 pixels above the band's top, clear of the band and the dock area: it floats on.
  Drag(w->window, CaptionPoint(w->window), 0, FrameTop().y - 40 - start.top);
  EXPECT_FALSE(DockBand_Holds(w));
  EXPECT_FALSE(DockWindow_IsDocked(w));
  // Its top edge one pixel above the band's top: it joins the band.
  const RECT moved = WindowRect(w->window);
  Drag(w->window, CaptionPoint(w->window), 0, FrameTop().y - 1 - moved.top);
  ASSERT_TRUE(DockBand_Holds(w));
  EXPECT_EQ(GetParent(w->window), frame);
  const RECT band = ChildRect(w->window);
  EXPECT_EQ(band.left, paneRect.right) << "continues the toolbar panes' row";
  EXPECT_EQ(band.top, paneRect.top);
  EXPECT_EQ(band.bottom - band.top, paneRect.bottom - paneRect.top) << "takes the row's height";
  EXPECT_EQ(band.right - band.left, start.right - start.left) << "keeps its own width";
  // The client area lies right of the grip; the dock area and the main pane start below the band.
  POINT client{0, 0};
  ClientToScreen(w->window, &client);
  EXPECT_EQ(client.x - WindowRect(w->window).left, kDockBandGripWidth);
  EXPECT_GE(ChildRect(Docks()->mainArea->window).top, band.bottom);
  EXPECT_EQ(Frame_GetContext()->layoutValues.bandHeight, band.bottom);
  // A second one follows it in the row.
  DockWindow* second = OpenToolbar(kSecondBandKind, 500, 350);
  ASSERT_NE(second, nullptr);
  Drag(second->window, CaptionPoint(second->window), 0, FrameTop().y + 2 - WindowRect(second->window).top);
  ASSERT_TRUE(DockBand_Holds(second));
  EXPECT_EQ(ChildRect(second->window).left, band.right);
}

TEST_F(DockBandTest, ABandWindowIsHeldUntilItMovesTenPixelsUpOrDown) {
  DockWindow* w = OpenToolbar(kBandKind, 400, 300);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(kDockBandAreaIndex, 0), 0, nullptr), 1);
  ASSERT_TRUE(DockBand_Holds(w));
  const RECT placed = ChildRect(w->window);
  struct Case {
    int dx, dy;
    bool tearsOff;
  };
  const Case cases[] = {{0, 10, false}, {0, -10, false}, {200, 0, false}, {-60, 9, false}, {0, 11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "move " << c.dx << "," << c.dy);
    if (!DockBand_Holds(w)) {
      ASSERT_EQ(DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(kDockBandAreaIndex, 0), 0, nullptr), 1);
    }
    const POINT grip = GripPoint(w->window);
    ASSERT_EQ(SendMessageW(w->window, WM_NCHITTEST, 0, Point(grip)), HTCAPTION);
    Drag(w->window, grip, c.dx, c.dy);
    EXPECT_EQ(!DockBand_Holds(w), c.tearsOff);
    if (!c.tearsOff) {
      const RECT now = ChildRect(w->window);
      EXPECT_TRUE(EqualRect(&placed, &now) != FALSE) << "held in its place";
    } else {
      EXPECT_FALSE(DockWindow_IsDocked(w));
      EXPECT_EQ(GetWindowLongW(w->window, GWL_STYLE) & WS_CHILD, 0) << "a top-level window again";
      ASSERT_NE(FrameToolbar_Pane(0), nullptr);
      EXPECT_EQ(Frame_GetContext()->layoutValues.bandHeight, ChildRect(FrameToolbar_Pane(0)).bottom)
          << "the band shrinks back to the toolbar panes";
      // The torn-off window follows the pointer at its floating size.
      const RECT r = WindowRect(w->window);
      EXPECT_EQ(r.right - r.left, 180);
    }
  }
}

TEST_F(DockBandTest, TheToolbarItemMovesADockedWindowBetweenTheAreaAndTheBand) {
  const POINT top = FrameTop();
  DockWindow* w = DockWindow_CreateWithFlags(Docks(), kBandKind, L"Band Tool",
                                             RECT{top.x + 300, top.y + 300, top.x + 500, top.y + 400},
                                             DOCKF_ALLOWED | DOCKF_TOOLBAR_CAPABLE);
  ASSERT_NE(w, nullptr);
  RECT client{};
  GetClientRect(Docks()->mainArea->window, &client);
  const RECT drop{client.right - 150, 1, client.right - 1, client.bottom - 1};
  ASSERT_EQ(DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(0, 0), 0, &drop), 1);
  ASSERT_EQ(w->area, Docks()->mainArea);
  // The tool window's menu from the gripper: the toolbar item is offered unchecked.
  HMENU menu = DockWindow_BuildSystemMenu(w);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuState(menu, kDockSysToolbarStyle, MF_BYCOMMAND) & MF_CHECKED, 0u);
  DestroyMenu(menu);
  SendMessageW(w->window, WM_SYSCOMMAND, kDockSysToolbarStyle, 0);
  EXPECT_TRUE(DockBand_Holds(w));
  EXPECT_EQ(w->area, nullptr);
  EXPECT_EQ(DockArea_FindColumnOfWindow(Docks()->mainArea, w), -1);
  EXPECT_EQ(GetParent(w->window), frame);
  menu = DockWindow_BuildSystemMenu(w);
  EXPECT_NE(GetMenuState(menu, kDockSysToolbarStyle, MF_BYCOMMAND) & MF_CHECKED, 0u);
  DestroyMenu(menu);
  // And back: no longer toolbar-style, it docks into the area again.
  SendMessageW(w->window, WM_SYSCOMMAND, kDockSysToolbarStyle, 0);
  EXPECT_FALSE(DockBand_Holds(w));
  EXPECT_TRUE(DockWindow_IsDocked(w));
  EXPECT_EQ(w->area, Docks()->mainArea);
}

TEST_F(DockBandTest, TheStoredPlacementBringsAWindowBackIntoTheBand) {
  DockWindow* w = OpenToolbar(kBandKind, 400, 300);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(DockWindow_SetState(w, DOCKF_ATTACHED, DockWordA(kDockBandAreaIndex, 0), 0, nullptr), 1);
  ASSERT_EQ(DockWindow_SavePlacement(w, kPlacementMetric), S_OK);
  DockWindow_Float(w, w->floatRect);
  ASSERT_FALSE(DockBand_Holds(w));
  ASSERT_EQ(DockWindow_LoadPlacement(w, kPlacementMetric, nullptr), S_OK);
  EXPECT_TRUE(DockBand_Holds(w));
  EXPECT_EQ(GetParent(w->window), frame);
}

}  // namespace
