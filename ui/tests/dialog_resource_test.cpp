// Dialogs made from the test program's .rc templates, driven as a user drives
// them: keys typed into an edit, clicks on a check box and on OK, a Tab that
// the application's modal loop hands to the dialog manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "ui/dialog.h"
#include "ui/tests/uitestwindows.h"

namespace {

constexpr UINT kFormTemplate = 202;
constexpr int kEdit = 110, kCheck = 111;

void PostClick(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  PostMessageW(control, WM_LBUTTONUP, 0, centre);
}

void PostText(HWND edit, const wchar_t* text) {
  for (const wchar_t* c = text; *c; ++c) PostMessageW(edit, WM_CHAR, *c, 1);
}

// Types, ticks the check box and presses OK once it is shown; keeps what the
// controls held when OK ended it.
class FormDialog : public CQzDialog {
 public:
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) {
      runningAtInit = ModalDialogStack_Contains(GetModuleHandleW(nullptr), kFormTemplate);
      ownerEnabledAtInit = Owner() && IsWindowEnabled(Owner());
      if (g_pQzApp) hidingAtInit = static_cast<CQzApp*>(g_pQzApp)->HidingDialog();
      PostText(GetDlgItem(dialog, kEdit), L"Take 3");
      PostClick(GetDlgItem(dialog, kCheck));
      if (pressTab) PostMessageW(GetDlgItem(dialog, kEdit), WM_KEYDOWN, VK_TAB, 1);
      PostClick(GetDlgItem(dialog, IDOK));
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
      wchar_t buffer[64] = {};
      GetDlgItemTextW(dialog, kEdit, buffer, 64);
      text = buffer;
      checked = IsDlgButtonChecked(dialog, kCheck) == BST_CHECKED;
      focusAtOk = GetDlgCtrlID(GetFocus());
      ownerEnabledAtOk = Owner() && IsWindowEnabled(Owner());
    }
    return CQzDialog::DlgProc(dialog, message, wParam, lParam);
  }
  BOOL LoopFilter(MSG* msg, int phase) override {
    phases.push_back(phase);
    if (g_pQzApp) hidingInLoop = static_cast<CQzApp*>(g_pQzApp)->HidingDialog() == Window();
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) tabPhase = phase;
    return TRUE;
  }
  bool pressTab = false;
  bool runningAtInit = false, ownerEnabledAtInit = true, ownerEnabledAtOk = true, checked = false;
  HWND hidingAtInit = nullptr;
  bool hidingInLoop = false;
  std::wstring text;
  int focusAtOk = 0, tabPhase = -1;
  std::vector<int> phases;
};

TEST(DialogFromResource, ModalDialogTakesTypedTextAndClicksAndEndsWithOk) {
  RecordingParent owner;
  FormDialog dialog;
  EXPECT_EQ(IDOK, dialog.DoModal(kFormTemplate, owner.Window()));
  EXPECT_TRUE(dialog.runningAtInit);
  EXPECT_FALSE(ModalDialogStack_IsAnyRunning());
  EXPECT_EQ(L"Take 3", dialog.text);
  EXPECT_TRUE(dialog.checked);
  EXPECT_EQ(nullptr, dialog.Window());
  EXPECT_TRUE(IsWindowEnabled(owner.Window()));
}

TEST(DialogFromResource, MissingTemplateFailsCleanly) {
  CQzDialog dialog;
  EXPECT_EQ(-1, dialog.DoModal(4242, nullptr));
  EXPECT_EQ(Dialog_CreationFailed(), dialog.Create(4242, nullptr, 0));
  EXPECT_FALSE(ModalDialogStack_IsAnyRunning());
  SIZE size{7, 7};
  EXPECT_EQ(S_OK, dialog.GetTemplateSize(kFormTemplate, nullptr, &size));
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(Dialog_CreationFailed(), dialog.GetTemplateSize(4242, nullptr, &size));
  EXPECT_EQ(0, size.cx);
}

TEST(DialogFromResource, ModelessDialogRunsInTheApplicationsModalLoop) {
  RecordingParent owner;
  CQzApp application;
  HWND before = reinterpret_cast<HWND>(0x1234);
  application.SetHidingDialog(before);
  FormDialog dialog;
  dialog.pressTab = true;
  EXPECT_EQ(S_OK, dialog.RunModeless(kFormTemplate, owner.Window(), &application));
  // The owner was disabled while it ran and is enabled again.
  EXPECT_FALSE(dialog.ownerEnabledAtOk);
  EXPECT_TRUE(IsWindowEnabled(owner.Window()));
  // The loop handed the dialog's keys to the dialog manager: Tab moved the focus on.
  EXPECT_TRUE(dialog.hidingInLoop) << "the loop's dialog manager serves this dialog";
  EXPECT_EQ(QZMODAL_DIALOGMESSAGE, dialog.tabPhase);
  EXPECT_NE(kEdit, dialog.focusAtOk);
  EXPECT_EQ(L"Take 3", dialog.text);
  EXPECT_TRUE(dialog.checked);
  EXPECT_EQ(before, application.HidingDialog()) << "the previous hiding dialog is back";
  EXPECT_EQ(nullptr, dialog.Window());
  bool peeked = false;
  for (int phase : dialog.phases) peeked |= phase == QZMODAL_PEEK;
  EXPECT_TRUE(peeked);
}

TEST(DialogFromResource, ASecondModelessRunBehavesLikeTheFirst) {
  RecordingParent owner;
  CQzApp application;
  for (int run = 0; run < 2; ++run) {
    FormDialog dialog;
    EXPECT_EQ(S_OK, dialog.RunModeless(kFormTemplate, owner.Window(), &application)) << run;
    EXPECT_EQ(L"Take 3", dialog.text) << run;
    EXPECT_EQ(nullptr, application.HidingDialog()) << run;
  }
}

}  // namespace
