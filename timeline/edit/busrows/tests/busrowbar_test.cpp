// The bus-row bar by real mouse messages: it stands in the track bar's column
// beside the bus rows from their splitter down, its divider band is level
// with the splitter and takes no press, its zoom buttons make the rows taller,
// its arrows, pages and thumb scroll the bus rows (never the tracks), its
// thumb has no edges to drag (the main timeline's bars have none), and it
// follows the splitter when the divider between tracks and bus rows is dragged.
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include <string>

#include "timeline/edit/busrows/busrowsstate.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/trackviewvbar.h"

namespace {

using namespace busrows_test;

uint32_t BarPart(uint32_t part) { return (static_cast<uint32_t>(kPaneBusVerticalBar) << 16) | part; }

class BusRowBarTest : public BusRowsTest {
 protected:
  TrackViewPane& Bar() { return *ctx->panes[kPaneBusVerticalBar]; }
  TrackViewPane& TrackBar() { return *ctx->panes[kPaneVerticalBar]; }
  TrackViewPane& Rows() { return *ctx->panes[kPaneBusRows]; }
  BusRowsState& State() { return *BusRows_State(ctx); }
  // A point of the bar between two of its y positions.
  POINT BarAt(int top, int bottom) { return POINT{Bar().rect.left + Bar().width / 2, (top + bottom) / 2}; }
  POINT ZoomIn() { return BarAt(Bar().data.vertical.zoomInY, Bar().data.vertical.sliderY); }
  POINT ArrowForward() { return BarAt(Bar().data.vertical.trackEndY, Bar().data.vertical.zoomInY); }
  POINT Thumb() { return BarAt(Bar().data.vertical.thumb.top, Bar().data.vertical.thumb.bottom); }
  // The bar lies beside the rows, from the splitter's top to their bottom.
  void ExpectBesideTheRows(const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(Bar().rect.left, TrackBar().rect.left);
    EXPECT_EQ(Bar().width, TrackBar().width);
    EXPECT_EQ(Bar().rect.left, Rows().rect.left + Rows().width) << "right of the rows";
    EXPECT_EQ(Bar().rect.top, Rows().rect.top);
    EXPECT_EQ(Bar().height, Rows().height);
    EXPECT_EQ(TrackBar().rect.top + TrackBar().height, Rows().rect.top) << "the track bar ends above the rows";
  }
};

TEST_F(BusRowBarTest, TheBarStandsBesideTheBusRowsAndItsDividerTakesNoPress) {
  ASSERT_GT(Rows().height, 0);
  ASSERT_GT(Bar().width, 0);
  ExpectBesideTheRows("as laid out");
  // The top band answers the divider part; a click on it changes nothing.
  const POINT band = {Bar().rect.left + Bar().width / 2, Bar().rect.top + kBusBarDividerHeight / 2};
  ASSERT_EQ(HitAt(band), BarPart(kBarMarkerBox));
  const int32_t offset = State().scrollOffset, height = Rows().height, storedHeight = g_busRowSettings.paneHeight;
  ClickAt(band);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(State().scrollOffset, offset);
  EXPECT_EQ(Rows().height, height);
  // The divider between the tracks and the bus rows is dragged by the
  // splitter beside the band; the bar follows it.
  const POINT splitter = {Rows().rect.left + 60, band.y};
  ASSERT_EQ(HitAt(splitter), (static_cast<uint32_t>(kPaneBusRows) << 16) | kBusRowPartSplitter);
  Press(splitter);
  MoveHeld(POINT{splitter.x, splitter.y - 20});
  MoveHeld(POINT{splitter.x, splitter.y - 40});
  Release(POINT{splitter.x, splitter.y - 40});
  EXPECT_EQ(Rows().height, height + 40);
  EXPECT_EQ(g_busRowSettings.paneHeight, storedHeight + 40) << "the program keeps the pane's height";
  ExpectBesideTheRows("after the divider drag");
  // Without bus rows there is no bar, and the track bar has the whole column.
  g_appPrefs.editing.showAudioBusTracks = 0;
  g_appPrefs.editing.showVideoBusTrack = 0;
  TrackView_RelayoutPanes(ctx);
  EXPECT_EQ(Bar().height, 0);
  EXPECT_EQ(TrackBar().rect.top + TrackBar().height, ctx->panes[kPaneHorizontalBar]->rect.top);
}

TEST_F(BusRowBarTest, ZoomButtonsArrowsAndTheThumbWorkOnTheBusRowsAlone) {
  const int32_t level = State().zoomLevel;
  const int32_t rowHeight = BusRows_RowHeight(ctx, 1);
  const int32_t trackPosition = ctx->verticalPosition;
  // Zooming in until the rows overflow the pane.
  for (int i = 0; i < 40 && State().totalHeight <= 2 * State().visibleHeight; ++i) {
    ASSERT_EQ(HitAt(ZoomIn()), BarPart(kBarZoomIn));
    ClickAt(ZoomIn());
  }
  EXPECT_GT(State().zoomLevel, level);
  EXPECT_GT(BusRows_RowHeight(ctx, 1), rowHeight) << "zooming in makes the rows taller";
  ASSERT_GT(State().totalHeight, State().visibleHeight);
  ASSERT_EQ(State().scrollOffset, 0);
  // An arrow scrolls one row.
  const int32_t first = BusRows_RowHeight(ctx, 0);
  ASSERT_EQ(HitAt(ArrowForward()), BarPart(kBarArrowForward));
  ClickAt(ArrowForward());
  EXPECT_EQ(State().scrollOffset, first);
  EXPECT_EQ(State().firstRow, 1);
  // The thumb dragged to the bar's end scrolls further, landing on a row's top.
  ASSERT_EQ(HitAt(Thumb()), BarPart(kBarThumbBody));
  const POINT from = Thumb();
  const int end = Bar().data.vertical.trackEndY;
  Press(from);
  MoveHeld(POINT{from.x, (from.y + end) / 2});
  Release(POINT{from.x, end});
  EXPECT_GT(State().scrollOffset, first);
  int32_t top = 0;
  for (int row = 0; row < State().firstRow; ++row) top += BusRows_RowHeight(ctx, row);
  EXPECT_EQ(State().scrollOffset, top);
  EXPECT_EQ(ctx->verticalPosition, trackPosition) << "the tracks did not scroll";
  EXPECT_EQ(GetCapture(), nullptr);
}

// The main timeline gives both vertical bars the flag that leaves out the
// thumb's edge zones: from above the thumb to below it the bus-row bar
// answers a page, the thumb's body and a page again, and a drag that starts
// on the thumb's last pixel moves the rows without resizing them.
TEST_F(BusRowBarTest, TheThumbHasNoEdgesAndADragFromItsEndScrollsTheRows) {
  for (int i = 0; i < 40 && State().totalHeight <= 2 * State().visibleHeight; ++i) ClickAt(ZoomIn());
  ASSERT_GT(State().totalHeight, 2 * State().visibleHeight) << "the rows overflow the pane";
  Pump();
  TrackView_VBarComputeThumb(ctx, &Bar());
  const RECT thumb = Bar().data.vertical.thumb;
  ASSERT_GT(thumb.bottom, thumb.top);
  const int x = Thumb().x;
  for (int y = thumb.top - 6; y < thumb.bottom + 6; ++y) {
    const uint32_t part = HitAt(POINT{x, y}) & 0xffff;
    SCOPED_TRACE("y " + std::to_string(y));
    if (y < thumb.top) EXPECT_TRUE(part == kBarPageBack || part == kBarArrowBack) << part;
    else if (y < thumb.bottom) EXPECT_EQ(part, static_cast<uint32_t>(kBarThumbBody));
    else EXPECT_EQ(part, static_cast<uint32_t>(kBarPageForward));
  }
  const int32_t rowHeight = BusRows_RowHeight(ctx, 1), level = State().zoomLevel;
  const POINT last{x, static_cast<int>(thumb.bottom) - 1};
  Press(last);
  const int end = Bar().data.vertical.trackEndY;
  MoveHeld(POINT{x, (last.y + end) / 2});
  Release(POINT{x, end});
  EXPECT_GT(State().scrollOffset, 0) << "the rows scrolled";
  EXPECT_EQ(BusRows_RowHeight(ctx, 1), rowHeight) << "and kept their height";
  EXPECT_EQ(State().zoomLevel, level);
}

// The wheel over the bus rows: Ctrl scrolls them a row a notch (a fine step
// below a notch, none), down toward the user; a plain wheel zooms the strip
// in time as over the tracks and leaves the rows where they are.
TEST_F(BusRowBarTest, CtrlWheelScrollsTheBusRowsARowANotchAndAPlainWheelZooms) {
  for (int i = 0; i < 40 && State().totalHeight <= 3 * State().visibleHeight; ++i) ClickAt(ZoomIn());
  ASSERT_GT(State().totalHeight, 3 * State().visibleHeight) << "the rows overflow the pane";
  ASSERT_EQ(State().scrollOffset, 0);
  const POINT over{Rows().rect.left + Rows().width / 2, Rows().rect.top + Rows().height / 2};
  const auto wheel = [&](int delta, WPARAM keys) {
    POINT screen = over;
    ClientToScreen(window, &screen);
    Mouse(WM_MOUSEMOVE, over.x, over.y);
    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta))),
                 MAKELPARAM(screen.x, screen.y));
  };
  const int32_t trackPosition = ctx->verticalPosition;
  const int32_t row0 = BusRows_RowHeight(ctx, 0), row1 = BusRows_RowHeight(ctx, 1);
  {
    ScopedModifiers ctrl(false, true);
    wheel(-2 * WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(State().scrollOffset, row0 + row1) << "two notches toward the user: two rows down";
    wheel(-WHEEL_DELTA / 2, MK_CONTROL);
    EXPECT_EQ(State().scrollOffset, row0 + row1) << "a fine step: nothing";
    wheel(WHEEL_DELTA, MK_CONTROL);
    EXPECT_EQ(State().scrollOffset, row0) << "a notch away: a row up";
  }
  EXPECT_EQ(ctx->verticalPosition, trackPosition) << "the tracks did not scroll";
  const int64_t duration = ctx->visibleDuration;
  wheel(WHEEL_DELTA, 0);
  EXPECT_EQ(State().scrollOffset, row0) << "a plain wheel leaves the rows";
  EXPECT_LT(ctx->visibleDuration, duration) << "a plain wheel away from the user zooms in";
}

}  // namespace
