// The user's answers for tests: installed for the object's life in place of
// the shell's question and error boxes, it keeps what was asked and shown and
// answers every question with `answer`.
#pragma once

#include <string>
#include <vector>

#include "model/services/userquestions.h"

class FakeQuestions final : public IModelQuestions {
 public:
  struct Error {
    UINT operation;
    HRESULT code;
    std::wstring subject;
  };

  FakeQuestions() : previous_(ModelServices_SetQuestions(this)) {}
  ~FakeQuestions() { ModelServices_SetQuestions(previous_); }
  FakeQuestions(const FakeQuestions&) = delete;
  FakeQuestions& operator=(const FakeQuestions&) = delete;

  int Ask(const wchar_t* text, UINT style) override {
    asked.push_back(text ? text : L"");
    styles.push_back(style);
    return answer;
  }
  void ShowError(UINT, UINT operation, HRESULT code, const wchar_t* subject) override {
    errors.push_back(Error{operation, code, subject ? subject : L""});
  }

  int answer = IDNO;
  std::vector<std::wstring> asked;
  std::vector<UINT> styles;
  std::vector<Error> errors;

 private:
  IModelQuestions* previous_;
};
