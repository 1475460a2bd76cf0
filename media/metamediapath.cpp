/*
 * Recognises pseudo-media paths and splits them into kind, name and number. Parsing walks one
 * pointer forward: the kind word up to the backslash, the braced name, then the first
 * parenthesised number after it. Text after that number is ignored.
 */
#include "media/metamediapath.h"

namespace {

constexpr wchar_t kPrefix[] = L"META:\\";
constexpr int kPrefixChars = 6;

struct KindWord {
  int32_t kind;
  const wchar_t* word;
};
const KindWord kKinds[] = {
    {kMetaMediaGenerator, L"Video Generator"},
    {kMetaMediaImageSequence, L"Image Sequence"},
    {kMetaMediaSubClip, L"SubClip"},
};

// The first `length` characters of the two texts are equal (case-sensitive).
bool SameStart(const wchar_t* a, const wchar_t* b, int length) {
  for (int i = 0; i < length; ++i)
    if (a[i] != b[i] || !b[i]) return false;
  return true;
}

}  // namespace

BOOL IsMetaMediaPath(const wchar_t* path) {
  if (!path) return FALSE;
  // A shorter path differs at its terminator, which ends the loop before reading past it.
  for (int i = 0; i < kPrefixChars; ++i)
    if (path[i] != kPrefix[i]) return FALSE;
  return TRUE;
}

HRESULT MetaMediaPath_Parse(const wchar_t* path, MetaMediaDescriptor* descriptor) {
  if (!path || !descriptor) return E_POINTER;
  *descriptor = {};
  if (!IsMetaMediaPath(path)) return E_INVALIDARG;
  const wchar_t* word = path + kPrefixChars;
  const wchar_t* slash = word;
  while (*slash && *slash != L'\\') ++slash;
  if (!*slash) return E_INVALIDARG;
  const int length = static_cast<int>(slash - word);
  for (const KindWord& entry : kKinds)
    if (length > 0 && length <= lstrlenW(entry.word) && SameStart(word, entry.word, length)) {
      descriptor->kind = entry.kind;
      break;
    }
  // Kinds start at 1, so the 0 from clearing means that no word matched.
  if (!descriptor->kind) return E_INVALIDARG;

  // The name: generated media keep their braces; the others lose the outer pair.
  const wchar_t* body = slash + 1;
  const wchar_t* p = body;
  if (descriptor->kind == kMetaMediaGenerator) {
    while (*p && *p != L'}') ++p;
    if (*p) ++p;
    // The count includes the terminator, so at most 259 characters are kept.
    lstrcpynW(descriptor->name, body, static_cast<int>(p - body) + 1 > 260 ? 260 : static_cast<int>(p - body) + 1);
  } else {
    if (*p) ++p;
    const wchar_t* start = p;
    int depth = 1;
    while (*p) {
      if (*p == L'{') ++depth;
      // A sub-clip's name may itself hold braces, so they are balanced: "{a{b}c} (7)" gives
      // "a{b}c" and 7. For an image sequence the first closing brace ends the name.
      if (*p == L'}' && (descriptor->kind != kMetaMediaSubClip || --depth <= 0)) break;
      ++p;
    }
    const int chars = static_cast<int>(p - start);
    lstrcpynW(descriptor->name, start, chars + 1 > 260 ? 260 : chars + 1);
  }
  while (*p && *p != L'(') ++p;
  // Without a parenthesis the number stays 0 and the parse still succeeds.
  if (*p == L'(') {
    ++p;
    bool negative = *p == L'-';
    if (negative) ++p;
    int64_t number = 0;
    while (*p >= L'0' && *p <= L'9') number = number * 10 + (*p++ - L'0');
    descriptor->number = negative ? -number : number;
  }
  return S_OK;
}
