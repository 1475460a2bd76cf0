// Pop-up placement beside an anchor, dialog items shown and hidden in one
// batch, and frame filling.
#include "ui/placement.h"

#include <gtest/gtest.h>

#include "ui/dialogitems.h"
#include "ui/tests/fakeskinlook.h"

namespace {

TEST(Placement, BesideTheAnchorOnEachSideWithEachAlignment) {
  const RECT anchor{100, 100, 110, 120};  // 10 wide, 20 high
  struct Case {
    DWORD placement;
    RECT expected;
  };
  // The pop-up is 5 wide and 8 high. Aligned to the end below, its left is 110 - 5 = 105; centred
  // on the right, its top is 100 + 10 - 4 = 106. With the third argument true it lies over the
  // anchor instead: "below" ends at the anchor's bottom, 120 - 8 = 112, and "left" starts at the
  // anchor's left edge, 100.
  const Case cases[] = {
      {QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_START), {100, 120, 105, 128}},
      {QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_CENTRE), {103, 120, 108, 128}},  // 100 + 5 - 2
      {QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_END), {105, 120, 110, 128}},
      {QzPlacement(QZPLACE_ABOVE, QZPLACE_ALIGN_START), {100, 92, 105, 100}},
      {QzPlacement(QZPLACE_LEFT, QZPLACE_ALIGN_START), {95, 100, 100, 108}},
      {QzPlacement(QZPLACE_RIGHT, QZPLACE_ALIGN_CENTRE), {110, 106, 115, 114}},
      {QzPlacement(QZPLACE_RIGHT, QZPLACE_ALIGN_END), {110, 112, 115, 120}},
      {QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_START, true), {100, 112, 105, 120}},
      {QzPlacement(QZPLACE_LEFT, QZPLACE_ALIGN_START, true), {100, 100, 105, 108}},
  };
  for (const Case& c : cases) {
    RECT out{};
    ASSERT_EQ(S_OK, PlaceRectBesideAnchor(&anchor, &out, 5, 8, &c.placement)) << "placement " << c.placement;
    EXPECT_TRUE(EqualRect(&c.expected, &out)) << "placement " << c.placement << ": " << out.left << "," << out.top << ","
                                              << out.right << "," << out.bottom;
  }
  RECT out;
  // 3 is not one of the alignments, which gives E_FAIL; a missing placement is told apart from it
  // by E_INVALIDARG.
  const DWORD invalid = QzPlacement(QZPLACE_BELOW, 3);
  EXPECT_EQ(E_FAIL, PlaceRectBesideAnchor(&anchor, &out, 5, 8, &invalid));
  EXPECT_EQ(E_INVALIDARG, PlaceRectBesideAnchor(&anchor, &out, 5, 8, nullptr));
}

TEST(Placement, APopupTakesTheFirstPlaceThatFitsElseIsMovedInside) {
  const RECT bounds{0, 0, 200, 100};
  const RECT anchor{150, 70, 190, 90};
  const DWORD belowThenAbove[] = {QzPlacement(QZPLACE_BELOW, QZPLACE_ALIGN_START),
                                  QzPlacement(QZPLACE_ABOVE, QZPLACE_ALIGN_END)};
  RECT out{};
  // Below, the pop-up would span 90 to 120 and pass the bounds' bottom of 100. The second entry
  // puts its bottom on the anchor's top, 70 - 30 = 40, and its left at 190 - 60 = 130.
  ASSERT_EQ(S_OK, PlacePopupNearRect(&bounds, &anchor, 60, 30, &out, belowThenAbove, 2));
  EXPECT_EQ((RECT{130, 40, 190, 70}).left, out.left);
  EXPECT_EQ(40, out.top) << "below does not fit: above, aligned to the anchor's right";

  // With a count of 1 the second entry is not read. The rectangle 150 to 210 by 90 to 120 is moved
  // 10 left and 20 up.
  ASSERT_EQ(S_OK, PlacePopupNearRect(&bounds, &anchor, 60, 30, &out, belowThenAbove, 1));
  EXPECT_EQ(140, out.left) << "moved left to end at the bounds";
  EXPECT_EQ(70, out.top) << "moved up to end at the bounds";

  ASSERT_EQ(S_OK, PlacePopupNearRect(&bounds, &anchor, 500, 400, &out, belowThenAbove, 2));
  EXPECT_TRUE(EqualRect(&bounds, &out)) << "a popup larger than the bounds is cut to them and placed inside";
  EXPECT_EQ(E_FAIL, PlacePopupNearRect(&bounds, &anchor, 60, 30, &out, belowThenAbove, 0));
}

TEST(DialogItems, ModesShowAndHideTheItemsOfTheTable) {
  // The parent has to be visible itself, because IsWindowVisible also looks at the ancestors and
  // would report each item as hidden.
  HWND dialog = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  for (int id = 1; id <= 3; ++id)
    CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, id * 20, 0, 10, 10, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  // Id 99 stands before id 3, so the checks on item 3 also show that a missing item does not end
  // the batch.
  const QZDIALOGITEMFLAG table[] = {{1, 0}, {2, 1}, {99, 1}, {3, 1}};  // 99 does not exist
  struct Case {
    DWORD mode;
    bool visible[3];
  };
  // Mode 0 shows the flagged items and hides the rest, the reverse of QZSHOWITEMS_UNFLAGGED. Each
  // mode starts from the visibility the one before it left.
  for (const Case& c : {Case{QZSHOWITEMS_NONE, {false, false, false}}, Case{QZSHOWITEMS_ALL, {true, true, true}},
                        Case{QZSHOWITEMS_UNFLAGGED, {true, false, false}}, Case{0, {false, true, true}}}) {
    ShowDialogItems(dialog, table, 4, c.mode);
    for (int id = 1; id <= 3; ++id)
      EXPECT_EQ(c.visible[id - 1], IsWindowVisible(GetDlgItem(dialog, id)) != FALSE)
          << "mode " << c.mode << " item " << id;
  }
  DestroyWindow(dialog);
}

TEST(DialogItems, FillFrameFillsOnlyAroundTheInnerRectangle) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{{sizeof(BITMAPINFOHEADER), 20, -20, 1, 32, BI_RGB}};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Black differs from both fills below, so an inner pixel that was painted by mistake would show.
  PatBlt(dc, 0, 0, 20, 20, BLACKNESS);
  const RECT outer{0, 0, 20, 20}, inner{5, 5, 15, 15};
  SetBkColor(dc, RGB(255, 0, 0));
  // With FALSE the frame takes the background colour set just above; with TRUE it is drawn with
  // the raster operation passed last.
  FillFrame(dc, &outer, &inner, FALSE, 0);
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 19, 10));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 10, 10));
  FillFrame(dc, &outer, &inner, TRUE, WHITENESS);
  // x = 4 is the last column before the inner rectangle; (14, 14) is its last pixel, since a
  // RECT's right and bottom are exclusive.
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 4, 14));
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 14, 14));
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(DialogItems, TheSkinnedBorderIsTheSkinsToDraw) {
  FakeSkinLook look;
  HWND window = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_BORDER, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
  DrawSkinnedNcBorder(window, nullptr);  // no look: nothing happens
  {
    CQzScopedSkinLook installed(&look);
    DrawSkinnedNcBorder(window, nullptr);
  }
  EXPECT_EQ(1, look.framesPainted[QZSKINFRAME_BORDER]);
  DestroyWindow(window);
}

}  // namespace
