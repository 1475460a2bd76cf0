// The log control and the error log dialog driven through their controls:
// keys in the list, the filter's selection notification, clicks on the
// toolbar and Enter in the running modal dialog.
#include "ui/errorlog/errorlogdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/tests/uitestwindows.h"

namespace {

constexpr UINT kInfoKind = 4;  // neither error nor warning; sorts first in the log
constexpr UINT kHelpId = 77;

struct LogFixture : ::testing::Test {
  void SetUp() override { ASSERT_EQ(S_OK, log.Init()); }
  void TearDown() override { log.Term(); }
  void Add(UINT kind, const wchar_t* text, UINT helpId = 0) { log.Add(kind, 0, text, helpId, 0, TRUE); }

  static std::vector<std::wstring> Lines(HWND list) {
    std::vector<std::wstring> lines;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[256] = {};
      LVITEMW item{};
      item.iSubItem = 0;
      item.pszText = text;
      item.cchTextMax = 256;
      SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
      lines.emplace_back(text);
    }
    return lines;
  }
  static std::vector<int> Icons(HWND list) {
    std::vector<int> icons;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      LVITEMW item{};
      item.mask = LVIF_IMAGE;
      item.iItem = i;
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      icons.push_back(item.iImage);
    }
    return icons;
  }
  static bool ButtonEnabled(const CQzLogCtl& control, int command) {
    return SendMessageW(control.Toolbar(), TB_ISBUTTONENABLED, command, 0) != 0;
  }
  static void ClickToolbarButton(const CQzLogCtl& control, int command) {
    RECT r;
    ASSERT_TRUE(SendMessageW(control.Toolbar(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    ClickAt(control.Toolbar(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  CQzErrorLog log;
  RecordingParent parent{500, 300};
};

TEST_F(LogFixture, AnEmptyLogShowsOneInformationLineTheEmptyMessageAndNoCopy) {
  CQzErrorLogDlg dialog(&log, kErrorLogDlgProblems);
  ASSERT_EQ(S_OK, dialog.Create(parent.Window(), nullptr));
  CQzLogCtl* control = dialog.LogControl();
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(control->Window(), GetDlgItem(dialog.Window(), IDC_ERRLOG_CONTROL));
  EXPECT_EQ(std::vector<std::wstring>{LogText(33049)}, Lines(control->List()));
  EXPECT_EQ(std::vector<int>{kLogIconInfo}, Icons(control->List()));
  wchar_t message[256];
  GetDlgItemTextW(dialog.Window(), IDC_ERRLOG_MESSAGE, message, 256);
  EXPECT_STREQ(LogText(33060), message);
  EXPECT_FALSE(ButtonEnabled(*control, IDM_LOG_COPY));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.Window(), IDOK)));
}

// Lines of a log of warning, error, information, error, grouped or in log order.
TEST_F(LogFixture, GroupingListsErrorsThenWarningsThenTheRest) {
  Add(QZERRORLOG_WARNING, L"w1");
  Add(QZERRORLOG_ERROR, L"e1");
  Add(kInfoKind, L"i1");
  Add(QZERRORLOG_ERROR, L"e2");
  struct Case {
    const ErrorLogDlgConfig* config;
    std::vector<std::wstring> lines;
    std::vector<int> icons;
  } const cases[] = {
      {&kErrorLogDlgSkin, {L"e1", L"e2", L"w1", L"i1"}, {kLogIconError, kLogIconError, kLogIconWarning, kLogIconInfo}},
      {&kErrorLogDlgPlain, {L"i1", L"w1", L"e1", L"e2"}, {kLogIconInfo, kLogIconWarning, kLogIconError, kLogIconError}},
  };
  for (const Case& c : cases) {
    CQzErrorLogDlg dialog(&log, *c.config);
    ASSERT_EQ(S_OK, dialog.Create(parent.Window(), nullptr));
    EXPECT_EQ(c.lines, Lines(dialog.LogControl()->List()));
    EXPECT_EQ(c.icons, Icons(dialog.LogControl()->List()));
    EXPECT_TRUE(ButtonEnabled(*dialog.LogControl(), IDM_LOG_COPY));
  }
}

TEST_F(LogFixture, TheFilterShowsOnlyTheChosenSeverities) {
  Add(QZERRORLOG_WARNING, L"w1");
  Add(QZERRORLOG_ERROR, L"e1");
  Add(kInfoKind, L"i1");
  CQzLogCtl control(QZLOGCTL_REFILL | QZLOGCTL_GROUP, QZLOGCTL_FILTER | QZLOGCTL_COPY_BUTTON);
  ASSERT_EQ(S_OK, control.Create(parent.Window(), nullptr, 5));
  control.SetLog(&log);
  EXPECT_EQ(QZLOGCTL_S_SAME_LOG, control.SetLog(&log));
  HWND filter = GetDlgItem(control.Window(), IDC_LOG_FILTER);
  struct Case {
    int choice;
    std::vector<std::wstring> lines;
  } const cases[] = {{2, {L"e1"}}, {1, {L"e1", L"w1"}}, {0, {L"e1", L"w1", L"i1"}}};
  for (const Case& c : cases) {
    SendMessageW(filter, CB_SETCURSEL, c.choice, 0);
    SendMessageW(control.Window(), WM_COMMAND, MAKEWPARAM(IDC_LOG_FILTER, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(filter));
    EXPECT_EQ(c.lines, Lines(control.List())) << "choice " << c.choice;
  }
  log.RemoveAll();
  SendMessageW(filter, CB_SETCURSEL, 2, 0);
  SendMessageW(control.Window(), WM_COMMAND, MAKEWPARAM(IDC_LOG_FILTER, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(filter));
  EXPECT_FALSE(ButtonEnabled(control, IDM_LOG_COPY));
}

// Records the help ids the help button asks for.
class HelpRecordingLogCtl : public CQzLogCtl {
 public:
  using CQzLogCtl::CQzLogCtl;
  void ShowHelp(UINT helpId) override { helpShown.push_back(helpId); }
  std::vector<UINT> helpShown;
};

TEST_F(LogFixture, HelpIsEnabledOnlyForASelectedLineWithAHelpIdAndOpensIt) {
  Add(QZERRORLOG_ERROR, L"with help", kHelpId);
  Add(QZERRORLOG_ERROR, L"no help");
  HelpRecordingLogCtl control(QZLOGCTL_REFILL | QZLOGCTL_UPDATE_HELP, QZLOGCTL_HELP_BUTTON | QZLOGCTL_COPY_BUTTON);
  ASSERT_EQ(S_OK, control.Create(parent.Window(), nullptr, 5));
  control.SetLog(&log);
  HWND list = control.List();
  ASSERT_EQ((std::vector<std::wstring>{L"with help", L"no help"}), Lines(list));
  EXPECT_FALSE(ButtonEnabled(control, IDM_LOG_HELP));
  SetFocus(list);
  SendMessageW(list, WM_KEYDOWN, VK_HOME, 0);  // selects the first line
  EXPECT_TRUE(ButtonEnabled(control, IDM_LOG_HELP));
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FALSE(ButtonEnabled(control, IDM_LOG_HELP));
  SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
  ClickToolbarButton(control, IDM_LOG_HELP);
  EXPECT_EQ(std::vector<UINT>{kHelpId}, control.helpShown);
}

TEST_F(LogFixture, ClearEmptiesTheLogAndTheList) {
  Add(QZERRORLOG_ERROR, L"e1");
  Add(QZERRORLOG_WARNING, L"w1");
  CQzLogCtl control(QZLOGCTL_REFILL, QZLOGCTL_CLEAR_BUTTON | QZLOGCTL_COPY_BUTTON);
  ASSERT_EQ(S_OK, control.Create(parent.Window(), nullptr, 5));
  control.SetLog(&log);
  EXPECT_EQ(2u, Lines(control.List()).size());
  ClickToolbarButton(control, IDM_LOG_CLEAR);
  EXPECT_EQ(0, log.Count(QZERRORLOG_ALL));
  EXPECT_EQ(std::vector<std::wstring>{LogText(33049)}, Lines(control.List()));
  EXPECT_FALSE(ButtonEnabled(control, IDM_LOG_COPY));
}

// Buttons of each mode with errors listed: which are shown, enabled and what OK says.
TEST_F(LogFixture, ButtonModesShowAndEnableTheirButtons) {
  Add(QZERRORLOG_ERROR, L"e1");
  struct Case {
    const ErrorLogDlgConfig* config;
    bool cancelShown;
    bool okEnabled;
    const wchar_t* okText;
  } const cases[] = {
      {&kErrorLogDlgProblems, true, false, L"OK"},
      {&kErrorLogDlgSkin, false, true, LogText(33057)},
  };
  for (const Case& c : cases) {
    CQzErrorLogDlg dialog(&log, *c.config);
    ASSERT_EQ(S_OK, dialog.Create(parent.Window(), nullptr));
    ShowWindow(dialog.Window(), SW_SHOW);
    EXPECT_EQ(c.cancelShown, IsWindowVisible(GetDlgItem(dialog.Window(), IDCANCEL)) != FALSE);
    EXPECT_EQ(c.okEnabled, IsWindowEnabled(GetDlgItem(dialog.Window(), IDOK)) != FALSE);
    wchar_t text[64];
    GetDlgItemTextW(dialog.Window(), IDOK, text, 64);
    EXPECT_STREQ(c.okText, text);
    if (!c.cancelShown) {
      RECT ok;
      GetWindowRect(GetDlgItem(dialog.Window(), IDOK), &ok);
      RECT cancel;
      GetWindowRect(GetDlgItem(dialog.Window(), IDCANCEL), &cancel);
      EXPECT_EQ(cancel.left, ok.left);  // OK takes Cancel's place
    }
  }
}

// A modal skin dialog that presses Enter on its focused button once it runs.
class EnterPressingDialog : public CQzErrorLogDlg {
 public:
  using CQzErrorLogDlg::CQzErrorLogDlg;
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    const INT_PTR result = CQzErrorLogDlg::DlgProc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
      HWND ok = GetDlgItem(dialog, IDOK);
      PostMessageW(ok, WM_KEYDOWN, VK_RETURN, 0);
      PostMessageW(ok, WM_KEYUP, VK_RETURN, 0);
    }
    return result;
  }
};

TEST_F(LogFixture, EnterInTheSkinDialogEndsItWithCancelWhileErrorsAreListedElseOk) {
  EnterPressingDialog withWarning(&log, kErrorLogDlgSkin);
  Add(QZERRORLOG_WARNING, L"w1");
  EXPECT_EQ(IDOK, withWarning.DoModal(parent.Window(), nullptr));
  Add(QZERRORLOG_ERROR, L"e1");
  EnterPressingDialog withError(&log, kErrorLogDlgSkin);
  EXPECT_EQ(IDCANCEL, withError.DoModal(parent.Window(), nullptr));
  EXPECT_EQ(nullptr, withError.LogControl());  // destroyed with the dialog
}

}  // namespace

namespace {

RECT RectIn(HWND window, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The dialog resized as the user drags its frame: the log control's list
// keeps its margins on all four sides, the toolbar its size a pixel from the
// top right and the filter its place and size, with the filter shown or not.
TEST_F(LogFixture, ResizingKeepsTheListsMarginsTheToolbarAtTheTopRightAndTheFilterInPlace) {
  Add(QZERRORLOG_ERROR, L"e1");
  const ErrorLogDlgConfig withoutFilter = {33062, 33060, 33058, 2, 0, QZLOGCTL_HELP_BUTTON | QZLOGCTL_COPY_BUTTON};
  for (const ErrorLogDlgConfig* config : {&kErrorLogDlgSkin, &withoutFilter}) {
    CQzErrorLogDlg dialog(&log, *config);
    ASSERT_EQ(S_OK, dialog.Create(parent.Window(), nullptr));
    HWND control = dialog.LogControl()->Window();
    HWND list = dialog.LogControl()->List();
    HWND filter = GetDlgItem(control, IDC_LOG_FILTER);
    const bool filterShown = (config->logControlFlags & QZLOGCTL_FILTER) != 0;
    EXPECT_EQ(filterShown, Shown(filter));
    EXPECT_EQ(filterShown, Shown(GetDlgItem(control, IDC_LOG_FILTER_LABEL)));
    RECT client{};
    GetClientRect(control, &client);
    const RECT listBefore = RectIn(control, list), filterBefore = RectIn(control, filter);
    const RECT toolbarBefore = RectIn(control, dialog.LogControl()->Toolbar());
    EXPECT_EQ(1, client.right - toolbarBefore.right);
    EXPECT_EQ(1, toolbarBefore.top);
    EXPECT_GE(listBefore.top, toolbarBefore.bottom) << "the list starts below the toolbar";
    // The template puts the list against the control's right and bottom edges.
    EXPECT_EQ(client.right, listBefore.right);
    EXPECT_EQ(client.bottom, listBefore.bottom);

    constexpr int kGrowX = 170, kGrowY = 90;
    RECT outer{};
    GetWindowRect(dialog.Window(), &outer);
    SetWindowPos(dialog.Window(), nullptr, 0, 0, outer.right - outer.left + kGrowX, outer.bottom - outer.top + kGrowY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT grown{};
    GetClientRect(control, &grown);
    ASSERT_GT(grown.right, client.right + kGrowX / 2) << "the dialog widens its log control";
    ASSERT_GT(grown.bottom, client.bottom + kGrowY / 2);
    const RECT listAfter = RectIn(control, list), filterAfter = RectIn(control, filter);
    const RECT toolbarAfter = RectIn(control, dialog.LogControl()->Toolbar());
    EXPECT_EQ(listBefore.left, listAfter.left);
    EXPECT_EQ(listBefore.top, listAfter.top);
    EXPECT_EQ(client.right - listBefore.right, grown.right - listAfter.right);
    EXPECT_EQ(client.bottom - listBefore.bottom, grown.bottom - listAfter.bottom);
    EXPECT_TRUE(EqualRect(&filterBefore, &filterAfter));
    EXPECT_EQ(1, grown.right - toolbarAfter.right);
    EXPECT_EQ(toolbarBefore.right - toolbarBefore.left, toolbarAfter.right - toolbarAfter.left);
    EXPECT_EQ(toolbarBefore.top, toolbarAfter.top);
    EXPECT_EQ(toolbarBefore.bottom, toolbarAfter.bottom);
    EXPECT_EQ(filterShown, Shown(filter)) << "a layout keeps the filter shown or hidden";
  }
}

}  // namespace
