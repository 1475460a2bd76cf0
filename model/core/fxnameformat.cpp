/*
 * Strips the prefix with FxName_StripMakerPrefix, then copies the rest whole or cuts it to fit.
 */
#include "model/core/fxnameformat.h"

#include "model/core/fxname.h"

int FxName_Format(const wchar_t* name, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!name) return 0;
  const wchar_t* start = FxName_StripMakerPrefix(name, nullptr);
  const int length = lstrlenW(start);
  if (length < size) {
    lstrcpynW(buffer, start, size);
    return length;
  }
  if (size < 4) {
    lstrcpynW(buffer, start, size);
    return size - 1;
  }
  // With size 8 this copies 4 characters; the dots make 7, plus the terminator.
  lstrcpynW(buffer, start, size - 3);
  lstrcatW(buffer, L"...");
  return size - 1;
}
