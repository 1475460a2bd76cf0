#include "ui/propgrid/propgridnumbertext.h"

#include <charconv>
#include <cmath>

#include "kernel/text/qzprintf.h"

namespace {
constexpr int kFormatCapacity = 260;
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

wchar_t PropGrid_UserDecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 2) return separator[0];
  return L'.';
}

bool PropGrid_ParseNumber(const wchar_t* text, double minimum, double maximum, double* value) {
  if (!text || !value) return false;
  const wchar_t userSeparator = PropGrid_UserDecimalSeparator();
  std::wstring s(text);
  if (s.size() > kQzPropNumberTextLimit) return false;
  size_t begin = 0, end = s.size();
  while (begin < end && IsSpace(s[begin])) ++begin;
  while (end > begin && IsSpace(s[end - 1])) --end;
  if (begin == end) return false;
  std::string ascii;
  int separators = 0, digits = 0;
  bool exponent = false;
  for (size_t i = begin; i < end; ++i) {
    const wchar_t c = s[i];
    if (c >= L'0' && c <= L'9') {
      ++digits;
      ascii.push_back(static_cast<char>(c));
    } else if ((c == L'.' || c == userSeparator) && !exponent) {
      if (++separators > 1) return false;
      ascii.push_back('.');
    } else if ((c == L'e' || c == L'E') && digits && !exponent) {
      exponent = true;
      ascii.push_back('e');
    } else if ((c == L'-' || c == L'+') && (ascii.empty() || ascii.back() == 'e')) {
      if (c == L'-') ascii.push_back('-');
    } else {
      return false;  // letters (nan, inf), a second sign, grouping, anything else
    }
  }
  if (!digits) return false;
  double parsed = 0;
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  const auto [ptr, ec] = std::from_chars(first, last, parsed);
  if (ec != std::errc() || ptr != last || !std::isfinite(parsed)) return false;
  if (parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

std::wstring PropGrid_FormatNumber(const wchar_t* format, double value) {
  wchar_t buffer[kFormatCapacity] = {};
  QzCchPrintF(buffer, kFormatCapacity, 0, format && *format ? format : L"$1.3f", value);
  return buffer;
}
