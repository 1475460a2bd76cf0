// Skinned restyling of a real dialog of standard controls and of tooltips,
// checked through the messages the controls get and the colours they paint.
#include "ui/skinrestyle.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/tests/fakeskinlook.h"
#include "ui/tests/uitestwindows.h"

namespace {

constexpr UINT kSkinnedDialog = 201;
constexpr int kSkinRestyleEdit = 110, kSkinRestyleCheck = 111, kPush = 112, kPlainText = 113, kSunken = 114, kListBox = 115,
              kListView = 116, kSpinner = 117, kDoneBar = 118;
constexpr UINT_PTR kSubclassId = 0x51A;

// The kernel's own control classes, recording what they are told.
struct KernelClassMessages {
  static std::vector<MSG>& Log() {
    static std::vector<MSG> log;
    return log;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER) Log().push_back(MSG{window, message, wParam, lParam, 0, {}});
    return DefWindowProcW(window, message, wParam, lParam);
  }
  KernelClassMessages() {
    Log().clear();
    for (const wchar_t* name : {L"QzKrn_Spinner_Class", L"QzKrn_DoneBar_Class"}) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = name;
      RegisterClassW(&wc);
    }
  }
  ~KernelClassMessages() {
    for (const wchar_t* name : {L"QzKrn_Spinner_Class", L"QzKrn_DoneBar_Class"})
      UnregisterClassW(name, GetModuleHandleW(nullptr));
  }
};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// comctl32 exports the query by ordinal only.
constexpr WORD kGetWindowSubclassOrdinal = 411;
bool HasSubclass(HWND window, SUBCLASSPROC procedure) {
  using Query = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"comctl32.dll"), MAKEINTRESOURCEA(kGetWindowSubclassOrdinal))));
  DWORD_PTR data = 0;
  return query && query(window, procedure, kSubclassId, &data) != FALSE;
}

class SkinRestyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&init);
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSkinnedDialog), nullptr,
                                 &PlainDialogProc, 0);
    ASSERT_TRUE(dialog_);
  }
  void TearDown() override { DestroyWindow(dialog_); }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }

  KernelClassMessages kernelClasses_;
  FakeSkinLook look_;
  CQzScopedSkinLook installed_{&look_};
  HWND dialog_ = nullptr;
};

TEST_F(SkinRestyleTest, NothingChangesUnlessSkinningAndSkinnedDialogsAreOn) {
  EXPECT_EQ(0, Skin_ApplyToChildWindows(dialog_));
  look_.switches[QZSKIN_ON] = TRUE;
  EXPECT_EQ(0, Skin_ApplyToChildWindows(dialog_));
  look_.switches[QZSKIN_ON] = FALSE;
  look_.switches[QZSKIN_DIALOGS] = TRUE;
  EXPECT_EQ(0, Skin_ApplyToChildWindows(dialog_));
  EXPECT_FALSE(HasSubclass(dialog_, &SkinDialogProc));
  EXPECT_FALSE(HasSubclass(Item(kSkinRestyleEdit), &SkinEditProc));
  EXPECT_TRUE(KernelClassMessages::Log().empty());
}

TEST_F(SkinRestyleTest, EachChildIsRestyledByItsClass) {
  look_.SkinAll();
  EXPECT_NE(0, Skin_ApplyToChildWindows(dialog_));
  EXPECT_TRUE(HasSubclass(dialog_, &SkinDialogProc));
  EXPECT_TRUE(HasSubclass(Item(kSkinRestyleEdit), &SkinEditProc));
  EXPECT_TRUE(HasSubclass(Item(kListBox), &SkinListBoxProc));
  EXPECT_TRUE(HasSubclass(Item(kListView), &SkinListViewProc));
  EXPECT_TRUE(HasSubclass(Item(kSunken), &SkinStaticFrameProc));
  EXPECT_FALSE(HasSubclass(Item(kPlainText), &SkinStaticFrameProc)) << "a plain static keeps its own frame";
  EXPECT_EQ(static_cast<LRESULT>(FakeSkinLook::ColourOf(QZSKINCOLOR_WINDOW)),
            SendMessageW(Item(kListView), LVM_GETBKCOLOR, 0, 0));
  EXPECT_EQ(static_cast<LRESULT>(FakeSkinLook::ColourOf(QZSKINCOLOR_WINDOWTEXT)),
            SendMessageW(Item(kListView), LVM_GETTEXTCOLOR, 0, 0));
  // The kernel's classes are told: the spinner in wParam, the done bar in lParam.
  ASSERT_EQ(2u, KernelClassMessages::Log().size());
  for (const MSG& m : KernelClassMessages::Log()) {
    if (m.hwnd == Item(kSpinner)) {
      EXPECT_EQ(QZKRN_SPINNER_SKIN, m.message);
      EXPECT_EQ(1u, m.wParam);
    } else {
      EXPECT_EQ(Item(kDoneBar), m.hwnd);
      EXPECT_EQ(QZKRN_DONEBAR_SKIN, m.message);
      EXPECT_EQ(1, m.lParam);
    }
  }
  (void)kSkinRestyleCheck;
  (void)kPush;
}

TEST_F(SkinRestyleTest, DialogPaintsFaceAndHandsOutSkinColours) {
  look_.SkinAll();
  Skin_ApplyToChildWindows(dialog_);
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_FACE), ErasedColourAt(dialog_, 3, 3));
  HDC dc = CreateCompatibleDC(nullptr);
  struct Row {
    UINT message;
    int control;
    COLORREF text, back;
    int brush;
  } rows[] = {
      {WM_CTLCOLORSTATIC, kPlainText, FakeSkinLook::ColourOf(QZSKINCOLOR_FACETEXT), FakeSkinLook::ColourOf(QZSKINCOLOR_FACE), COLOR_BTNFACE},
      {WM_CTLCOLORLISTBOX, kListBox, FakeSkinLook::ColourOf(QZSKINCOLOR_WINDOWTEXT), FakeSkinLook::ColourOf(QZSKINCOLOR_WINDOW), COLOR_WINDOW},
      {WM_CTLCOLORBTN, kPush, FakeSkinLook::ColourOf(QZSKINCOLOR_FACETEXT), FakeSkinLook::ColourOf(QZSKINCOLOR_FACE), COLOR_BTNFACE},
      {WM_CTLCOLORBTN, kSkinRestyleCheck, CLR_INVALID, CLR_INVALID, QZSKINCOLOR_HIGHLIGHT},  // the skin's button handler
  };
  for (const Row& row : rows) {
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    const LRESULT brush = SendMessageW(dialog_, row.message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(Item(row.control)));
    EXPECT_EQ(reinterpret_cast<LRESULT>(look_.Brush(row.brush)), brush) << row.message << " " << row.control;
    if (row.text != CLR_INVALID) {
      EXPECT_EQ(row.text, GetTextColor(dc)) << row.message;
      EXPECT_EQ(row.back, GetBkColor(dc)) << row.message;
    }
  }
  DeleteDC(dc);
}

TEST_F(SkinRestyleTest, FramesComeFromTheSkinOnlyWhileSkinningIsOn) {
  look_.SkinAll();
  Skin_ApplyToChildWindows(dialog_);
  SendMessageW(Item(kListView), WM_NCPAINT, 1, 0);
  SendMessageW(Item(kSkinRestyleEdit), WM_NCPAINT, 1, 0);
  SendMessageW(Item(kSunken), WM_NCPAINT, 1, 0);
  EXPECT_EQ(1, look_.framesPainted[QZSKINFRAME_LISTVIEW]);
  EXPECT_EQ(1, look_.framesPainted[QZSKINFRAME_EDIT]);
  EXPECT_EQ(1, look_.framesPainted[QZSKINFRAME_STATIC]);
  // Skinning switched off afterwards: the list view paints no frame at all.
  look_.switches[QZSKIN_ON] = FALSE;
  EXPECT_EQ(1, SendMessageW(Item(kListView), WM_NCPAINT, 1, 0));
  EXPECT_EQ(1, look_.framesPainted[QZSKINFRAME_LISTVIEW]);
  EXPECT_EQ(1, SendMessageW(Item(kSkinRestyleEdit), WM_ERASEBKGND, 0, 0)) << "the edit erases nothing itself";
}

TEST_F(SkinRestyleTest, SubclassesGoWithTheirWindows) {
  look_.SkinAll();
  Skin_ApplyToChildWindows(dialog_);
  HWND edit = Item(kSkinRestyleEdit);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_FALSE(IsWindow(edit));
  // A second dialog behaves like the first.
  dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSkinnedDialog), nullptr, &PlainDialogProc, 0);
  ASSERT_TRUE(dialog_);
  EXPECT_FALSE(HasSubclass(Item(kSkinRestyleEdit), &SkinEditProc));
  Skin_ApplyToChildWindows(dialog_);
  EXPECT_TRUE(HasSubclass(Item(kSkinRestyleEdit), &SkinEditProc));
}

TEST_F(SkinRestyleTest, TooltipsTakeSkinColoursOrTheSelfPaintedLook) {
  HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, dialog_,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(tooltip);
  EXPECT_EQ(0, Skin_ApplyToWindow(tooltip));
  look_.SkinAll();
  EXPECT_EQ(1, Skin_ApplyToWindow(tooltip));
  EXPECT_EQ(static_cast<LRESULT>(FakeSkinLook::ColourOf(QZSKINCOLOR_TOOLTIPBACK)),
            SendMessageW(tooltip, TTM_GETTIPBKCOLOR, 0, 0));
  EXPECT_EQ(static_cast<LRESULT>(FakeSkinLook::ColourOf(QZSKINCOLOR_TOOLTIPTEXT)),
            SendMessageW(tooltip, TTM_GETTIPTEXTCOLOR, 0, 0));
  EXPECT_FALSE(HasSubclass(tooltip, &SkinTooltipProc));

  look_.switches[QZSKIN_TOOLTIPFONTS] = TRUE;
  EXPECT_NE(0, Skin_ApplyToWindow(tooltip));
  EXPECT_TRUE(HasSubclass(tooltip, &SkinTooltipProc));
  SetWindowPos(tooltip, nullptr, 0, 0, 60, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_TOOLTIPBACK), ErasedColourAt(tooltip, 2, 2));
  DestroyWindow(tooltip);
}

TEST(SkinCommonControl, ColourSchemeOnlyWithSkinnedToolbars) {
  FakeSkinLook look;
  CQzScopedSkinLook installed(&look);
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  HWND toolbar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(0, Skin_RestyleCommonControl(toolbar));
  look.SkinAll();
  EXPECT_EQ(1, Skin_RestyleCommonControl(toolbar));
  COLORSCHEME scheme{sizeof(scheme)};
  SendMessageW(toolbar, CCM_GETCOLORSCHEME, 0, reinterpret_cast<LPARAM>(&scheme));
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_HIGHLIGHT), scheme.clrBtnHighlight);
  EXPECT_EQ(FakeSkinLook::ColourOf(QZSKINCOLOR_SHADOW), scheme.clrBtnShadow);
  DestroyWindow(toolbar);
  // Without a look the system's colours stand in.
  CQzScopedSkinLook none(nullptr);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), Skin_GetColor(QZSKINCOLOR_FACE));
  EXPECT_FALSE(Skin_IsOn(QZSKIN_ON));
}

}  // namespace
