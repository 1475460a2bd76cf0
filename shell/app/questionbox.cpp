#include "shell/app/questionbox.h"

#include <string>

#include "kernel/text/qzlang.h"
#include "kernel/base/qzservice.h"
#include "shell/app/programstate.h"

namespace {

int DefaultAnswer(UINT style) {
  const UINT buttons = style & MB_TYPEMASK;
  const bool second = (style & MB_DEFMASK) == MB_DEFBUTTON2;
  switch (buttons) {
    case MB_YESNO:
      return second ? IDNO : IDYES;
    case MB_YESNOCANCEL:
      return (style & MB_DEFMASK) == MB_DEFBUTTON3 ? IDCANCEL : second ? IDNO : IDYES;
    case MB_OKCANCEL:
      return second ? IDCANCEL : IDOK;
    default:
      return IDOK;
  }
}

// Without an installed question box: the message box, or the default
// button's answer in no-window mode.
struct MessageQuestionBox final : IQuestionBox {
  int Ask(HWND owner, UINT, const wchar_t* text, UINT style) override {
    if (App_HasFlag(APPF_NO_WINDOW)) return DefaultAnswer(style);
    const wchar_t* title = g_appState.title[0] ? g_appState.title : kProductName;
    return MessageBoxW(owner, text, title, style);
  }
};
QzService<IQuestionBox, MessageQuestionBox> g_box;

}  // namespace

int App_AskQuestion(HWND owner, UINT stringId, UINT style) {
  return App_AskQuestionAbout(owner, stringId, nullptr, style);
}

int App_AskQuestionAbout(HWND owner, UINT stringId, const wchar_t* subject, UINT style) {
  std::wstring text = QzGetString(nullptr, stringId);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, subject ? subject : L"");
  return g_box->Ask(owner, stringId, text.c_str(), style);
}

IQuestionBox* App_InstallQuestionBox(IQuestionBox* box) { return g_box.Install(box); }

BOOL App_InstalledBoxAnswers(UINT stringId, UINT style, int* answer) {
  IQuestionBox* box = g_box.Installed();
  if (!box || !answer) return FALSE;
  *answer = box->Ask(nullptr, stringId, QzGetString(nullptr, stringId), style);
  return TRUE;
}
