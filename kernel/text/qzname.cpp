/*
 * Copies and cleans a name in one pass, then trims its end; with a positive capacity the buffer is
 * terminated even when null is returned.
 */
#include "kernel/text/qzname.h"

wchar_t* QzPrepareName(const wchar_t* text, wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return nullptr;
  buffer[0] = 0;
  if (!text) return nullptr;
  while (*text == L' ' || *text == L'\t' || (*text > 0 && *text < 0x20)) ++text;
  int length = 0;
  for (; text[length] && length < capacity - 1; ++length) {
    wchar_t c = text[length];
    buffer[length] = c < 0x20 ? L' ' : c;
  }
  // The cut may have kept only half a pair.
  if (length > 0 && length == capacity - 1 && IS_HIGH_SURROGATE(buffer[length - 1])) --length;
  while (length > 0 && buffer[length - 1] == L' ') --length;
  buffer[length] = 0;
  return length ? buffer : nullptr;
}
