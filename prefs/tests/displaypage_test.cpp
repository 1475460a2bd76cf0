// The Display page as a user works it: a colour slot chosen in its list, the
// colour picked with the picker's fields, the icon saturation moved with the
// keys, OK or Cancel; the reset under the program's own scheme; a new base
// skin reloading the skin's images.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/ui/qzerrorbox.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/prefapply.h"
#include "prefs/prefsheet.h"
#include "prefs/tests/pagekeys.h"
#include "prefs/validate/appprefsvalidate.h"
#include "skins/skincolours.h"
#include "timeline/view/paint/trackcolours.h"
#include "ui/controls/colorpicker.h"
#include "ui/tests/dialogdriver.h"

namespace {

constexpr int kMuteEntry = 26;        // the last envelope kind
constexpr int kTrackColourC = 2;
constexpr int kFirstTrackEntry = 27;  // the track colours follow the envelopes

HWND CurrentPage(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }

// The trackbar moved with the keys: Home, then Right as often as the value.
void SlideWithKeys(HWND page, int id, int value) {
  HWND bar = GetDlgItem(page, id);
  SetFocus(bar);
  PostMessageW(bar, WM_KEYDOWN, VK_HOME, 1);
  PostMessageW(bar, WM_KEYUP, VK_HOME, 1);
  for (int i = 0; i < value; ++i) {
    PostMessageW(bar, WM_KEYDOWN, VK_RIGHT, 1);
    PostMessageW(bar, WM_KEYUP, VK_RIGHT, 1);
  }
}

// The colour picker the page opened (a dialog of this thread with its fields).
BOOL CALLBACK FindPicker(HWND window, LPARAM out) {
  if (GetDlgItem(window, kColorPickerRed)) {
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
  }
  return TRUE;
}
HWND Picker() {
  HWND picker = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindPicker, reinterpret_cast<LPARAM>(&picker));
  return picker;
}

int g_reloads = 0;
// The frame's layout switches as the host holds them, and each time it took new ones.
PrefsFrameLayout g_frameLayout;
std::vector<PrefsFrameLayout> g_layoutsTaken;
struct CountingHost final : IPrefsPageHost {
  void ReloadSkinImages(HWND) override { ++g_reloads; }
  void ShowHelp(HWND, int) override {}
  PrefsFrameLayout FrameLayout() override { return g_frameLayout; }
  void SetFrameLayout(const PrefsFrameLayout& layout) override {
    g_frameLayout = layout;
    g_layoutsTaken.push_back(layout);
  }
};
CountingHost g_countingHost;

struct NoBox final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    shown.emplace_back(text ? text : L"");
    return IDOK;
  }
  std::vector<std::wstring> shown;
};

class DisplayPageTest : public testing::Test {
 protected:
  void SetUp() override {
    live = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    AppPrefs_Validate(live.get());
    previous = QzErrorHandler_InstallBox(&box);
    PrefsPage_InstallHost(&g_countingHost);
    Reset();
  }
  // The scheme, both sets and the icon levels at their defaults.
  void Reset() {
    SkinColors_Reset();
    g_skinColourPrefs = SkinColourPrefs{};
    g_reloads = 0;
    g_frameLayout = PrefsFrameLayout{};
    g_layoutsTaken.clear();
  }
  void TearDown() override {
    PrefsPage_InstallHost(nullptr);
    SkinColors_Reset();
    g_skinColourPrefs = SkinColourPrefs{};
    QzErrorHandler_InstallBox(previous);
  }
  void Open(std::vector<DialogDriver::Step> steps) {
    DialogDriver driver(std::move(steps));
    PrefsSheet_Show(nullptr, live.get(), kPrefsPageDisplay);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp()) << "the sheet stayed open";
  }
  std::unique_ptr<AppPrefs> live;
  NoBox box;
  IQzErrorBox* previous = nullptr;
};

// Mute (the last envelope kind) coloured red and the saturation slid to 37:
// OK makes both live and reloads the skin's images once; Cancel keeps
// neither and reloads nothing.
TEST_F(DisplayPageTest, PickedColourAndSlidSaturationAreLiveOnlyAfterOk) {
  struct Case {
    const char* name;
    int button;
    bool kept;
  };
  const Case cases[] = {{"OK", IDOK, true}, {"Cancel", IDCANCEL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const COLORREF before = g_standardColours.envelope.colours[kMuteEntry];
    ASSERT_NE(before, RGB(255, 0, 0));
    std::wstring shownLevel, pickerTitle;
    Open({
        [&](HWND sheet) { ChooseWithKeys(CurrentPage(sheet), IDC_DISPLAY_ENVELOPE_KIND, kMuteEntry); },
        [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_DISPLAY_ENVELOPE_COLOUR); },
        [&](HWND) {
          HWND picker = Picker();
          ASSERT_NE(picker, nullptr) << "no colour picker";
          wchar_t title[64] = {};
          GetWindowTextW(picker, title, 64);
          pickerTitle = title;
          DialogDriver::Type(picker, kColorPickerRed, L"255");
        },
        // A field takes its value when it loses the focus: one field a step.
        [&](HWND) { DialogDriver::Type(Picker(), kColorPickerGreen, L"0"); },
        [&](HWND) { DialogDriver::Type(Picker(), kColorPickerBlue, L"0"); },
        [&](HWND) { DialogDriver::Click(Picker(), IDOK); },
        [&](HWND sheet) { SlideWithKeys(CurrentPage(sheet), IDC_DISPLAY_SATURATION, 37); },
        [&](HWND sheet) {
          shownLevel = DialogDriver::TextOf(CurrentPage(sheet), IDC_DISPLAY_SATURATION_LABEL);
          EXPECT_EQ(g_standardColours.envelope.colours[kMuteEntry], before) << "live before OK";
          DialogDriver::Click(sheet, c.button);
        },
    });
    EXPECT_EQ(pickerTitle, L"Envelope Color");
    EXPECT_EQ(shownLevel, L"37 %");
    if (c.kept) {
      EXPECT_EQ(g_standardColours.envelope.colours[kMuteEntry], RGB(255, 0, 0));
      EXPECT_FLOAT_EQ(g_skinColourPrefs.saturationLevel, 0.37f);
      EXPECT_EQ(g_reloads, 1);
    } else {
      EXPECT_EQ(g_standardColours.envelope.colours[kMuteEntry], before);
      EXPECT_FLOAT_EQ(g_skinColourPrefs.saturationLevel, 0.5f);
      EXPECT_EQ(g_reloads, 0);
    }
    // Only the chosen entry changed.
    EXPECT_EQ(g_standardColours.envelope.colours[kMuteEntry - 1], SkinColors_StandardDefaults().envelope.colours[kMuteEntry - 1]);
  }
}

// Under the program's own scheme the page edits that scheme's set, and the
// reset brings back that scheme's defaults (not the standard ones), the icon
// levels and the scheme switch's default; the track colours follow.
TEST_F(DisplayPageTest, ResetUnderTheProgramsSchemeLoadsThatSchemesDefaults) {
  Skin_SetSchemeOn(TRUE);
  const UIColorEnvelopePart& customDefaults = SkinColors_CustomDefaults().envelope;
  g_customColours.envelope.colours[kFirstTrackEntry + kTrackColourC] = RGB(1, 2, 3);
  g_customColours.envelope.colours[kMuteEntry] = RGB(4, 5, 6);
  g_skinColourPrefs.saturationLevel = 0.9f;
  g_skinColourPrefs.useScheme = TRUE;
  const UIColorEnvelopePart standardBefore = g_standardColours.envelope;
  std::wstring shownLevel;
  Open({
      [&](HWND sheet) { DialogDriver::Click(CurrentPage(sheet), IDC_PREFS_DEFAULTS); },
      [&](HWND sheet) {
        shownLevel = DialogDriver::TextOf(CurrentPage(sheet), IDC_DISPLAY_SATURATION_LABEL);
        DialogDriver::Click(sheet, IDOK);
      },
  });
  EXPECT_EQ(shownLevel, L"50 %");
  EXPECT_EQ(g_customColours.envelope.colours[kFirstTrackEntry + kTrackColourC], customDefaults.colours[kFirstTrackEntry + kTrackColourC]);
  EXPECT_EQ(g_customColours.envelope.colours[kMuteEntry], customDefaults.colours[kMuteEntry]);
  EXPECT_EQ(TrackColor_Get(kTrackColourC), customDefaults.colours[kFirstTrackEntry + kTrackColourC]);
  EXPECT_EQ(memcmp(&standardBefore, &g_standardColours.envelope, sizeof(UIColorEnvelopePart)), 0) << "the other set was touched";
  EXPECT_FLOAT_EQ(g_skinColourPrefs.saturationLevel, 0.5f);
  EXPECT_FALSE(g_skinColourPrefs.useScheme);
  // Switching the scheme takes effect at the next start: the restart notice.
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_NE(box.shown[0].find(L"next time you start"), std::wstring::npos);
  EXPECT_EQ(g_reloads, 1);
}

// The three layout switches clicked: OK hands the frame all three at once,
// Cancel none; Default All brings back the frame's defaults (the docking
// area above the timeline, nothing hidden, tabs below).
TEST_F(DisplayPageTest, TheFrameLayoutSwitchesReachTheFrameOnceAtOkAndDefaultAllRestoresThem) {
  constexpr int kBoxes[] = {IDC_DISPLAY_DOCK_AUTO_HIDE, IDC_DISPLAY_TIMELINE_BOTTOM, IDC_DISPLAY_TABS_ABOVE};
  const PrefsFrameLayout flipped{1, 0, 1};
  struct Case {
    const char* name;
    PrefsFrameLayout before;
    bool defaults;  // Default All instead of the three clicks
    int button;
    std::vector<PrefsFrameLayout> taken;
  };
  const Case cases[] = {
      {"clicks, OK", PrefsFrameLayout{}, false, IDOK, {flipped}},
      {"clicks, Cancel", PrefsFrameLayout{}, false, IDCANCEL, {}},
      {"Default All, OK", flipped, true, IDOK, {PrefsFrameLayout{}}},
      {"Default All at the defaults, OK", PrefsFrameLayout{}, true, IDOK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    g_frameLayout = c.before;
    UINT shownBefore[3] = {}, shownAfter[3] = {};
    Open({
        [&](HWND sheet) {
          HWND page = CurrentPage(sheet);
          for (int i = 0; i < 3; ++i) shownBefore[i] = IsDlgButtonChecked(page, kBoxes[i]);
          if (c.defaults) DialogDriver::Click(page, IDC_PREFS_DEFAULTS);
          else for (int box : kBoxes) DialogDriver::Click(page, box);
        },
        [&](HWND sheet) {
          HWND page = CurrentPage(sheet);
          for (int i = 0; i < 3; ++i) shownAfter[i] = IsDlgButtonChecked(page, kBoxes[i]);
          EXPECT_TRUE(g_layoutsTaken.empty()) << "handed to the frame before OK";
          DialogDriver::Click(sheet, c.button);
        },
    });
    EXPECT_EQ(shownBefore[0], c.before.dockAutoHide ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(shownBefore[1], c.before.dockAtTop ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(shownBefore[2], c.before.tabsAbovePanes ? BST_CHECKED : BST_UNCHECKED);
    const PrefsFrameLayout shown = c.defaults ? PrefsFrameLayout{} : flipped;
    EXPECT_EQ(shownAfter[0], shown.dockAutoHide ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(shownAfter[1], shown.dockAtTop ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(shownAfter[2], shown.tabsAbovePanes ? BST_CHECKED : BST_UNCHECKED);
    ASSERT_EQ(g_layoutsTaken.size(), c.taken.size());
    for (size_t i = 0; i < c.taken.size(); ++i) EXPECT_TRUE(g_layoutsTaken[i] == c.taken[i]) << i;
  }
}

// A new base skin reloads the skin's images once; a commit without one reloads nothing.
TEST_F(DisplayPageTest, ANewSkinIdReloadsTheSkinImages) {
  struct Case {
    uint32_t skinId;
    int reloads;
  };
  for (const Case& c : {Case{live->startup.skinId, 0}, Case{(live->startup.skinId + 1) % 10, 1}}) {
    g_reloads = 0;
    AppPrefs next = *live;
    next.startup.skinId = c.skinId;
    Preferences_Apply(&next, live.get());
    EXPECT_EQ(g_reloads, c.reloads) << c.skinId;
    EXPECT_EQ(live->startup.skinId, c.skinId);
  }
}

}  // namespace
