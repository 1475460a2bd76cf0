// The message boxes of the tests: every text shown is kept, and the answers
// given come from a queue (OK, or Yes for a question, once it is empty).
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"

class TestBoxes : public IQzErrorBox {
 public:
  TestBoxes() { previous_ = QzErrorHandler_InstallBox(this); }
  ~TestBoxes() { QzErrorHandler_InstallBox(previous_); }
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT style) override {
    texts.push_back(text ? text : L"");
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    const UINT buttons = style & MB_TYPEMASK;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
  }
  // Whether a box showed a text holding `part`.
  bool Saw(const std::wstring& part) const {
    for (const std::wstring& t : texts)
      if (t.find(part) != std::wstring::npos) return true;
    return false;
  }
  std::vector<std::wstring> texts;
  std::deque<int> answers;

 private:
  IQzErrorBox* previous_ = nullptr;
};

inline std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}
