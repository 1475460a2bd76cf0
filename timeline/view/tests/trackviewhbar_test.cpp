// The horizontal scroll and zoom bar driven by real mouse messages.
#include <gtest/gtest.h>

#include "kernel/ui/qzxptheme.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewbarpaint.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace strip_test {
namespace {

// Drives the horizontal bar with mouse messages sent to a strip window and checks the visible
// range, zoom level and part positions that result. Set-up installs the bar's handlers and shows
// ten seconds starting at ten seconds, which is the starting point several expectations rely on.
// The helpers read part positions from the bar pane's live data, so a test refreshes the thumb
// after changing the range and before aiming at it. A derived fixture paints the same bar into a
// bitmap to check single pixels, and a last test covers the choice of arrow glyphs without a
// window.
class HBarTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    ctx->panes[kPaneHorizontalBar]->handlers = TrackView_HBarHandlers();
    TrackView_RelayoutPanes(ctx);
    TrackView_SetVisibleRange(ctx, 10 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    // The pending paint and messages are worked off here, so they do not mix with the mouse input
    // of the test.
    UpdateWindow(window);
    Pump();
  }
  // Returns a reference to live data: a position needed after a drag has to be copied into a local
  // first.
  TrackViewHorizontalData& Bar() { return ctx->panes[kPaneHorizontalBar]->data.horizontal; }
  int BarY() { return ctx->panes[kPaneHorizontalBar]->rect.top + 3; }
  void Thumb() { TrackView_HBarComputeThumb(ctx); }
  // The move without a button puts the pointer on the part before the press. Drag(100, 140) then
  // moves to 120 and 140 with the button held. The release carries no MK_LBUTTON because the
  // message reports the buttons still down.
  void Drag(int x0, int x1) {
    Mouse(WM_MOUSEMOVE, x0, BarY());
    Mouse(WM_LBUTTONDOWN, x0, BarY(), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, BarY(), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, x1, BarY(), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, BarY());
  }
  void Click(int x) {
    Mouse(WM_MOUSEMOVE, x, BarY());
    Mouse(WM_LBUTTONDOWN, x, BarY(), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, BarY());
  }
};

TEST_F(HBarTest, DraggingTheThumbBodyScrollsByTheTimeOfTheDistance) {
  Thumb();
  const int x0 = (Bar().thumb.left + Bar().thumb.right) / 2;
  // The part sits in the low 16 bits of the hit code, hence the mask.
  ASSERT_EQ(TrackView_HBarPartAt(ctx, x0) & 0xffff, kBarThumbBody);
  const int64_t duration = ctx->visibleDuration;
  Drag(x0, x0 + 40);
  // The argument is a distance of 40 pixels, not a position, so no bar origin enters the sum.
  EXPECT_EQ(ctx->visibleStart, 10 * kSecond + TrackView_HBarXToTime(ctx, 40));
  EXPECT_EQ(ctx->visibleDuration, duration);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ctx->state & kStateBarHoldsMouse, 0u);
}

TEST_F(HBarTest, ZoomPartsShowTheirTooltipsUnderTheMouse) {
  Thumb();
  const struct {
    const char* part;
    int x;
    const wchar_t* text;  // null: no tooltip
  } cases[] = {
      {"zoom in", Bar().zoomInX + 2, L"Zoom In Time"},
      {"slider", (Bar().sliderX + Bar().zoomOutX) / 2, L"Time Zoom"},
      {"zoom out", Bar().zoomOutX + 2, L"Zoom Out Time"},
      {"thumb", (Bar().thumb.left + Bar().thumb.right) / 2, nullptr},
  };
  for (const auto& c : cases) {
    Mouse(WM_MOUSEMOVE, c.x, BarY());
    // The flag is checked both ways; the text is compared only for parts that have one.
    EXPECT_EQ((ctx->state & kStateHitWantsTooltip) != 0, c.text != nullptr) << c.part;
    if (c.text) EXPECT_STREQ(ctx->tooltipText, c.text) << c.part;
  }
}

TEST_F(HBarTest, DraggingTheThumbFarRightStopsWithAQuarterOfTheViewOnTheTimeline) {
  struct Case {
    bool runPastEnd;
    int64_t quartersShown;  // of the view, at the far right
  };
  for (const Case& c : {Case{true, 1}, Case{false, 4}}) {
    SCOPED_TRACE(c.runPastEnd);
    // The flag belongs to the event area pane, although the bar's drag is what obeys it.
    ctx->panes[kPaneEventArea]->flags =
        c.runPastEnd ? (ctx->panes[kPaneEventArea]->flags | kPaneFlagRunPastEnd)
                     : (ctx->panes[kPaneEventArea]->flags & ~kPaneFlagRunPastEnd);
    // The previous case left the view at the far right, so each case starts from the same range
    // again.
    TrackView_SetVisibleRange(ctx, 10 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    Thumb();
    const int x0 = (Bar().thumb.left + Bar().thumb.right) / 2;
    Drag(x0, x0 + 2000);
    // With a ten second view the start stops 2.5 seconds before the timeline end if running past
    // is allowed, and ten seconds before it otherwise.
    EXPECT_EQ(ctx->visibleStart, Bar().timelineLength - ctx->visibleDuration * c.quartersShown / 4);
  }
}

TEST_F(HBarTest, DraggingAnEdgeNeverMakesTheViewShorterThanElevenUnitsPerPixel) {
  struct Case {
    bool startEdge;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.startEdge);
    TrackView_SetVisibleRange(ctx, 10 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    Thumb();
    // One pixel inside the thumb still hits the edge part, not the body; the assertion below
    // confirms it.
    const int x0 = c.startEdge ? Bar().thumb.left + 1 : Bar().thumb.right - 1;
    ASSERT_EQ(TrackView_HBarPartAt(ctx, x0) & 0xffff, c.startEdge ? kBarThumbStartEdge : kBarThumbEndEdge);
    const int64_t end = ctx->visibleStart + ctx->visibleDuration;
    Drag(x0, c.startEdge ? x0 + 3000 : x0 - 3000);
    // The drag is longer than the thumb, so the minimum decides the duration; the edge that is not
    // dragged has to stay where it was.
    EXPECT_GE(ctx->visibleDuration, int64_t(ctx->width) * kUnitsPerPixelAtLevel0);
    if (c.startEdge) EXPECT_EQ(ctx->visibleStart + ctx->visibleDuration, end);
    else EXPECT_EQ(ctx->visibleStart, 10 * kSecond);
  }
}

TEST_F(HBarTest, ZoomButtonsStepTheLevelAndArrowsScrollATwentieth) {
  TrackView_SetVisibleRange(ctx, 10 * kSecond, TrackView_ZoomDuration(ctx, 20), kRangeKeepFollowing);
  // The buttons step from the stored level, so it is set to match the duration chosen above: 20
  // goes to 19, then two clicks out give 21.
  Bar().zoomLevel = 20;
  const int64_t before = ctx->visibleDuration;
  Click(Bar().zoomInX + 1);
  EXPECT_EQ(Bar().zoomLevel, 19);
  EXPECT_LT(ctx->visibleDuration, before);
  Click(Bar().zoomOutX + 1);
  Click(Bar().zoomOutX + 1);
  EXPECT_EQ(Bar().zoomLevel, 21);
  EXPECT_GT(ctx->visibleDuration, before);
  // Zooming may have moved the start; going back to ten seconds leaves room to scroll left.
  TrackView_SetVisibleRange(ctx, 10 * kSecond, ctx->visibleDuration, kRangeKeepFollowing);
  const int64_t start = ctx->visibleStart;
  const int64_t step = ctx->visibleDuration / 20;
  Click(ctx->panes[kPaneHorizontalBar]->rect.left + 1);
  EXPECT_EQ(ctx->visibleStart, start - step);
  EXPECT_EQ(ctx->hostTimerCallback, nullptr);  // the release stopped the repeat
}

TEST_F(HBarTest, TheSliderCoversTheZoomRangeInAHundredPixels) {
  const int limit = Bar().zoomOutLimit;
  ASSERT_GT(limit, 10);
  Bar().zoomLevel = 0;
  const int x0 = Bar().sliderX + 2;
  Drag(x0, x0 + 50);
  // MulDiv rounds to the nearest level, halves up: a limit of 37 would give 18.5 and so level 19.
  EXPECT_EQ(Bar().zoomLevel, MulDiv(50, limit, 100));
  EXPECT_EQ(ctx->visibleDuration, std::max<int64_t>(TrackView_ZoomDuration(ctx, Bar().zoomLevel), ctx->width * 11));
  // 400 pixels is four times the slider's span, so the level has to stop at the limit.
  Drag(x0, x0 + 400);
  EXPECT_EQ(Bar().zoomLevel, limit);
}

TEST_F(HBarTest, NarrowBarsLoseTheirZoomPartsThenTheirArrows) {
  struct Case {
    int width;
    bool zoomParts, arrows;
  };
  const int a = GetSystemMetrics(SM_CXHSCROLL);
  const int z = std::max(a, 15);
  // The narrowest bar that keeps everything: two zoom buttons of at least 15 pixels, two arrows,
  // the smallest thumb and 6 more pixels. With 17 pixel arrows that is the smallest thumb plus 74.
  // One pixel less drops the zoom parts.
  const int need = kBarMinThumb + 2 * z + 2 * a + 6;
  const Case cases[] = {{need + 40, true, true}, {need - 1, false, true}, {kBarMinThumb + 2 * a - 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TrackViewPane* pane = ctx->panes[kPaneHorizontalBar];
    RECT free = {0, 0, c.width, 100};
    TrackView_HBarLayout(ctx, pane, &free);
    // Parts that were dropped take no width, so their position falls together with the
    // neighbouring one.
    EXPECT_EQ(Bar().zoomInX < Bar().cornerX, c.zoomParts);
    EXPECT_EQ(Bar().trackStartX > pane->rect.left, c.arrows);
    // The layout takes the bar's strip off the bottom of the free rectangle it is handed.
    EXPECT_EQ(free.bottom, pane->rect.top);
  }
}

}  // namespace
}  // namespace strip_test

namespace strip_test {
namespace {

// Paints the bar into a 32-bit DIB and reads pixels back.
class HBarPixels : public HBarTest {
 protected:
  // Paints the bar anew for each pixel read, so the result reflects the current range and theme.
  // The bitmap has the size of the client area, which lets window coordinates be used unshifted.
  COLORREF At(int x, int y) {
    const TrackViewPane& pane = *ctx->panes[kPaneHorizontalBar];
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kClientWidth, -kClientHeight, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT clip = pane.rect;
    TrackView_HBarPaint(ctx, ctx->panes[kPaneHorizontalBar], dc, &clip);
    const COLORREF c = GetPixel(dc, x, y);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return c;
  }
};

TEST_F(HBarPixels, AThumbClippedAtTheTrackEndHasNoFarGrip) {
  tXPTHEME plain{};  // visual styles off, whatever the system runs
  TrackView_SetBarTheme(&plain);
  ASSERT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kClassic);
  struct Case {
    int64_t start;
    bool clipped;
  };
  for (const Case& c : {Case{10 * kSecond, false}, Case{55 * kSecond, true}}) {
    SCOPED_TRACE(c.clipped);
    ctx->panes[kPaneEventArea]->flags |= kPaneFlagRunPastEnd;
    TrackView_SetVisibleRange(ctx, c.start, 10 * kSecond, kRangeMayRunPastEnd);
    TrackView_HBarComputeThumb(ctx);
    const RECT t = Bar().thumb;
    // Confirms that the chosen start really does or does not push the thumb to the track end,
    // before the grips are judged.
    ASSERT_EQ(t.right >= Bar().trackEndX, c.clipped);
    const int y = t.top + 3;
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(At(t.left + 6, y), highlight);  // the near grip is always there
    EXPECT_EQ(At(t.right - 6, y) == highlight, !c.clipped);
  }
  // The theme is a local of this test, so the pointer to it is withdrawn before it goes out of
  // scope.
  TrackView_SetBarTheme(nullptr);
}

TEST(BarGlyphs, ScrollArrowsAreChevronsOnlyOnFiveOneAndFiveTwo) {
  struct Case {
    DWORD major, minor;
    int left;
  };
  // Both version numbers count: 5.0 shares its major number with the chevron systems and still
  // gets triangles.
  const Case cases[] = {{5, 1, kGlyphLeftChevron}, {5, 2, kGlyphLeftChevron}, {5, 0, kGlyphLeftTriangle},
                        {6, 1, kGlyphLeftTriangle}, {10, 0, kGlyphLeftTriangle}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrackView_ScrollArrowGlyph(0, c.major, c.minor), c.left) << c.major << "." << c.minor;
    // In both glyph sets the glyph for direction 3 lies five after the one for direction 0.
    EXPECT_EQ(TrackView_ScrollArrowGlyph(3, c.major, c.minor), c.left + 5) << c.major << "." << c.minor;
  }
}

}  // namespace
}  // namespace strip_test
