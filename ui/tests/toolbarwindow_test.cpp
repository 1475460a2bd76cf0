// The toolbar window clicked, asked for tooltips and re-created the way the
// system drives it, in a real parent window.
#include "ui/toolbars/toolbar.h"

#include <gtest/gtest.h>

#include "ui/tests/uitestwindows.h"
#include "ui/toolbars/toolbarskin.h"

#include <vector>

namespace {

constexpr int kPlay = 7003, kStop = 7004, kLoop = 7005, kRecord = 7006;

// The text goes into iString unchanged, so a caller can pass a string id such as kPlay, a
// character pointer cast to INT_PTR, or -1 for none. I_IMAGENONE keeps the tests free of image
// lists. The button starts enabled; a test that wants another state edits the returned structure
// before Create.
TBBUTTON Button(int command, BYTE style = BTNS_BUTTON, INT_PTR text = 0) {
  TBBUTTON b{};
  b.iBitmap = I_IMAGENONE;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  b.iString = text;
  return b;
}

// Each test gets its own 400 by 200 parent, whose command list starts empty. A bar declared in a
// test body is destroyed before the fixture's parent_, so the toolbar goes while its parent window
// still exists.
class ToolBarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // ICC_BAR_CLASSES registers the system's toolbar and tooltip window classes, which must exist
    // before Make creates a control.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
    InitCommonControlsEx(&init);
  }
  // Returns the HRESULT instead of asserting, because an ASSERT inside a helper would only leave
  // the helper and the test would run on with a toolbar that was not created.
  HRESULT Make(CQzToolBar& bar, const TBBUTTON* buttons, int count) {
    return bar.Create(parent_.Window(), TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS, 0, 77, buttons, count,
                      nullptr, nullptr, nullptr);
  }
  RecordingParent parent_{400, 200};
};

TEST_F(ToolBarWindow, AClickOnAButtonSendsItsCommandToTheTarget) {
  const TBBUTTON buttons[] = {Button(kPlay, BTNS_BUTTON, kPlay)};
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 1));
  ASSERT_EQ(1, bar.ButtonCount());
  RECT r;
  ASSERT_EQ(S_OK, bar.GetButtonRect(kPlay, &r));
  // The rectangle is used as client coordinates of the inner control, not of the wrapper window,
  // so the click has to be sent to Control().
  ClickAt(bar.Control(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_EQ(1u, parent_.commands.size());
  // The low word of a WM_COMMAND wParam is the command id. Taking LOWORD leaves the notification
  // code in the high word out of the comparison.
  EXPECT_EQ(static_cast<WPARAM>(kPlay), LOWORD(parent_.commands[0]));
}

TEST_F(ToolBarWindow, TheWrapperIsTallEnoughForItsButtons) {
  static const wchar_t kText[] = L"Play";
  const TBBUTTON buttons[] = {Button(kPlay, BTNS_BUTTON | BTNS_SHOWTEXT | BTNS_AUTOSIZE, reinterpret_cast<INT_PTR>(kText))};
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 1));
  RECT button, wrapper;
  ASSERT_EQ(S_OK, bar.GetButtonRect(kPlay, &button));
  GetClientRect(bar.Window(), &wrapper);
  // A bottom edge is exclusive, so equal values already mean that the button fits. The failure
  // text prints TB_GETBUTTONSIZE in hexadecimal because it packs two numbers: 160030 would be a
  // height of 0x16 = 22 and a width of 0x30 = 48.
  EXPECT_GE(wrapper.bottom, button.bottom) << "button size " << std::hex << SendMessageW(bar.Control(), TB_GETBUTTONSIZE, 0, 0);
  // Guards the check above against passing trivially, as a button collapsed to almost no height
  // would fit into any wrapper.
  EXPECT_GT(button.bottom - button.top, 12);
}

TEST_F(ToolBarWindow, ADisabledButtonSendsNothing) {
  const TBBUTTON buttons[] = {Button(kPlay), Button(kStop)};
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 2));
  ASSERT_TRUE(bar.EnableButton(kStop, FALSE));
  EXPECT_FALSE(bar.GetState(kStop) & TBSTATE_ENABLED);
  RECT r;
  // A disabled button keeps its place and its rectangle, so the click below really lands on it and
  // the empty command list is due to its state. Only a command that is not on the bar makes
  // GetButtonRect fail.
  ASSERT_EQ(S_OK, bar.GetButtonRect(kStop, &r));
  ClickAt(bar.Control(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_TRUE(parent_.commands.empty());
  EXPECT_EQ(E_INVALIDARG, bar.GetButtonRect(kRecord, &r)) << "a command the toolbar does not hold";
}

TEST_F(ToolBarWindow, ButtonTextsComeFromStringIdsOrTextsAndMinusOneKeepsNone) {
  static const wchar_t kLiteral[] = L"Loop";
  // Three kinds of iString side by side: a string id that happens to equal the command, -1 for no
  // text, and a pointer to characters.
  const TBBUTTON buttons[] = {Button(kPlay, BTNS_BUTTON | BTNS_SHOWTEXT, kPlay),
                              Button(kStop, BTNS_BUTTON | BTNS_SHOWTEXT, -1),
                              Button(kLoop, BTNS_CHECK | BTNS_SHOWTEXT, reinterpret_cast<INT_PTR>(kLiteral))};
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 3));
  // TB_GETBUTTONTEXTW is not told the size of the buffer, so it must hold the longest text. The
  // kPlay string has 30 characters including its two line breaks, 31 with the terminator.
  wchar_t text[64] = {};
  SendMessageW(bar.Control(), TB_GETBUTTONTEXTW, kPlay, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(L"Play\nPlay from the cursor\nmore", text);
  // With a null buffer the message only returns the length, or -1 when the button has no text.
  // Accepting 0 or less covers both a missing and an empty text.
  EXPECT_LE(SendMessageW(bar.Control(), TB_GETBUTTONTEXTW, kStop, 0), 0);
  SendMessageW(bar.Control(), TB_GETBUTTONTEXTW, kLoop, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(kLiteral, text);
}

TEST_F(ToolBarWindow, TooltipsAreTheSecondLineOfTwoLineStringsElseTheWholeString) {
  // The buttons carry no text of their own, so the tooltip is looked up by command. The kPlay
  // string has three lines and only the middle one is expected, "Stop" has no line break and is
  // used whole, and kRecord yields nothing.
  const TBBUTTON buttons[] = {Button(kPlay), Button(kStop), Button(kRecord)};
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 3));
  struct Case {
    int command;
    const wchar_t* expected;
    bool handled;
  };
  for (const Case& c : {Case{kPlay, L"Play from the cursor", true}, Case{kStop, L"Stop", true},
                        Case{kRecord, L"", false}}) {
    // Zeroed afresh for each case, so szText starts empty and lpszText starts null. That is how
    // the kRecord case shows that an unhandled request leaves the structure alone.
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = bar.Control();
    info.hdr.idFrom = c.command;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(bar.Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(c.expected, info.szText) << "command " << c.command;
    // A handled request must also point lpszText at the structure's own buffer, since that pointer
    // is what the tooltip control reads.
    EXPECT_EQ(c.handled, info.lpszText == info.szText) << "command " << c.command;
  }
}

TEST_F(ToolBarWindow, AColourChangeRecreatesTheControlKeepingButtonsStatesAndTexts) {
  // The first button has command kPlay but the text of kStop. A re-creation that derived texts
  // from commands would show the Play string and fail the text check below.
  const TBBUTTON buttons[] = {Button(kPlay, BTNS_BUTTON | BTNS_SHOWTEXT, kStop), Button(0, BTNS_SEP),
                              Button(kLoop, BTNS_CHECK)};
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 3));
  bar.SetState(kLoop, TBSTATE_ENABLED | TBSTATE_CHECKED);
  bar.EnableButton(kPlay, FALSE);
  // The handle is only good until the colour change: the wrapper window stays, the control inside
  // it is replaced. Code that keeps a Control() handle across WM_SYSCOLORCHANGE holds a dead
  // window, so it has to ask again.
  HWND before = bar.Control();
  SendMessageW(bar.Window(), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_NE(before, bar.Control());
  EXPECT_FALSE(IsWindow(before));
  ASSERT_EQ(3, bar.ButtonCount());
  EXPECT_EQ(kPlay, bar.CommandAt(0));
  // Index 2, because the separator is re-created too and still takes index 1.
  EXPECT_EQ(kLoop, bar.CommandAt(2));
  EXPECT_TRUE(bar.GetState(kLoop) & TBSTATE_CHECKED);
  EXPECT_FALSE(bar.GetState(kPlay) & TBSTATE_ENABLED);
  wchar_t text[16] = {};
  SendMessageW(bar.Control(), TB_GETBUTTONTEXTW, kPlay, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(L"Stop", text);
  RECT r;
  ASSERT_EQ(S_OK, bar.GetButtonRect(kLoop, &r));
  ClickAt(bar.Control(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Exactly one command also shows that neither SetState nor the re-creation sent one of its own.
  ASSERT_EQ(1u, parent_.commands.size()) << "the new control still reaches the target";
  EXPECT_FALSE(bar.GetState(kLoop) & TBSTATE_CHECKED) << "the click unchecked it";
}

TEST_F(ToolBarWindow, RemovingCommandsTidiesTheSeparators) {
  struct Case {
    std::vector<int> remove;
    std::vector<int> left;
  };
  // A 0 in the expected lists is a separator, which the buttons below create with command 0.
  // Removing kStop leaves Play, separator, separator, Loop, Record, and the two neighbours merge
  // into one. Removing all four commands leaves two separators with nothing to divide, so both go
  // and the count is 0.
  const Case cases[] = {
      {{kPlay}, {kStop, 0, kLoop, kRecord}},   // a leading separator goes
      {{kStop}, {kPlay, 0, kLoop, kRecord}},   // two separators in a row become one
      {{kLoop, kRecord}, {kPlay, 0, kStop}},   // a trailing separator goes
      {{kPlay, kStop, kLoop, kRecord}, {}},
  };
  for (const Case& c : cases) {
    // Play | Stop | Loop Record
    const TBBUTTON buttons[] = {Button(kPlay), Button(0, BTNS_SEP), Button(kStop), Button(0, BTNS_SEP),
                                Button(kLoop), Button(kRecord)};
    CQzToolBar bar;
    ASSERT_EQ(S_OK, Make(bar, buttons, 6));
    ASSERT_EQ(S_OK, bar.RemoveCommands(c.remove.data(), static_cast<int>(c.remove.size()), TRUE));
    std::vector<int> left;
    for (int i = 0; i < bar.ButtonCount(); ++i) left.push_back(bar.CommandAt(i));
    // Reading remove[0] relies on each case naming at least one command to remove.
    EXPECT_EQ(c.left, left) << "removing " << c.remove.size() << " starting " << c.remove[0];
  }
  // This bar was never created. A valid list then gives E_UNEXPECTED, while a null list gives
  // E_INVALIDARG even here, so the arguments are checked before the window.
  CQzToolBar bar;
  EXPECT_EQ(E_UNEXPECTED, bar.RemoveCommands(&kPlay, 1, TRUE));
  EXPECT_EQ(E_INVALIDARG, bar.RemoveCommands(nullptr, 1, TRUE));
}

TEST_F(ToolBarWindow, WithKeyboardNavigationTheFocusGoesToTheControl) {
  const TBBUTTON buttons[] = {Button(kPlay)};
  CQzToolBar bar(CQzToolBar::kKeyboard);
  ASSERT_EQ(S_OK, Make(bar, buttons, 1));
  EXPECT_TRUE(GetWindowLongW(bar.Window(), GWL_STYLE) & WS_TABSTOP);
  // SetFocus delivers WM_SETFOCUS before it returns, so the wrapper has already handed the focus
  // to the inner control when GetFocus is called.
  SetFocus(bar.Window());
  EXPECT_EQ(bar.Control(), GetFocus());
}

TEST_F(ToolBarWindow, ASecondToolbarAfterTheFirstIsGoneStillWorks) {
  const TBBUTTON buttons[] = {Button(kPlay)};
  // The bar is destroyed at the end of each round, so the second round needs the window class to
  // be registered anew.
  for (int round = 0; round < 2; ++round) {
    CQzToolBar bar;
    ASSERT_EQ(S_OK, Make(bar, buttons, 1)) << "round " << round;
    EXPECT_EQ(1, bar.ButtonCount());
  }
  WNDCLASSW wc;
  EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), kToolBarWindowClass, &wc)) << "the class goes with the last toolbar";
}

}  // namespace

namespace {

// Records what the toolbar asks the skin to draw.
class RecordingPainter : public IQzSkinElementPainter {
 public:
  struct Call {
    int32_t element;
    int state;
  };
  void DrawElement(HDC, int32_t element, int state, const RECT&) override { calls.push_back({element, state}); }
  void DrawImage(HDC, int32_t, int, int, int) override {}
  SIZE ImageSize(int32_t) override { return SIZE{16, 16}; }
  int ElementWidth(int32_t) override { return 8; }
  int Metric(int32_t) override { return 2; }
  POINT PressedOffset() override { return POINT{1, 1}; }
  void DrawText(HDC, const wchar_t*, const RECT&, int) override {}
  // Looks for the pair anywhere in the list, so neither the order of drawing nor repeated paints
  // matter.
  bool Saw(int32_t element, int state) const {
    for (const Call& c : calls)
      if (c.element == element && c.state == state) return true;
    return false;
  }
  std::vector<Call> calls;
};

TEST_F(ToolBarWindow, WithTheSkinsElementsEachButtonIsDrawnByTheSkinInItsState) {
  TBBUTTON buttons[] = {Button(kPlay), Button(kLoop, BTNS_CHECK), Button(kStop, BTNS_DROPDOWN), Button(kRecord)};
  // The states are set in the descriptions before Create, so no state call is needed later. A
  // state of 0 lacks TBSTATE_ENABLED, which is what makes the last button disabled.
  buttons[1].fsState |= TBSTATE_CHECKED;
  buttons[3].fsState = 0;  // disabled
  CQzToolBar bar;
  ASSERT_EQ(S_OK, Make(bar, buttons, 4));
  ShowWindow(bar.Window(), SW_SHOW);
  SetWindowPos(bar.Window(), nullptr, 0, 0, 300, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  constexpr int32_t kFirstElement = 100;
  RecordingPainter painter;
  // The painter is a local object, so the previous one has to be put back before this test ends.
  // An ASSERT between here and the second Install call would return early and leave a dangling
  // pointer; the EXPECT in between carries on.
  IQzSkinElementPainter* previous = QzSkinElementPainter_Install(&painter);
  // Without all eight elements the system draws.
  for (int slot = 0; slot < CQzToolBar::kRequiredSkinIds - 1; ++slot) bar.SetSkinElementId(slot, kFirstElement + slot);
  // The control paints into a memory picture as it would on the screen.
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the memory context: a new memory context holds a
  // one-pixel monochrome bitmap, and a bitmap compatible with it would be monochrome as well.
  HBITMAP picture = CreateCompatibleBitmap(screen, 300, 30);
  HGDIOBJ old = SelectObject(memory, picture);
  // SendMessageW returns only after the control has painted, so the recorded calls can be checked
  // straight afterwards.
  auto paint = [&] { SendMessageW(bar.Control(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT); };
  paint();
  EXPECT_TRUE(painter.calls.empty());
  // Fills the last required slot. The loop gave slots 0 to 6 the elements 100 to 106, so slot 7
  // becomes 107 and the next paint goes through the skin.
  bar.SetSkinElementId(CQzToolBar::kRequiredSkinIds - 1, kFirstElement + CQzToolBar::kRequiredSkinIds - 1);
  paint();
  QzSkinElementPainter_Install(previous);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back in first.
  SelectObject(memory, old);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  const struct {
    const char* what;
    int slot;
    int state;
  } kExpected[] = {
      {"a plain button", QZTBSKIN_BACKGROUND, QZTBSKIN_NORMAL},
      {"a checked button", QZTBSKIN_BACKGROUND, QZTBSKIN_CHECKED},
      {"a drop-down button", QZTBSKIN_DROPDOWN, QZTBSKIN_NORMAL},
      {"its split arrow", QZTBSKIN_SPLITARROW, QZTBSKIN_NORMAL},
      {"a disabled button", QZTBSKIN_BACKGROUND, QZTBSKIN_DISABLED},
  };
  for (const auto& e : kExpected) EXPECT_TRUE(painter.Saw(kFirstElement + e.slot, e.state)) << e.what;
  // BTNS_DROPDOWN draws a button part and a separate arrow; the whole-drop-down element belongs to
  // BTNS_WHOLEDROPDOWN, which no button here has.
  EXPECT_FALSE(painter.Saw(kFirstElement + QZTBSKIN_WHOLEDROPDOWN, QZTBSKIN_NORMAL));
}

// The table fixes the precedence when several flags are set: disabled or grayed beats selected,
// and selected beats hot. Hot and checked do not compete but share a state of their own, and
// CDIS_MARKED changes nothing.
TEST(ToolbarSkin, StatesAndBackgroundsOfButtons) {
  const struct {
    UINT itemState;
    int state;
  } kStates[] = {
      {0, QZTBSKIN_NORMAL},
      {CDIS_HOT, QZTBSKIN_HOT},
      {CDIS_HOT | CDIS_MARKED, QZTBSKIN_HOT},
      {CDIS_CHECKED, QZTBSKIN_CHECKED},
      {CDIS_HOT | CDIS_CHECKED, QZTBSKIN_HOTCHECKED},
      {CDIS_SELECTED | CDIS_HOT, QZTBSKIN_PRESSED},
      {CDIS_DISABLED | CDIS_SELECTED, QZTBSKIN_DISABLED},
      {CDIS_GRAYED, QZTBSKIN_DISABLED},
  };
  for (const auto& c : kStates) EXPECT_EQ(c.state, ToolbarSkin_State(c.itemState)) << std::hex << c.itemState;
  const struct {
    BYTE style;
    int slot;
  } kSlots[] = {{BTNS_BUTTON, QZTBSKIN_BACKGROUND},   {BTNS_CHECK, QZTBSKIN_BACKGROUND},
                {BTNS_DROPDOWN, QZTBSKIN_DROPDOWN},   {BTNS_WHOLEDROPDOWN, QZTBSKIN_WHOLEDROPDOWN},
                {BTNS_SEP, QZTBSKIN_SEPARATOR}};
  // The cast makes the failure text show a number; a BYTE would be streamed as a character.
  for (const auto& c : kSlots) EXPECT_EQ(c.slot, ToolbarSkin_BackgroundSlot(c.style)) << int(c.style);
}

}  // namespace
