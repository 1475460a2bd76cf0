// The chain window's preset row, page tabs and help, used as a user does:
// a name typed into the preset box and saved is there again when the window
// opens anew, picking a preset with the keys changes the plug-in as one undo
// step, deleting it removes it; the plug-in's own preset is refused with the
// error box. A plug-in with two pages gets tabs that switch them with clicks,
// and a page asking for more room gets it. Help opens the file the page names
// in the class's help folder, and a missing file shows the error box, answered
// by a click, and nothing else.
#include <commctrl.h>

#include <string>
#include <vector>

#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/chainwindow/audioparampage.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/tests/fxchainfixture.h"
#include "effectsui/tests/testpropertypages.h"
#include "kernel/audio/qzaudiopresets.h"
#include "mediapool/tests/windowshot.h"
#include "effectsui/controls/fxhelpviewer.h"

namespace fx_test {
namespace {

const CLSID kPaged = {0x7c100031, 0x31, 0x31, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kToneId = {0x7c100032, 0x32, 0x32, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kShapeId = {0x7c100033, 0x33, 0x33, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr wchar_t kPresetRoot[] = L"Software\\Tavro\\Audio Plug-In Presets";

HWND FxViewPresetsFindDescendant(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND deeper = FxViewPresetsFindDescendant(child, id)) return deeper;
  }
  return nullptr;
}

// The error box of the thread, answered with OK by a click; its texts are kept.
struct OkAnswerer {
  int boxes = 0;
  std::wstring text;
};
OkAnswerer g_ok;

BOOL CALLBACK FindOkBox(HWND window, LPARAM found) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (lstrcmpW(name, L"#32770") != 0 || !IsWindowVisible(window) || !GetDlgItem(window, IDOK)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void CALLBACK AnswerOk(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindOkBox, reinterpret_cast<LPARAM>(&box));
  if (!box || GetPropW(box, L"answered")) return;
  SetPropW(box, L"answered", reinterpret_cast<HANDLE>(1));
  ++g_ok.boxes;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[512] = {}, cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") != 0) continue;
    GetWindowTextW(child, text, 512);
    g_ok.text += text;
  }
  HWND ok = GetDlgItem(box, IDOK);
  PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  PostMessageW(ok, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

struct HelpCall {
  std::wstring path;
  BOOL html = FALSE;
  UINT command = 0;
  DWORD context = 0;
  int calls = 0;
};
HelpCall g_help;
HRESULT FxViewPresetsRecordHelp(HWND, const wchar_t* path, BOOL html, UINT command, DWORD context) {
  g_help.path = path;
  g_help.html = html;
  g_help.command = command;
  g_help.context = context;
  ++g_help.calls;
  return S_OK;
}
struct FxViewPresetsRecordingHelp final : IFxHelpViewer {
  HRESULT Open(HWND owner, const wchar_t* path, BOOL html, UINT command, DWORD context) override {
    return FxViewPresetsRecordHelp(owner, path, html, command, context);
  }
} g_fxViewPresetsRecordingHelp;

class FxViewPresetsTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    RegDeleteTreeW(HKEY_CURRENT_USER, kPresetRoot);
  }
  void TearDown() override {
    FxChainTest::TearDown();
    RegDeleteTreeW(HKEY_CURRENT_USER, kPresetRoot);
  }

  HWND Combo() { return State().presets; }
  HWND ComboEdit() { return FindWindowExW(Combo(), nullptr, L"Edit", nullptr); }
  // Clicks into the preset box, clears it with backspaces and types the text.
  void TypePresetName(const std::wstring& text) {
    HWND edit = ComboEdit();
    ASSERT_NE(edit, nullptr);
    Send(edit, WM_LBUTTONDOWN, MK_LBUTTON, POINT{4, 4});
    Send(edit, WM_LBUTTONUP, 0, POINT{4, 4});
    PostMessageW(edit, WM_KEYDOWN, VK_END, 1);
    for (int i = 0; i < 64; ++i) PostMessageW(edit, WM_CHAR, VK_BACK, 1);
    for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
    Pump();
  }
  // A key pressed in the preset box (the arrows walk the list).
  void PresetKey(UINT key) {
    HWND edit = ComboEdit();
    ASSERT_NE(edit, nullptr);
    PostMessageW(edit, WM_KEYDOWN, key, 1);
    PostMessageW(edit, WM_KEYUP, key, 0xC0000001);
    Pump();
  }
  std::vector<std::wstring> Presets() {
    std::vector<std::wstring> names;
    const LRESULT n = SendMessageW(Combo(), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      wchar_t text[260] = {};
      SendMessageW(Combo(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      names.push_back(text);
    }
    return names;
  }
  std::wstring ShownPreset() {
    wchar_t text[260] = {};
    GetWindowTextW(Combo(), text, 260);
    return text;
  }
  float Param(int index) {
    float value = -1;
    EXPECT_EQ(Track_GetAudioFxParam(track, 0, index, &value), S_OK);
    return value;
  }
  // Moves the page's slider of the parameter to its top with the End key.
  void SliderToTop(int index) {
    HWND slider = FxViewPresetsFindDescendant(GetDlgItem(State().client, kFxIdPageHost), kParamPageFirstSlider + index);
    ASSERT_NE(slider, nullptr);
    PostMessageW(slider, WM_KEYDOWN, VK_END, 1);
    PostMessageW(slider, WM_KEYUP, VK_END, 0xC0000001);
    Pump();
  }
  void Open() {
    ASSERT_EQ(FxChainWindows_ShowTrack(nullptr, track, nullptr, 0, 0, 1, 1, 0), S_OK);
    Pump();
  }
};

TEST_F(FxViewPresetsTest, APresetSavedUnderATypedNameIsThereAfterReopeningAndPickingOneIsOneStep) {
  Chain({&kGain});
  Open();
  EXPECT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)"}));
  EXPECT_EQ(ShownPreset(), L"(Default)") << "the plug-in's values are its defaults";
  SliderToTop(1);
  ASSERT_FLOAT_EQ(Param(1), 1.0f);
  // Saved under two names, listed after the default in alphabetical order whatever the case.
  TypePresetName(L"zebra");
  ClickButton(kFxIdSavePreset);
  TypePresetName(L"Bright");
  ClickButton(kFxIdSavePreset);
  EXPECT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)", L"Bright", L"zebra"}));
  EXPECT_EQ(ShownPreset(), L"Bright");

  // Opened anew, the window lists them and shows the one the plug-in's values are.
  FxView_Close();
  Pump();
  Open();
  EXPECT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)", L"Bright", L"zebra"}));
  EXPECT_EQ(ShownPreset(), L"Bright");

  // Up picks the default: the values change as one step, which undo takes back.
  const int32_t steps = Steps();
  PresetKey(VK_UP);
  EXPECT_EQ(ShownPreset(), L"(Default)");
  EXPECT_FLOAT_EQ(Param(1), 0.5f);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStep(), L"Gain Preset");
  EXPECT_EQ(NewestStepOf().first, kUndoOpTrackFxPreset) << "a preset is named as such, not as a bypass";
  // The page shows the new values.
  HWND slider = FxViewPresetsFindDescendant(GetDlgItem(State().client, kFxIdPageHost), kParamPageFirstSlider + 1);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 500);
  PresetKey(VK_DOWN);
  EXPECT_FLOAT_EQ(Param(1), 1.0f);
  EXPECT_EQ(Steps(), steps + 2);
  Undo();
  EXPECT_FLOAT_EQ(Param(1), 0.5f);
  Undo();
  EXPECT_FLOAT_EQ(Param(1), 1.0f);

  // With the mouse: the arrow opens the list as wide as its longest name, a click on a name picks it.
  TypePresetName(L"A rather long preset name, for the list that opens below the box");
  ClickButton(kFxIdSavePreset);
  RECT combo{};
  GetClientRect(Combo(), &combo);
  const POINT arrow{combo.right - 6, combo.bottom / 2};
  Send(Combo(), WM_LBUTTONDOWN, MK_LBUTTON, arrow);
  Send(Combo(), WM_LBUTTONUP, 0, arrow);
  ASSERT_TRUE(SendMessageW(Combo(), CB_GETDROPPEDSTATE, 0, 0));
  COMBOBOXINFO info{sizeof info};
  ASSERT_TRUE(GetComboBoxInfo(Combo(), &info));
  HDC dc = GetDC(info.hwndList);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Combo(), WM_GETFONT, 0, 0)));
  SIZE longest{};
  GetTextExtentPoint32W(dc, L"A rather long preset name, for the list that opens below the box", 64, &longest);
  SelectObject(dc, old);
  ReleaseDC(info.hwndList, dc);
  EXPECT_GT(SendMessageW(Combo(), CB_GETDROPPEDWIDTH, 0, 0), longest.cx);
  RECT item{};
  SendMessageW(info.hwndList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  const POINT first{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  Send(info.hwndList, WM_MOUSEMOVE, 0, first);
  Send(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, first);
  Send(info.hwndList, WM_LBUTTONUP, 0, first);
  EXPECT_EQ(ShownPreset(), L"(Default)");
  EXPECT_FLOAT_EQ(Param(1), 0.5f);
  EXPECT_EQ(NewestStep(), L"Gain Preset");
}

TEST_F(FxViewPresetsTest, DeletingAPresetRemovesItForGoodAndThePlugInsOwnIsRefused) {
  Chain({&kGain});
  Open();
  SliderToTop(0);
  TypePresetName(L"Loud");
  ClickButton(kFxIdSavePreset);
  ASSERT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)", L"Loud"}));

  // The default cannot be saved over (in any case of its name) nor deleted: the box says so, nothing changes.
  {
    BoxCounter boxes;
    TypePresetName(L"(default)");
    ClickButton(kFxIdSavePreset);
    EXPECT_EQ(boxes.boxes, 1);
    EXPECT_NE(boxes.text.find(L"cannot be saved or replaced"), std::wstring::npos);
    TypePresetName(L"(Default)");
    ClickButton(kFxIdDeletePreset);
    EXPECT_EQ(boxes.boxes, 2);
    EXPECT_NE(boxes.text.find(L"\"(Default)\" is part of the plug-in and cannot be deleted"), std::wstring::npos);
    EXPECT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)", L"Loud"}));
  }

  TypePresetName(L"Loud");
  ClickButton(kFxIdDeletePreset);
  EXPECT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)"}));
  FxView_Close();
  Pump();
  Open();
  EXPECT_EQ(Presets(), (std::vector<std::wstring>{L"(Default)"}));
  EXPECT_FLOAT_EQ(Param(0), 1.0f) << "deleting a preset leaves the plug-in's values";
}

class FxViewPagesTabsTest : public FxViewPresetsTest {
 protected:
  void SetUp() override {
    FxViewPresetsTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    helpDir_ = std::wstring(temp) + L"tavro-fxhelp-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(helpDir_.c_str(), nullptr);
    g_testPages[0] = TestPageClass{kToneId, L"Tone", SIZE{300, 120}, L"tavro-tone.hlp", 77, SIZE{100, 50}, E_FAIL};
    g_testPages[1] = TestPageClass{kShapeId, L"Shape", SIZE{340, 150}, nullptr, 0, SIZE{}, E_FAIL};
    RegisterTestPages();
    ASSERT_EQ(QzPlugIn_RegisterClass(kPaged, L"Two Pages", 1), S_OK);
    const CLSID pages[] = {kToneId, kShapeId};
    ASSERT_EQ(QzPlugIn_SetClassPages(kPaged, pages, 2), S_OK);
    // The Tone page's class names its help folder.
    wchar_t clsid[40];
    StringFromGUID2(kToneId, clsid, 40);
    helpKey_ = std::wstring(L"CLSID\\") + clsid;
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, (helpKey_ + L"\\HelpDir").c_str(), REG_SZ, helpDir_.c_str(),
                           static_cast<DWORD>(helpDir_.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    FxHelp_InstallViewer(&g_fxViewPresetsRecordingHelp);
    g_help = HelpCall{};
  }
  void TearDown() override {
    FxHelp_InstallViewer(nullptr);
    FxViewPresetsTest::TearDown();
    QzPlugIn_SetClassPages(kPaged, nullptr, 0);
    QzPlugIn_UnregisterClass(kPaged);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, helpKey_.c_str());
    DeleteFileW(HelpFile().c_str());
    RemoveDirectoryW(helpDir_.c_str());
  }
  std::wstring HelpFile() { return helpDir_ + L"\\tavro-tone.hlp"; }
  HWND PageWindow(const wchar_t* name) {
    return FindWindowExW(GetDlgItem(State().client, kFxIdPageHost), nullptr, L"Static", name);
  }
  POINT TabPoint(int index) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(State().pageTabs, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickTab(int index) {
    const POINT p = TabPoint(index);
    Send(State().pageTabs, WM_LBUTTONDOWN, MK_LBUTTON, p);
    Send(State().pageTabs, WM_LBUTTONUP, 0, p);
  }
  SIZE HostClient() {
    RECT r{};
    GetClientRect(GetDlgItem(State().client, kFxIdPageHost), &r);
    return SIZE{r.right, r.bottom};
  }

  std::wstring helpDir_, helpKey_;
};

TEST_F(FxViewPagesTabsTest, APlugInWithTwoPagesGetsTabsThatSwitchThemAndAPageGetsTheRoomItAsksFor) {
  Chain({&kGain, &kPaged});
  Open();
  EXPECT_EQ(State().pages, 1);
  EXPECT_FALSE(IsWindowVisible(State().pageTabs)) << "one page: no tabs";

  ClickStrip(EntryPoint(1));
  ASSERT_EQ(State().pages, 2);
  EXPECT_TRUE(IsWindowVisible(State().pageTabs));
  EXPECT_EQ(State().pageIndex, 0);
  ASSERT_NE(PageWindow(L"Tone"), nullptr);
  EXPECT_TRUE(IsWindowVisible(PageWindow(L"Tone")));
  EXPECT_EQ(g_testPages[0].askAnswer, S_FALSE) << "a smaller size than the area changes nothing";
  // The window grew to show the largest page whole.
  const SIZE before = HostClient();
  EXPECT_GE(before.cx, 340);
  EXPECT_GE(before.cy, 150);

  ClickTab(1);
  EXPECT_EQ(State().pageIndex, 1);
  EXPECT_EQ(PageWindow(L"Tone"), nullptr);
  EXPECT_NE(PageWindow(L"Shape"), nullptr);

  // A page that asks for more room gets exactly that.
  g_testPages[1].askOnActivate = SIZE{420, 260};
  ClickTab(0);
  ClickTab(1);
  EXPECT_EQ(g_testPages[1].askAnswer, S_OK);
  const SIZE after = HostClient();
  EXPECT_EQ(after.cx, 420);
  EXPECT_EQ(after.cy, 260);
  SaveWindowShot(FxView_Window(), L"fxview-pages-tabs");

  // The other plug-in's one page hides the tabs again.
  ClickStrip(EntryPoint(0));
  EXPECT_EQ(State().pages, 1);
  EXPECT_FALSE(IsWindowVisible(State().pageTabs));
}

TEST_F(FxViewPagesTabsTest, HelpOpensThePagesFileInItsFolderAndAMissingFileShowsTheErrorBoxOnly) {
  Chain({&kPaged});
  Open();
  HANDLE file = CreateFileW(HelpFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  ClickButton(kFxIdHelp);
  EXPECT_EQ(g_help.calls, 1);
  EXPECT_EQ(g_help.path, HelpFile());
  EXPECT_FALSE(g_help.html);
  EXPECT_EQ(g_help.command, 1u);
  EXPECT_EQ(g_help.context, 77u);

  // The file gone, the error box (the system's, answered with a click) and nothing else.
  DeleteFileW(HelpFile().c_str());
  g_ok = OkAnswerer{};
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &AnswerOk);
  ClickButton(kFxIdHelp);
  KillTimer(nullptr, timer);
  EXPECT_EQ(g_ok.boxes, 1);
  EXPECT_NE(g_ok.text.find(L"Tone contains no help information"), std::wstring::npos);
  EXPECT_EQ(g_help.calls, 1);

  // A page that names no help file says so the same way.
  ClickTab(1);
  ASSERT_EQ(State().pageIndex, 1);
  BoxCounter boxes;
  ClickButton(kFxIdHelp);
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_NE(boxes.text.find(L"Shape contains no help information"), std::wstring::npos);
  EXPECT_EQ(g_help.calls, 1);
}

}  // namespace
}  // namespace fx_test
