#include "shell/frame/aboutdialog.h"

#include <commctrl.h>

#include "kernel/base/qzservice.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

constexpr short kWidth = 300, kHeight = 210, kMargin = 7;
constexpr short kTabsHeight = kHeight - 3 * kMargin - 14;
constexpr short kPageTop = kMargin + 16, kPageHeight = kTabsHeight - 20;
constexpr short kButtonWidth = 50, kButtonHeight = 14;
const wchar_t* const kTabTitles[kAboutPageCount] = {L"Program", L"Components", L"CD/DVD Drives"};
const int kPageTexts[kAboutPageCount] = {IDC_ABOUT_PROGRAM, IDC_ABOUT_REPORT, IDC_ABOUT_DRIVES};

void ShowPage(HWND dialog, int page) {
  for (int i = 0; i < kAboutPageCount; ++i) ShowWindow(GetDlgItem(dialog, kPageTexts[i]), i == page ? SW_SHOW : SW_HIDE);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* d = reinterpret_cast<const AboutBoxDescription*>(lParam);
      HWND tabs = GetDlgItem(dialog, IDC_ABOUT_TABS);
      for (int i = 0; i < kAboutPageCount; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(kTabTitles[i]);
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
      }
      SetWindowTextW(dialog, d->title ? d->title : L"");
      SetDlgItemTextW(dialog, IDC_ABOUT_PROGRAM, d->programText ? d->programText : L"");
      SetDlgItemTextW(dialog, IDC_ABOUT_REPORT, d->report ? d->report : L"");
      SetDlgItemTextW(dialog, IDC_ABOUT_DRIVES, d->drivesText ? d->drivesText : L"");
      ShowPage(dialog, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == IDC_ABOUT_TABS && header->code == TCN_SELCHANGE) {
        ShowPage(dialog, static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

QzService<IAboutBoxAnswers> g_answers;

}  // namespace

IAboutBoxAnswers* AboutBox_InstallAnswers(IAboutBoxAnswers* answers) {
  IAboutBoxAnswers* previous = g_answers.Installed();
  g_answers.Install(answers);
  return previous;
}

int AboutBox_PageTextId(int page) { return page >= 0 && page < kAboutPageCount ? kPageTexts[page] : 0; }

INT_PTR AboutBox_Show(HWND owner, const AboutBoxDescription& description) {
  if (g_answers) return g_answers->AnswerAboutBox(description);
  DialogTemplateBuilder builder(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, kHeight, L"");
  builder.Add(WC_TABCONTROLW, L"", IDC_ABOUT_TABS, WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, kMargin, kMargin,
              kWidth - 2 * kMargin, kTabsHeight);
  constexpr DWORD kTextStyle = WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER;
  for (int i = 0; i < kAboutPageCount; ++i) {
    builder.Add(L"Edit", L"", static_cast<WORD>(kPageTexts[i]), kTextStyle, kMargin + 4, kPageTop,
                kWidth - 2 * kMargin - 8, kPageHeight);
  }
  builder.Add(L"Button", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - kMargin - kButtonWidth,
              kHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
  const DLGTEMPLATE* dialog = builder.Template();
  if (!dialog) return -1;
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, &AboutProc,
                                 reinterpret_cast<LPARAM>(&description));
}
