// The vertical scroll and zoom bar driven by real mouse messages.
#include <gtest/gtest.h>

#include "model/core/project.h"
#include "model/core/track.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/trackviewvbar.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

// Drives the vertical bar's thumb, arrows and page areas with mouse messages and reads the scroll
// position back from the context, then checks the bar's layout at several heights and the rounding
// division behind the scroll distances. The fixture adds this many tracks and shows five rows of
// them from the top, so there is room to scroll down. Positions and extents are in content units,
// kRowUnits to a row, while the mouse works in pixels. The thumb's rectangle is computed on
// request, so a test does that before aiming at it.
constexpr int kTracks = 20;

class VBarTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    for (int i = 0; i < kTracks; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"t", FALSE)));
    }
    ctx->panes[kPaneVerticalBar]->handlers = TrackView_VBarHandlers();
    TrackView_RelayoutPanes(ctx);
    // Set by hand after the layout and before the range, so that the five visible rows are a
    // quarter of the content.
    Bar().contentExtent = kTracks * kRowUnits;
    TrackView_SetVerticalRange(ctx, 0, 5 * kRowUnits, 0);
    UpdateWindow(window);
    Pump();
  }
  TrackViewPane* Pane() { return ctx->panes[kPaneVerticalBar]; }
  TrackViewVerticalData& Bar() { return Pane()->data.vertical; }
  int BarX() { return Pane()->rect.left + 3; }
  // The move halfway makes it a drag in two steps; the result must depend on the whole distance
  // and not on the number of moves.
  void Drag(int y0, int y1) {
    Mouse(WM_MOUSEMOVE, BarX(), y0);
    Mouse(WM_LBUTTONDOWN, BarX(), y0, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, BarX(), (y0 + y1) / 2, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, BarX(), y1, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, BarX(), y1);
  }
};

TEST_F(VBarTest, DraggingTheThumbScrollsTheRowsByTheDistanceInContentUnits) {
  ASSERT_EQ(ctx->verticalExtent, 5 * kRowUnits);
  TrackView_VBarComputeThumb(ctx, Pane());
  const int y0 = (Bar().thumb.top + Bar().thumb.bottom) / 2;
  // Makes sure the press takes hold of the thumb's body and not of another part of the bar.
  ASSERT_EQ(TrackView_VBarPartAt(ctx, y0, Pane()) & 0xffff, kBarThumbBody);
  Drag(y0, y0 + 20);
  // The 20 pixels are scaled by content units per pixel of usable bar and rounded to the nearest
  // unit.
  EXPECT_EQ(ctx->verticalPosition, MulDivRound(20, Bar().contentExtent, Bar().usableLength));
  EXPECT_EQ(ctx->verticalExtent, 5 * kRowUnits);
  // Starts where the first drag left the thumb. The 2000 pixels overshoot by far, and the position
  // stops at 20 - 5 = 15 rows.
  Drag(y0 + 20, y0 + 2000);  // stops with the last row at the bottom
  EXPECT_EQ(ctx->verticalPosition, Bar().contentExtent - ctx->verticalExtent);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(VBarTest, ArrowsStepOneRowAndPagesOneView) {
  const int down = Bar().trackEndY + 1;
  Mouse(WM_MOUSEMOVE, BarX(), down);
  Mouse(WM_LBUTTONDOWN, BarX(), down, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, BarX(), down);
  EXPECT_EQ(ctx->verticalPosition, kRowUnits);
  // The arrow step moved the thumb, so its rectangle is computed again before the page area below
  // it is aimed at.
  TrackView_VBarComputeThumb(ctx, Pane());
  const int page = Bar().thumb.bottom + 10;
  ASSERT_EQ(TrackView_VBarPartAt(ctx, page, Pane()) & 0xffff, kBarPageForward);
  Mouse(WM_MOUSEMOVE, BarX(), page);
  Mouse(WM_LBUTTONDOWN, BarX(), page, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, BarX(), page);
  // One row from the arrow and a view of five from the page make six rows.
  EXPECT_EQ(ctx->verticalPosition, kRowUnits + ctx->verticalExtent);
  EXPECT_EQ(ctx->hostTimerCallback, nullptr);
}

TEST_F(VBarTest, PartsOfBarsOfEveryHeightAndBox) {
  struct Case {
    uint32_t flags;
    int height;
    bool markerBox, zoomParts, arrows;
  };
  const int b = GetSystemMetrics(SM_CYVSCROLL);
  // The last height is one pixel short of two arrows and the smallest thumb, so the arrows are
  // dropped.
  const Case cases[] = {
      {0, 300, false, true, true},
      {kBarFlagMarkerBox, 300, true, true, true},
      {kBarFlagNoZoom, 300, false, false, true},
      {0, 2 * b + kBarMinThumb - 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " height " << c.height);
    // Works on a copy, so the strip's own pane keeps its layout.
    TrackViewPane pane = *Pane();
    pane.flags = c.flags;
    RECT free = {0, 0, 100, c.height};
    TrackView_VBarLayout(ctx, &pane, &free);
    // The bar takes its width off the right side of the free rectangle.
    EXPECT_EQ(free.right, pane.rect.left);
    const TrackViewVerticalData& v = pane.data.vertical;
    EXPECT_EQ(v.boxMarkerEndY > pane.rect.top, c.markerBox);
    if (c.markerBox) EXPECT_EQ(TrackView_VBarPartAt(ctx, pane.rect.top + 1, &pane) & 0xffff, kBarMarkerBox);
    // A part that is left out has its two edges at the same place, so a strict comparison tells
    // whether it is there.
    EXPECT_EQ(v.zoomInY < v.cornerY, c.zoomParts);
    EXPECT_EQ(v.trackStartY > v.boxSecondEndY, c.arrows);
    // Stays at 1 or more even without room, because scroll distances are divided by it.
    EXPECT_GE(v.usableLength, 1);
  }
}

TEST(MulDivRound, HalvesGoAwayFromZero) {
  struct Case {
    int64_t a, b, c, expected;
  };
  // 1 * 1 / 2 is 0.5 and gives 1, and -0.5 gives -1. Other quotients go to the nearest: -5 / 3
  // gives -2 and 100 / -3 gives -33. A zero divisor gives 0, and a result too large for 64 bits
  // stops at INT64_MAX.
  const Case cases[] = {{1, 1, 2, 1},   {-1, 1, 2, -1}, {3, 1, 2, 2},    {-3, 1, 2, -2}, {5, 1, 3, 2},
                        {1, -5, 3, -2}, {7, 3, 0, 0},   {INT64_MAX, 2, 1, INT64_MAX}, {10, 10, -3, -33}};
  for (const Case& c : cases)
    EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
}  // namespace strip_test
