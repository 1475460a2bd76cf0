// The drawing styles of the strip's bars: which style a paint picks, the
// skin sheet's cells on the horizontal and vertical bars read back by pixel,
// the far-end grip of a clipped thumb, and the themed look falling back to
// the classic one where the visual style has no scroll-bar class.
#include <gtest/gtest.h>

#include <uxtheme.h>

#include "framework/appprefs.h"
#include "kernel/ui/qzxptheme.h"
#include "skins/skinbitmaps.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewbarpaint.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewvbar.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

// The sheet is 15 of these cells wide and 3 high, so 150 x 36 pixels. The two sizes differ, so
// cells addressed with the axes swapped would not line up.
constexpr int kCellW = 10, kCellH = 12;

// The colour of sheet cell (column, row): every cell its own.
COLORREF CellColour(int column, int row) { return RGB(column * 16 + 8, row * 80 + 20, 200 - column * 8); }

// The choice is a plain function of four flags, so it is tested without a window or a theme. The
// bitmap option serves only to turn visual styles away: with themes off a sheet is used even
// though the option is false, as in the fifth row.
TEST(BarStyleChoice, VisualStylesGiveWayToTheSheetAndTheSheetToFlatOrClassic) {
  struct Case {
    const char* name;
    TrackViewBarStyleInputs in;
    TrackViewBarStyle style;
  };
  // The flags stand in the order themes on, bitmap option, sheet present, skinning on. The first
  // row sets sheet and skinning too, which proves that visual styles win over both while the
  // option is off; the third and fourth differ in skinning alone, which decides between flat and
  // classic.
  const Case cases[] = {
      {"themes on, bitmap option off", {true, false, true, true}, TrackViewBarStyle::kThemed},
      {"themes on, bitmap option on, sheet", {true, true, true, false}, TrackViewBarStyle::kBitmap},
      {"themes on, bitmap option on, no sheet, skinning", {true, true, false, true}, TrackViewBarStyle::kFlat},
      {"themes on, bitmap option on, no sheet", {true, true, false, false}, TrackViewBarStyle::kClassic},
      {"no themes, sheet", {false, false, true, false}, TrackViewBarStyle::kBitmap},
      {"no themes, skinning", {false, false, false, true}, TrackViewBarStyle::kFlat},
      {"nothing", {false, false, false, false}, TrackViewBarStyle::kClassic},
  };
  for (const Case& k : cases) EXPECT_EQ(TrackView_PickBarStyle(k.in), k.style) << k.name;
}

// Gives the strip a real horizontal bar and puts back the process-wide settings that the tests
// change. A test calls InstallSheet when it wants the bitmap style, paints one bar pane off screen
// with Paint, and compares single pixels with CellColour.
class BarStyleTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    // These three are globals shared by the whole test program, so they are saved before a test
    // can touch them; otherwise one test's sheet would change the style picked in the next.
    savedSettings_ = g_trackViewSettings;
    savedStandardBitmaps_ = g_appPrefs.barsFromBitmapsStandard;
    savedImage_ = g_skinBitmaps.singles[1];
    // The handlers go in before the relayout, so that the bar is laid out as a real bar and has
    // parts when the visible range is set.
    ctx->panes[kPaneHorizontalBar]->handlers = TrackView_HBarHandlers();
    TrackView_RelayoutPanes(ctx);
    // A window of 10 s that starts at 10 s keeps the thumb off the start of the track, which
    // leaves track in front of it to probe.
    TrackView_SetVisibleRange(ctx, 10 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    Pump();
  }
  void TearDown() override {
    // The order matters. The image record and the options go back first, then the refresh makes
    // the sheet follow them, and only after that is the test's bitmap deleted, when the record no
    // longer names it.
    g_skinBitmaps.singles[1] = savedImage_;
    g_trackViewSettings = savedSettings_;
    g_appPrefs.barsFromBitmapsStandard = savedStandardBitmaps_;
    TrackView_RefreshBarSheet();
    // Tests pass the address of a tXPTHEME on their own stack. That record is gone by now, so the
    // pointer must be dropped before anything else paints.
    TrackView_SetBarTheme(nullptr);
    if (image_) DeleteObject(image_);
    StripTest::TearDown();
  }
  // A skin scroll-bar image of 15 x 3 cells, each a plain colour of its own.
  void InstallSheet() {
    HDC screen = GetDC(nullptr);
    // The bitmap is made compatible with the screen DC and not with the memory DC: a new memory DC
    // holds a 1 x 1 monochrome bitmap, and a bitmap compatible with it would lose the cell
    // colours.
    image_ = CreateCompatibleBitmap(screen, 15 * kCellW, 3 * kCellH);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, image_);
    for (int c = 0; c < 15; ++c)
      for (int r = 0; r < 3; ++r) {
        RECT cell = {c * kCellW, r * kCellH, (c + 1) * kCellW, (r + 1) * kCellH};
        // The colour components stay within 0 to 255 for all 15 columns and 3 rows, so no two
        // cells share a colour. Cell (6, 2), for example, is RGB(104, 180, 152).
        HBRUSH brush = CreateSolidBrush(CellColour(c, r));
        FillRect(dc, &cell, brush);
        DeleteObject(brush);
      }
    // GDI lets a bitmap be selected into only one DC at a time, so it is taken out here before the
    // painting code can select it into a DC of its own.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The record gets the same handle that image_ keeps. The fixture stays the owner and deletes
    // it in TearDown.
    g_skinBitmaps.singles[1] = SkinBitmap{image_, 15 * kCellW, 3 * kCellH, 0, FALSE, nullptr};
    g_appPrefs.barsFromBitmapsStandard = 1;
    // Image and option are only inputs. The sheet follows them at a refresh, so this call has to
    // come after both are set.
    TrackView_RefreshBarSheet();
  }
  // The bar pane painted into a bitmap of the client's size.
  void Paint(PaintBitmap& bitmap, int pane) {
    // The clip is the pane's whole rectangle and the bitmap uses client coordinates, so tests can
    // probe with the pane's own coordinates. Any pane other than the horizontal bar goes to the
    // vertical painter, which covers the bus-row bar too.
    TrackViewPane* p = ctx->panes[pane];
    const RECT clip = p->rect;
    if (pane == kPaneHorizontalBar) TrackView_HBarPaint(ctx, p, bitmap.dc(), &clip);
    else TrackView_VBarPaint(ctx, p, bitmap.dc(), &clip);
  }
  // A reference to the live data, not a copy: a value read through it after the thumb is computed
  // again is the new one.
  TrackViewHorizontalData& HBar() { return ctx->panes[kPaneHorizontalBar]->data.horizontal; }

  TrackViewSettings savedSettings_{};
  int32_t savedStandardBitmaps_ = 0;
  SkinBitmap savedImage_{};
  // Null until InstallSheet runs, which tells TearDown whether there is a bitmap to delete.
  HBITMAP image_ = nullptr;
};

// Takes away one condition at a time, first the option and then the image, and refreshes after
// each change. Each step must be enough to lose the sheet.
TEST_F(BarStyleTest, TheSheetExistsOnlyWithTheOptionOfTheColourModeAndAnImage) {
  EXPECT_FALSE(TrackView_HasBarSheet());
  InstallSheet();
  EXPECT_TRUE(TrackView_HasBarSheet());
  EXPECT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kBitmap);
  g_appPrefs.barsFromBitmapsStandard = 0;  // the option of the standard colours, skinning being off
  TrackView_RefreshBarSheet();
  EXPECT_FALSE(TrackView_HasBarSheet());
  g_appPrefs.barsFromBitmapsStandard = 1;
  // Only the record's handle is cleared. The bitmap itself is still held by image_, so TearDown
  // can delete it.
  g_skinBitmaps.singles[1].bitmap = nullptr;
  TrackView_RefreshBarSheet();
  EXPECT_FALSE(TrackView_HasBarSheet());
}

// One pixel is read in each part and compared with the colour of the cell that should fill it.
// Column and row are both checked, since every cell has its own colour.
TEST_F(BarStyleTest, TheHorizontalBarDrawsItsPartsFromTheSheetCells) {
  InstallSheet();
  ctx->panes[kPaneHorizontalBar]->flags |= kBarFlagNoEdgeZones;  // no grips over the thumb's body
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap, kPaneHorizontalBar);
  const TrackViewHorizontalData& d = HBar();
  // The middle row keeps clear of the lines drawn along the top and bottom edges, which are tested
  // separately below.
  const int y = ctx->panes[kPaneHorizontalBar]->rect.top + ctx->panes[kPaneHorizontalBar]->height / 2;
  const RECT& t = d.thumb;
  // The first probe lies halfway between the track's start and the thumb. Without a gap there it
  // would hit another part, and its failure would say nothing about the track.
  ASSERT_GT(t.left, d.trackStartX + 2);
  struct Probe {
    const char* name;
    int x;
    COLORREF colour;
  };
  // Arrow probes sit on the button edge next to the track, because a glyph covers the middle:
  // trackStartX - 1 is the last pixel of the back arrow and trackEndX the first of the forward
  // one. The track uses row 2 of its column, the other parts row 0.
  const Probe probes[] = {
      {"track before the thumb", (d.trackStartX + t.left) / 2, CellColour(6, 2)},
      {"thumb body", t.left + 1, CellColour(6, 0)},
      {"back arrow away from its glyph", d.trackStartX - 1, CellColour(0, 0)},
      {"forward arrow away from its glyph", d.trackEndX, CellColour(1, 0)},
      {"zoom slider", (d.sliderX + d.zoomOutX) / 2, CellColour(3, 0)},
      {"corner", ctx->panes[kPaneHorizontalBar]->rect.left + ctx->panes[kPaneHorizontalBar]->width - 1,
       CellColour(2, 0)},
  };
  for (const Probe& p : probes) EXPECT_EQ(bitmap.At(p.x, y), p.colour) << p.name;
  // The line colour is the mean of two system colours, taken per channel with the fraction
  // dropped: 200 and 255 give 227. It is computed here because the user's colour scheme decides
  // the two inputs.
  const COLORREF a = GetSysColor(COLOR_SCROLLBAR), b = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF line = RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
                            (GetBValue(a) + GetBValue(b)) / 2);
  const int top = ctx->panes[kPaneHorizontalBar]->rect.top;
  EXPECT_EQ(bitmap.At(t.left + 1, top), line) << "the line along the top, over the thumb too";
  EXPECT_EQ(bitmap.At(t.left + 1, top + ctx->panes[kPaneHorizontalBar]->height - 1), line) << "the line along the bottom";
}

// Runs the same paint twice, with the thumb inside the track and with it reaching the end. The
// near grip must show both times, the far one only in the first round.
TEST_F(BarStyleTest, AClippedThumbShowsNoFarGripInTheSheetStyle) {
  InstallSheet();
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped);
    ctx->panes[kPaneEventArea]->flags |= kPaneFlagRunPastEnd;
    // The second round shows 55 s to 65 s. Both the flag on the event area and the range flag are
    // given so that the range may go beyond the end.
    TrackView_SetVisibleRange(ctx, clipped ? 55 * kSecond : 10 * kSecond, 10 * kSecond, kRangeMayRunPastEnd);
    // The thumb is computed again for the new range, so the rectangle read below belongs to what
    // is painted.
    TrackView_HBarComputeThumb(ctx);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap, kPaneHorizontalBar);
    const RECT t = HBar().thumb;
    // Guards the premise: if the range did not clip the thumb as intended, the grip check would
    // prove nothing.
    ASSERT_EQ(t.right >= HBar().trackEndX, clipped);
    const int y = ctx->panes[kPaneHorizontalBar]->rect.top + ctx->panes[kPaneHorizontalBar]->height / 2;
    EXPECT_EQ(bitmap.At(t.left + 3, y), CellColour(5, 0));  // the near grip
    // Compares two truths, so one line serves both rounds: unclipped, the pixel must be the grip's
    // colour; clipped, it must be some other colour.
    EXPECT_EQ(bitmap.At(t.right - 4, y) == CellColour(5, 0), !clipped);
  }
}

TEST_F(BarStyleTest, TheVerticalBarDrawsItsTrackThumbAndArrowsFromTheSheet) {
  // Twenty rows with five in view make the thumb much shorter than the track, so bare track
  // remains below it.
  for (int i = 0; i < 20; ++i) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"t", FALSE)));
  }
  TrackViewPane* pane = ctx->panes[kPaneVerticalBar];
  pane->handlers = TrackView_VBarHandlers();
  TrackView_RelayoutPanes(ctx);
  // The extent is set by hand and before the range, since the range of five rows is a part of it.
  pane->data.vertical.contentExtent = 20 * kRowUnits;
  TrackView_SetVerticalRange(ctx, 0, 5 * kRowUnits, 0);
  InstallSheet();
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap, kPaneVerticalBar);
  const TrackViewVerticalData& d = pane->data.vertical;
  // The middle column suits track and thumb. The arrows are probed 2 pixels from the left edge
  // instead, away from their glyphs.
  const int x = pane->rect.left + pane->width / 2;
  ASSERT_GT(d.trackEndY, d.thumb.bottom + 2);
  EXPECT_EQ(bitmap.At(x, (d.thumb.bottom + d.trackEndY) / 2), CellColour(7, 2)) << "track";
  EXPECT_EQ(bitmap.At(x, d.thumb.top + 1), CellColour(7, 0)) << "thumb";
  EXPECT_EQ(bitmap.At(pane->rect.left + 2, d.trackStartY - 1), CellColour(8, 0)) << "up arrow";
  EXPECT_EQ(bitmap.At(pane->rect.left + 2, d.trackEndY), CellColour(9, 0)) << "down arrow";
}

// A theme record that reports visual styles on: the bar is drawn by the
// visual style's scroll-bar parts where it has them, else as in the classic
// style.
TEST_F(BarStyleTest, ThemedBarsUseTheVisualStyleOrFallBackToTheClassicLook) {
  // A zeroed record reports visual styles off, which gives the classic picture to compare with on
  // any system.
  tXPTHEME plain{};
  TrackView_SetBarTheme(&plain);
  PaintBitmap classic(kClientWidth, kClientHeight);
  ASSERT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kClassic);
  Paint(classic, kPaneHorizontalBar);
  tXPTHEME themed{};
  themed.themed = 1;
  TrackView_SetBarTheme(&themed);
  ASSERT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kThemed);
  // The bitmap starts out magenta, a colour the bar does not use, so a pixel that is still magenta
  // was never painted.
  PaintBitmap drawn(kClientWidth, kClientHeight, RGB(255, 0, 255));
  Paint(drawn, kPaneHorizontalBar);
  const RECT bar = ctx->panes[kPaneHorizontalBar]->rect;
  const int right = bar.left + ctx->panes[kPaneHorizontalBar]->width;
  // OpenThemeData returns null when the class has no theme data. The test asks for itself, because
  // the machine it runs on decides which of the two outcomes is right.
  HTHEME theme = OpenThemeData(window, L"SCROLLBAR");
  int differ = 0;
  for (int x = bar.left; x < right; ++x)
    for (int y = bar.top; y < bar.top + ctx->panes[kPaneHorizontalBar]->height; ++y) {
      ASSERT_NE(drawn.At(x, y), RGB(255, 0, 255)) << "left undrawn at " << x << ", " << y;
      if (drawn.At(x, y) != classic.At(x, y)) ++differ;
    }
  if (theme) {
    CloseThemeData(theme);
    EXPECT_GT(differ, 0) << "the visual style's parts look like the classic ones";
  } else {
    EXPECT_EQ(differ, 0) << "without a scroll-bar class the bar is drawn classic";
  }
}

// The bus-row bar begins with its divider band: part 0xc over 6 pixels that
// every style draws as a band of its own, the bar's parts below it.
TEST_F(BarStyleTest, TheBusRowBarBeginsWithItsDividerBandInEveryStyle) {
  // The fixture sets up only the horizontal bar, so this bar gets its handlers, layout and extent
  // here.
  TrackViewPane* pane = ctx->panes[kPaneBusVerticalBar];
  pane->handlers = TrackView_VBarHandlers();
  RECT free = {0, 40, kClientWidth, kClientHeight - 20};
  TrackView_VBarLayout(ctx, pane, &free);
  pane->data.vertical.contentExtent = 4 * kRowUnits;
  const int top = pane->rect.top;
  // The copy has the same field values, so the only thing that sets it apart is that it is not the
  // context's own record for the bus-row bar.
  TrackViewPane plain = *pane;  // the same bar as any other pane: no band
  TrackView_VBarComputeParts(ctx, &plain);
  // The band moves the start of the track down by its 6 pixels while the corner stays put, so the
  // parts between them give up the room.
  EXPECT_EQ(pane->data.vertical.trackStartY, plain.data.vertical.trackStartY + kBusBarDividerHeight);
  EXPECT_EQ(pane->data.vertical.cornerY, plain.data.vertical.cornerY);
  // The low 16 bits of a hit result hold the part code, and the mask drops the rest. All six rows
  // of the band must give the same part, and the row right after it the up arrow.
  for (int y = top; y < top + kBusBarDividerHeight; ++y)
    EXPECT_EQ(TrackView_VBarPartAt(ctx, y, pane) & 0xffff, kBarMarkerBox) << y;
  EXPECT_EQ(TrackView_VBarPartAt(ctx, top + kBusBarDividerHeight, pane) & 0xffff, kBarArrowBack);
  EXPECT_EQ(TrackView_VBarPartAt(ctx, top, &plain) & 0xffff, kBarArrowBack);

  const int x = pane->rect.left + pane->width / 2;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Checks the band from top to bottom: row 0 in the highlight colour, rows 1 to 4 in the face
  // colour, row 5 in the shadow colour.
  auto expectFlatBand = [&](const PaintBitmap& b, const char* style) {
    EXPECT_EQ(b.At(x, top), GetSysColor(COLOR_BTNHIGHLIGHT)) << style;
    for (int y = top + 1; y < top + kBusBarDividerHeight - 1; ++y) EXPECT_EQ(b.At(x, y), face) << style << " " << y;
    EXPECT_EQ(b.At(x, top + kBusBarDividerHeight - 1), GetSysColor(COLOR_BTNSHADOW)) << style;
  };
  tXPTHEME plainTheme{};
  TrackView_SetBarTheme(&plainTheme);
  ASSERT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kClassic);
  PaintBitmap classic(kClientWidth, kClientHeight);
  Paint(classic, kPaneBusVerticalBar);
  expectFlatBand(classic, "classic");
  // The up arrow's button starts below the band.
  EXPECT_NE(classic.At(x, top + kBusBarDividerHeight), GetSysColor(COLOR_BTNSHADOW));

  tXPTHEME themed{};
  themed.themed = 1;
  TrackView_SetBarTheme(&themed);
  PaintBitmap drawn(kClientWidth, kClientHeight, RGB(255, 0, 255));
  Paint(drawn, kPaneBusVerticalBar);
  HTHEME theme = OpenThemeData(window, L"SCROLLBAR");
  if (theme) {
    CloseThemeData(theme);
    int differ = 0;
    // The last row is left out of the count. It is shadow in the classic picture and face in the
    // themed one, so it would differ even if the theme drew nothing of the band.
    for (int y = top; y < top + kBusBarDividerHeight - 1; ++y)
      for (int px = pane->rect.left; px < pane->rect.left + pane->width; ++px)
        if (drawn.At(px, y) != classic.At(px, y)) ++differ;
    EXPECT_GT(differ, 0) << "the band is the visual style's thumb";
    EXPECT_EQ(drawn.At(x, top + kBusBarDividerHeight - 1), face) << "its last row the face";
  } else {
    expectFlatBand(drawn, "themed without a scroll-bar class");
  }

  // The themed record has to go first: while the bitmap option is off, visual styles win over a
  // sheet, as in the first row of the style table.
  TrackView_SetBarTheme(&plainTheme);
  InstallSheet();
  ASSERT_EQ(TrackView_ChooseBarStyle(), TrackViewBarStyle::kBitmap);
  PaintBitmap sheet(kClientWidth, kClientHeight);
  Paint(sheet, kPaneBusVerticalBar);
  expectFlatBand(sheet, "sheet");
  EXPECT_EQ(sheet.At(pane->rect.left + 2, top + kBusBarDividerHeight), CellColour(8, 0)) << "the up arrow's cell right below the band";
}

}  // namespace
}  // namespace strip_test
