// The script editor's search: a case-sensitive plain text, found forward
// from the selection's end or backward before its start, never wrapping
// past the first or last line; and the word at the caret that the "like
// this" searches look for.
#pragma once

#include <cstddef>
#include <string>

// The search text's longest length (the find dialog's edit holds as many).
inline constexpr size_t kScriptSearchMaxChars = 260;

struct ScriptSearchHit {
  bool found = false;
  size_t start = 0, end = 0;
};

// Forward: the first match at or after `selectionEnd`; backward: the last
// match that begins before `selectionStart`. An empty search text finds nothing.
ScriptSearchHit ScriptSearch_Find(const std::wstring& text, const std::wstring& what, size_t selectionStart,
                                  size_t selectionEnd, bool forward);

// What a "like this" search looks for: the selection when there is one
// (up to its first line break, at most kScriptSearchMaxChars), else the word
// of 0-9, A-Z, a-z, "_" and "$" at or just before the caret; empty when the
// caret touches no such word.
std::wstring ScriptSearch_LikeThis(const std::wstring& text, size_t selectionStart, size_t selectionEnd);
