// The button grid in a real child window: its layout for window sizes, and
// hover, press, release, leave, Escape and the arrow keys as the system
// delivers them, checked through the hot, pressed and selected buttons, the
// parent's WM_COMMAND notifications and the painted faces.
#include "ui/controls/buttongridctl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/ui/qzskincolour.h"
#include "ui/skinlook.h"
#include "ui/tests/uitestwindows.h"

namespace {

constexpr int kGridId = 41;
constexpr int64_t kNone = CQzHotspotCtl::kNoItem;

// Runs a real grid inside a parent that records its WM_COMMAND messages. Build makes the window,
// Send and Key drive it, and Rect and Centre ask the grid itself where a button lies, so most
// tests need no coordinates of their own.
class ButtonGridTest : public ::testing::Test {
 protected:
  // count buttons "B0".."Bn" in a width × height window with fixed measures.
  void Build(int count, int width = 406, int height = 200, int widest = 120, int rowHeight = 20) {
    ASSERT_EQ(grid_.Create(parent_.Window(), kGridId, 0), S_OK);
    for (int i = 0; i < count; ++i) {
      QZBUTTONGRIDITEM item;
      // The string dies at the end of each round, so the grid must keep its own copy of the text.
      const std::wstring text = L"B" + std::to_wstring(i);
      item.text = text.c_str();
      item.value = 100 + i;
      ASSERT_EQ(grid_.SetButton(-1, item), S_OK);
    }
    MoveWindow(grid_.Window(), 0, 0, width, height, FALSE);
    // Fixed measures stand in for text sizes, which would vary with the system's font.
    grid_.SetMeasures(widest, rowHeight);
  }
  RECT Rect(int64_t index) {
    // GetNextItem advances the index it is given, so it works on a copy.
    int64_t it = index;
    RECT r{};
    grid_.GetNextItem(&it, &r, nullptr);
    return r;
  }
  POINT Centre(int64_t index) {
    const RECT r = Rect(index);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The test is the mouse: moves the system queued for the real cursor (after
  // the window was made or capture changed) go first, or the handler would
  // leave a sent move to the queued one it expects to follow.
  void Send(UINT message, WPARAM wParam, POINT at) {
    MSG queued;
    while (PeekMessageW(&queued, grid_.Window(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    }
    SendMessageW(grid_.Window(), message, wParam, MAKELPARAM(at.x, at.y));
  }
  void Key(WPARAM key) {
    SendMessageW(grid_.Window(), WM_KEYDOWN, key, 0);
    SendMessageW(grid_.Window(), WM_KEYUP, key, 0);
  }
  void Disable(int index) {
    QZBUTTONGRIDITEM item = *grid_.GetButton(index);
    item.enabled = 0;
    grid_.SetButton(index, item);
    // These are Build's default measures; a test that builds with other ones would have its layout
    // changed here.
    grid_.SetMeasures(120, 20);
  }
  int Clicks() const {
    int n = 0;
    // The low word is the control's id and the high word the notification, so other commands to
    // the parent are not counted.
    for (WPARAM w : parent_.commands)
      if (LOWORD(w) == kGridId && HIWORD(w) == BN_CLICKED) ++n;
    return n;
  }

  // Declared before the grid, so the parent outlives it: members are destroyed in reverse order.
  RecordingParent parent_{600, 400};
  CQzButtonGridSelectionCtl grid_;
};

// One window size with its expected grid, plus the button whose rectangle is checked.
struct LayoutCase {
  const char* name;
  int count, width, height, widest, rowHeight;
  int columns, rows;
  int64_t probe;
  RECT expected;
};

TEST_F(ButtonGridTest, LaysButtonsOutInColumnsAndShrinksRowsThatDoNotFit) {
  // In the first case 406 less margins of 3 leaves 400, and 400 / 126 gives three columns. The
  // inner 388 makes each about 129 wide, so button 4, in the second column and row, starts at 3 +
  // 129 + 6 = 138 and 2 + 20 + 4 = 26. In the fourth case the pitch is 100 and not 50 + 6, giving
  // three columns of 96, and button 6 starts the third row at 2 + 2 * 24 = 50.
  const LayoutCase cases[] = {
      // room 400, pitch 126: three columns; inner width 388.
      {"five in three columns", 5, 406, 200, 120, 20, 3, 2, 4, {138, 26, 267, 46}},
      // 2 × 20 + margins 4 + gap 4 exceeds 40: rows of (40 − 8) / 2.
      {"rows shrink in a low window", 5, 406, 40, 120, 20, 3, 2, 4, {138, 22, 267, 38}},
      {"wide buttons stack", 2, 406, 200, 300, 20, 1, 2, 1, {3, 26, 403, 46}},
      {"narrow buttons keep the minimum pitch", 7, 306, 200, 50, 20, 3, 3, 6, {3, 50, 99, 70}},
      {"never more columns than buttons", 1, 406, 200, 10, 20, 1, 1, 0, {3, 2, 403, 22}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own grid, so no buttons or measures carry over.
    CQzButtonGridSelectionCtl grid;
    ASSERT_EQ(grid.Create(parent_.Window(), kGridId, 0), S_OK);
    for (int i = 0; i < c.count; ++i) grid.SetButton(-1, QZBUTTONGRIDITEM{});
    MoveWindow(grid.Window(), 0, 0, c.width, c.height, FALSE);
    grid.SetMeasures(c.widest, c.rowHeight);
    const RECT client{0, 0, c.width, c.height};
    const QZBUTTONGRIDLAYOUT layout = grid.Layout(client);
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
    int64_t it = c.probe;
    RECT r{};
    grid.GetNextItem(&it, &r, nullptr);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    // Each probe is the last button of its case, so the walk must end at kNone.
    EXPECT_EQ(it, c.probe + 1 == c.count ? kNone : c.probe + 1);
  }
}

TEST_F(ButtonGridTest, HoverLightsTheButtonUnderTheMouseAndLeavingClearsIt) {
  Build(5);
  Send(WM_MOUSEMOVE, 0, Centre(1));
  EXPECT_EQ(grid_.GetHotItem(), 1);
  Send(WM_MOUSEMOVE, 0, Centre(3));
  EXPECT_EQ(grid_.GetHotItem(), 3);
  Send(WM_MOUSEMOVE, 0, POINT{1, 1});  // the margin
  EXPECT_EQ(grid_.GetHotItem(), kNone);
  Send(WM_MOUSEMOVE, 0, Centre(2));
  // Sent by hand, since the real cursor never entered the window.
  SendMessageW(grid_.Window(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(grid_.GetHotItem(), kNone);
  // Hovering alone must not notify the parent.
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(ButtonGridTest, AClickSelectsTheButtonAndTellsTheParent) {
  Build(5);
  Send(WM_MOUSEMOVE, 0, Centre(4));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Centre(4));
  EXPECT_EQ(grid_.PressedItem(), 4);
  EXPECT_EQ(grid_.GetHotItem(), 4);
  // The capture lets the grid see the release even when it happens outside its window.
  EXPECT_EQ(GetCapture(), grid_.Window());
  EXPECT_EQ(GetFocus(), grid_.Window());
  Send(WM_LBUTTONUP, 0, Centre(4));
  EXPECT_EQ(grid_.GetSelection(), 4);
  ASSERT_NE(grid_.GetSelectedButton(), nullptr);
  // Build gives button i the value 100 + i.
  EXPECT_EQ(grid_.GetSelectedButton()->value, 104);
  EXPECT_EQ(grid_.PressedItem(), kNone);
  // The hot state is dropped on release although the mouse is still over the button.
  EXPECT_EQ(grid_.GetHotItem(), kNone);
  EXPECT_NE(GetCapture(), grid_.Window());
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonGridTest, ReleasingAwayFromThePressedButtonSelectsNothing) {
  struct Case {
    const char* name;
    int releaseOn;  // −1: outside every button
  } cases[] = {{"another button", 2}, {"the margin", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(5);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Centre(0));
    // The point (1, 1) lies inside the margins of 3 at the left and 2 at the top, so it hits no
    // button.
    const POINT away = c.releaseOn < 0 ? POINT{1, 1} : Centre(c.releaseOn);
    Send(WM_MOUSEMOVE, MK_LBUTTON, away);
    EXPECT_EQ(grid_.GetHotItem(), kNone);  // the pressed button goes dark away from it
    // The press itself survives leaving the button; only its highlight goes.
    EXPECT_EQ(grid_.PressedItem(), 0);
    Send(WM_LBUTTONUP, 0, away);
    EXPECT_EQ(grid_.GetSelection(), kNone);
    EXPECT_EQ(Clicks(), 0);
    // The next round calls Create on the same grid object again, so the window goes first.
    grid_.Destroy();
  }
}

TEST_F(ButtonGridTest, ComingBackOverThePressedButtonStillClicksItAndEscapeCancels) {
  Build(5);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Centre(1));
  Send(WM_MOUSEMOVE, MK_LBUTTON, Centre(2));
  Send(WM_MOUSEMOVE, MK_LBUTTON, Centre(1));
  EXPECT_EQ(grid_.GetHotItem(), 1);
  Send(WM_LBUTTONUP, 0, Centre(1));
  EXPECT_EQ(grid_.GetSelection(), 1);

  // The second press is cancelled by Escape, so its release finds nothing pressed. The selection
  // and the single click from the first press must both stay.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Centre(3));
  SendMessageW(grid_.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(grid_.PressedItem(), kNone);
  EXPECT_EQ(grid_.GetHotItem(), kNone);
  Send(WM_LBUTTONUP, 0, Centre(3));
  EXPECT_EQ(grid_.GetSelection(), 1);
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(ButtonGridTest, DisabledButtonsAreNeverHotAndCannotBeChosen) {
  Build(5);
  Disable(2);
  Send(WM_MOUSEMOVE, 0, Centre(2));
  EXPECT_EQ(grid_.GetHotItem(), kNone);
  // A press on a disabled button must not arm it, or the release over the same button would count
  // as a click.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Centre(2));
  EXPECT_EQ(grid_.PressedItem(), kNone);
  Send(WM_LBUTTONUP, 0, Centre(2));
  EXPECT_EQ(grid_.GetSelection(), kNone);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(ButtonGridTest, ArrowKeysMoveTheSelectionThroughTheGridSkippingDisabledButtons) {
  // Three columns: 0 1 2 / 3 4 5 / 6; button 4 is disabled.
  Build(7);
  Disable(4);
  // Without this answer a dialog would use the arrow keys to move the focus between controls.
  EXPECT_EQ(SendMessageW(grid_.Window(), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
  // The steps form one sequence: each starts from the selection left by the one before, and clicks
  // is the running total. A key that cannot move the selection adds no click, as with Down from 1,
  // where 4 is disabled. Left from 5 passes over 4 to 3, and Left from 3 goes back to 2 at the end
  // of the row above.
  struct Step {
    WPARAM key;
    int64_t selection;
    int clicks;
  } steps[] = {
      {VK_RIGHT, 0, 1},  // nothing selected: the first button
      {VK_RIGHT, 1, 2}, {VK_DOWN, 1, 2},   // 4 is disabled, 7 is past the end
      {VK_RIGHT, 2, 3}, {VK_DOWN, 5, 4},  {VK_LEFT, 3, 5},  // 4 skipped
      {VK_LEFT, 2, 6},  {VK_UP, 2, 6},    // no row above
      {VK_END, 6, 7},   {VK_RIGHT, 6, 7}, {VK_UP, 3, 8},  {VK_HOME, 0, 9}, {VK_LEFT, 0, 9},
  };
  for (const Step& s : steps) {
    Key(s.key);
    SCOPED_TRACE(::testing::Message() << "key " << s.key << " expected " << s.selection);
    EXPECT_EQ(grid_.GetSelection(), s.selection);
    EXPECT_EQ(Clicks(), s.clicks);
  }
}

TEST_F(ButtonGridTest, KeepsAtMostOneHundredButtonsAndCopiesRecords) {
  Build(0);
  QZBUTTONGRIDITEM item;
  item.text = L"First line\nsecond";
  for (int i = 0; i < CQzButtonGridSelectionCtl::kMaxButtons; ++i) ASSERT_EQ(grid_.SetButton(-1, item), S_OK);
  // S_FALSE is a success code, so a caller that tests only with FAILED does not notice the refused
  // button.
  EXPECT_EQ(grid_.SetButton(-1, item), S_FALSE);
  EXPECT_EQ(grid_.SetButton(100, item), S_FALSE);
  EXPECT_EQ(grid_.ButtonCount(), 100);
  EXPECT_EQ(grid_.GetButton(100), nullptr);
  EXPECT_EQ(grid_.GetButton(-1), nullptr);
  // Changing the caller's record afterwards shows that the stored text is independent of it.
  item.text = L"changed";
  EXPECT_STREQ(grid_.GetButton(99)->text, L"First line\nsecond");
  EXPECT_STREQ(QzButtonGrid_FirstLine(grid_.GetButton(0)->text), L"First line");
  // A selection is set first so that clearing has one to drop; otherwise the null check below
  // would prove nothing.
  grid_.SetSelection(5);
  grid_.ClearButtons();
  EXPECT_EQ(grid_.ButtonCount(), 0);
  EXPECT_EQ(grid_.GetSelectedButton(), nullptr);
  // Without buttons the height is 0, not the sum of the two margins.
  EXPECT_EQ(grid_.GetPreferredHeight(300), 0);
}

TEST_F(ButtonGridTest, PreferredHeightHoldsEveryRowOfMeasuredButtons) {
  Build(5);
  // The sizes come from the real font here, so the expectations are formulas over the measured
  // values. For a row height of 20 they would give 2 + 100 + 16 + 2 = 120 for one column and 2 +
  // 40 + 4 + 2 = 48 for three.
  grid_.Measure();
  const int rowHeight = grid_.RowHeight();
  ASSERT_GT(rowHeight, 0);
  const int widest = grid_.WidestButton();
  // One column when narrower than two pitches, else as many as fit up to three.
  const int narrow = grid_.GetPreferredHeight(3 + 3 + std::max(widest + 6, 100));
  EXPECT_EQ(narrow, 2 + 5 * rowHeight + 4 * 4 + 2);
  const int wide = grid_.GetPreferredHeight(2000);
  EXPECT_EQ(wide, 2 + 2 * rowHeight + 4 + 2);
}

TEST_F(ButtonGridTest, PaintsTheSelectedAndHotFacesAndLeavesOthersOnTheBackground) {
  Build(5);
  for (int i = 0; i < 5; ++i) {
    QZBUTTONGRIDITEM item = *grid_.GetButton(i);
    // Empty texts keep glyphs away from the centre pixels that are sampled below.
    item.text = L"";
    grid_.SetButton(i, item);
  }
  grid_.SetMeasures(120, 20);
  grid_.SetSelection(0);
  Send(WM_MOUSEMOVE, 0, Centre(1));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
  // with it would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 406, 200);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Paints into the test's own bitmap, so the result does not depend on what is visible on screen.
  SendMessageW(grid_.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  auto at = [&](int64_t index) {
    const POINT p = Centre(index);
    return GetPixel(dc, p.x, p.y);
  };
  const COLORREF selected = at(0), hot = at(1), plain = at(2);
  const COLORREF face = Skin_GetColor(COLOR_BTNFACE);
  // A weight of 128 out of 256 mixes equal parts. The hot face blends this mixture with the button
  // face once more, so it carries about a quarter of the highlight colour.
  const COLORREF h = QzSkin_BlendColor(Skin_GetColor(COLOR_HIGHLIGHT), face, 128);
  auto shade = [](COLORREF back) {
    return QzSkin_CreateSimilarColor(back, 64, 64, 64, 0, QZSIMILAR_FACE, Skin_GetColor(COLOR_BTNTEXT), 0.95);
  };
  EXPECT_EQ(selected, shade(h));
  EXPECT_EQ(hot, shade(QzSkin_BlendColor(h, face, 128)));
  // The exact background is left open; a plain button only has to differ from both marked faces.
  EXPECT_NE(plain, selected);
  EXPECT_NE(plain, hot);
  // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(SkinColour, BlendsAndShadesByWeight) {
  // The weight is the share of the first colour in 256ths: at 128 red becomes 200 * 128 / 256 =
  // 100, at 256 the first colour remains and at 0 the second.
  struct Case {
    COLORREF a, b;
    int weight;
    COLORREF expected;
  } cases[] = {
      {RGB(200, 100, 0), RGB(0, 100, 200), 128, RGB(100, 100, 100)},
      {RGB(200, 100, 0), RGB(0, 100, 200), 256, RGB(200, 100, 0)},
      {RGB(200, 100, 0), RGB(0, 100, 200), 0, RGB(0, 100, 200)},
      {RGB(200, 100, 0), RGB(0, 100, 200), 999, RGB(200, 100, 0)},  // held to 256
  };
  for (const Case& c : cases) EXPECT_EQ(QzSkin_BlendColor(c.a, c.b, c.weight), c.expected) << c.weight;
  // A face moves 5% towards the text colour, never more than the limit.
  EXPECT_EQ(QzSkin_CreateSimilarColor(RGB(200, 200, 200), 64, 64, 64, 0, QZSIMILAR_FACE, RGB(0, 0, 0), 0.95),
            RGB(190, 190, 190));
  // A factor of 0.5 alone would move each channel by 100; the limit of 4 holds it at 196.
  EXPECT_EQ(QzSkin_CreateSimilarColor(RGB(200, 200, 200), 4, 4, 4, 0, QZSIMILAR_FACE, RGB(0, 0, 0), 0.5),
            RGB(196, 196, 196));
  // Text too close to its background turns black or white.
  EXPECT_EQ(QzSkin_CreateSimilarColor(RGB(200, 200, 200), 64, 64, 64, 0, QZSIMILAR_TEXT, RGB(180, 180, 180), 0.95),
            RGB(0, 0, 0));
  // The texts here and above lie only 20 levels from their backgrounds. A light background gets
  // black and a dark one white.
  EXPECT_EQ(QzSkin_CreateSimilarColor(RGB(30, 30, 30), 64, 64, 64, 0, QZSIMILAR_TEXT, RGB(50, 50, 50), 0.95),
            RGB(255, 255, 255));
  EXPECT_EQ(QzSkin_CreateSimilarColor(RGB(200, 200, 200), 64, 64, 64, 0, QZSIMILAR_TEXT, RGB(0, 0, 0), 0.95),
            RGB(0, 0, 0));
}

}  // namespace

namespace {

TEST_F(ButtonGridTest, AButtonImageIsDrawnInASquareAtItsLeft) {
  Build(1, 406, 200, 120, 30);
  CQzPtr<CQzDib> image = CQzDib::Create(QZPIXEL_BGRA32, 12, 12);
  ASSERT_TRUE(image);
  // Full alpha keeps the button's face from mixing into the colour tested below.
  image->Fill(0xFFFF0000u);  // opaque red
  QZBUTTONGRIDITEM item = *grid_.GetButton(0);
  // Without text, only the image can put red on the button.
  item.text = L"";
  // The record receives a plain pointer, while the local smart pointer keeps the image alive until
  // painting is done.
  item.image = image.Get();
  grid_.SetButton(0, item);
  grid_.SetMeasures(120, 30);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 406, 200);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(grid_.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  const RECT r = Rect(0);
  // The row height of 30 leaves a square of 24, so the 12 x 12 image has to be enlarged to fill
  // it.
  const int side = (r.bottom - r.top) - 6;  // the image margin on both sides
  // The first sample is the middle of the square, at x = 3 + 3 + 12 = 18. The second, at 34, lies
  // 4 pixels beyond its right edge and shows that the image is not stretched across the button.
  EXPECT_EQ(GetPixel(dc, r.left + 3 + side / 2, r.top + 3 + side / 2), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(dc, r.left + 3 + side + 4, r.top + 3 + side / 2), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
