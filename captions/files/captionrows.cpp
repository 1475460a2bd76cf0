/*
 * Decodes a CEA-608 record to marked-up text, splits it at the row breaks and joins the trimmed
 * rows that are left. A record that cannot be decoded gives an empty string.
 */
#include "captions/files/captionrows.h"

#include <cstdlib>
#include <cwchar>

namespace CCLib {

namespace {
constexpr wchar_t kRowBreak[] = L"[br]";
}  // namespace

std::wstring CaptionRecord_PlainRows(const CaptionData& record) {
  wchar_t* text = nullptr;
  int32_t count = 0;
  if (FAILED(CC608_DataToText(&record, &text, &count)) || !text) return std::wstring();
  const std::wstring joined(text, static_cast<size_t>(count));
  free(text);
  std::wstring plain, row;
  // "  HELLO [br][br]WORLD" becomes "HELLO\nWORLD": a row of blanks only adds neither text nor
  // line break.
  auto endRow = [&]() {
    const size_t a = row.find_first_not_of(L' '), b = row.find_last_not_of(L' ');
    if (a != std::wstring::npos) {
      if (!plain.empty()) plain += L'\n';
      plain += row.substr(a, b - a + 1);
    }
    row.clear();
  };
  const size_t breakChars = wcslen(kRowBreak);
  for (size_t i = 0; i < joined.size();) {
    if (joined.compare(i, breakChars, kRowBreak) == 0) {
      endRow();
      i += breakChars;
    } else {
      row += joined[i++];
    }
  }
  // The last row has no break after it, so it is ended here.
  endRow();
  return plain;
}

}  // namespace CCLib
