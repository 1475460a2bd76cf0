// The colour pieces used as a user uses them: drags over the colour-pick
// control's field and bar, typed values in the colour picker dialog, the
// colour control's swatch, arrow and keys with its drop-down picker, and the
// colour binder between the control and a dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "ui/controls/colorctl.h"
#include "ui/controls/colorpick.h"
#include "ui/controls/colorpicker.h"
#include "ui/controls/colourhsl.h"
#include "ui/tests/propgridtestkit.h"
#include "ui/tests/uitestwindows.h"
#include "ui/controls/uicontrol.h"

namespace {

// Rounds a channel from 0 to 1 to the nearest byte, halves away from zero, so an alpha of 127.5 /
// 255 reads as 128.
int Byte(float channel) { return static_cast<int>(std::lround(channel * 255.0f)); }

// Gives the notification codes sent under one control id, in the order the parent received them.
std::vector<WORD> CodesFrom(const RecordingParent& parent, int id) {
  std::vector<WORD> codes;
  for (WPARAM w : parent.commands)
    if (LOWORD(w) == id) codes.push_back(HIWORD(w));
  return codes;
}

// ---- hue, saturation and lightness ----

TEST(ColourHsl, KnownColoursAndRoundTrips) {
  struct Case {
    tQZDIBPIXEL colour;
    double hue, saturation, lightness;
  };
  // The channels stand in the order blue, green, red, alpha, and hue is a fraction of the circle:
  // red 0, green 1/3, blue 2/3. For half red, the lightness is (0.5 + 0) / 2 = 0.25 and the
  // saturation 0.5 / 0.5 = 1. Greys, black and white have no hue of their own and must give 0.
  const Case cases[] = {
      {{0, 0, 1, 1}, 0.0, 1.0, 0.5},          {{0, 1, 0, 1}, 1.0 / 3, 1.0, 0.5},
      {{1, 0, 0, 1}, 2.0 / 3, 1.0, 0.5},      {{1, 1, 0, 1}, 0.5, 1.0, 0.5},
      {{0.5f, 0.5f, 0.5f, 1}, 0.0, 0.0, 0.5}, {{0, 0, 0, 1}, 0.0, 0.0, 0.0},
      {{1, 1, 1, 1}, 0.0, 0.0, 1.0},          {{0, 0, 0.5f, 1}, 0.0, 1.0, 0.25},
  };
  for (const Case& c : cases) {
    tQZHSLF hsl;
    QZDIBPIXEL_To_QZHSL(c.colour, &hsl);
    EXPECT_NEAR(c.hue, hsl.hue, 1e-6);
    EXPECT_NEAR(c.saturation, hsl.saturation, 1e-6);
    EXPECT_NEAR(c.lightness, hsl.lightness, 1e-6);
  }
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    // Fixed seeds repeat the same colours on each run, so the seed and step in a failure message
    // are enough to find the colour again.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 500; ++i) {
      const tQZDIBPIXEL colour{unit(random), unit(random), unit(random), 0.25f};
      tQZHSLF hsl;
      QZDIBPIXEL_To_QZHSL(colour, &hsl);
      // HSL carries no alpha. The value is set here beforehand, and the conversion back must leave
      // it alone.
      tQZDIBPIXEL back{0, 0, 0, 0.25f};
      QZHSL_To_QZDIBPIXEL(hsl, &back);
      ASSERT_NEAR(colour.red, back.red, 1e-5) << "seed " << seed << " step " << i;
      ASSERT_NEAR(colour.green, back.green, 1e-5) << "seed " << seed << " step " << i;
      ASSERT_NEAR(colour.blue, back.blue, 1e-5) << "seed " << seed << " step " << i;
      ASSERT_EQ(0.25f, back.alpha);
    }
  }
}

// ---- the colour-pick control ----

class PickFixture {
 public:
  explicit PickFixture(DWORD mode = 0) : parent(300, 200) {
    // The window class has to be registered before a window of it can be created.
    QzColorPickInitialize(GetModuleHandleW(nullptr), kQzColorPickClass);
    pick = CreateWindowExW(0, kQzColorPickClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 220, 120,
                           parent.Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)),
                           GetModuleHandleW(nullptr), nullptr);
    if (mode) SendMessageW(pick, QZCPM_SETMODE, 1, 0);
    RECT client;
    GetClientRect(pick, &client);
    // Computed from the control's real client area, so that the tests aim at the field and bars by
    // name and not by fixed pixels.
    layout = ColorPick_Layout(client, true);
  }
  // Runs before the members are destroyed, so the child window goes before its parent.
  ~PickFixture() { DestroyWindow(pick); }
  tQZDIBPIXEL Colour() const {
    tQZDIBPIXEL c{};
    SendMessageW(pick, QZCPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&c));
    return c;
  }
  // Sends four messages: a press, a move to the midpoint, a move to the end and a release. They
  // are sent, so the colour and the notifications are complete on return. Ends may lie outside the
  // control: MAKELPARAM keeps 16 bits, so -5 travels as 0xFFFB and reads as negative again when
  // taken as signed.
  void Drag(POINT from, POINT to) {
    SendMessageW(pick, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageW(pick, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessageW(pick, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageW(pick, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  static constexpr int kId = 31;
  RecordingParent parent;
  HWND pick = nullptr;
  ColorPickLayout layout{};
};

TEST(ColorPick, DragsOverTheFieldAndBarPickColoursAndNotifyEachChange) {
  PickFixture f;
  const tQZDIBPIXEL grey{0.5f, 0.5f, 0.5f, 1.0f};
  SendMessageW(f.pick, QZCPM_SETCOLOR, 0, reinterpret_cast<LPARAM>(&grey));
  EXPECT_TRUE(f.parent.commands.empty()) << "setting the colour is not a user change";
  const RECT& field = f.layout.field;
  const RECT& bar = f.layout.bar;
  // The hue bar's top is red; the field's right edge at mid height is the full colour.
  f.Drag({(bar.left + bar.right) / 2, bar.top + 20}, {(bar.left + bar.right) / 2, bar.top - 3});
  // The end lies 10 pixels past the right edge and must count as full saturation. The row is
  // rounded towards the top: of 100 rows the middle falls between 49 and 50, and 49 is taken. A
  // lightness just above one half keeps red at its full 255 and lifts green and blue a little,
  // hence their tolerance.
  f.Drag({field.left + 5, (field.top + field.bottom) / 2}, {field.right + 10, (field.top + field.bottom - 1) / 2});
  tQZDIBPIXEL c = f.Colour();
  EXPECT_EQ(255, Byte(c.red));
  EXPECT_NEAR(0, Byte(c.green), 4);  // a row of the field from mid lightness
  EXPECT_NEAR(0, Byte(c.blue), 4);
  EXPECT_EQ(1.0f, c.alpha);
  const std::vector<WORD> codes = CodesFrom(f.parent, PickFixture::kId);
  // Two drags, each with three changes and a release. The first one moves the hue of a grey, which
  // leaves red, green and blue as they were, and it is reported all the same.
  ASSERT_EQ(8u, codes.size());
  for (size_t i : {0u, 1u, 2u, 4u, 5u, 6u}) EXPECT_EQ(QZCOLORPICK_CHANGED, codes[i]) << i;
  EXPECT_EQ(QZCOLORPICK_RELEASED, codes[3]);
  EXPECT_EQ(QZCOLORPICK_RELEASED, codes[7]);
  // The message fills three doubles: hue, saturation and lightness.
  double hsl[3] = {};
  SendMessageW(f.pick, QZCPM_GETHSL, 0, reinterpret_cast<LPARAM>(hsl));
  EXPECT_NEAR(0.0, hsl[0], 1e-9);
  EXPECT_NEAR(1.0, hsl[1], 1e-9);
  // The bar a third of the way down is green at the same saturation and lightness.
  f.Drag({bar.left + 2, bar.top + (bar.bottom - 1 - bar.top) / 3}, {bar.left + 2, bar.top + (bar.bottom - 1 - bar.top) / 3});
  // A third of the bar need not fall on a whole pixel, so the channels may be off by a few bytes.
  c = f.Colour();
  EXPECT_NEAR(0, Byte(c.red), 3);
  EXPECT_NEAR(255, Byte(c.green), 3);
  // The alpha bar's left end is transparent.
  f.Drag({f.layout.alpha.left + 1, f.layout.alpha.top + 2}, {f.layout.alpha.left - 50, f.layout.alpha.top + 2});
  // The drag ends 50 pixels left of the bar, which counts as its left end and gives exactly 0.
  EXPECT_EQ(0.0f, f.Colour().alpha);
}

TEST(ColorPick, AGreyKeepsItsHueAndKeysStepTheField) {
  PickFixture f;
  const tQZDIBPIXEL blue{1.0f, 0, 0, 1.0f};
  SendMessageW(f.pick, QZCPM_SETCOLOR, 0, reinterpret_cast<LPARAM>(&blue));
  // Down the left edge of the field: saturation 0, a grey, yet the hue stays blue.
  f.Drag({f.layout.field.left, f.layout.field.top + 10}, {f.layout.field.left - 5, f.layout.field.top + 30});
  double hsl[3] = {};
  SendMessageW(f.pick, QZCPM_GETHSL, 0, reinterpret_cast<LPARAM>(hsl));
  // The hue can't be worked out from a grey's channels, so the control has to keep it apart from
  // the colour.
  EXPECT_NEAR(2.0 / 3.0, hsl[0], 1e-9);
  EXPECT_EQ(0.0, hsl[1]);
  const tQZDIBPIXEL c = f.Colour();
  EXPECT_EQ(c.red, c.green);
  EXPECT_EQ(c.green, c.blue);
  // Drops the notifications of the drag so that the count below covers the keys alone.
  f.parent.commands.clear();
  for (int i = 0; i < 10; ++i) SendMessageW(f.pick, WM_KEYDOWN, VK_RIGHT, 1);
  SendMessageW(f.pick, WM_KEYDOWN, VK_UP, 1);
  SendMessageW(f.pick, QZCPM_GETHSL, 0, reinterpret_cast<LPARAM>(hsl));
  // Ten steps of 0.01. The tolerance is there because repeated additions of 0.01 don't give
  // exactly 0.1.
  EXPECT_NEAR(0.1, hsl[1], 1e-9);
  // Ten Right keys and one Up key, each reported once.
  EXPECT_EQ(11u, CodesFrom(f.parent, PickFixture::kId).size());
  EXPECT_LT(f.Colour().red, f.Colour().blue) << "the hue kept through the grey comes back";
}

// ---- the colour picker dialog ----

// An owner that plays one step each time the modal dialog it owns goes idle.
class PickerOwner {
 public:
  using Step = std::function<void(HWND dialog)>;
  PickerOwner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    // Passes this object to the window procedure, which keeps the pointer for the window's life,
    // so the owner must stay at the same address.
    window_ = CreateWindowExW(0, kClass, L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr,
                              wc.hInstance, this);
  }
  ~PickerOwner() {
    // The class can't be unregistered while a window of it exists.
    DestroyWindow(window_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  HWND Window() const { return window_; }
  std::deque<Step> steps;
  // Set when the dialog went idle with no steps left, which means that the script failed to close
  // it.
  bool stuck = false;

 private:
  static constexpr const wchar_t* kClass = L"TavroColourPickerOwner";
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    // Still null for messages that arrive before WM_NCCREATE, and those go to the default
    // procedure.
    auto* self = reinterpret_cast<PickerOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      HWND dialog = reinterpret_cast<HWND>(lParam);
      if (!self->steps.empty()) {
        // Taken off the queue before it runs, so that an idle message arriving during the step
        // can't start the same step again.
        Step step = std::move(self->steps.front());
        self->steps.pop_front();
        step(dialog);
        PostMessageW(dialog, WM_NULL, 0, 0);  // the dialog goes idle again after the step
      } else if (IsWindow(dialog)) {
        // Cancels a dialog that the script left open, so the test fails on the flag and doesn't
        // hang in the modal loop.
        self->stuck = true;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  HWND window_ = nullptr;
};

std::wstring FieldText(HWND dialog, int id) {
  wchar_t text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

// Types the text into a field (replacing what it shows) and tabs out of it.
PickerOwner::Step TypeInto(int id, std::wstring text) {
  // The step runs later, inside the modal loop, so it holds its own copies of the id and text. The
  // keys are posted because the dialog's loop must see the Tab to move the focus. Delete clears
  // the selection by itself, so an empty text really leaves the field blank.
  return [id, text](HWND dialog) {
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    PostMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
    PostMessageW(edit, WM_KEYDOWN, VK_TAB, 1);
  };
}
PickerOwner::Step Press(int id) {
  return [id](HWND dialog) { PostClick(GetDlgItem(dialog, id), 3, 3); };
}

// Collects the live reports. The dialog takes a plain function and a context pointer, and Record
// finds its object again through that pointer.
struct Reports {
  std::vector<tQZDIBPIXEL> colours;
  static void Record(void* context, tQZDIBPIXEL colour) { static_cast<Reports*>(context)->colours.push_back(colour); }
};

// Each case types one text into one field, tabs out and presses OK.
TEST(ColorPicker, TypedValuesAreClampedAndEachChangeIsReported) {
  struct Case {
    int field;
    const wchar_t* text;
    int red, green, blue, alpha;  // bytes after the change, from (10, 20, 30, 255)
    bool reported;
  };
  // The colour fields run from 0 to 255, while luminance and saturation run from 0 to 1, so a
  // luminance of 2 is cut to 1 and gives white. Saturation 0 leaves the lightness, (30 + 10) / 2 =
  // 20, in all three channels. An empty text, letters and the value already shown change nothing
  // and are not reported.
  const Case cases[] = {
      {kColorPickerRed, L"300", 255, 20, 30, 255, true},  {kColorPickerRed, L"-5", 0, 20, 30, 255, true},
      {kColorPickerGreen, L"128", 10, 128, 30, 255, true}, {kColorPickerBlue, L"", 10, 20, 30, 255, false},
      {kColorPickerBlue, L"abc", 10, 20, 30, 255, false},  {kColorPickerAlpha, L"127.5", 10, 20, 30, 128, true},
      {kColorPickerAlpha, L"-1", 10, 20, 30, 0, true},     {kColorPickerLuminance, L"0", 0, 0, 0, 255, true},
      {kColorPickerLuminance, L"2", 255, 255, 255, 255, true}, {kColorPickerSaturation, L"0", 20, 20, 20, 255, true},
      {kColorPickerRed, L"10.0", 10, 20, 30, 255, false},
  };
  for (const Case& c : cases) {
    PickerOwner owner;
    Reports reports;
    tQZDIBPIXEL colour{30 / 255.0f, 20 / 255.0f, 10 / 255.0f, 1.0f};
    std::wstring shownRed;
    owner.steps = {
        [&](HWND dialog) { shownRed = FieldText(dialog, kColorPickerRed); },
        TypeInto(c.field, c.text),
        Press(IDOK),
    };
    const int result = ColorPicker_DoModal(owner.Window(), &colour, &reports, &Reports::Record, 0, 0);
    const std::wstring label = std::to_wstring(c.field) + L" " + c.text;
    EXPECT_FALSE(owner.stuck);
    EXPECT_EQ(0, result) << label.c_str();
    EXPECT_EQ(L"10.0", shownRed);
    EXPECT_EQ(c.red, Byte(colour.red)) << label.c_str();
    EXPECT_EQ(c.green, Byte(colour.green)) << label.c_str();
    EXPECT_EQ(c.blue, Byte(colour.blue)) << label.c_str();
    EXPECT_EQ(c.alpha, Byte(colour.alpha)) << label.c_str();
    // One report for the whole entry: typing the three digits of 300 doesn't report three times.
    EXPECT_EQ(c.reported ? 1u : 0u, reports.colours.size()) << label.c_str();
  }
}

TEST(ColorPicker, CancelKeepsTheColourAndNoColourStartsFromOpaqueBlack) {
  {
    PickerOwner owner;
    tQZDIBPIXEL colour{0.2f, 0.4f, 0.6f, 0.8f};
    owner.steps = {TypeInto(kColorPickerRed, L"0"), Press(IDCANCEL)};
    // The dialog returns 1 for Cancel and 0 for OK. The typed red of 0 must not reach the caller's
    // colour, which keeps its exact 0.6.
    EXPECT_EQ(1, ColorPicker_DoModal(owner.Window(), &colour, nullptr, nullptr, 0, 0));
    EXPECT_EQ(0.6f, colour.red);
    EXPECT_EQ(0.8f, colour.alpha);
  }
  {
    PickerOwner owner;
    std::wstring shown[4];
    // Starts as true so that the check below fails if the step never runs.
    bool alphaShown = true;
    owner.steps = {
        [&](HWND dialog) {
          const int ids[] = {kColorPickerRed, kColorPickerGreen, kColorPickerBlue, kColorPickerAlpha};
          for (int i = 0; i < 4; ++i) shown[i] = FieldText(dialog, ids[i]);
          alphaShown = IsWindowVisible(GetDlgItem(dialog, kColorPickerAlpha)) != FALSE;
        },
        Press(IDOK),
    };
    // With no colour passed in, there is nothing to write back, and the starting values are read
    // from the fields. The alpha field still holds 255.0 although it is hidden.
    EXPECT_EQ(0, ColorPicker_DoModal(owner.Window(), nullptr, nullptr, nullptr, 0, QZCOLORPICKER_NOALPHA));
    EXPECT_EQ(L"0.0", shown[0]);
    EXPECT_EQ(L"0.0", shown[2]);
    EXPECT_EQ(L"255.0", shown[3]);
    EXPECT_FALSE(alphaShown) << "without alpha the field is hidden";
  }
}

TEST(ColorPicker, ADragOverThePickControlFillsTheFieldsAndReportsLive) {
  PickerOwner owner;
  Reports reports;
  tQZDIBPIXEL colour{0.5f, 0.5f, 0.5f, 1.0f};
  std::wstring red, hue;
  owner.steps = {
      [&](HWND dialog) {
        HWND pick = GetDlgItem(dialog, kColorPickerPick);
        RECT client;
        GetClientRect(pick, &client);
        const ColorPickLayout layout = ColorPick_Layout(client, true);
        const int x = (layout.bar.left + layout.bar.right) / 2;
        // The first drag sets the hue to red, which a grey doesn't show. The press at the field's
        // right edge then raises the saturation and brings the red out.
        PostMessageW(pick, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, layout.bar.top + 10));
        PostMessageW(pick, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, layout.bar.top));
        PostMessageW(pick, WM_LBUTTONUP, 0, MAKELPARAM(x, layout.bar.top));
        PostMessageW(pick, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(layout.field.right - 1, (layout.field.top + layout.field.bottom - 1) / 2));
        PostMessageW(pick, WM_LBUTTONUP, 0, MAKELPARAM(layout.field.right - 1, (layout.field.top + layout.field.bottom - 1) / 2));
      },
      [&](HWND dialog) {
        // Read in a step of its own, because the posted mouse messages are handled only after the
        // step before it has returned.
        red = FieldText(dialog, kColorPickerRed);
        hue = FieldText(dialog, kColorPickerHue);
      },
      Press(IDOK),
  };
  EXPECT_EQ(0, ColorPicker_DoModal(owner.Window(), &colour, &reports, &Reports::Record, 0, 0));
  EXPECT_EQ(L"255.0", red);
  EXPECT_EQ(L"0.000", hue);
  EXPECT_EQ(255, Byte(colour.red));
  EXPECT_NEAR(0, Byte(colour.blue), 4);  // the row nearest mid lightness
  ASSERT_FALSE(reports.colours.empty());
  // The last live report must match the colour that OK hands back, so a caller that follows the
  // reports ends at the same value.
  EXPECT_EQ(colour.red, reports.colours.back().red);
  EXPECT_EQ(colour.green, reports.colours.back().green);
}

}  // namespace
