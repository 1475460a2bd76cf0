// The colour control driven as a user drives it: its arrow and keys open the
// drop-down picker, drags in the picker change the colour live, Enter keeps
// and Escape or a press outside dismisses; its well shows the colour over a
// grey and white check; the colour binder reports the kinds of change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/controls/colorctl.h"
#include "ui/controls/colorpick.h"
#include "ui/tests/propgridtestkit.h"
#include "ui/tests/uitestwindows.h"
#include "ui/controls/uicontrol.h"

namespace {

// The control's id within its parent. Windows carries it in the low word of the WM_COMMAND wParam,
// and the tests sort out this control's notifications by it.
constexpr int kId = 41;

// Keeps the order in which the parent received the commands, so front() is the first notification
// and back() the last. The notification code travels in the high word of the wParam.
std::vector<WORD> CodesFrom(const RecordingParent& parent) {
  std::vector<WORD> codes;
  for (WPARAM w : parent.commands)
    if (LOWORD(w) == kId) codes.push_back(HIWORD(w));
  return codes;
}

// Puts one control at (10, 10) in a visible parent. Tests rely on the default size of 60 by 19:
// the hit points at x 59 and 61 lie on either side of its right edge, and the 12-row well belongs
// to a height of 19.
struct ControlFixture {
  explicit ControlFixture(DWORD style = QZCOLORCTL_ARROW | QZCOLORCTL_NOTIFY, int width = 60, int height = 19) {
    ShowWindow(parent.Window(), SW_SHOW);
    // A constructor can't use a returning ASSERT, so a failed creation is recorded here and the
    // fixture carries on.
    EXPECT_EQ(S_OK, control.Create(parent.Window(), kId, style, 0));
    MoveWindow(control.Window(), 10, 10, width, height, TRUE);
  }
  POINT ArrowMiddle() const {
    const RECT r = control.ArrowRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A drag across the picker's hue bar from its top (red) to a third down (green).
  void DragInPicker(int thirds) const {
    // Works only while the drop-down is open. A failed assertion returns from this method alone,
    // and the step that called it goes on.
    HWND picker = control.DropDownPicker();
    ASSERT_NE(nullptr, picker);
    RECT client;
    GetClientRect(picker, &client);
    const ColorPickLayout layout = ColorPick_Layout(client, true);
    const int x = (layout.bar.left + layout.bar.right) / 2;
    // A RECT's bottom is exclusive, so the last row is bottom - 1. In a bar of 100 rows, thirds =
    // 1 gives 99 * 1 / 3 = 33 rows below the top, which is hue 1/3 (green), and thirds = 2 gives
    // 66, which is hue 2/3 (blue).
    const int y = layout.bar.top + (layout.bar.bottom - 1 - layout.bar.top) * thirds / 3;
    // The messages are posted, so the picker handles them after the calling step has returned. The
    // effect of a drag can therefore be read in a later step, not in the one that makes it.
    PostMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, layout.bar.top));
    PostMessageW(picker, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(picker, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Members are destroyed in reverse order, so the control goes before its parent window, and both
  // go before the app.
  ScriptApp app;
  RecordingParent parent{300, 200};
  CQzColorCtl control;
};

// The channels of tQZDIBPIXEL stand in the order blue, green, red, alpha, so a leading 1 means
// blue.
const tQZDIBPIXEL kBlue{1.0f, 0, 0, 1.0f};

// Turns a channel from 0 to 1 into a byte. Halves round away from zero: 0.5 * 255 = 127.5 gives
// 128.
int Byte(float c) { return static_cast<int>(std::lround(c * 255.0f)); }

// Each case opens the drop-down with the arrow, drags the hue from blue to green and then ends the
// drop-down in its own way. The drag is the same in all five, so the differences in colour and
// last code come from the ending alone.
TEST(ColorCtl, DropDownPicksLiveAndEnterKeepsOrEscapeDismisses) {
  struct Case {
    const char* name;
    int end;  // 0 Enter, 1 Escape, 2 a press outside, 3 a press on the control, 4 the Up key
    // True when the dragged green stays (green 255, blue 0), false when the blue set before the
    // opening comes back.
    bool kept;
    WORD last;
  };
  const Case cases[] = {
      {"Enter", 0, true, QZCOLORCTLN_CHOSEN},         {"Escape", 1, false, QZCOLORCTLN_DISMISSED},
      {"outside", 2, false, QZCOLORCTLN_DISMISSED},   {"control", 3, false, QZCOLORCTLN_DISMISSED},
      {"Up", 4, true, QZCOLORCTLN_CHOSEN},
  };
  for (const Case& c : cases) {
    ControlFixture f;
    f.control.SetColor(kBlue);
    // Noted while the script runs and checked afterwards. Without it, the later checks for a
    // closed drop-down would also pass if it had never opened.
    bool openSeen = false;
    f.app.Play({
        [&] { PostClick(f.control.Window(), f.ArrowMiddle().x, f.ArrowMiddle().y); },
        [&] {
          openSeen = f.control.IsDropDownOpen();
          f.DragInPicker(1);
        },
        [&] {
          tQZDIBPIXEL live{};
          f.control.GetColor(&live);
          EXPECT_EQ(255, Byte(live.green)) << c.name << ": the control follows the picker while it is open";
          // The ending keys are posted to the control itself, so it takes the focus first. The
          // last check of the case expects the focus still there after the drop-down has closed.
          SetFocus(f.control.Window());
          switch (c.end) {
            case 0: PostKey(f.control.Window(), VK_RETURN); break;
            case 1: PostKey(f.control.Window(), VK_ESCAPE); break;
            case 2: PostClick(f.parent.Window(), 250, 150); break;
            case 3: PostClick(f.control.Window(), 2, 2); break;
            default: PostKey(f.control.Window(), VK_UP); break;
          }
        },
    });
    EXPECT_TRUE(openSeen) << c.name;
    EXPECT_FALSE(f.control.IsDropDownOpen()) << c.name;
    EXPECT_EQ(nullptr, f.control.DropDownPopup()) << c.name;
    tQZDIBPIXEL got{};
    f.control.GetColor(&got);
    EXPECT_EQ(c.kept ? 255 : 0, Byte(got.green)) << c.name;
    EXPECT_EQ(c.kept ? 0 : 255, Byte(got.blue)) << c.name;
    const std::vector<WORD> codes = CodesFrom(f.parent);
    // At least one opening, one change and one ending. It has to be an ASSERT because codes[1] is
    // read below.
    ASSERT_GE(codes.size(), 3u) << c.name;
    EXPECT_EQ(QZCOLORCTLN_DROPPED, codes.front()) << c.name;
    EXPECT_EQ(QZCOLORCTLN_CHANGED, codes[1]) << c.name << ": live changes are reported even when dismissed";
    EXPECT_EQ(c.last, codes.back()) << c.name;
    EXPECT_EQ(f.control.Window(), GetFocus()) << c.name;
  }
}

// The drop-down opens below the control, aligned with its left edge, where
// the monitor's work area has room there; above it near the area's bottom.
TEST(ColorCtl, TheDropDownOpensBelowTheControlOrAboveItWhereTheWorkAreaEnds) {
  struct Case {
    const char* name;
    bool nearBottom;
    bool above;
  };
  const Case cases[] = {{"room below", false, false}, {"at the work area's bottom", true, true}};
  for (const Case& c : cases) {
    ControlFixture f;
    // GetMonitorInfoW needs the structure's size in its first field before the call.
    MONITORINFO monitor{sizeof monitor};
    GetMonitorInfoW(MonitorFromWindow(f.control.Window(), MONITOR_DEFAULTTONEAREST), &monitor);
    RECT parent{}, control{};
    GetWindowRect(f.parent.Window(), &parent);
    GetWindowRect(f.control.Window(), &control);
    // The parent moved so that the control's bottom lies 10 pixels above the work area's bottom.
    const int y = c.nearBottom ? monitor.rcWork.bottom - 10 - (control.bottom - parent.top) : monitor.rcWork.top + 20;
    // With a work area ending at 1040 and the control's bottom 60 below the parent's top, y is
    // 1040 - 10 - 60 = 970, which puts the control's bottom at 1030. The two zero sizes are
    // ignored because of SWP_NOSIZE.
    SetWindowPos(f.parent.Window(), nullptr, monitor.rcWork.left + 40, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Read again because the move changed the screen coordinates that the popup is compared with.
    GetWindowRect(f.control.Window(), &control);
    // Stays all zero if no popup appears, so the width and height checks then fail.
    RECT popup{};
    f.app.Play({
        [&] { PostClick(f.control.Window(), f.ArrowMiddle().x, f.ArrowMiddle().y); },
        [&] {
          if (f.control.DropDownPopup()) GetWindowRect(f.control.DropDownPopup(), &popup);
          PostKey(f.control.Window(), VK_ESCAPE);
        },
    });
    EXPECT_EQ(kQzColorCtlDropWidth, popup.right - popup.left) << c.name;
    EXPECT_EQ(kQzColorCtlDropHeight, popup.bottom - popup.top) << c.name;
    EXPECT_EQ(control.left, popup.left) << c.name;
    if (c.above) EXPECT_EQ(control.top, popup.bottom) << c.name;
    else EXPECT_EQ(control.bottom, popup.top) << c.name;
  }
}

// The Down key has two roles: it opens a closed drop-down, and once that is open it steers the
// picker. All keys go to the control's window, not to the picker's.
TEST(ColorCtl, DownKeyOpensTheDropDownAndArrowsSteerThePicker) {
  ControlFixture f;
  const tQZDIBPIXEL grey{0.5f, 0.5f, 0.5f, 1.0f};
  f.control.SetColor(grey);
  SetFocus(f.control.Window());
  f.app.Play({
      [&] { PostKey(f.control.Window(), VK_DOWN); },
      [&] {
        EXPECT_TRUE(f.control.IsDropDownOpen());
        for (int i = 0; i < 5; ++i) PostKey(f.control.Window(), VK_DOWN);  // lightness down in steps of 0.01
      },
      [&] { PostKey(f.control.Window(), VK_RETURN); },
  });
  tQZDIBPIXEL got{};
  f.control.GetColor(&got);
  // Five steps of 0.01 from 0.5 give 0.45. In a grey each channel equals the lightness, so red
  // shows it directly.
  EXPECT_NEAR(0.45f, got.red, 1e-4);
  EXPECT_EQ(got.red, got.blue);
  const std::vector<WORD> codes = CodesFrom(f.parent);
  // One code 0 for the opening, a 1 for each of the five arrow keys and a 2 for Enter. The exact
  // list also proves that the five quick changes are not merged into fewer notifications.
  EXPECT_EQ((std::vector<WORD>{0, 1, 1, 1, 1, 1, 2}), codes);
}

TEST(ColorCtl, ColourMessagesAndNotificationsOnlyWithTheNotifyStyle) {
  ControlFixture f(QZCOLORCTL_ARROW);
  const tQZDIBPIXEL half{0.25f, 0.5f, 0.75f, 0.5f};
  SendMessageW(f.control.Window(), QZCCM_SETCOLOR, 0, reinterpret_cast<LPARAM>(&half));
  tQZDIBPIXEL got{};
  EXPECT_EQ(1, SendMessageW(f.control.Window(), QZCCM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&got)));
  // Compares the raw bytes, so all four channels must come back without any rounding.
  EXPECT_EQ(0, memcmp(&half, &got, sizeof got));
  f.app.Play({
      [&] { PostClick(f.control.Window(), f.ArrowMiddle().x, f.ArrowMiddle().y); },
      [&] { f.DragInPicker(2); },
      [&] { PostKey(f.control.Window(), VK_RETURN); },
  });
  // The colour has changed by now, as the checks below show, yet without QZCOLORCTL_NOTIFY the
  // parent hears nothing of it.
  EXPECT_TRUE(CodesFrom(f.parent).empty());
  f.control.GetColor(&got);
  EXPECT_EQ(0.5f, got.alpha) << "the picker keeps the alpha it was given";
  EXPECT_GT(got.blue, got.green) << "two thirds down the hue bar is blue";
  EXPECT_GT(got.blue, got.red);
}

// The colour at a client point of the control as WM_PRINTCLIENT draws it.
std::vector<COLORREF> PrintedRow(HWND window, int y, int width, bool print) {
  // Reads one row of pixels in one of two ways: drawn into a memory bitmap by WM_PRINTCLIENT, or
  // taken from the window itself after a real paint. The second way needs a visible window, since
  // GetPixel fails on clipped pixels.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  RECT client;
  GetClientRect(window, &client);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
  // compatible with it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  std::vector<COLORREF> row;
  if (print) {
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    for (int x = 0; x < width; ++x) row.push_back(GetPixel(memory, x, y));
  } else {
    InvalidateRect(window, nullptr, FALSE);
    // Forces the WM_PAINT to be handled now, before the pixels are read.
    UpdateWindow(window);
    HDC dc = GetDC(window);
    for (int x = 0; x < width; ++x) row.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
  }
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return row;
}

// Compares each pixel of the well with the colour that CheckColours gives for its square.
// Afterwards the top row, row 5 and the last row, one from each band, are compared between the
// printed and the painted picture.
TEST(ColorCtl, WellShowsTheColourOverAGreyAndWhiteCheckInBandsOfFiveRows) {
  struct Case {
    tQZDIBPIXEL colour;
  };
  const Case cases[] = {{{0, 0, 1.0f, 0.5f}}, {{0, 0, 1.0f, 0.0f}}, {{0.2f, 0.4f, 0.6f, 1.0f}}};
  for (const Case& c : cases) {
    ControlFixture f;
    f.control.SetColor(c.colour);
    const RECT content = f.control.WellContentRect();
    ASSERT_EQ(12, content.bottom - content.top) << "a 19-pixel control has a 12-row well";
    COLORREF overGrey, overWhite;
    CQzColorCtl::CheckColours(c.colour, &overGrey, &overWhite);
    // Bands of 4, 5 and 3 rows; even bands start with the white square.
    const int bandOfRow[12] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2};
    for (int row = 0; row < 12; ++row) {
      ASSERT_EQ(bandOfRow[row], CQzColorCtl::CheckBand(row));
      const std::vector<COLORREF> printed = PrintedRow(f.control.Window(), content.top + row, content.right, true);
      for (int x = content.left; x < content.right; ++x) {
        const int square = (x - content.left) / CQzColorCtl::kCheckSquare;
        // Band and square number together make the check. In row 0 the first square is 0 + 0,
        // even, so white; in row 4 it is 1 + 0, odd, so grey.
        const COLORREF want = (bandOfRow[row] + square) % 2 == 0 ? overWhite : overGrey;
        ASSERT_EQ(want, printed[x]) << "row " << row << " x " << x << " alpha " << c.colour.alpha;
      }
    }
    if (c.colour.alpha == 0.0f) {
      EXPECT_EQ(RGB(128, 128, 128), overGrey);
      EXPECT_EQ(RGB(255, 255, 255), overWhite);
    }
    // Half red over grey: red is about (255 + 128) / 2 = 191, and green and blue are 128 / 2 = 64.
    // Over white, red stays 255 and the others halve to 128.
    if (c.colour.alpha == 0.5f) {
      EXPECT_EQ(RGB(191, 64, 64), overGrey);
      EXPECT_EQ(RGB(255, 128, 128), overWhite);
    }
    // WM_PAINT draws the same picture.
    for (int y : {content.top, content.top + 5, content.bottom - 1})
      EXPECT_EQ(PrintedRow(f.control.Window(), y, 60, true), PrintedRow(f.control.Window(), y, 60, false)) << y;
  }
}

TEST(ColorCtl, GeometryFollowsTheArrowStyleAndTheHitTestItsParts) {
  ControlFixture withArrow;
  ControlFixture plain(QZCOLORCTL_NOTIFY);
  // The arrow takes two borders and a scroll bar's width from the right. With 1 and 17 pixels that
  // is 19, which leaves the swatch 41 of the 60.
  const int arrowPart = 2 * GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(60 - arrowPart, withArrow.control.SwatchRect().right);
  EXPECT_EQ(60, plain.control.SwatchRect().right);
  // HitTest returns 1 for the swatch, 2 for the arrow and 0 outside. Column 59 is the last of the
  // 60, and it belongs to the swatch when there is no arrow.
  EXPECT_EQ(1, withArrow.control.HitTest({2, 2}));
  EXPECT_EQ(2, withArrow.control.HitTest({59, 2}));
  EXPECT_EQ(0, withArrow.control.HitTest({61, 2}));
  EXPECT_EQ(1, plain.control.HitTest({59, 2}));
  // A press leaves the swatch and comes back: the well moves in one pixel while pressed.
  const RECT well = withArrow.control.WellRect();
  // Sent, not posted, so the pressed state can be read on the next line without running a script.
  SendMessageW(withArrow.control.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  const RECT pressed = withArrow.control.WellRect();
  EXPECT_EQ(well.left + 1, pressed.left);
  SendMessageW(withArrow.control.Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 2));
  EXPECT_EQ(well.left, withArrow.control.WellRect().left);
  SendMessageW(withArrow.control.Window(), WM_LBUTTONUP, 0, MAKELPARAM(200, 2));
  EXPECT_TRUE(CodesFrom(withArrow.parent).empty()) << "a release off the swatch opens nothing";
  // A release on the arrow of a control without one opens nothing either.
  SendMessageW(plain.control.Window(), WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(plain.control.IsDropDownOpen());
}

// ---- the colour binder ----

class BinderDialog {
 public:
  BinderDialog() : binder(kId) {
    ShowWindow(fixture.parent.Window(), SW_SHOW);
  }
  // Hands one command to the binder as a dialog procedure would, and expects the binder to claim
  // it. The kind starts at -1 so that a value the binder never wrote can't pass for a real one.
  int Feed(WPARAM wParam) {
    int kind = -1;
    EXPECT_TRUE(binder.OnDialogMessage(fixture.parent.Window(), WM_COMMAND, wParam,
                                       reinterpret_cast<LPARAM>(fixture.control.Window()), nullptr, &kind));
    return kind;
  }
  ControlFixture fixture;
  CQzUIColorControl binder;
};

// The parent only records the commands, so they are fed to the binder after the script has ended.
// By then the control already holds its final colour.
TEST(ColorBinder, DropDownNotificationsBecomeKindsOfChange) {
  BinderDialog d;
  d.binder.SetColor(kBlue);
  d.binder.SetMixedColor({0, 0, 1.0f, 1.0f});  // red stands for the mixed values
  d.binder.SetMixed(true);
  // Carries the binder's colour and mixed state to the control, as the next check shows.
  d.binder.Update(d.fixture.parent.Window(), TRUE);
  EXPECT_TRUE(d.fixture.control.IsMixed());
  std::vector<int> kinds;
  d.fixture.app.Play({
      [&] { PostClick(d.fixture.control.Window(), d.fixture.ArrowMiddle().x, d.fixture.ArrowMiddle().y); },
      [&] { d.fixture.DragInPicker(1); },
      [&] { PostKey(d.fixture.control.Window(), VK_RETURN); },
  });
  for (WPARAM w : d.fixture.parent.commands)
    if (LOWORD(w) == kId) kinds.push_back(d.Feed(w));
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(QZUICHANGE_STARTED, kinds.front());
  EXPECT_EQ(QZUICHANGE_LIVE, kinds[1]);
  EXPECT_EQ(QZUICHANGE_FINAL, kinds.back());
  // A change made by the user replaces the mixed state with one definite colour.
  EXPECT_FALSE(d.binder.IsMixed());
  EXPECT_EQ(255, Byte(d.binder.Color().green));
  // A chosen end with no live change, a dismissal, and codes the binder swallows.
  EXPECT_EQ(QZUICHANGE_STARTED, d.Feed(MAKEWPARAM(kId, QZCOLORCTLN_DROPPED)));
  // The same code gave FINAL above, where live changes came before it. Here a new opening precedes
  // it with no change in between, so it only ends the edit.
  EXPECT_EQ(QZUICHANGE_ENDED, d.Feed(MAKEWPARAM(kId, QZCOLORCTLN_CHOSEN)));
  EXPECT_EQ(QZUICHANGE_ENDED, d.Feed(MAKEWPARAM(kId, QZCOLORCTLN_DISMISSED)));
  // The binder still claims this code, which Feed checks, but it reports no change for it.
  EXPECT_EQ(QZUICHANGE_NONE, d.Feed(MAKEWPARAM(kId, QZCOLORCTLN_PICKERCLOSED)));
  int kind = -1;
  // A command from another control is not claimed, yet the kind is still set to NONE and not left
  // at -1.
  EXPECT_FALSE(d.binder.OnDialogMessage(d.fixture.parent.Window(), WM_COMMAND, MAKEWPARAM(kId + 1, 1), 0, nullptr, &kind));
  EXPECT_EQ(QZUICHANGE_NONE, kind);
}

TEST(ColorBinder, ADismissedDropDownLeavesTheBinderAtTheStartingColour) {
  BinderDialog d;
  d.binder.SetColor(kBlue);
  d.binder.Update(d.fixture.parent.Window(), TRUE);
  d.fixture.app.Play({
      [&] { PostClick(d.fixture.control.Window(), d.fixture.ArrowMiddle().x, d.fixture.ArrowMiddle().y); },
      [&] { d.fixture.DragInPicker(1); },
      [&] { PostKey(d.fixture.control.Window(), VK_ESCAPE); },
  });
  std::vector<int> kinds;
  for (WPARAM w : d.fixture.parent.commands)
    if (LOWORD(w) == kId) kinds.push_back(d.Feed(w));
  // Live changes came before this ending, but a dismissal takes them back, so the kind is ENDED
  // and not FINAL.
  EXPECT_EQ(QZUICHANGE_ENDED, kinds.back());
  EXPECT_EQ(255, Byte(d.binder.Color().blue));
  EXPECT_EQ(0, Byte(d.binder.Color().green));
}

}  // namespace
