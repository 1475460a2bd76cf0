// The bars' tool buttons (the horizontal bar's zoom-tool corner, the vertical
// bar's marker-tool box), their help topics and the part rectangles they
// give, driven by real mouse messages.
#include <gtest/gtest.h>

#include "kernel/ui/qzxptheme.h"
#include "model/core/project.h"
#include "timeline/view/layout/trackviewbarpaint.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/trackviewbarparts.h"
#include "timeline/view/trackviewbartools.h"
#include "timeline/view/trackviewvbar.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

// With two of the six rows in view, the vertical bar has a thumb with track below it.
constexpr int kBarToolTracks = 6;
// Counts the host's row-minimizing calls. It is a global because the lambda in the host's function
// pointer cannot capture the fixture; SetUp resets it for each test.
int g_minimized = 0;

// Builds a strip whose two bars carry their tool buttons, then drives them with mouse messages
// aimed at the middle of a named part. What a click did is read from the edit tool, the remembered
// tool, the ranges and the mouse capture.
class BarToolsTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    g_minimized = 0;
    for (int i = 0; i < kBarToolTracks; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"t", FALSE)));
    }
    // A copy of the shared host, so that one callback can be replaced. It is a member because the
    // context keeps a pointer to it for the whole test.
    host_ = kHost;
    host_.MinimizeAllRows = [](TrackViewContext*) { ++g_minimized; };
    ctx->host = &host_;
    TrackViewEventAreaData& area = ctx->panes[kPaneEventArea]->data.eventArea;
    // The tests switch between several tools, so each tool gets a table and none is left without
    // one.
    for (int tool = 0; tool < kEditToolCount; ++tool) area.toolTables[tool] = &kSelectTable;
    ctx->panes[kPaneHorizontalBar]->handlers = TrackView_HBarHandlers();
    // The flags that give the bars their tool buttons are set before the relayout, so the buttons
    // have a place when the parts are laid out.
    ctx->panes[kPaneHorizontalBar]->flags |= kBarCornerZoomTool;
    ctx->panes[kPaneVerticalBar]->handlers = TrackView_VBarHandlers();
    ctx->panes[kPaneVerticalBar]->flags |= kBarFlagMarkerBox | kBarFlagNoEdgeZones;
    TrackView_RelayoutPanes(ctx);
    ctx->panes[kPaneVerticalBar]->data.vertical.contentExtent = kBarToolTracks * kRowUnits;
    // Starting at row 0 puts the thumb at the very top. The vertical bar then has a part to page
    // forward but none to page back, which is why the list of its parts further down lacks that
    // one.
    TrackView_SetVerticalRange(ctx, 0, 2 * kRowUnits, 0);
    TrackView_SetVisibleRange(ctx, 10 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    UpdateWindow(window);
    Pump();
  }
  TrackViewPane* HBar() { return ctx->panes[kPaneHorizontalBar]; }
  TrackViewPane* VBar() { return ctx->panes[kPaneVerticalBar]; }
  int Remembered() { return ctx->panes[kPaneEventArea]->data.eventArea.rememberedTool; }
  // Uses EXPECT and not ASSERT, since an ASSERT returns without a value and will not compile in a
  // function that returns a POINT. A missing part is therefore reported, and the test goes on.
  POINT Middle(TrackViewPane* pane, uint32_t part) {
    RECT r{};
    EXPECT_TRUE(TrackView_BarPartRect(ctx, pane, part, &r)) << part;
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Moves to the point before pressing, as a real mouse would, and moves again with the button
  // held before releasing. Two different points make a press that is dragged off the button.
  void ClickAt(POINT at, POINT release) {
    Mouse(WM_MOUSEMOVE, at.x, at.y);
    Mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, release.x, release.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, release.x, release.y);
  }
  void ClickAt(POINT at) { ClickAt(at, at); }
  // Windows sends the second press of a double click as WM_LBUTTONDBLCLK in place of
  // WM_LBUTTONDOWN. The order is down, up, double click, up, so the bar handles a full single
  // click first.
  void DoubleClickAt(POINT at) {
    ClickAt(at);
    Mouse(WM_LBUTTONDBLCLK, at.x, at.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at.x, at.y);
  }

  TrackViewHost host_{};
};

// The first click stores the current tool and sets the zoom tool; the second brings the stored one
// back. Two starting tools are tried, so a fixed return to the normal tool would not pass.
TEST_F(BarToolsTest, TheZoomToolButtonSetsTheZoomToolAndGivesTheToolBeforeItBack) {
  for (int before : {kToolNormal, kToolSelection}) {
    SCOPED_TRACE(before);
    TrackView_SetEditTool(ctx, before);
    ClickAt(Middle(HBar(), kBarCorner));
    EXPECT_EQ(TrackView_GetEditTool(ctx), kToolZoom);
    EXPECT_EQ(Remembered(), before);
    ClickAt(Middle(HBar(), kBarCorner));
    EXPECT_EQ(TrackView_GetEditTool(ctx), before);
    // The press captures the mouse, so the release has to let it go again; otherwise later mouse
    // input would keep coming to the strip.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(BarToolsTest, AToolButtonReleasedOffItChangesNoTool) {
  const struct {
    const char* button;
    bool horizontal;
    uint32_t part;
  } cases[] = {{"zoom tool", true, kBarCorner}, {"marker tool", false, kBarMarkerBox}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    TrackView_SetEditTool(ctx, kToolNormal);
    // The release point lies in the event area, well away from both bars, so the button sees a
    // press without a release over it.
    ClickAt(Middle(c.horizontal ? HBar() : VBar(), c.part), POINT{AreaLeft() + 100, AreaTop() + 20});
    EXPECT_EQ(TrackView_GetEditTool(ctx), kToolNormal);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(BarToolsTest, TheMarkerToolBoxSetsTheTransientToolRememberingTheToolBefore) {
  TrackView_SetEditTool(ctx, kToolSelection);
  ClickAt(Middle(VBar(), kBarMarkerBox));
  EXPECT_EQ(TrackView_GetEditTool(ctx), kToolTransient);
  EXPECT_EQ(Remembered(), kToolSelection);
}

// The first click has already switched to the zoom tool when the double click arrives, so the
// double click must undo that as well as zoom out both ways.
TEST_F(BarToolsTest, ADoubleClickOnTheZoomToolButtonZoomsAllOutWithTheToolBefore) {
  TrackView_SetEditTool(ctx, kToolSelection);
  DoubleClickAt(Middle(HBar(), kBarCorner));
  EXPECT_EQ(TrackView_GetEditTool(ctx), kToolSelection);  // the first click's zoom tool undone
  EXPECT_EQ(ctx->visibleStart, 0);
  EXPECT_EQ(ctx->visibleDuration, HBar()->data.horizontal.timelineLength);
  EXPECT_EQ(VBar()->data.vertical.zoomLevel, 0);
  // The rows are minimized by the host, exactly once for the whole double click.
  EXPECT_EQ(g_minimized, 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(BarToolsTest, ZoomPartsAndTheMarkerToolBoxNameTheirOwnHelpTopics) {
  const struct {
    const char* part;
    bool horizontal;
    uint32_t code;
    LRESULT topic;
  } cases[] = {
      {"time zoom in", true, kBarZoomIn, kBarZoomHelpTopic},
      {"time slider", true, kBarZoomSlider, kBarZoomHelpTopic},
      {"time zoom out", true, kBarZoomOut, kBarZoomHelpTopic},
      {"zoom tool", true, kBarCorner, kBarZoomHelpTopic},
      {"time thumb", true, kBarThumbBody, kBarScrollHelpTopic},
      {"left arrow", true, kBarArrowBack, kBarScrollHelpTopic},
      {"height zoom in", false, kBarZoomIn, kBarZoomHelpTopic},
      {"height zoom out", false, kBarZoomOut, kBarZoomHelpTopic},
      {"marker tool", false, kBarMarkerBox, kBarMarkerToolHelpTopic},
      {"row thumb", false, kBarThumbBody, kBarScrollHelpTopic},
  };
  for (const auto& c : cases) {
    TrackViewPane* pane = c.horizontal ? HBar() : VBar();
    const POINT at = Middle(pane, c.code);
    // The help handler takes the point as plain x and y in its two message parameters, not packed
    // into one.
    EXPECT_EQ(pane->handlers->OnHelp(ctx, pane, static_cast<WPARAM>(at.x), static_cast<LPARAM>(at.y)), c.topic)
        << c.part;
  }
}

// Checks two views of the bars against each other: the rectangle reported for a part, and the part
// found by hit testing at that rectangle's ends. A gap or overlap of one pixel between neighbours
// would show.
TEST_F(BarToolsTest, EveryPartRectangleLiesOverItsOwnPart) {
  ctx->panes[kPaneHorizontalBar]->flags &= ~kBarFlagNoEdgeZones;  // its thumb has edge zones
  const uint32_t horizontal[] = {kBarArrowBack, kBarPageBack, kBarThumbStartEdge, kBarThumbBody, kBarThumbEndEdge,
                                 kBarPageForward, kBarArrowForward, kBarZoomIn, kBarZoomSlider, kBarZoomOut,
                                 kBarCorner};
  // The vertical bar's thumb has none.
  const uint32_t vertical[] = {kBarMarkerBox, kBarArrowBack, kBarThumbBody, kBarPageForward, kBarArrowForward,
                               kBarZoomIn,    kBarZoomSlider, kBarZoomOut};
  for (uint32_t part : horizontal) {
    RECT r{};
    // The rectangle works in both directions: its left field carries the part code in, and the
    // message overwrites it with the part's rectangle.
    r.left = static_cast<LONG>(part);
    ASSERT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneHorizontalBar, reinterpret_cast<LPARAM>(&r)), 1) << part;
    // Right and bottom are exclusive, as usual for a RECT, so the last pixel of a part is at right
    // - 1.
    EXPECT_EQ(TrackView_HBarPartAt(ctx, r.left) & 0xffff, part) << "first pixel of " << part;
    EXPECT_EQ(TrackView_HBarPartAt(ctx, r.right - 1) & 0xffff, part) << "last pixel of " << part;
  }
  for (uint32_t part : vertical) {
    RECT r{};
    r.left = static_cast<LONG>(part);
    ASSERT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneVerticalBar, reinterpret_cast<LPARAM>(&r)), 1) << part;
    EXPECT_EQ(TrackView_VBarPartAt(ctx, r.top, VBar()) & 0xffff, part) << "first pixel of " << part;
    EXPECT_EQ(TrackView_VBarPartAt(ctx, r.bottom - 1, VBar()) & 0xffff, part) << "last pixel of " << part;
  }
  RECT none{};
  none.left = kBarSecondBox;  // this bar has no second box
  // A part that the bar does not have gives 0, so callers can tell it from a filled rectangle.
  EXPECT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneVerticalBar, reinterpret_cast<LPARAM>(&none)), 0);
}

// A held button repeats through the host timer. When a repetition finds no closer zoom it must end
// the whole press by itself, without waiting for the release.
TEST_F(BarToolsTest, HoldingZoomInAtTheFullestZoomEndsTheRepetition) {
  TrackView_RequestZoom(ctx, kZoomFullyIn, 0);
  const int level = HBar()->data.horizontal.zoomLevel;
  // The press itself changes nothing at level 0; one level out lets the
  // press zoom in and the held button reach the end of the range.
  TrackView_RequestZoom(ctx, 1, 0);
  const POINT at = Middle(HBar(), kBarZoomIn);
  Mouse(WM_MOUSEMOVE, at.x, at.y);
  Mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
  ASSERT_EQ(GetCapture(), window);
  ASSERT_NE(ctx->hostTimerCallback, nullptr);
  // The tick is given no position, so the real cursor is placed on the button first. SetCursorPos
  // wants screen coordinates, hence the conversion.
  POINT screen = at;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  // Called directly instead of waiting for the timer. The press has already zoomed back in by the
  // one level, so this tick is the one that finds the end.
  TrackView_BarRepeatTick(ctx);
  EXPECT_EQ(HBar()->data.horizontal.zoomLevel, level);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ctx->hostTimerCallback, nullptr);
  // All that the press set up must be gone: capture, timer callback, pressed part and both state
  // bits.
  EXPECT_EQ(HBar()->data.horizontal.pressedPart, 0u);
  EXPECT_EQ(ctx->state & (kStateBarHoldsMouse | kStateBarFinalRangeDue), 0u);
}

// The bars painted in the classic style: the tool buttons show down while
// their tools are on (the marker-tool box above the up arrow, which once
// covered it; the zoom-tool button, which once was a plain face).
TEST_F(BarToolsTest, TheToolButtonsShowDownWhileTheirToolsAreOn) {
  tXPTHEME plain{};  // visual styles off, whatever the system runs
  TrackView_SetBarTheme(&plain);
  ASSERT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kClassic);
  const struct {
    const char* button;
    bool horizontal;
    uint32_t part;
    int tool;
  } cases[] = {{"zoom tool", true, kBarCorner, kToolZoom}, {"marker tool", false, kBarMarkerBox, kToolTransient}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    TrackViewPane* pane = c.horizontal ? HBar() : VBar();
    RECT box{};
    ASSERT_TRUE(TrackView_BarPartRect(ctx, pane, c.part, &box));
    // A sunken edge darkens the button's top left; a raised one lightens it.
    auto topLeft = [&] {
      BITMAPINFO info{};
      // The negative height makes the bitmap top-down. With 32 bits per pixel the system colours
      // are kept exactly, whatever the display's colour depth.
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), kClientWidth, -kClientHeight, 1, 32, BI_RGB};
      void* bits = nullptr;
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      HGDIOBJ old = SelectObject(dc, bitmap);
      pane->handlers->Paint(ctx, pane, dc, nullptr);
      // Read while the bitmap is still selected, since afterwards the DC no longer shows it.
      const COLORREF colour = GetPixel(dc, box.left, box.top);
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
      return colour;
    };
    // Each round starts from the normal tool, so the button is up in the first picture even though
    // the round before left another tool on.
    TrackView_SetEditTool(ctx, kToolNormal);
    const COLORREF up = topLeft();
    TrackView_EngageBarTool(ctx, c.tool);
    const COLORREF down = topLeft();
    EXPECT_EQ(up, GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_NE(down, up);
  }
  // The record is local to this test, so the bars must let go of it before it goes out of scope.
  TrackView_SetBarTheme(nullptr);
}

}  // namespace
}  // namespace strip_test
