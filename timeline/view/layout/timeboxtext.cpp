/*
 * Writes times as clock text rounded to milliseconds and reads such text back with up to seven
 * fraction digits. The reader takes no sign, so a caller strips a leading minus first.
 */
#include "timeline/view/layout/timeboxtext.h"

#include <cstdio>
#include <cwchar>

namespace {

constexpr int64_t kUnitsPerMilli = 10000;
constexpr int kMaxFields = 3;
constexpr int kFractionDigits = 7;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

int TimeBoxText_Format(int64_t time, wchar_t* out, size_t capacity) {
  if (!out || capacity == 0) return 0;
  const bool negative = time < 0;
  // Negating as unsigned also gives the lowest int64 its magnitude.
  const uint64_t t = negative ? 0 - static_cast<uint64_t>(time) : static_cast<uint64_t>(time);
  // Rounding comes before the split into fields so that it carries: 59.9996 s becomes 60000 ms and
  // shows as 0:01:00.000.
  const uint64_t millis = (t + kUnitsPerMilli / 2) / kUnitsPerMilli;
  const uint64_t seconds = millis / 1000;
  const int n = std::swprintf(out, capacity, L"%ls%llu:%02llu:%02llu.%03llu", negative ? L"-" : L"",
                              static_cast<unsigned long long>(seconds / 3600),
                              static_cast<unsigned long long>(seconds / 60 % 60),
                              static_cast<unsigned long long>(seconds % 60),
                              static_cast<unsigned long long>(millis % 1000));
  return n < 0 ? 0 : n;
}

int64_t TimeBoxText_Parse(const wchar_t* text, const wchar_t** stop) {
  const wchar_t* p = text ? text : L"";
  int64_t fields[kMaxFields] = {};
  int count = 0;
  bool any = false;
  while (count < kMaxFields) {
    int64_t v = 0;
    const wchar_t* start = p;
    while (IsDigit(*p) && v < (int64_t(1) << 40)) v = v * 10 + (*p++ - L'0');
    if (p == start) break;
    any = true;
    fields[count++] = v;
    // A colon is taken only with a digit after it, so "5:" stops at the colon.
    if (*p != L':' || !IsDigit(p[1])) break;
    ++p;
  }
  int64_t fraction = 0;
  if (any && *p == L'.') {
    ++p;
    int64_t scale = kTimeBoxUnitsPerSecond;
    // Digits past the seventh are consumed without effect. ".25" adds 2000000 and 500000 units.
    for (int digits = 0; IsDigit(*p); ++p, ++digits)
      if (digits < kFractionDigits) {
        scale /= 10;
        fraction += (*p - L'0') * scale;
      }
  }
  if (stop) *stop = p;
  if (!any) return 0;
  int64_t seconds = 0;
  // "1:30" gives 1 * 60 + 30 = 90 seconds.
  for (int i = 0; i < count; ++i) seconds = seconds * 60 + fields[i];
  return seconds * kTimeBoxUnitsPerSecond + fraction;
}
