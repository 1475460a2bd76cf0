#include "shell/app/questionsmodelservice.h"

#include "kernel/ui/qzerrorbox.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"

namespace {

// A box of a worker thread: no owner, but on top (kernel/ui/qzerrorbox.h).
const HWND kWorkerBoxOwner = reinterpret_cast<HWND>(-1);

// The window the user works in owns the box, so that it is disabled under
// it: on the program's thread its active window (a dialog the question came
// from), else the frame; a worker's box has none and comes on top.
HWND QuestionOwner() {
  if (!App_IsGuiThread()) return kWorkerBoxOwner;
  HWND active = GetActiveWindow();
  return active ? active : Frame_GetWindow();
}

// Through the kernel's boxes, so that unattended runs and tests that put a
// box of their own in place of the system's answer here too.
class ShellQuestions final : public IModelQuestions {
 public:
  int Ask(const wchar_t* text, UINT style) override {
    return QzErrorHandler_ShowText(QuestionOwner(), nullptr, text, style);
  }
  void ShowError(UINT style, UINT operation, HRESULT code, const wchar_t* subject) override {
    QzErrorHandler_MsgBox(QuestionOwner(), style, operation, code, subject, 0);
  }
};

}  // namespace

IModelQuestions* Questions_ModelService() {
  static ShellQuestions questions;
  return &questions;
}
