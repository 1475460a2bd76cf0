#include "shell/app/questionbox.h"

#include <string>

#include "kernel/text/qzlang.h"
#include "shell/app/programstate.h"

namespace {

QuestionHook g_hook{};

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

}  // namespace

int App_AskQuestion(HWND owner, UINT stringId, UINT style) {
  return App_AskQuestionAbout(owner, stringId, nullptr, style);
}

int App_AskQuestionAbout(HWND owner, UINT stringId, const wchar_t* subject, UINT style) {
  if (g_hook.hook) return g_hook.hook(g_hook.context, stringId, style);
  if (App_HasFlag(APPF_NO_WINDOW)) return DefaultAnswer(style);
  const wchar_t* title = g_appState.title[0] ? g_appState.title : kProductName;
  std::wstring text = QzGetString(nullptr, stringId);
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, subject ? subject : L"");
  return MessageBoxW(owner, text.c_str(), title, style);
}

QuestionHook App_SetQuestionHook(QuestionHook hook) {
  const QuestionHook previous = g_hook;
  g_hook = hook;
  return previous;
}

BOOL App_HookAnswersQuestion(UINT stringId, UINT style, int* answer) {
  if (!g_hook.hook || !answer) return FALSE;
  *answer = g_hook.hook(g_hook.context, stringId, style);
  return TRUE;
}
