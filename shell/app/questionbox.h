// Questions put to the user (Yes/No boxes with a resource string), through an
// installed question box so that unattended runs and tests answer them.
#pragma once

#include <windows.h>

// Asks the question of resource string `stringId` (tokens expanded) with the
// MessageBox `style`; returns IDYES, IDNO, ... In no-window mode, and while
// no other question box is installed, the default button's answer is given
// without a box.
int App_AskQuestion(HWND owner, UINT stringId, UINT style);
// The same with the string's "%s" filled with `subject`.
int App_AskQuestionAbout(HWND owner, UINT stringId, const wchar_t* subject, UINT style);

// What asks the questions: the message box (the default button's answer in
// no-window mode), or a fake that answers in place of the user.
struct IQuestionBox {
  // `text` is the string with its "%s" filled.
  virtual int Ask(HWND owner, UINT stringId, const wchar_t* text, UINT style) = 0;

 protected:
  ~IQuestionBox() = default;
};
// Installs a question box in place of the message box (null takes it back);
// returns the one it replaces.
IQuestionBox* App_InstallQuestionBox(IQuestionBox* box);
// For questions asked through a box of their own (a task dialog): 1 with the
// installed question box's answer in *answer while one is installed, else 0.
BOOL App_InstalledBoxAnswers(UINT stringId, UINT style, int* answer);
