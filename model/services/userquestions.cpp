#include "model/services/userquestions.h"

#include "kernel/base/qzservice.h"

namespace {

// What the model gets without an installed implementation: the cautious
// answer of the question's buttons, and no error box.
struct QuietQuestions final : IModelQuestions {
  int Ask(const wchar_t*, UINT style) override {
    switch (style & MB_TYPEMASK) {
      case MB_YESNO:
      case MB_YESNOCANCEL:
        return IDNO;
      case MB_OK:
        return IDOK;
      default:
        return IDCANCEL;
    }
  }
  void ShowError(UINT, UINT, HRESULT, const wchar_t*) override {}
};

QzService<IModelQuestions, QuietQuestions> g_questions;

}  // namespace

IModelQuestions* ModelServices_SetQuestions(IModelQuestions* service) { return g_questions.Install(service); }

int ModelQuestions_Ask(const wchar_t* text, UINT style) { return g_questions->Ask(text, style); }

void ModelQuestions_ShowError(UINT style, UINT operation, HRESULT code, const wchar_t* subject) {
  g_questions->ShowError(style, operation, code, subject);
}
