/*
 * Reads a typed number without the process locale, turns byte channels into a float colour and
 * tells text search modes from the others. The reader parses with ReadNumber, then checks what
 * follows the number and the limits. Text it cannot use gives the caller's default.
 */
#include "ui/controls/numbercolour.h"

#include <cmath>
#include <cwctype>

namespace {

constexpr float kByteScale = 1.0f / 255.0f;
constexpr unsigned kByteMask = 0xFF;
constexpr int32_t kTextFound = 0, kTextNotFound = 1;
// Keeps the exponent within int: digits are added only while it is below 400, so it ends at 3999
// at most.
constexpr int kMaxExponent = 400;

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads a number without the process locale; false when there is none.
bool ReadNumber(const wchar_t*& p, double* result) {
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
  double value = 0.0;
  int digits = 0, scale = 0;
  for (; IsDigit(*p); ++p, ++digits) value = value * 10.0 + (*p - L'0');
  if (*p == L'.' || *p == L',') {
    ++p;
    // Fraction digits go on into the same whole value and scale counts them: "12,5" gives 125 and
    // -1, so 12.5.
    for (; IsDigit(*p); ++p, ++digits, --scale) value = value * 10.0 + (*p - L'0');
  }
  if (!digits) return false;
  if (*p == L'e' || *p == L'E') {
    const wchar_t* mark = p++;
    bool expNegative = false;
    if (*p == L'+' || *p == L'-') expNegative = *p++ == L'-';
    // A mark without digits is no exponent: the position goes back to it, and the caller then
    // finds text left over.
    if (!IsDigit(*p)) {
      p = mark;
    } else {
      int exponent = 0;
      for (; IsDigit(*p); ++p)
        if (exponent < kMaxExponent) exponent = exponent * 10 + (*p - L'0');
      scale += expNegative ? -exponent : exponent;
    }
  }
  value *= std::pow(10.0, scale);
  *result = negative ? -value : value;
  return std::isfinite(*result);
}

}  // namespace

double QzTextToDoubleTokenEx(const wchar_t* text, double defaultValue, double minimum, double maximum,
                             const wchar_t** end, DWORD flags) {
  if (end) *end = text;
  if (!text) return defaultValue;
  const wchar_t* p = text;
  while (IsSpace(*p)) ++p;
  double value = 0.0;
  if (!ReadNumber(p, &value)) return defaultValue;
  while (IsSpace(*p)) ++p;
  // Set before the check, so the caller learns where the other text begins even when the default
  // is returned.
  if (end) *end = p;
  if (*p) return defaultValue;  // something other than a number follows
  if (value < minimum || value > maximum) {
    if (!(flags & QZTEXTNUM_CLAMP)) return defaultValue;
    value = value < minimum ? minimum : maximum;
  }
  return value;
}

double TextToDoubleDefault(const wchar_t* text, double defaultValue, double minimum, double maximum, DWORD flags) {
  return QzTextToDoubleTokenEx(text, defaultValue, minimum, maximum, nullptr, flags);
}

void RgbaFloat_FromBytes(tQZDIBPIXEL* colour, int red, int green, int blue, int alpha) {
  if (!colour) return;
  // The mask wraps rather than clamps: 256 gives 0, and -1 gives 255, hence 1.0.
  colour->red = static_cast<float>(static_cast<unsigned>(red) & kByteMask) * kByteScale;
  colour->green = static_cast<float>(static_cast<unsigned>(green) & kByteMask) * kByteScale;
  colour->blue = static_cast<float>(static_cast<unsigned>(blue) & kByteMask) * kByteScale;
  colour->alpha = static_cast<float>(static_cast<unsigned>(alpha) & kByteMask) * kByteScale;
}

bool MediaPool_IsTextSearchMode(int32_t comparisonMode) {
  return comparisonMode == kTextFound || comparisonMode == kTextNotFound;
}
