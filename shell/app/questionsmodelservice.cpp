#include "shell/app/questionsmodelservice.h"

#include "kernel/ui/qzerrorbox.h"

namespace {

// Through the kernel's boxes, so that unattended runs and tests that put a
// box of their own in place of the system's answer here too.
class ShellQuestions final : public IModelQuestions {
 public:
  int Ask(const wchar_t* text, UINT style) override { return QzErrorHandler_ShowText(nullptr, nullptr, text, style); }
  void ShowError(UINT style, UINT operation, HRESULT code, const wchar_t* subject) override {
    QzErrorHandler_MsgBox(nullptr, style, operation, code, subject, 0);
  }
};

}  // namespace

IModelQuestions* Questions_ModelService() {
  static ShellQuestions questions;
  return &questions;
}
