// The skinned controls of a real property page (the toolkit's page procedure
// and the installed dialog skins) under a skin loaded from its description:
// push buttons and check boxes in the skin's control states as the mouse
// presses and toggles them, the pushed text moved by the push offset, the
// glyph at the right with BS_LEFTTEXT, radio buttons left alone, edit colours
// through the colour messages, static texts drawn owner-drawn over the
// page's background (every one of the labels that share an id) and given
// back their style when detached.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/errorlog.h"
#include "skins/skinnededit.h"
#include "skins/skinnedstatic.h"
#include "skins/tests/canvas.h"
#include "skins/tests/skinfolder.h"
#include "skins/wskyndialoghandler.h"
#include "skins/wskyndialogskin.h"
#include "skins/wskynlook.h"
#include "skins/wskynmanager.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/propertysheet.h"

namespace skinnedcontrols_test {

using Canvas = ::Canvas;

// The underlying type is WORD, the width of a control id in a plain dialog template. The ids count
// up from 200 to 209 until the label's 0xFFFF, which compares as 65535 and not as -1 when it is
// promoted to int.
enum : WORD {
  kPushId = 200,
  kCheckId,
  kLeftTextId,
  kRadioId,
  kEditId,
  kDisabledEditId,
  kReadOnlyEditId,
  kStaticId,
  kEllipsisId,
  kPushLikeId,
  kLabelId = 0xFFFF,  // the id the dialog editor gives every label
};

// The skin's colours (0xRRGGBB).
constexpr uint32_t kUnpainted = 0x010203, kPushNormal = 0x204060, kPushPressed = 0x602040, kPushFocused = 0x402060;
// kInk and kStaticInk are repeated as #FFFFFF and #FF00FF in Description; the pairs must stay
// equal.
constexpr uint32_t kUnchecked = 0xC00000, kChecked = 0x00C000, kInk = 0xFFFFFF, kStaticInk = 0xFF00FF;
// These are COLORREFs, as they are compared with what GDI returns, and keep red in the low byte:
// this paper is 0x800000 as a COLORREF but 0x000080 when counted in a canvas.
constexpr COLORREF kEditInk = RGB(0xFF, 0xFF, 0x00), kEditPaper = RGB(0x00, 0x00, 0x80);
constexpr COLORREF kDisabledInk = RGB(0xC0, 0xC0, 0xC0), kDisabledPaper = RGB(0x40, 0x40, 0x40);
// Also written as the metric values 3, 2 and 6 in Description; the tests add these to measured
// positions, so both places must agree.
constexpr int kPushX = 3, kPushY = 2, kPadding = 6;

// Makes one state of a control's fill list. The extra markup lands inside the state after its
// colour, and anything beyond the buffer would be cut off.
std::string ColourState(int id, uint32_t rgb, const char* extra = "") {
  char text[160];
  snprintf(text, sizeof text, "<FILL-STATE id=\"%d\" mode=\"Color\"><COLOR>#%06X</COLOR>%s</FILL-STATE>", id, rgb,
           extra);
  return text;
}

// Builds the push button with 5 states and the check box with 12. Each fill state has a text state
// of the same id; these are empty and leave the white to the DEFAULT entry. The child background
// is a gradient on purpose of the tests that compare pixels: its colour depends on the place, so a
// control that painted it from a wrong origin would not match the page.
std::string Description() {
  std::string push, pushTexts, check, texts;
  // By state id less one: 1 is normal, 3 pressed and 5 focused. The tests look for these three;
  // states 2 and 4 have colours of their own, so that they could not pass for one of them.
  const uint32_t pushColours[] = {kPushNormal, 0x206040, kPushPressed, 0x808080, kPushFocused};
  for (int state = 1; state <= 12; ++state) {
    const std::string text = "<TEXT-STATE id=\"" + std::to_string(state) + "\"/>";
    if (state <= 5) {
      push += ColourState(state, pushColours[state - 1]);
      pushTexts += text;
    }
    // States 1 to 4 count as unchecked and 5 to 12 as checked, so the colour tells whether the box
    // is checked but not which state within the group was drawn. The 10 by 10 size makes the glyph
    // square; the tests expect it scaled to the text's height.
    check += ColourState(state, state <= 4 ? kUnchecked : kChecked, "<PREF-SIZE>10,10</PREF-SIZE>");
    texts += text;
  }
  return "<?xml version=\"1.0\"?>\n<Skyns version=\"1.0\"><SKYN-LIST>\n"
         "<SKYN type=\"Metric\" name=\"System.Dialog.Background.Skynned.Metric\" value=\"1\"/>\n"
         "<SKYN type=\"Metric\" name=\"System.Dialog.Controls.Skynned.Metric\" value=\"1\"/>\n"
         "<SKYN type=\"Fill\" mode=\"Gradient\" name=\"System.Dialog.Child.Background.Fill\"><COLOR1>#003366</COLOR1>"
         "<COLOR2>#336699</COLOR2><GRADIENT-MODE>HORIZONTAL</GRADIENT-MODE></SKYN>\n"
         "<SKYN type=\"Metric\" name=\"System.Button.XOffset.Metric\" value=\"3\"/>\n"
         "<SKYN type=\"Metric\" name=\"System.Button.YOffset.Metric\" value=\"2\"/>\n"
         "<SKYN type=\"Control\" name=\"System.PushButton.Control\"><FILL-STATE-LIST>" + push +
         "</FILL-STATE-LIST><TEXT-STATE-LIST><DEFAULT><COLOR>#FFFFFF</COLOR></DEFAULT>" + pushTexts +
         "</TEXT-STATE-LIST></SKYN>\n"
         "<SKYN type=\"Control\" name=\"System.CheckBox.Control\"><FILL-STATE-LIST>" + check +
         "</FILL-STATE-LIST><TEXT-STATE-LIST><DEFAULT><COLOR>#FFFFFF</COLOR></DEFAULT>" + texts +
         "</TEXT-STATE-LIST></SKYN>\n"
         "<SKYN type=\"Metric\" name=\"System.CheckBox.TextPaddingX.Metric\" value=\"6\"/>\n"
         "<SKYN type=\"Text\" name=\"System.StaticText.Text\"><COLOR>#FF00FF</COLOR></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Text.Color\"><COLOR>#FFFF00</COLOR></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Background.Color\"><COLOR>#000080</COLOR></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Text.Disabled.Color\"><COLOR>#C0C0C0</COLOR></SKYN>\n"
         "<SKYN type=\"Color\" name=\"System.Edit.Background.Disabled.Color\"><COLOR>#404040</COLOR></SKYN>\n"
         "</SKYN-LIST></Skyns>\n";
}

// A null brush, or a value that is not a GDI object, gives CLR_INVALID, which equals none of the
// expected colours, so the comparison fails instead of reading an empty LOGBRUSH.
COLORREF BrushColour(LRESULT brush) {
  LOGBRUSH logBrush{};
  if (!brush || !GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof logBrush, &logBrush)) return CLR_INVALID;
  return logBrush.lbColor;
}

// The box around the pixels of a colour in a canvas; empty when there are none.
RECT BoxOf(Canvas& canvas, int width, int height, uint32_t rgb) {
  // Starts inside out so that the first match sets every side; a single pixel at (4, 2) gives (4,
  // 2)-(5, 3), as right and bottom are exclusive.
  RECT box{width, height, -1, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (canvas.At(x, y) == rgb) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  if (box.right < 0) return RECT{};
  return box;
}

// The skin reaches the controls through process-wide state, the look's manager and the dialog skin
// service. The fixture puts its own in place, remembers the earlier ones and restores them, so
// that tests elsewhere in the process find what they had.
class SkinnedControls : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WSKYN_START start{};
    start.instance = GetModuleHandleW(nullptr);
    start.themed = TRUE;
    ASSERT_EQ(S_OK, manager.Init(&start));
    // Must be read before the next line replaces it.
    previousManager_ = WSkyn_SkinLook()->Manager();
    WSkyn_SkinLook()->SetManager(&manager);
    previousService_ = QzDialogSkinService_Install(WSkyn_DialogSkinService());
    // The process id keeps two runs at the same time from writing each other's folder.
    // SkinsFolder() is joined without a separator, so it has to end with one.
    folder_ = std::wstring(manager.SkinsFolder()) + L"skinnedcontrols-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(manager.SkinsFolder(), nullptr);
    CreateDirectoryW(folder_.c_str(), nullptr);
    ASSERT_NO_FATAL_FAILURE(SkinTest_LoadDescription(manager, folder_, Description()));
  }
  // Undoes SetUp from the end: the sheet goes first, while the service and the manager its page
  // was skinned with are still in place. Only then are the earlier ones put back and the fixture's
  // manager cleaned up.
  void TearDown() override {
    if (sheet_) DestroyWindow(sheet_);
    QzDialogSkinService_Install(previousService_);
    WSkyn_SkinLook()->SetManager(previousManager_);
    manager.Cleanup();
    DeleteFileW((folder_ + L"\\Skyns.xml").c_str());
    RemoveDirectoryW(folder_.c_str());
    CoUninitialize();
  }
  // Builds the page in memory and opens it in a modeless sheet, so PropertySheetW returns the
  // sheet's window instead of running until it is closed. The window is kept for TearDown to
  // destroy. Returns the page's window, or null if the template could not be built.
  HWND OpenPage() {
    // Positions and sizes in a dialog template are dialog units, which depend on the font. That is
    // why the tests measure client areas in pixels and never rely on the numbers given here.
    DialogTemplateBuilder builder(WS_CHILD | WS_CAPTION | DS_CONTROL, 220, 150, L"Page");
    builder.Add(L"Button", L"Push", kPushId, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 10, 10, 60, 16);
    builder.Add(L"Button", L"Check", kCheckId, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 10, 32, 80, 12);
    builder.Add(L"Button", L"Left", kLeftTextId, BS_AUTOCHECKBOX | BS_LEFTTEXT | WS_VISIBLE, 100, 32, 80, 12);
    builder.Add(L"Button", L"Radio", kRadioId, BS_AUTORADIOBUTTON | WS_VISIBLE, 10, 50, 80, 12);
    builder.Add(L"Edit", L"edit", kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE, 10, 66, 60, 12);
    // Disabled from the start. Windows asks for the colours of a disabled or read-only edit with
    // WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT, so this field and the next cover that path.
    builder.Add(L"Edit", L"off", kDisabledEditId, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_DISABLED, 80, 66, 60,
                12);
    builder.Add(L"Edit", L"read", kReadOnlyEditId, ES_READONLY | WS_BORDER | WS_VISIBLE, 150, 66, 60, 12);
    builder.Add(L"Static", L"Static text", kStaticId, SS_LEFT | WS_VISIBLE, 10, 84, 80, 10);
    builder.Add(L"Static", L"Cut by words here", kEllipsisId, SS_LEFT | SS_WORDELLIPSIS | WS_VISIBLE, 10, 100, 30,
                10);
    // Automatic like the other check boxes, but drawn as a button by its style; the handler is
    // expected to leave it alone.
    builder.Add(L"Button", L"Like", kPushLikeId, BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_VISIBLE, 150, 116, 40, 14);
    builder.Add(L"Static", L"First label", kLabelId, SS_LEFT | WS_VISIBLE, 100, 84, 80, 10);
    builder.Add(L"Static", L"Second label", kLabelId, SS_LEFT | WS_VISIBLE, 100, 100, 80, 10);
    if (!builder.Template()) return nullptr;
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    // Makes pResource a pointer to the template in memory. The builder owns that memory and is
    // local, so the page has to be created before this function returns; opening the sheet does
    // that for its first page.
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = builder.Template();
    page.pfnDlgProc = &CQzPropertyPage::SharedPageProc;
    // Hands the fixture's page object to the shared page procedure; it must live as long as the
    // sheet, which is why it is a member.
    page.lParam = reinterpret_cast<LPARAM>(&page_);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = L"Sheet";
    header.nPages = 1;
    header.phpage = &handle;
    sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    return sheet_ ? PropSheet_GetCurrentPageHwnd(sheet_) : nullptr;
  }
  // What a control paints of itself (its client area) into a canvas.
  void Print(HWND control, Canvas& canvas) {
    canvas.Clear(kUnpainted);
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  }
  // What the page's background shows at (x, y) of one of its controls.
  static uint32_t PageUnder(HWND control, int x, int y) {
    // The page erases itself into a canvas of its full client size, and the control's point is
    // then mapped into the page's coordinates. Comparing with this pixel shows that a control
    // painted the background as the page has it at that very spot, including the gradient's
    // offset.
    HWND page = GetParent(control);
    RECT client{};
    GetClientRect(page, &client);
    Canvas canvas(client.right, client.bottom);
    SendMessageW(page, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.Dc()), 0);
    POINT at{x, y};
    MapWindowPoints(control, page, &at, 1);
    return canvas.At(at.x, at.y);
  }
  static SIZE ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right, r.bottom};
  }
  // Sends one half of a click to the middle of the control. After a press the control stays down
  // until the matching release, so the pressed state can be printed in between.
  static void Press(HWND control, bool down) {
    const SIZE size = ClientSize(control);
    SendMessageW(control, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? MK_LBUTTON : 0,
                 MAKELPARAM(size.cx / 2, size.cy / 2));
  }

  CQzWSkynManager manager;
  CQzPropertyPage page_;

 private:
  HWND sheet_ = nullptr;
  CQzWSkynManager* previousManager_ = nullptr;
  IQzDialogSkinService* previousService_ = nullptr;
  std::wstring folder_;
};

TEST_F(SkinnedControls, APushButtonShowsItsStatesAndAPressedOneMovesItsTextByThePushOffset) {
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  HWND push = GetDlgItem(page, kPushId);
  const SIZE size = ClientSize(push);
  Canvas canvas(size.cx, size.cy);
  Print(push, canvas);
  // Not focused yet: the normal state, its white text in the middle.
  SetFocus(GetDlgItem(page, kCheckId));
  // The focus has just gone to the check box, so state 1 is drawn; with the focus on the button it
  // would be state 5.
  Print(push, canvas);
  EXPECT_EQ(kPushNormal, canvas.At(1, 1));
  EXPECT_EQ(kPushNormal, canvas.At(size.cx - 2, size.cy - 2));
  // Kept as the reference for the two later positions of the text.
  const RECT text = BoxOf(canvas, size.cx, size.cy, kInk);
  ASSERT_FALSE(IsRectEmpty(&text)) << "the text in the state's colour";
  // The fill takes more than half of the area, so the corner pixels above do not merely belong to
  // a border.
  EXPECT_GT(canvas.Count(kPushNormal), size.cx * size.cy / 2);

  // The mouse presses it: the pressed state, the text moved by (3, 2).
  Press(push, true);
  Print(push, canvas);
  EXPECT_EQ(kPushPressed, canvas.At(1, 1));
  const RECT pressed = BoxOf(canvas, size.cx, size.cy, kInk);
  // All four sides move by the same offset, which shows that the text was shifted whole and
  // neither cut nor laid out again in a smaller box.
  EXPECT_EQ(text.left + kPushX, pressed.left);
  EXPECT_EQ(text.top + kPushY, pressed.top);
  EXPECT_EQ(text.right + kPushX, pressed.right);
  EXPECT_EQ(text.bottom + kPushY, pressed.bottom);
  Press(push, false);
  // Released, with the keyboard focus the click gave it: the focused state.
  Print(push, canvas);
  EXPECT_EQ(push, GetFocus());
  // State 5 has its own colour, so this also rules out that the button fell back to the normal
  // state on release.
  EXPECT_GT(canvas.Count(kPushFocused), size.cx * size.cy / 2);
  const RECT released = BoxOf(canvas, size.cx, size.cy, kInk);
  // The offset belongs to the pressed state alone: the text is back where it was.
  EXPECT_EQ(text.left, released.left);
  EXPECT_EQ(text.top, released.top);
}

TEST_F(SkinnedControls, CheckBoxesDrawTheirGlyphAtTheTextsHeightOnTheSideTheirStyleSays) {
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  HWND check = GetDlgItem(page, kCheckId), left = GetDlgItem(page, kLeftTextId);
  const SIZE size = ClientSize(check);
  Canvas canvas(size.cx, size.cy);
  Print(check, canvas);
  const RECT glyph = BoxOf(canvas, size.cx, size.cy, kUnchecked);
  ASSERT_FALSE(IsRectEmpty(&glyph)) << "the unchecked glyph";
  EXPECT_EQ(0, glyph.left) << "at the left edge";
  SIZE textSize{};
  // The expected glyph height is asked of the manager, so the test does not depend on a certain
  // font size.
  manager.GetControlCharSize(1058, 1, &textSize);
  // A height of zero would make the comparisons below meaningless, so the test ends here.
  ASSERT_GT(textSize.cy, 0);
  // The glyph is described as 10 by 10 but follows the text: with text 13 pixels high it would be
  // 13 by 13, and in a client area 20 high its top would be (20 - 13) / 2 = 3.
  EXPECT_EQ(textSize.cy, glyph.bottom - glyph.top) << "as high as the state's text";
  EXPECT_EQ(textSize.cy, glyph.right - glyph.left) << "a square glyph stays square";
  EXPECT_EQ((size.cy - textSize.cy) / 2, glyph.top) << "centred";
  EXPECT_EQ(PageUnder(check, glyph.right + 1, 0), canvas.At(glyph.right + 1, 0)) << "the page's background around it";
  EXPECT_EQ(0, canvas.Count(kUnpainted));
  const RECT text = BoxOf(canvas, size.cx, size.cy, kInk);
  ASSERT_FALSE(IsRectEmpty(&text));
  // At least and not exactly, because a letter's ink can begin a little to the right of where its
  // text is placed.
  EXPECT_GE(text.left, glyph.right + kPadding) << "the text after the glyph and the padding";

  // A click checks it.
  Press(check, true);
  Press(check, false);
  // An automatic check box toggles itself on the release. Asking the control first separates a
  // click that had no effect from a skin that draws the wrong state.
  EXPECT_EQ(BST_CHECKED, SendMessageW(check, BM_GETCHECK, 0, 0));
  Print(check, canvas);
  EXPECT_EQ(0, canvas.Count(kUnchecked));
  const RECT checkedGlyph = BoxOf(canvas, size.cx, size.cy, kChecked);
  // Checking changes the colour only; a glyph that moved or grew would make the box jump at every
  // click.
  EXPECT_TRUE(EqualRect(&glyph, &checkedGlyph));

  // BS_LEFTTEXT: the glyph at the right edge, the text ending before glyph and padding.
  const SIZE leftSize = ClientSize(left);
  Canvas other(leftSize.cx, leftSize.cy);
  Print(left, other);
  const RECT rightGlyph = BoxOf(other, leftSize.cx, leftSize.cy, kUnchecked);
  EXPECT_EQ(leftSize.cx, rightGlyph.right);
  // The glyph is square, so its width is the text's height too.
  EXPECT_EQ(leftSize.cx - textSize.cy, rightGlyph.left);
  const RECT leftText = BoxOf(other, leftSize.cx, leftSize.cy, kInk);
  ASSERT_FALSE(IsRectEmpty(&leftText));
  EXPECT_LE(leftText.right, rightGlyph.left - kPadding);
}

TEST_F(SkinnedControls, RadioButtonsKeepTheStandardLookAndDetachingGivesEveryControlItsOwnBack) {
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  HWND radio = GetDlgItem(page, kRadioId);
  const SIZE size = ClientSize(radio);
  Canvas canvas(size.cx, size.cy);
  Print(radio, canvas);
  EXPECT_EQ(0, canvas.Count(kUnchecked) + canvas.Count(kChecked)) << "not drawn as a check box";

  // The button and the static are the skin's; the radio button and the
  // push-like check box keep their procedure.
  HWND push = GetDlgItem(page, kPushId), stat = GetDlgItem(page, kStaticId);
  // The radio button is left alone, so its procedure is that of the button class and serves as the
  // reference for the other buttons, which share the class.
  const LONG_PTR own = GetWindowLongPtrW(radio, GWLP_WNDPROC);
  EXPECT_NE(own, GetWindowLongPtrW(push, GWLP_WNDPROC)) << "the push button is subclassed";
  EXPECT_EQ(own, GetWindowLongPtrW(GetDlgItem(page, kPushLikeId), GWLP_WNDPROC)) << "a push-like check box is not";
  // SS_TYPEMASK picks out the static's type. The type is a number and not a set of flags, so it is
  // compared whole.
  EXPECT_EQ(SS_OWNERDRAW, GetWindowLongW(stat, GWL_STYLE) & SS_TYPEMASK);
  // Skinning switched off: the page's handler lets the controls go.
  ASSERT_EQ(S_OK, manager.LoadSkin(L"", nullptr));
  // The page's handler looks at the skin again when this message arrives. It is sent directly, so
  // the controls have been let go by the time it returns.
  SendMessageW(page, WM_WININICHANGE, 0, 0);
  EXPECT_EQ(own, GetWindowLongPtrW(push, GWLP_WNDPROC)) << "the button's own procedure back";
  EXPECT_EQ(SS_LEFT, GetWindowLongW(stat, GWL_STYLE) & SS_TYPEMASK) << "the static's own style back";
  const SIZE pushSize = ClientSize(push);
  Canvas plain(pushSize.cx, pushSize.cy);
  Print(push, plain);
  // The click-free button may or may not have the focus here, so both colours are ruled out.
  EXPECT_EQ(0, plain.Count(kPushNormal) + plain.Count(kPushFocused));
}

TEST_F(SkinnedControls, EditsTakeTheSkinsColoursAndDisabledOnesOnlyThroughTheStaticColourMessage) {
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  // Four pixels each way are enough: this canvas only lends its DC, whose colours are read back.
  Canvas canvas(4, 4);
  HDC dc = canvas.Dc();
  // Asks the page for a control's colours as the control itself would. The DC is first set to two
  // colours that no case expects, so values left from the case before cannot pass for an answer.
  auto ask = [&](UINT message, WORD id) {
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    return SendMessageW(page, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  };
  struct Case {
    UINT message;
    WORD id;
    // An answer has three parts: the text colour and the background colour set in the DC, and the
    // returned brush, which fills the area without text and so has to match the background colour.
    COLORREF ink, paper;
  } cases[] = {
      {WM_CTLCOLOREDIT, kEditId, kEditInk, kEditPaper},
      {WM_CTLCOLORSTATIC, kEditId, kEditInk, kEditPaper},
      {WM_CTLCOLORSTATIC, kDisabledEditId, kDisabledInk, kDisabledPaper},
      // A read-only field in the built-in read-only colours (the skin sets none).
      {WM_CTLCOLORSTATIC, kReadOnlyEditId, manager.GetColorRef(1065), manager.GetColorRef(1066)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.message << " id " << c.id);
    const LRESULT brush = ask(c.message, c.id);
    EXPECT_EQ(c.paper, BrushColour(brush));
    EXPECT_EQ(c.ink, GetTextColor(dc));
    EXPECT_EQ(c.paper, GetBkColor(dc));
  }
  // WM_CTLCOLOREDIT of a disabled or read-only field is not the edit's to answer.
  for (WORD id : {kDisabledEditId, kReadOnlyEditId}) {
    // A second object on a window the page's handler already holds, used to put the question to
    // the edit class alone without the page around it.
    CQzWSkynEditCtl control(&manager);
    ASSERT_EQ(S_OK, control.Attach(nullptr, page, GetDlgItem(page, id), id));
    LRESULT result = 0;
    EXPECT_FALSE(control.OnParentMessage(page, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(GetDlgItem(page, id)), &result))
        << "id " << id;
    // The same object does answer the static message, so the refusal above comes from the message
    // and not from a failed attachment.
    EXPECT_TRUE(control.OnParentMessage(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(GetDlgItem(page, id)), &result))
        << "id " << id;
    // Let go in each pass, before the object leaves its scope.
    control.Detach();
  }
  // The edit draws itself with them.
  HWND edit = GetDlgItem(page, kEditId);
  const SIZE size = ClientSize(edit);
  Canvas field(size.cx, size.cy);
  // PRF_ERASEBKGND asks for the background too; while painting, the edit asks its parent for
  // colours, so this covers the whole way from the page to the pixels.
  SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(field.Dc()), PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_GT(field.Count(0x000080), size.cx * size.cy / 2);
  EXPECT_GT(field.Count(0xFFFF00), 0);
}

TEST_F(SkinnedControls, StaticTextsAreOwnerDrawnInTheSkinsTextOverThePagesBackground) {
  HWND page = OpenPage();
  ASSERT_NE(nullptr, page);
  HWND stat = GetDlgItem(page, kStaticId);
  EXPECT_EQ(SS_OWNERDRAW, GetWindowLongW(stat, GWL_STYLE) & SS_TYPEMASK);
  const SIZE size = ClientSize(stat);
  Canvas canvas(size.cx, size.cy);
  SendMessageW(stat, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
  EXPECT_GT(canvas.Count(kStaticInk), 0) << "the skin's text colour";
  // The two opposite corners are compared with the page at their own places.
  EXPECT_EQ(PageUnder(stat, size.cx - 1, size.cy - 1), canvas.At(size.cx - 1, size.cy - 1))
      << "over the page's background";
  EXPECT_EQ(PageUnder(stat, 0, 0), canvas.At(0, 0));
  // Keeps the two comparisons honest: if the page were of one colour, a static painted from the
  // wrong origin would match just as well.
  EXPECT_NE(canvas.At(0, 0), canvas.At(size.cx - 1, size.cy - 1)) << "the gradient runs under it";
  EXPECT_EQ(0, canvas.Count(kUnpainted));

  // Labels that share one id each take the skin's text.
  int labels = 0;
  // GetDlgItem finds only the first child with an id, so the labels that share one are reached by
  // walking all the page's children.
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) != kLabelId) continue;
    ++labels;
    EXPECT_EQ(SS_OWNERDRAW, GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) << "label " << labels;
    const SIZE labelSize = ClientSize(child);
    Canvas label(labelSize.cx, labelSize.cy);
    // Cleared first, so that the check for unpainted pixels below can find any the label left out.
    label.Clear(kUnpainted);
    SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(label.Dc()), PRF_CLIENT);
    EXPECT_GT(label.Count(kStaticInk), 0) << "label " << labels;
    EXPECT_EQ(0, label.Count(kUnpainted)) << "label " << labels;
  }
  // Without this count the loop would pass even if it had met no label.
  EXPECT_EQ(2, labels);

  // SS_WORDELLIPSIS: the word ellipsis.
  CQzWSkynStaticCtl control(&manager);
  HWND cut = GetDlgItem(page, kEllipsisId);
  ASSERT_EQ(SS_OWNERDRAW, GetWindowLongW(cut, GWL_STYLE) & SS_TYPEMASK) << "the page's handler made it owner-drawn";
  // Its own style as the template gave it, to attach a second object.
  SetWindowLongW(cut, GWL_STYLE, (GetWindowLongW(cut, GWL_STYLE) & ~SS_TYPEMASK) | SS_LEFT);
  // Attach finds SS_LEFT, remembers it and sets SS_OWNERDRAW. Had the style not been put back
  // before, this second object would have found the owner-drawn type and taken that for the
  // control's own.
  ASSERT_EQ(S_OK, control.Attach(nullptr, page, cut, kEllipsisId));
  // Both ellipsis flags are in the mask, so the result also shows that DT_END_ELLIPSIS is not set.
  EXPECT_EQ(static_cast<UINT>(DT_WORD_ELLIPSIS), control.DrawTextFlags() & (DT_WORD_ELLIPSIS | DT_END_ELLIPSIS));
  EXPECT_EQ(SS_OWNERDRAW, GetWindowLongW(cut, GWL_STYLE) & SS_TYPEMASK);
  control.Detach();
  EXPECT_EQ(SS_LEFT, GetWindowLongW(cut, GWL_STYLE) & SS_TYPEMASK);
  // The ellipsis bits lie outside SS_TYPEMASK, so changing the type back and forth has to leave
  // them as the template gave them.
  EXPECT_EQ(SS_WORDELLIPSIS, GetWindowLongW(cut, GWL_STYLE) & SS_ELLIPSISMASK);
}

}  // namespace skinnedcontrols_test
