/*
 * Tests the formatter through its entry points: QzFormat for the conversion rules and positional
 * arguments, the bounded forms for cutting, return codes and the count of characters written.
 */
#include "kernel/text/qzprintf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(QzFormat, ConversionsFollowTheWindowsWideRules) {
  struct Case { std::wstring got, expected; };
  // Under %hd 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and 257 under %hhu keeps 1. 2.5
  // and 0.25 are exact ties in binary and round to the even digit, giving 2 and 0.2.
  const Case cases[] = {
      {QzFormat(L"%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, -42, 7, 7), L"42|   42|42   |-0042|+7| 7"},
      {QzFormat(L"%u %x %X %#x %o %#o", 4000000000u, 255, 255, 255, 8, 8), L"4000000000 ff FF 0xff 10 010"},
      {QzFormat(L"%I64d %lld %I64u", INT64_MIN, 1234567890123LL, UINT64_MAX),
       L"-9223372036854775808 1234567890123 18446744073709551615"},
      {QzFormat(L"%ld %hd %hhu", -5L, 70000, 257), L"-5 4464 1"},
      {QzFormat(L"%.3d %.0d|", 7, 0), L"007 |"},
      {QzFormat(L"%s|%ls|%hs|%S|%.2s|%6s|%-4s|", L"wide", L"w2", "nar", "N", L"abc", L"ab", L"x"),
       L"wide|w2|nar|N|ab|    ab|x   |"},
      {QzFormat(L"%c%C%hc", L'\x00e9', 'A', 'b'), L"\x00e9" L"Ab"},
      {QzFormat(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
      {QzFormat(L"%f %.2f %.0f %e %g %g", 1.5, 2.345, 2.5, 12345.678, 0.0001, 1e20),
       L"1.500000 2.35 2 1.234568e+04 0.0001 1e+20"},
      {QzFormat(L"%8.3f|%-8.1f|%08.2f|%+.1f", 3.14159, -2.0, -1.5, 0.25), L"   3.142|-2.0    |-0001.50|+0.2"},
      {QzFormat(L"%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 9.87), L"   1|2  |9.9"},
      {QzFormat(L"100%% $$5 %q %"), L"100% $5 %q %"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got);
}

TEST(QzFormat, DollarIntroducesConversionsAndNamesArgumentsByPosition) {
  EXPECT_EQ(L"Track 5", QzFormat(L"Track $d", 5));
  EXPECT_EQ(L"Spur 12", QzFormat(L"Spur $d", 12));
  EXPECT_EQ(L"150.0% (120.0 )", QzFormat(L"$.1f%% ($.1f )", 150.0, 120.0));
  EXPECT_EQ(L"2.500 and 7", QzFormat(L"$1.3f and $2d", 2.5, 7));
  // An argument named twice is fetched once and printed twice.
  EXPECT_EQ(L"b a b", QzFormat(L"$2s $1s $2s", L"a", L"b"));
  // The text names the int first, but the double comes first in the argument list and must be
  // fetched first.
  EXPECT_EQ(L"x=3 y=1.50", QzFormat(L"x=%2$d y=%1$.2f", 1.5, 3));
  // The failed '$' uses up no argument, so %s still gets the first one.
  EXPECT_EQ(L"$, ok", QzFormat(L"$, %s", L"ok"));  // '$' before no conversion stays
  EXPECT_EQ(L"cost $", QzFormat(L"cost $"));
}

TEST(QzCchPrintF, CutsTerminatesAndReportsTheCut) {
  wchar_t buffer[6];
  EXPECT_EQ(S_OK, QzCchPrintF(buffer, 6, 0, L"%d", 12345));
  EXPECT_STREQ(L"12345", buffer);
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, QzCchPrintF(buffer, 6, 0, L"%d", 123456));
  EXPECT_STREQ(L"12345", buffer);
  // Capacity 1 holds just the terminator, and the cut is still reported.
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, QzCchPrintF(buffer, 1, 0, L"abc"));
  EXPECT_STREQ(L"", buffer);
  EXPECT_EQ(E_INVALIDARG, QzCchPrintF(buffer, 0, 0, L"abc"));
  EXPECT_EQ(E_INVALIDARG, QzCchPrintF(buffer, 6, 0, nullptr));
  EXPECT_STREQ(L"", buffer);
  // A cut never leaves half of a surrogate pair.
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, QzCchPrintF(buffer, 6, 0, L"abcd\xD834\xDD1E"));
  // Capacity 6 leaves five units; the fifth would be the first half of the pair, so four remain.
  EXPECT_STREQ(L"abcd", buffer);
}

// Turns variable arguments into the va_list that QzNVPrintF takes.
int Forward(wchar_t* buffer, int capacity, int* written, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT hr = QzNVPrintF(buffer, capacity, written, format, args);
  va_end(args);
  return hr;
}

TEST(QzNVPrintF, ReportsCharactersWritten) {
  wchar_t buffer[10];
  int written = -1;
  EXPECT_EQ(S_OK, Forward(buffer, 10, &written, L"$s-$d", L"ab", 9));
  EXPECT_EQ(4, written);
  EXPECT_STREQ(L"ab-9", buffer);
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, Forward(buffer, 4, &written, L"%s", L"abcdef"));
  // The count is that of the cut text, not of the six characters wanted.
  EXPECT_EQ(3, written);
  EXPECT_STREQ(L"abc", buffer);
}

TEST(QzPrintF, SizesItselfFromTheArray) {
  wchar_t small[4];
  // The size 4 is deduced from the array, leaving three characters.
  EXPECT_EQ(3, QzPrintF(small, L"Track $d", 5));
  EXPECT_STREQ(L"Tra", small);
  wchar_t big[64];
  EXPECT_EQ(7, QzPrintF(big, L"Track $d", 5));
  EXPECT_STREQ(L"Track 5", big);
}

}  // namespace
