/*
 * Takes numbered file names apart and builds the names of their neighbours.
 * ImageSequence_SplitName and ImageSequence_FormatName do the text work; the other functions split
 * a name, compute a new number and format it again with the first name's digit count. Nothing is
 * kept between calls, and the disk is touched only to test whether a file exists.
 */
#include "media/readers/imagesequencenames.h"

#include <strsafe.h>

#include <cwchar>
#include <cwctype>

#include "kernel/fileio/qzpathname.h"
#include "media/readers/metamediapath.h"

namespace {

// Each buffer has room for a whole name, since a single part may take up nearly all of it.
struct NameParts {
  wchar_t prefix[kImageSequenceNameChars];
  wchar_t digits[kImageSequenceNameChars];
  wchar_t extension[kImageSequenceNameChars];
};

bool Split(const wchar_t* name, NameParts* parts) {
  return ImageSequence_SplitName(parts->prefix, parts->digits, parts->extension, name);
}

// The value of a digit run; -1 when it is too long to be a number.
int64_t DigitsValue(const wchar_t* digits) {
  const size_t count = wcslen(digits);
  // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the loop cannot overflow.
  // Leading zeros are dropped: "007" gives 7.
  if (count == 0 || count > kImageSequenceMaxDigits) return -1;
  int64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = value * 10 + (digits[i] - L'0');
  return value;
}

bool Exists(const NameParts& parts, int64_t number, int width) {
  wchar_t name[kImageSequenceNameChars];
  return SUCCEEDED(ImageSequence_FormatName(name, kImageSequenceNameChars, parts.prefix, parts.extension, number,
                                            width)) &&
         QzDoesFileExist(name);
}

}  // namespace

bool ImageSequence_SplitName(wchar_t* prefix, wchar_t* digits, wchar_t* extension, const wchar_t* name) {
  if (prefix) prefix[0] = 0;
  if (digits) digits[0] = 0;
  if (extension) extension[0] = 0;
  if (!name) return false;
  const size_t length = wcslen(name);
  if (length >= static_cast<size_t>(kImageSequenceNameChars)) return false;
  const wchar_t* dot = QzGetFileNameExtensionPtrW(name);
  // Without an extension the stem is the whole name. For "shot099.jpg" the stem is 7 characters,
  // and the loop walks back from there to 4, where the digits start. Digits elsewhere, as in
  // "v2shot.jpg", do not count.
  const size_t stem = dot && *dot ? static_cast<size_t>(dot - name) : length;
  size_t first = stem;
  while (first > 0 && iswdigit(name[first - 1])) --first;
  if (first == stem) return false;
  if (prefix) {
    wmemcpy(prefix, name, first);
    prefix[first] = 0;
  }
  if (digits) {
    wmemcpy(digits, name + first, stem - first);
    digits[stem - first] = 0;
  }
  if (extension) {
    wmemcpy(extension, name + stem, length - stem);
    extension[length - stem] = 0;
  }
  return true;
}

HRESULT ImageSequence_FormatName(wchar_t* name, int capacity, const wchar_t* prefix, const wchar_t* extension,
                                 int64_t number, int width) {
  if (!name || capacity <= 0) return E_POINTER;
  name[0] = 0;
  if (number < 0 || width < 0 || width > kImageSequenceMaxDigits) return E_INVALIDARG;
  wchar_t numberFormat[16];
  // Width 3 builds the format "%.3I64d", which writes 7 as "007" and 1000 as "1000"; the width is
  // a minimum and cuts nothing off.
  if (width > 0)
    StringCchPrintfW(numberFormat, 16, L"%%.%dI64d", width);
  else
    StringCchCopyW(numberFormat, 16, L"%I64d");
  // The prefix may hold '%': it is copied, never used as a format.
  wchar_t numberText[32];
  StringCchPrintfW(numberText, 32, numberFormat, number);
  HRESULT hr = StringCchCopyW(name, capacity, prefix ? prefix : L"");
  if (SUCCEEDED(hr)) hr = StringCchCatW(name, capacity, numberText);
  if (SUCCEEDED(hr)) hr = StringCchCatW(name, capacity, extension ? extension : L"");
  return hr;
}

int64_t ImageSequence_GetNumber(const wchar_t* name, bool checkNext) {
  NameParts parts;
  if (!Split(name, &parts)) return -1;
  const int64_t number = DigitsValue(parts.digits);
  if (number < 0) return -1;
  if (checkNext && !Exists(parts, number + 1, static_cast<int>(wcslen(parts.digits)))) return -1;
  return number;
}

int64_t ImageSequence_FindLastNumber(const wchar_t* name, int* width) {
  if (width) *width = 0;
  NameParts parts;
  if (!Split(name, &parts)) return -1;
  int64_t number = DigitsValue(parts.digits);
  if (number < 0) return -1;
  // The named file itself is not tested. From "shot098.jpg", with 099 and 100 present and 101
  // missing, the answer is 100; files after the gap are not seen.
  const int digits = static_cast<int>(wcslen(parts.digits));
  if (width) *width = digits;
  while (Exists(parts, number + 1, digits)) ++number;
  return number;
}

bool ImageSequence_OffsetName(wchar_t* out, int capacity, const wchar_t* name, int64_t offset) {
  // Emptied before the name is read, so `out` and `name` must not be the same buffer.
  if (out && capacity > 0) out[0] = 0;
  NameParts parts;
  if (!out || capacity <= 0 || !Split(name, &parts)) return false;
  const int64_t number = DigitsValue(parts.digits);
  constexpr int64_t kLargest = 999999999999999999LL;
  // Comparing with kLargest - number avoids an overflow in the sum. Number 5 with offset -6 is
  // refused as negative.
  if (number < 0 || offset > kLargest - number || number + offset < 0) return false;
  return SUCCEEDED(ImageSequence_FormatName(out, capacity, parts.prefix, parts.extension, number + offset,
                                            static_cast<int>(wcslen(parts.digits))));
}

HRESULT ImageSequence_GetFrameFileName(wchar_t* out, int capacity, const wchar_t* pseudoPath, int64_t n) {
  if (!out || capacity <= 0) return E_POINTER;
  out[0] = 0;
  if (!pseudoPath || n < 0) return E_INVALIDARG;
  MetaMediaDescriptor d;
  HRESULT hr = MetaMediaPath_Parse(pseudoPath, &d);
  if (FAILED(hr)) return hr;
  if (d.kind != kMetaMediaImageSequence) return E_INVALIDARG;
  // The descriptor's name is image 0, so "shot099.jpg" with n = 3 gives "shot102.jpg".
  return ImageSequence_OffsetName(out, capacity, d.name, n) ? S_OK : E_INVALIDARG;
}
