/*
 * Packs a dialog template as 16-bit words in the order Windows reads it: header, menu, class,
 * title and font, then one block for each control added. The pointer from Get holds only until the
 * next Add, which may move the data.
 */
#include "ui/dialogtemplate.h"

#include <cstring>

namespace {
constexpr WORD kFontPoints = 8;
constexpr wchar_t kFontFace[] = L"MS Shell Dlg";
}  // namespace

LaidOutDialogTemplate::LaidOutDialogTemplate(DWORD style, short width, short height, const wchar_t* title) {
  DLGTEMPLATE head{style | DS_SETFONT, 0, 0, 0, 0, width, height};
  data_.resize(sizeof(head) / sizeof(WORD));
  memcpy(data_.data(), &head, sizeof(head));
  AddWord(0);  // no menu
  AddWord(0);  // the dialog class
  AddText(title);
  AddWord(kFontPoints);
  AddText(kFontFace);
}

void LaidOutDialogTemplate::AddWord(WORD value) { data_.push_back(value); }

void LaidOutDialogTemplate::AddText(const wchar_t* text) {
  for (const wchar_t* c = text ? text : L""; *c; ++c) data_.push_back(static_cast<WORD>(*c));
  data_.push_back(0);
}

void LaidOutDialogTemplate::AlignToDword() {
  // Each item must start on a 4-byte boundary: 23 words, or 46 bytes, are padded to 24.
  if (data_.size() % 2) data_.push_back(0);
}

void LaidOutDialogTemplate::Add(const wchar_t* className, const wchar_t* text, WORD id, DWORD style, short x, short y,
                                short width, short height, DWORD exStyle) {
  AlignToDword();
  DLGITEMTEMPLATE item{style | WS_CHILD, exStyle, x, y, width, height, id};
  const size_t at = data_.size();
  data_.resize(at + sizeof(item) / sizeof(WORD));
  memcpy(data_.data() + at, &item, sizeof(item));
  AddText(className);
  AddText(text);
  AddWord(0);  // no creation data
  // Taken only after the appends, since growing the vector can move the header.
  auto* head = reinterpret_cast<DLGTEMPLATE*>(data_.data());
  ++head->cdit;
}
