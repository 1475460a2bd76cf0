// An error box in place of the system's for tests: it answers through the
// function it is made with (what the test counts or keeps of the box).
#pragma once

#include <functional>
#include <utility>

#include "kernel/ui/qzerrorbox.h"

class FakeErrorBox final : public IQzErrorBox {
 public:
  using Answer = std::function<int(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style)>;
  explicit FakeErrorBox(Answer answer) : answer_(std::move(answer)) {}
  int Show(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) override {
    return answer_(owner, caption, text, style);
  }

 private:
  Answer answer_;
};
