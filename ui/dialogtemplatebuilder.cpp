#include "ui/dialogtemplatebuilder.h"

#include <new>

namespace {
constexpr size_t kItemCountWord = 4;  // cdit: after style (2 words) and exStyle (2 words)
constexpr WORD kMaxItems = 255;
}  // namespace

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, DWORD exStyle) {
  try {
    words_.reserve(64);
    PutDword(style & ~static_cast<DWORD>(DS_SETFONT));
    PutDword(exStyle);
    countIndex_ = words_.size();
    PutWord(0);  // items
    for (int i = 0; i < 4; ++i) PutWord(0);  // x, y, cx, cy
    PutWord(0);  // no menu
    PutWord(0);  // the default dialog class
    PutWord(0);  // no title
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  static_assert(kItemCountWord == 4);
}

void DialogTemplateBuilder::AlignToDword() {
  if (words_.size() % 2) words_.push_back(0);
}
void DialogTemplateBuilder::PutWord(WORD value) { words_.push_back(value); }
void DialogTemplateBuilder::PutDword(DWORD value) {
  words_.push_back(LOWORD(value));
  words_.push_back(HIWORD(value));
}
void DialogTemplateBuilder::PutText(const wchar_t* text) {
  for (const wchar_t* c = text; c && *c; ++c) words_.push_back(static_cast<WORD>(*c));
  words_.push_back(0);
}

void DialogTemplateBuilder::AddItem(const wchar_t* className, WORD id, DWORD style, DWORD exStyle) {
  if (failed_) return;
  if (!className || words_[countIndex_] >= kMaxItems) {
    failed_ = true;
    return;
  }
  try {
    AlignToDword();
    PutDword(style);
    PutDword(exStyle);
    for (int i = 0; i < 4; ++i) PutWord(0);
    PutWord(id);
    PutText(className);
    PutWord(0);  // no title
    PutWord(0);  // no creation data
    ++words_[countIndex_];
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

const DLGTEMPLATE* DialogTemplateBuilder::Template() const {
  if (failed_ || words_.empty()) return nullptr;
  return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}
