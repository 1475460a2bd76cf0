// Options > Customize Keyboard: the keyboard dialog over the frame, and the
// answers the frame's tests give in its place.
#pragma once

#include <windows.h>

// Answers the keyboard dialog in its place (the frame's tests): returns what
// the dialog would (1 OK, 2 Cancel, -1 not made). Installing null brings the
// dialog back; the answers replaced are returned.
struct IKeyboardDialogAnswers {
  virtual INT_PTR AnswerKeyboardDialog(HWND owner) = 0;

 protected:
  ~IKeyboardDialogAnswers() = default;
};
IKeyboardDialogAnswers* KeyboardDialog_InstallAnswers(IKeyboardDialogAnswers* answers);
