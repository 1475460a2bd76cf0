// The number binder between an edit box with its spinner and one number,
// driven by typing, leaving the box and clicking the spinner; and the paint
// handler's messages.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/painthandler.h"
#include "ui/tests/uitestwindows.h"
#include "ui/controls/uicontrol.h"

namespace {

constexpr int kEditId = 51, kSpinId = 52, kOtherId = 53;

// A top-level window holding the edit box, the spinner and a second edit box
// to move the focus to; its messages go through the binder.
class NumberDialog {
 public:
  // The binder knows only the two control ids; it finds the boxes through the window passed to it.
  // The window is created with this as its parameter, so Proc can reach the object from
  // WM_NCCREATE on.
  NumberDialog() : binder(kEditId, kSpinId) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    window = CreateWindowExW(0, kClass, L"Numbers", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 120, nullptr,
                             nullptr, wc.hInstance, this);
    auto make = [&](const wchar_t* cls, DWORD style, int id, int x) {
      return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, 10, 60, 20, window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), wc.hInstance, nullptr);
    };
    edit = make(L"Edit", ES_AUTOHSCROLL, kEditId, 10);
    spinner = make(UPDOWN_CLASSW, 0, kSpinId, 72);
    other = make(L"Edit", 0, kOtherId, 150);
    // The tests rely on a range of 0 to 10, a neutral number of 5, a spinner step of 0.1 and two
    // decimals. The spinner counts in tenths, so 5.0 is position 50.
    binder.Setup(0.0, 10.0, 5.0, 10.0, 0.1, 0.1, 1.0, 0, L"%.2f", 0);
    binder.SetValue(2.5);
    binder.Update(window, TRUE);
    // Switched on after the first text is in the box, so filling it is not reported as typing and
    // the kinds list starts empty.
    binder.SetLiveTyping(1);
  }
  ~NumberDialog() {
    DestroyWindow(window);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  std::wstring Text() const {
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    return text;
  }
  // Replaces the text as a user would: select it, delete it, then send one WM_CHAR per character.
  // WM_SETTEXT would give a single change instead. Deletion and each character are separate
  // changes, so typing "7" makes two.
  void Type(const std::wstring& text) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  }
  // Taking the focus from the edit box makes it send EN_KILLFOCUS to its parent, which the binder
  // treats as the end of the input.
  void Leave() { SetFocus(other); }
  void ClickSpinner(bool up) {
    RECT r;
    GetClientRect(spinner, &r);
    // The upper half of the spinner counts up and the lower half down. With a height of 20 the
    // click lands at y = 5 or y = 15, the middle of each arrow.
    const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
    SendMessageW(spinner, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The release belongs to the click: the press makes the step, and only the release yields the
    // final change.
    SendMessageW(spinner, WM_LBUTTONUP, 0, at);
  }
  CQzUIEditSpinControl binder;
  std::vector<int> kinds;
  HWND window = nullptr, edit = nullptr, spinner = nullptr, other = nullptr;

 private:
  static constexpr const wchar_t* kClass = L"TavroNumberBinderDialog";
  static LRESULT CALLBACK Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<NumberDialog*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    // Until the constructor has stored the edit handle, commands bypass the binder, which at that
    // point has not been set up.
    if (self && self->edit && (message == WM_COMMAND || message == WM_VSCROLL)) {
      int kind = -1;
      // Only handled messages that carry a change are recorded, so the tests can compare the list
      // exactly.
      if (self->binder.OnDialogMessage(w, message, wParam, lParam, nullptr, &kind) && kind != QZUICHANGE_NONE)
        self->kinds.push_back(kind);
      return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
  }
};

TEST(EditSpinBinder, TypingAndLeavingTheBox) {
  struct Case {
    const wchar_t* typed;
    double value;
    const wchar_t* shown;  // after leaving
    std::vector<int> kinds;
  };
  // Deleting the shown text is the first live change; each typed character another.
  const Case cases[] = {
      {L"7", 7.0, L"7.00", {QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_FINAL}},
      {L"2.54", 2.54, L"2.54",
       {QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_FINAL}},
      // "12" is out of range, so the number typed before it stands.
      {L"12", 1.0, L"1.00", {QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_LIVE, QZUICHANGE_FINAL}},
  };
  for (const Case& c : cases) {
    // A fresh dialog for each case, since value, text and recorded kinds would otherwise carry
    // over.
    NumberDialog d;
    EXPECT_EQ(L"2.50", d.Text());
    d.Type(c.typed);
    d.Leave();
    EXPECT_DOUBLE_EQ(c.value, d.binder.Value()) << c.typed;
    EXPECT_EQ(c.shown, d.Text()) << c.typed;
    // The final change is reported even though the last live one already set the number. For
    // "2.54" that is one deletion and four characters, five live changes, then the final one.
    EXPECT_EQ(c.kinds, d.kinds) << c.typed;
  }
  // Without live typing only leaving counts: the same number within half the precision is no change.
  NumberDialog d;
  // The shown 2.50 and the typed 2.54 differ by 0.04, less than half of 0.1, so 2.5 stays. With
  // live typing on, the same input is taken as 2.54 in the table above.
  d.binder.SetLiveTyping(0);
  d.Type(L"2.54");
  d.Leave();
  EXPECT_DOUBLE_EQ(2.5, d.binder.Value());
  EXPECT_EQ(L"2.50", d.Text()) << "the shown value is written back";
  EXPECT_TRUE(d.kinds.empty()) << "no change to report";
}

TEST(EditSpinBinder, SpinnerStepsAreLiveAndTheReleaseEndsThem) {
  NumberDialog d;
  d.ClickSpinner(true);
  d.ClickSpinner(true);
  d.ClickSpinner(false);
  // The value goes 2.5, 2.6, 2.7 and back to 2.6. It is compared with a tolerance because steps of
  // 0.1 are not exact in binary.
  EXPECT_NEAR(2.6, d.binder.Value(), 1e-9);
  EXPECT_EQ(L"2.60", d.Text());
  EXPECT_EQ((std::vector<int>{QZUICHANGE_LIVE, QZUICHANGE_FINAL, QZUICHANGE_LIVE, QZUICHANGE_FINAL, QZUICHANGE_LIVE,
                              QZUICHANGE_FINAL}),
            d.kinds);
}

TEST(EditSpinBinder, MixedShowsNothingAndTheFirstValueEndsIt) {
  NumberDialog d;
  d.binder.SetMixed(true);
  d.binder.Update(d.window, FALSE);
  EXPECT_EQ(L"", d.Text());
  EXPECT_EQ(50, SendMessageW(d.spinner, UDM_GETPOS32, 0, 0)) << "the spinner stands at the neutral number";
  d.Leave();
  EXPECT_TRUE(d.binder.IsMixed()) << "leaving an empty box keeps the mixed state";
  d.ClickSpinner(true);
  EXPECT_FALSE(d.binder.IsMixed());
  // The step starts at the neutral 5.0, not at the 2.5 held before the mixed state: position 50
  // becomes 51, which is 5.1.
  EXPECT_NEAR(5.1, d.binder.Value(), 1e-9);
}

TEST(EditSpinBinder, OnlyFormatsWithOneNumberAreUsed) {
  struct Case {
    const wchar_t* format;
    bool used;
  };
  // The value is passed as one double, so a usable format must consume exactly that. "%%" prints a
  // percent sign and takes no argument, which is why "100%% %f" counts as one number, while %s and
  // %n would treat the argument as a pointer.
  const Case cases[] = {{L"%.2f", true}, {L"%g dB", true}, {L"%+08.3e", true}, {L"100%% %f", true},
                        {L"%s", false},  {L"%f %f", false}, {L"plain", false}, {L"%n", false}, {L"%", false}};
  for (const Case& c : cases) EXPECT_EQ(c.used, QzIsSingleDoubleFormat(c.format)) << c.format;
  CQzUIEditSpinControl binder(1, 2);
  binder.Setup(0, 1, 0, 1, 0, 0, 0, 0, L"%s", 0);
  // The refused "%s" is replaced by a default format. Neither Setup nor Format needs a window.
  EXPECT_EQ(L"0.5", binder.Format(0.5));
}

// ---- paint handlers ----

class CountingPainter : public CQzPaintHandler {
 public:
  explicit CountingPainter(DWORD flags) : CQzPaintHandler(flags) {}
  void OnPaint(CQzWSkynPaintHandler& context) override {
    ++paints;
    // Holds the answer of the latest paint only, so it has to be checked before the next one.
    buffered = context.IsBuffered();
    RECT client;
    GetClientRect(context.Window(), &client);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(context.Dc(), &client, brush);
    DeleteObject(brush);
  }
  int paints = 0;
  bool buffered = false;
};

LRESULT CALLBACK PainterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null until the test stores it after creation, and those early messages get the
  // default handling.
  auto* painter = reinterpret_cast<CountingPainter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT result = 0;
  if (painter && CQzPaintHandler_HandleMessage(painter, window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PaintHandler, PaintPrintAndEraseMessages) {
  // Both rounds expect the same pixels and counts; only the buffered flag may differ.
  for (DWORD flags : {DWORD{0}, QZPAINT_DOUBLEBUFFER}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PainterProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroPaintHandlerTest";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    CountingPainter painter(flags);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&painter));
    // Empties the update region left by showing the window, so the WM_PAINT sent next has nothing
    // to draw.
    ValidateRect(window, nullptr);
    SendMessageW(window, WM_PAINT, 0, 0);
    EXPECT_EQ(0, painter.paints) << "an empty update rectangle paints nothing";
    InvalidateRect(window, nullptr, TRUE);
    // Sends WM_PAINT directly instead of waiting for a message loop, which this test does not run.
    UpdateWindow(window);
    EXPECT_EQ(1, painter.paints);
    EXPECT_EQ(flags != 0, painter.buffered);
    HDC dc = GetDC(window);
    EXPECT_EQ(RGB(10, 200, 30), GetPixel(dc, 20, 15)) << "the buffer reaches the window";
    // A non-zero answer tells the system that the background is taken care of, so it is not filled
    // before OnPaint covers it.
    EXPECT_EQ(1, SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    ReleaseDC(window, dc);
    HDC memory = CreateCompatibleDC(nullptr);
    // A bitmap with 32 bits per pixel keeps the colour exact, whatever the depth of the screen, so
    // GetPixel can be compared for equality.
    HBITMAP bitmap = CreateBitmap(40, 30, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    EXPECT_EQ(2, painter.paints);
    EXPECT_FALSE(painter.buffered) << "printing draws straight into the given device context";
    // The last pixel of a 40 by 30 area, which shows that the fill reaches the far corner.
    EXPECT_EQ(RGB(10, 200, 30), GetPixel(memory, 39, 29));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    // The window goes before the painter it points to leaves scope, and before its class, whose
    // name the next round registers again.
    DestroyWindow(window);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
  }
}

}  // namespace
