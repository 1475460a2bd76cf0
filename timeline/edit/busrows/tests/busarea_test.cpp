// The bus rows' vertical geometry: the offset always lands on a row's top,
// a scroll back past the top lands at 0, a single short row cannot be
// scrolled out of view, in fill mode each row is one page, the window y is
// kept inside the window system's range, and while the pane is shorter than
// "Bus Track Ruler Height" the rows scroll as if the area were that tall.
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include "timeline/edit/busrows/busrowsstate.h"

namespace {

using namespace busrows_test;

// Keeps the ruler height preference, a global, from leaking between tests: it is read before the
// base fixture sets up and put back after the base has torn down.
class BusAreaTest : public BusRowsTest {
 protected:
  void SetUp() override {
    savedRulerHeight_ = g_appPrefs.busTrackRulerHeight;
    BusRowsTest::SetUp();
  }
  void TearDown() override {
    BusRowsTest::TearDown();
    g_appPrefs.busTrackRulerHeight = savedRulerHeight_;
  }
  BusRowsState& State() { return *BusRows_State(ctx); }
  // Adds up the heights of the rows above, so passing the row count gives the height of all rows
  // together.
  int32_t TopOfRow(int row) {
    int32_t top = 0;
    for (int r = 0; r < row; ++r) top += BusRows_RowHeight(ctx, r);
    return top;
  }
  // The pane at a height, laid out again.
  void PaneHeight(int height) {
    // The stored height takes effect at the relayout, so the State() values are current only after
    // it.
    g_busRowSettings.paneHeight = height;
    TrackView_RelayoutPanes(ctx);
  }

 private:
  int32_t savedRulerHeight_ = 0;
};

TEST_F(BusAreaTest, TheOffsetLandsOnRowTopsAndAScrollBackPastTheTopLandsAtZero) {
  PaneHeight(kBusRowMinimized * 2);
  ASSERT_GE(BusRows_Count(ctx, TRUE), 4);
  // The offset rounds down to a row's top, not to the nearest one. With rows 23 tall, row 3 starts
  // at 69, and asking for 68 still gives row 2 at 46.
  const struct {
    const char* what;
    int32_t asked;
    int firstRow;
  } cases[] = {
      {"inside row 2", TopOfRow(2) + BusRows_RowHeight(ctx, 2) / 2, 2},
      {"a pixel above row 3's top", TopOfRow(3) - 1, 2},
      {"at row 1's top", TopOfRow(1), 1},
      {"a negative offset", -40, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BusArea_SetView(ctx, c.asked, State().visibleHeight, 0);
    EXPECT_EQ(State().firstRow, c.firstRow);
    EXPECT_EQ(State().scrollOffset, TopOfRow(c.firstRow));
    EXPECT_EQ(State().firstRowHeight, BusRows_RowHeight(ctx, c.firstRow));
  }
  // The last case left the view at 0, so it is moved down again to give the scroll back some
  // distance to cover.
  BusArea_SetView(ctx, TopOfRow(2), State().visibleHeight, 0);
  ASSERT_EQ(State().scrollOffset, TopOfRow(2));
  EXPECT_TRUE(BusArea_Scroll(ctx, -10 * TopOfRow(2)));
  EXPECT_EQ(State().scrollOffset, 0);
  EXPECT_FALSE(BusArea_Scroll(ctx, -1)) << "nothing moves above the top";
}

TEST_F(BusAreaTest, ASingleShortRowCannotBeScrolledOutOfView) {
  g_appPrefs.editing.showAudioBusTracks = 0;  // the video bus row alone
  TrackView_RelayoutPanes(ctx);
  // Both premises are checked first: one row, and a page taller than it.
  ASSERT_EQ(BusRows_Count(ctx, TRUE), 1);
  ASSERT_LT(State().totalHeight, State().visibleHeight);
  BusArea_Scroll(ctx, State().visibleHeight);
  EXPECT_EQ(State().scrollOffset, 0);
  EXPECT_EQ(State().firstRow, 0);
  // For a single row of 46 the extent is at least 138, so the zero offset above does not come from
  // an extent that ends at the row.
  EXPECT_GE(State().extent - State().totalHeight, 2 * State().tallestRow) << "slack below the row";
}

TEST_F(BusAreaTest, InFillModeEachRowIsOnePage) {
  ASSERT_GE(BusRows_Count(ctx, TRUE), 4);
  State().fillMode = TRUE;
  // The flag is set by hand here, so the extent has to be worked out again before any scrolling.
  BusArea_ComputeExtent(ctx);
  EXPECT_TRUE(BusArea_EnsureRowVisible(ctx, 3));
  // Offsets count in pages here, whatever the rows' own heights: with a page of 100, row 3 starts
  // at 300.
  EXPECT_EQ(State().scrollOffset, 3 * State().visibleHeight);
  EXPECT_EQ(State().firstRow, 3);
  EXPECT_FALSE(BusArea_EnsureRowVisible(ctx, 3)) << "row 3 shows already";
  State().fillMode = FALSE;
  BusArea_SetView(ctx, 0, State().visibleHeight, 0);
}

TEST_F(BusAreaTest, MakingARowVisibleShowsItWholeOrAtTheTop) {
  const int last = BusRows_Count(ctx, TRUE) - 1;
  ASSERT_GE(last, 3);
  // The two heights give a small and a larger page; the check below picks its branch by whether
  // the last row fits.
  for (int paneHeight : {kBusRowMinimized * 2, kBusRowMinimized * 5}) {
    SCOPED_TRACE(paneHeight);
    PaneHeight(paneHeight);
    g_appPrefs.busTrackRulerHeight = 1;  // the page the pane's own height
    TrackView_RelayoutPanes(ctx);
    BusArea_SetView(ctx, 0, State().visibleHeight, 0);
    EXPECT_TRUE(BusArea_EnsureRowVisible(ctx, -1)) << "-1 is the last row";
    const int32_t h = BusRows_RowHeight(ctx, last);
    if (h >= State().visibleHeight) EXPECT_EQ(State().firstRow, last) << "a row taller than the page at its top";
    else EXPECT_LE(TopOfRow(last) + h, State().scrollOffset + State().visibleHeight) << "the last row shows whole";
    // Showing the last row whole still has to land on a row's top. With five rows of 46 and a page
    // of 100, the least offset is 130, but the view must go on to 138, since 92 would cut the row
    // off.
    EXPECT_EQ(State().scrollOffset, TopOfRow(State().firstRow));
    EXPECT_FALSE(BusArea_EnsureRowVisible(ctx, last)) << "it shows already";
    EXPECT_TRUE(BusArea_EnsureRowVisible(ctx, 1)) << "a row above the view comes to its top";
    EXPECT_EQ(State().firstRow, 1);
  }
}

// A pane top of 400 and an offset of 46 put y 10 at 370, the 6-pixel splitter included. The two
// large values lie so far out that neither pane top nor offset affects the clamped result.
TEST_F(BusAreaTest, WindowYIsClampedToTheWindowSystemsRange) {
  const int top = ctx->panes[kPaneBusRows]->rect.top;
  EXPECT_EQ(BusArea_ToWindowY(ctx, 10), top + 10 - State().scrollOffset + kBusRowsSplitter);
  EXPECT_EQ(BusArea_ToWindowY(ctx, 100000), 16383);
  EXPECT_EQ(BusArea_ToWindowY(ctx, -100000), -16384);
}

TEST_F(BusAreaTest, APaneShorterThanTheRulerHeightScrollsAsIfTheAreaWereThatTall) {
  PaneHeight(kBusRowMinimized * 2);
  const int last = BusRows_Count(ctx, TRUE) - 1;
  const struct {
    int32_t rulerHeight;
    int32_t visible;  // 0: the pane's own
  } cases[] = {{70, 70}, {TopOfRow(last + 1), TopOfRow(last + 1)}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rulerHeight);
    g_appPrefs.busTrackRulerHeight = c.rulerHeight;
    TrackView_RelayoutPanes(ctx);
    // Asks for a scroll by the height of all rows, which pushes the view against its lower limit
    // for the extent check.
    BusArea_Scroll(ctx, State().totalHeight);
    const int32_t paneRows = ctx->panes[kPaneBusRows]->height - kBusRowsSplitter;
    EXPECT_EQ(State().visibleHeight, c.visible ? c.visible : paneRows);
    EXPECT_GE(State().areaHeight, 1);
    EXPECT_LE(State().scrollOffset + State().visibleHeight, State().extent) << "the page ends inside the extent";
  }
}

}  // namespace
