// Questions put to the user (Yes/No boxes with a resource string), with a
// hook so that unattended runs and tests answer them.
#pragma once

#include <windows.h>

// Asks the question of resource string `stringId` (tokens expanded) with the
// MessageBox `style`; returns IDYES, IDNO, ... In no-window mode, and while
// no hook answers, the default button's answer is given without a box.
int App_AskQuestion(HWND owner, UINT stringId, UINT style);
// The same with the string's "%s" filled with `subject`.
int App_AskQuestionAbout(HWND owner, UINT stringId, const wchar_t* subject, UINT style);

// The hook answers instead of the box; null restores the box. Returns the
// hook that was installed.
typedef int (*QUESTIONHOOK)(void* context, UINT stringId, UINT style);
struct QuestionHook {
  QUESTIONHOOK hook;
  void* context;
};
QuestionHook App_SetQuestionHook(QuestionHook hook);
// For questions asked through a box of their own (a task dialog): 1 with the
// hook's answer in *answer while a hook is installed, else 0.
BOOL App_HookAnswersQuestion(UINT stringId, UINT style, int* answer);
