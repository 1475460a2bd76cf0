// What the model and the project files ask of the user: a question answered
// with a message box's buttons, and the error box of a failed operation. The
// shell shows them (shell/app/questionsmodelservice.cpp); start-up installs
// it; tests install a fake that answers (model/tests/fakequestions.h).
#pragma once

#include <windows.h>

struct IModelQuestions {
  // Asks `text` with the buttons of the message-box style `style` (MB_YESNO,
  // MB_OKCANCEL, ...) and returns the button chosen (IDYES, IDNO, ...).
  virtual int Ask(const wchar_t* text, UINT style) = 0;
  // Tells the user that the operation (language string id `operation`, its
  // "%s" filled with `subject`) failed with `code`, with the calling thread's
  // error details; `style` is the box's icon and buttons.
  virtual void ShowError(UINT style, UINT operation, HRESULT code, const wchar_t* subject) = 0;

 protected:
  ~IModelQuestions() = default;
};

// Installs the implementation (null takes it back) and returns the one it
// replaces. Without one no question is shown: it gets the cautious answer
// (IDNO when the buttons have No, else IDCANCEL when they have Cancel, else
// IDOK), and no error box is shown.
IModelQuestions* ModelServices_SetQuestions(IModelQuestions* service);

// Forward to the installed implementation.
int ModelQuestions_Ask(const wchar_t* text, UINT style);
void ModelQuestions_ShowError(UINT style, UINT operation, HRESULT code, const wchar_t* subject);
