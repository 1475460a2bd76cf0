/*
 * Skips a fixed prefix by returning a pointer into the caller's own string, without copying.
 */
#include "model/core/fxname.h"

namespace {
constexpr wchar_t kMakerPrefix[] = L"Ulvo ";
constexpr int kMakerPrefixLength = 5;
}  // namespace

const wchar_t* FxName_StripMakerPrefix(const wchar_t* name, const wchar_t** outStart) {
  const wchar_t* start = name;
  if (name && lstrlenW(name) > kMakerPrefixLength) {
    int i = 0;
    while (i < kMakerPrefixLength && name[i] == kMakerPrefix[i]) ++i;
    if (i == kMakerPrefixLength) {
      // The last character stays even when it is a blank, so the result is not empty.
      start = name + kMakerPrefixLength;
      while (*start == L' ' && start[1]) ++start;
    }
  }
  if (outStart) *outStart = start;
  return start;
}
