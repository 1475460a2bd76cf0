/*
 * Turns the bytes of an edit list into lines, lines into tokens, and tokens into flags, numbers
 * and times. A cursor moves through the bytes a line at a time; EdlTokens copies each line and
 * splits that copy in place, so its tokens live as long as it does. The converters accept a null
 * token and give zero or false for it.
 */
#include "interchange/edl/edltext.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <limits>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }
constexpr double kEdlTextUnitsPerMillisecond = 10000.0;

}  // namespace

// A line that cannot be converted comes back empty with true, and the cursor still moves on, so a
// reading loop ends.
bool EdlText_ReadLine(EdlTextCursor* cursor, std::wstring* line) {
  line->clear();
  if (!cursor || cursor->at >= cursor->end || *cursor->at == 0) return false;
  const char* start = cursor->at;
  const char* p = start;
  while (p < cursor->end && *p != '\r' && *p != '\n' && *p != 0) ++p;
  const int bytes = static_cast<int>(p - start);
  if (bytes > 0) {
    const int chars = MultiByteToWideChar(CP_ACP, 0, start, bytes, nullptr, 0);
    if (chars > 0) {
      line->resize(static_cast<size_t>(chars));
      MultiByteToWideChar(CP_ACP, 0, start, bytes, line->data(), chars);
    }
  }
  while (p < cursor->end && (*p == '\r' || *p == '\n')) ++p;
  cursor->at = p;
  return true;
}

// For `"a;b" c` the token becomes `a;b` and the result points at `c`.
wchar_t* EdlText_NextToken(wchar_t* text, bool keepSemicolons) {
  if (!text || !*text) return nullptr;
  // The token is compacted in place: quotes are dropped as the scan passes them.
  wchar_t* read = text;
  wchar_t* write = text;
  bool quoted = false;
  for (;;) {
    const wchar_t c = *read;
    if (c == 0) break;
    if (c == L'"') {
      ++read;
      if (!quoted) {
        quoted = true;
      } else if (*read == L'"') {
        *write++ = *read++;  // a doubled quote is one literal quote
      } else {
        quoted = false;
      }
      continue;
    }
    const bool blank = IsBlank(c);
    const bool semicolon = c == L';';
    if (quoted && (blank || semicolon)) {
      while (*read && (IsBlank(*read) || *read == L';')) *write++ = *read++;
      continue;
    }
    if (blank || (semicolon && !keepSemicolons)) break;
    *write++ = *read++;
  }
  // Steps over the delimiter first: without dropped quotes, the terminator lands on that very
  // character and would stop the skipping loop.
  if (*read) ++read;
  *write = 0;
  while (*read && (IsBlank(*read) || *read == L';')) ++read;
  return read;
}

// `next` points into this object's own `text`, so a copied object would go on reading the
// original's buffer.
EdlTokens::EdlTokens(const std::wstring& line, bool keepSemicolons) : text(line), keep(keepSemicolons) {
  next = text.data();
  while (*next && IsBlank(*next)) ++next;
}

const wchar_t* EdlTokens::Take() {
  if (!next || !*next) return nullptr;
  // Kept before the split, which compacts the token at this same address.
  wchar_t* token = next;
  next = EdlText_NextToken(next, keep);
  return token;
}

bool EdlText_IsTrue(const wchar_t* token) { return token && wcscmp(token, L"TRUE") == 0; }

int EdlText_MediaType(const wchar_t* token) {
  if (!token) return 0;
  if (wcscmp(token, L"AUDIO") == 0) return 2;
  if (wcscmp(token, L"VIDEO") == 0) return 3;
  return 0;
}

const char* EdlText_BoolWord(bool flag) { return flag ? "TRUE" : "FALSE"; }

long EdlText_Long(const wchar_t* token) {
  if (!token) return 0;
  const wchar_t* p = token;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  int64_t value = 0;
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  while (*p >= L'0' && *p <= L'9') {
    value = value * 10 + (*p++ - L'0');
    // Clamping at each digit keeps the next multiplication by ten inside 64 bits.
    if (value > kLimit) value = kLimit;
  }
  return static_cast<long>(negative ? -value : value);
}

double EdlText_Double(const wchar_t* token) {
  if (!token) return 0.0;
  wchar_t* end = nullptr;
  const double value = wcstod(token, &end);
  if (end == token || !std::isfinite(value)) return 0.0;
  return value;
}

int64_t EdlText_MillisecondsToUnits(double milliseconds) {
  const double units = std::trunc(milliseconds * kEdlTextUnitsPerMillisecond);
  constexpr double kMax = 9.2e18;
  // The negated comparison also catches NaN, which ends up as 0. In the normal case 1.23456 ms
  // gives 12345 units.
  if (!(units < kMax)) return units > 0 ? static_cast<int64_t>(kMax) : 0;
  if (!(units > -kMax)) return -static_cast<int64_t>(kMax);
  return static_cast<int64_t>(units);
}
