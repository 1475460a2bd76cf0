/*
 * Builds a DLGTEMPLATE in a growing vector of 16-bit words. The constructors write the header
 * through Begin, and AddItem and Add then append control records through PutItem. The item count
 * lives inside the header and rises after each complete record, so the words form a readable
 * template between calls. A failed allocation or a refused item sets failed_ for good: later items
 * are ignored and Template returns null.
 */
#include "ui/dialogtemplatebuilder.h"

#include <new>

namespace {
// Word offsets in the DLGTEMPLATE header: style (2 words), exStyle (2), cdit.
constexpr size_t kItemCountWord = 4;
constexpr WORD kMaxItems = 255;
constexpr WORD kFontPoints = 8;
constexpr wchar_t kFontFace[] = L"MS Shell Dlg";
}  // namespace

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, DWORD exStyle) {
  // Begin writes font fields only with DS_SETFONT, and the dialog manager reads them only with it,
  // so this form clears the bit.
  Begin(style & ~static_cast<DWORD>(DS_SETFONT), exStyle, 0, 0, nullptr);
}

DialogTemplateBuilder::DialogTemplateBuilder(DWORD style, short width, short height, const wchar_t* title) {
  Begin(style | DS_SETFONT, 0, width, height, title);
}

void DialogTemplateBuilder::Begin(DWORD style, DWORD exStyle, short width, short height, const wchar_t* title) {
  try {
    words_.reserve(64);
    PutDword(style);
    PutDword(exStyle);
    PutWord(0);  // items
    PutWord(0);  // x
    PutWord(0);  // y
    PutWord(static_cast<WORD>(width));
    PutWord(static_cast<WORD>(height));
    PutWord(0);  // no menu
    PutWord(0);  // the default dialog class
    PutText(title);
    if (style & DS_SETFONT) {
      PutWord(kFontPoints);
      PutText(kFontFace);
    }
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void DialogTemplateBuilder::AlignToDword() {
  // Item records start on a DWORD boundary: after 13 words one zero is added and the record begins
  // at word 14.
  if (words_.size() % 2) words_.push_back(0);
}
void DialogTemplateBuilder::PutWord(WORD value) { words_.push_back(value); }
void DialogTemplateBuilder::PutDword(DWORD value) {
  words_.push_back(LOWORD(value));
  words_.push_back(HIWORD(value));
}
void DialogTemplateBuilder::PutText(const wchar_t* text) {
  // A null text writes just the terminator and so reads as an empty string.
  for (const wchar_t* c = text; c && *c; ++c) words_.push_back(static_cast<WORD>(*c));
  words_.push_back(0);
}

void DialogTemplateBuilder::PutItem(const wchar_t* className, const wchar_t* text, WORD id, DWORD style,
                                    DWORD exStyle, short x, short y, short width, short height) {
  if (failed_) return;
  // The count word exists here, because a header that could not be written has already set
  // failed_.
  if (!className || words_[kItemCountWord] >= kMaxItems) {
    failed_ = true;
    return;
  }
  try {
    AlignToDword();
    PutDword(style);
    PutDword(exStyle);
    PutWord(static_cast<WORD>(x));
    PutWord(static_cast<WORD>(y));
    PutWord(static_cast<WORD>(width));
    PutWord(static_cast<WORD>(height));
    PutWord(id);
    PutText(className);
    PutText(text);
    PutWord(0);  // no creation data
    // Counted last, so a record cut short by a failed allocation stays out of the count.
    ++words_[kItemCountWord];
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void DialogTemplateBuilder::AddItem(const wchar_t* className, WORD id, DWORD style, DWORD exStyle) {
  PutItem(className, nullptr, id, style, exStyle, 0, 0, 0, 0);
}

void DialogTemplateBuilder::Add(const wchar_t* className, const wchar_t* text, WORD id, DWORD style, short x, short y,
                                short width, short height, DWORD exStyle) {
  PutItem(className, text, id, style | WS_CHILD, exStyle, x, y, width, height);
}

const DLGTEMPLATE* DialogTemplateBuilder::Template() const {
  if (failed_ || words_.empty()) return nullptr;
  return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}
