/*
 * Works on plain strings and offsets, without any window: the caller passes the pane's text and
 * selection and gets back offsets or a word. Offsets out of order or past the text's end give an
 * empty result.
 */
#include "scripting/editor/scriptsearch.h"

namespace {

bool IsWordChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L'$';
}

}  // namespace

ScriptSearchHit ScriptSearch_Find(const std::wstring& text, const std::wstring& what, size_t selectionStart,
                                  size_t selectionEnd, bool forward) {
  ScriptSearchHit hit;
  if (what.empty() || selectionStart > selectionEnd || selectionEnd > text.size()) return hit;
  size_t at = std::wstring::npos;
  if (forward) {
    at = text.find(what, selectionEnd);
  } else if (selectionStart > 0) {
    // rfind limits where a match begins, not where it ends, so a hit may overlap the selection:
    // "aa" in "aaaa" with 2 to 4 selected is found at 1 to 3.
    at = text.rfind(what, selectionStart - 1);
  }
  if (at == std::wstring::npos) return hit;
  hit.found = true;
  hit.start = at;
  hit.end = at + what.size();
  return hit;
}

std::wstring ScriptSearch_LikeThis(const std::wstring& text, size_t selectionStart, size_t selectionEnd) {
  if (selectionStart > selectionEnd || selectionEnd > text.size()) return std::wstring();
  if (selectionStart < selectionEnd) {
    std::wstring selected = text.substr(selectionStart, selectionEnd - selectionStart);
    const size_t lineBreak = selected.find_first_of(L"\r\n");
    if (lineBreak != std::wstring::npos) selected.resize(lineBreak);
    if (selected.size() > kScriptSearchMaxChars) selected.resize(kScriptSearchMaxChars);
    return selected;
  }
  // Grows both ways from the caret: in "foo bar", caret 3 gives "foo" and caret 4 gives "bar".
  size_t start = selectionStart, end = selectionStart;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  std::wstring word = text.substr(start, end - start);
  if (word.size() > kScriptSearchMaxChars) word.resize(kScriptSearchMaxChars);
  return word;
}
