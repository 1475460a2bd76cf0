// Property sheets run modally with real pages: tabs clicked with the mouse,
// Ctrl+Tab through the sheet's own loop, OK and Cancel clicked; the pages
// record what reached them and count their deletions.
#include "ui/propertysheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/tests/uitestwindows.h"

namespace {

constexpr UINT kGeneralPage = 210, kAudioPage = 211, kVideoPage = 212;
// Lies in the WM_APP range, which the system's own messages and dialog controls do not use.
constexpr UINT kRunStep = WM_APP + 7;

// Global because the factory functions receive nothing that leads back to the test, and because
// deletions are counted when the page objects themselves are gone.
struct SheetRecord {
  std::vector<UINT> activated;  // user values of pages as they became active
  std::vector<UINT> applied;
  std::vector<UINT> contextHelp;
  int deleted = 0;
  std::vector<std::function<void(HWND sheet)>> steps;  // run one by one from the first page
  size_t nextStep = 0;
} g_record;

class RecordingPage : public CQzPropertyPage {
 public:
  ~RecordingPage() override { ++g_record.deleted; }
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_INITDIALOG:
        // Each page gets WM_INITDIALOG when its window is made, but one page alone may drive the
        // steps, or they would run in several chains. Posting delays the first step until a
        // message loop fetches it.
        if (UserData() == 1) PostMessageW(dialog, kRunStep, 0, 0);
        return TRUE;
      case kRunStep:
        if (g_record.nextStep < g_record.steps.size()) {
          // The index moves on before the step is called, so a step that causes messages to be
          // handled cannot start itself again.
          g_record.steps[g_record.nextStep++](GetParent(dialog));
          // Queued behind whatever the step has just posted, so that a posted click or key is
          // fetched before the next step looks at its effect. The chain ends when no step is left.
          PostMessageW(dialog, kRunStep, 0, 0);
        }
        return TRUE;
      case WM_SYSCOMMAND:
        // The system uses the low four bits of this wParam itself, so they are masked off before
        // the comparison.
        if ((wParam & 0xFFF0) == SC_CONTEXTHELP) {
          g_record.contextHelp.push_back(UserData());
          // A dialog procedure returns whether it handled the message; the answer the sender sees
          // is stored here.
          SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
          return TRUE;
        }
        return FALSE;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == PSN_SETACTIVE) g_record.activated.push_back(UserData());
        if (header->code == PSN_APPLY) g_record.applied.push_back(UserData());
        // 0 accepts the activation for PSN_SETACTIVE and reports no error for PSN_APPLY, which
        // lets OK close the sheet.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
    }
    return FALSE;
  }
};

CQzPropertyPage* MakePage(UINT) { return new RecordingPage; }
CQzPropertyPage* NoPage(UINT) { return nullptr; }

// The last number is the user value by which the records below name the page, not its index: page
// 0 has the value 1.
const QzPropertyPageRow kRows[] = {
    {kGeneralPage, &MakePage, 1}, {kAudioPage, &MakePage, 2}, {kVideoPage, &MakePage, 3}};

int CurrentPage(HWND sheet) {
  return static_cast<int>(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
}

void ClickTab(HWND sheet, int index) {
  HWND tabs = PropSheet_GetTabControl(sheet);
  RECT r;
  SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Changes the key table of this thread, which GetKeyState reads. The state lasts until it is set
// back.
void SetControlKey(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Posted, so that the step returns before the sheet handles the button and starts to close.
void ClickButton(HWND sheet, int id) {
  HWND button = GetDlgItem(sheet, id);
  RECT r;
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(button, WM_LBUTTONUP, 0, at);
}

struct SheetFixture : ::testing::Test {
  void SetUp() override { g_record = SheetRecord{}; }
  // Releases Ctrl even if a test ended before doing so, and drops the steps, whose captured
  // references point at locals of the finished test.
  void TearDown() override {
    SetControlKey(false);
    g_record = SheetRecord{};
  }
  RecordingParent parent{300, 200};
};

// Each step first notes the page that the step before it switched to: 0 at the start, 1 after the
// click on the tab, 2 after Ctrl+Tab. OK then applies three pages because each of them has been
// shown.
TEST_F(SheetFixture, TabsSwitchWithTheMouseAndCtrlTabAndOkAppliesEveryShownPage) {
  std::vector<int> seen;
  CQzPropertySheet sheet;
  g_record.steps = {
      [&](HWND s) {
        seen.push_back(CurrentPage(s));
        EXPECT_EQ(s, sheet.Window());
        EXPECT_FALSE(sheet.IsPageVisible(s, kVideoPage));  // never shown: no window yet
        ClickTab(s, 1);
      },
      [&](HWND s) {
        seen.push_back(CurrentPage(s));
        SetControlKey(true);
        EXPECT_LT(GetKeyState(VK_CONTROL), 0);
        HWND focus = GetFocus();
        // The key goes to the focused control if that lies in the sheet, otherwise to the sheet.
        // It is posted because the sheet's loop has to fetch it to act on Ctrl+Tab.
        PostMessageW(focus && IsChild(s, focus) ? focus : s, WM_KEYDOWN, VK_TAB, 0);
      },
      [&](HWND s) {
        SetControlKey(false);
        seen.push_back(CurrentPage(s));
        EXPECT_TRUE(sheet.IsPageVisible(s, kVideoPage));
        RECT tab;
        EXPECT_EQ(S_OK, sheet.GetTabRect(2, &tab));
        // Three pages have the tab indexes 0 to 2, so 3 is the first one out of range.
        EXPECT_EQ(E_INVALIDARG, sheet.GetTabRect(3, &tab));
        ClickButton(s, IDOK);
      },
  };
  EXPECT_EQ(S_OK, sheet.DoModal(parent.Window(), L"Preferences", kRows, 3, PSH_NOAPPLYNOW, 0));
  EXPECT_EQ((std::vector<int>{0, 1, 2}), seen);
  EXPECT_EQ((std::vector<UINT>{1, 2, 3}), g_record.activated);
  EXPECT_EQ((std::vector<UINT>{1, 2, 3}), g_record.applied);
  EXPECT_EQ(3, g_record.deleted);
  // When DoModal has returned, the sheet object holds neither pages nor a window.
  EXPECT_EQ(0, sheet.GetPageCount());
  EXPECT_EQ(nullptr, sheet.Window());
}

TEST_F(SheetFixture, CancelAlsoReturnsZeroAndAPageNeverShownKeepsItsTemplateUntilDeleted) {
  CQzPropertySheet sheet;
  g_record.steps = {[&](HWND s) {
    // The page object exists from the start, while its window is made when the page is first
    // shown. The count of 3 below therefore includes pages that had no window.
    const CQzPropertyPage* video = sheet.FindPage(kVideoPage, nullptr);
    ASSERT_NE(nullptr, video);
    EXPECT_NE(nullptr, sheet.GetPageTemplate(kVideoPage));
    EXPECT_EQ(3u, video->UserData());
    EXPECT_EQ(nullptr, video->PageWindow());
    EXPECT_EQ(2, sheet.IndexOfPage(kVideoPage));
    EXPECT_EQ(-1, sheet.IndexOfPage(999));
    ClickButton(s, IDCANCEL);
  }};
  EXPECT_EQ(S_OK, sheet.DoModal(parent.Window(), L"Preferences", kRows, 3, PSH_NOAPPLYNOW, 0));
  EXPECT_TRUE(g_record.applied.empty());
  EXPECT_EQ(3, g_record.deleted);
}

TEST_F(SheetFixture, ContextHelpGoesToTheCurrentPageWhichKeepsTheSheetOutOfHelpMode) {
  CQzPropertySheet sheet;
  // Starts at -1 so that the 0 checked below must come from the page's answer.
  LRESULT answer = -1;
  g_record.steps = {
      [&](HWND s) { ClickTab(s, 1); },
      [&](HWND s) {
        // Sent, not posted, as the page's answer is what counts. It reaches page 2, the one shown,
        // and not page 1, which runs the steps.
        answer = SendMessageW(s, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        EXPECT_EQ(nullptr, GetCapture());
        ClickButton(s, IDCANCEL);
      },
  };
  EXPECT_EQ(S_OK, sheet.DoModal(parent.Window(), L"Preferences", kRows, 3, 0, 0));
  EXPECT_EQ(0, answer);
  EXPECT_EQ(std::vector<UINT>{2}, g_record.contextHelp);
}

TEST_F(SheetFixture, AFailingFactoryShowsNothingAndDeletesThePagesMadeSoFar) {
  // The third factory returns null after two pages have been made, hence two deletions and no
  // activation.
  const QzPropertyPageRow rows[] = {{kGeneralPage, &MakePage, 1}, {kAudioPage, &MakePage, 2}, {kVideoPage, &NoPage, 3}};
  CQzPropertySheet sheet;
  EXPECT_EQ(E_OUTOFMEMORY, sheet.DoModal(parent.Window(), L"Preferences", rows, 3, 0, 0));
  EXPECT_TRUE(g_record.activated.empty());
  EXPECT_EQ(2, g_record.deleted);
  EXPECT_EQ(0, sheet.GetPageCount());
  EXPECT_EQ(E_INVALIDARG, sheet.DoModal(parent.Window(), L"", nullptr, 2, 0, 0));
}

TEST(PropertySheetButtons, OkAndCancelRectanglesOfADialog) {
  RecordingParent dialog(200, 100);
  HWND ok = CreateWindowExW(0, L"Button", L"OK", WS_CHILD, 10, 20, 50, 14, dialog.Window(),
                            reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
  RECT r;
  // The rectangle is in the dialog's client coordinates: the button at 10, 20 is 14 high, so its
  // bottom is 34.
  ASSERT_EQ(S_OK, CQzPropertySheet::GetButtonRect(dialog.Window(), 3, &r));
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(34, r.bottom);
  EXPECT_EQ(E_FAIL, CQzPropertySheet::GetButtonRect(dialog.Window(), 5, &r));
  EXPECT_EQ(E_INVALIDARG, CQzPropertySheet::GetButtonRect(dialog.Window(), 4, &r));
  DestroyWindow(ok);
}

}  // namespace
