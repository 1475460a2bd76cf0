/*
 * Converts between XML text and values: numbers, versions, escaped strings, attributes and named
 * flags. Number text goes through QzXml_FilterNumber, which gathers the digits in a small buffer
 * and returns the span after them; the Parse functions convert the buffer and hand that span on,
 * and the Read functions accept only white space in it. Writing runs the other way, through the
 * escaping functions into QzXml_AppendAttribute. The Exchange functions join both directions for
 * one attribute. Nothing is kept between calls.
 */
#include <charconv>
#include <cwchar>
#include <cwctype>

#include "framework/xml.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"

// Spans ---------------------------------------------------------------------

int StrSpan::Count() const {
  if (!text) return 0;
  // A negative length marks zero-terminated text, counted afresh on each call; otherwise the
  // length is exact and no terminator is needed.
  return length >= 0 ? length : lstrlenW(text);
}

StrSpan StrSpan::TrimLeading() const {
  if (!text) return *this;
  int i = 0;
  while (At(i) != 0 && iswspace(At(i))) ++i;
  return StrSpan(text + i, length < 0 ? -1 : length - i);
}

StrSpan StrSpan::Advance(int n) const {
  if (!text || n < 0) return StrSpan();
  if (length >= 0) return n <= length ? StrSpan(text + n, length - n) : StrSpan();
  // Zero-terminated text has no known end, so each unit is checked first; jumping straight to text
  // + n could land beyond the terminator.
  for (int i = 0; i < n; ++i) {
    if (text[i] == 0) return StrSpan();
  }
  return StrSpan(text + n, -1);
}

// A null span and a null argument both count as empty text. Counted text goes to CompareStringW,
// because lstrcmpiW would read on to a terminator that may not be there.
bool StrSpan::EqualsNoCase(const wchar_t* other) const {
  if (!other) other = L"";
  if (!text) return other[0] == 0;
  if (length < 0) return lstrcmpiW(text, other) == 0;
  const int otherLength = lstrlenW(other);
  if (otherLength != length) return false;
  return length == 0 ||
         CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, length, other, length) == CSTR_EQUAL;
}

// Cuts the text to fit and terminates it: 10 units into a capacity of 8 copy 7 and return 7.
int StrSpan::CopyTo(wchar_t* buffer, int capacity) const {
  if (!buffer || capacity <= 0) return 0;
  int n = IsEmpty() ? 0 : Count();
  if (n > capacity - 1) n = capacity - 1;
  if (n > 0) wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

CQzString StrSpan::ToString() const { return IsEmpty() ? CQzString() : CQzString(text, Count()); }

// Numbers ----------------------------------------------------------------------

namespace {

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
int HexDigitValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Digits of the filtered buffer, wrapping modulo 2^64; sets negative.
uint64_t AccumulateDigits(const wchar_t* buffer, BOOL hex, bool* negative) {
  // Stops at the first character that is not a digit of the base, so a kept full stop cuts off the
  // fraction: "12.9" gives 12. In hex "1F" gives 1 * 16 + 15 = 31.
  const wchar_t* p = buffer;
  *negative = (*p == L'-');
  if (*negative) ++p;
  uint64_t value = 0;
  for (;; ++p) {
    const int digit = hex ? HexDigitValue(*p) : (IsAsciiDigit(*p) ? *p - L'0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  return value;
}

// The digits of the number the text starts with (see AccumulateDigits) and what follows them.
StrSpan ParseMagnitude(const StrSpan& text, UINT flags, uint64_t* magnitude, bool* negative) {
  wchar_t buffer[64];
  BOOL hex = FALSE;
  StrSpan rest = QzXml_FilterNumber(text, flags, buffer, &hex);
  *magnitude = AccumulateDigits(buffer, hex, negative);
  return rest;
}

HRESULT CheckedRest(const StrSpan& text, const StrSpan& rest) {
  if (!rest.text || rest.text == text.text) return QZ_E_MALFORMED;
  if (!rest.TrimLeading().IsEmpty()) return QZ_E_MALFORMED;
  return S_OK;
}

// One number in the format's text.
template <typename T>
CQzString NumberText(const wchar_t* format, T value) {
  CQzString text;
  text.Format(64, format, value);
  return text;
}

// The whole text as one number of `parse`; a failure leaves the value as it was.
template <typename T>
HRESULT ReadWhole(const StrSpan& text, T* value, StrSpan (*parse)(const StrSpan&, UINT, T*)) {
  T v = 0;
  // Flags of 0 let neither separator end the number: commas are dropped, so "1,234" reads as 1234.
  HRESULT hr = CheckedRest(text, parse(text, 0, &v));
  if (SUCCEEDED(hr)) *value = v;
  return hr;
}

}  // namespace

// The buffer must hold 64 units. At most 63 characters are kept, but the scan goes on past them,
// so the rest still starts after the whole number. For " -0x1F mm" the buffer gets "-1F",
// hexadecimal is TRUE and the rest is " mm".
StrSpan QzXml_FilterNumber(const StrSpan& text, UINT flags, wchar_t* buffer, BOOL* hexadecimal) {
  int kept = 0;
  auto keep = [&](wchar_t c) {
    if (kept < 63) buffer[kept++] = c;
  };
  for (int i = 0; i < 64; ++i) buffer[i] = 0;
  BOOL hex = FALSE;
  if (!text.text) {
    if (hexadecimal) *hexadecimal = FALSE;
    return text;
  }
  int i = 0;
  while (text.At(i) != 0 && iswspace(text.At(i))) ++i;
  if (text.At(i) == L'-') {
    keep(L'-');
    ++i;
  }
  // The prefix follows the sign and stays out of the buffer. A bare "0x" is no prefix: its 0 is
  // kept as a decimal digit and the scan ends at the x.
  if (text.At(i) == L'#') {
    hex = TRUE;
    ++i;
  } else if (text.At(i) == L'0' && text.At(i + 1) == L'x' && text.At(i + 2) != 0) {
    hex = TRUE;
    i += 2;
  }
  for (;; ++i) {
    const wchar_t c = text.At(i);
    if (c == 0) break;
    if (c == L',') {
      if (flags & QZXML_COMMA_ENDS) break;
      continue;
    }
    if (c == L'.') {
      if (flags & QZXML_STOP_ENDS) break;
      keep(c);
      continue;
    }
    if (hex ? HexDigitValue(c) >= 0 : iswdigit(c) != 0) {
      keep(c);
      continue;
    }
    break;
  }
  buffer[kept] = 0;
  if (hexadecimal) *hexadecimal = hex;
  return StrSpan(text.text + i, text.length < 0 ? -1 : text.length - i);
}

// Keeps the low 32 bits of the 64-bit result, so "0xFFFFFFFF" and "4294967295" both give -1.
StrSpan QzXml_ParseInt32(const StrSpan& text, UINT flags, int32_t* value) {
  int64_t wide = 0;
  StrSpan rest = QzXml_ParseInt64(text, flags, &wide);
  *value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  return rest;
}

// A minus sign gives 0 instead of a wrapped value: "-5" reads as 0.
StrSpan QzXml_ParseUInt32(const StrSpan& text, UINT flags, uint32_t* value) {
  uint64_t magnitude = 0;
  bool negative = false;
  StrSpan rest = ParseMagnitude(text, flags, &magnitude, &negative);
  *value = negative ? 0u : static_cast<uint32_t>(magnitude);
  return rest;
}

// The sign is applied in unsigned arithmetic, so "-9223372036854775808" reaches the lowest int64_t
// without signed overflow.
StrSpan QzXml_ParseInt64(const StrSpan& text, UINT flags, int64_t* value) {
  uint64_t magnitude = 0;
  bool negative = false;
  StrSpan rest = ParseMagnitude(text, flags, &magnitude, &negative);
  *value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return rest;
}

StrSpan QzXml_ParseDouble(const StrSpan& text, UINT flags, double* value) {
  wchar_t buffer[64];
  BOOL hex = FALSE;
  StrSpan rest = QzXml_FilterNumber(text, flags, buffer, &hex);
  // The buffer holds at most '-', digits and full stops: convert as ASCII.
  char narrow[64];
  int n = 0;
  for (; buffer[n] != 0 && n < 63; ++n) narrow[n] = buffer[n] < 0x80 ? static_cast<char>(buffer[n]) : '?';
  narrow[n] = 0;
  double result = 0.0;
  const char* begin = narrow;
  // from_chars takes the full stop as decimal point whatever the locale, and the fixed format has
  // no exponent. With nothing to convert, result keeps its 0.0.
  std::from_chars(begin, narrow + n, result, std::chars_format::fixed);
  *value = result;
  return rest;
}

HRESULT QzXml_ReadInt32(const StrSpan& text, int32_t* value) { return ReadWhole(text, value, QzXml_ParseInt32); }

HRESULT QzXml_ReadUInt32(const StrSpan& text, uint32_t* value) { return ReadWhole(text, value, QzXml_ParseUInt32); }

HRESULT QzXml_ReadInt64(const StrSpan& text, int64_t* value) { return ReadWhole(text, value, QzXml_ParseInt64); }

HRESULT QzXml_ReadDouble(const StrSpan& text, double* value) { return ReadWhole(text, value, QzXml_ParseDouble); }

// Both flags end the first number at either separator: "6.1" gives 6, and 1 is read after stepping
// over the full stop. "6" alone has minor 0. A failure leaves both outputs alone.
HRESULT QzXml_ReadVersion(const StrSpan& text, UINT* major, UINT* minor) {
  uint32_t first = 0;
  StrSpan rest = QzXml_ParseUInt32(text, QZXML_COMMA_ENDS | QZXML_STOP_ENDS, &first);
  if (!rest.text || rest.text == text.text) return QZ_E_MALFORMED;
  rest = rest.TrimLeading();
  uint32_t second = 0;
  if (!rest.IsEmpty()) {
    const wchar_t separator = rest.At(0);
    if (separator != L'.' && separator != L',') return QZ_E_MALFORMED;
    rest = QzXml_ParseUInt32(rest.Advance(1), 0, &second);
    if (!rest.TrimLeading().IsEmpty()) return QZ_E_MALFORMED;
  }
  *major = first;
  *minor = second;
  return S_OK;
}

CQzString QzXml_Int32Text(int32_t value) { return NumberText(L"%d", value); }
CQzString QzXml_Int64Text(int64_t value) { return NumberText(L"%I64d", value); }
CQzString QzXml_DoubleText(double value) { return NumberText(L"%g", value); }

// Escaping ---------------------------------------------------------------------

CQzString QzXml_EscapeText(const wchar_t* text) { return QzXml_EscapeText(CQzString(text)); }
CQzString QzXml_UnescapeText(const wchar_t* text) { return QzXml_UnescapeText(CQzString(text)); }

// Text without these four characters comes back unchanged. CR LF becomes LF and a lone CR becomes
// a reference, since an XML parser would turn a bare CR into LF. Quotation marks are left to
// QzXml_AppendAttribute.
CQzString QzXml_EscapeText(const CQzString& text) {
  CQzString result(text);
  const wchar_t* p = result;
  bool any = false;
  for (; *p; ++p) {
    if (*p == L'&' || *p == L'<' || *p == L'>' || *p == L'\r') {
      any = true;
      break;
    }
  }
  if (!any) return result;
  // The ampersand goes first, or the references added next would be escaped too: "<" would end as
  // "&#38;#60;".
  result.Replace(L"&", L"&#38;");
  result.Replace(L"<", L"&#60;");
  result.Replace(L">", L"&#62;");
  result.Replace(L"\r\n", L"\n");
  result.Replace(L"\r", L"&#13;");
  return result;
}

namespace {
constexpr wchar_t kEscapedAmpersand[] = L"&amp;";
constexpr size_t kEscapedAmpersandLength = 5;

// The replacement of text[0] (null when it stays).
const wchar_t* PlainEscapeOf(const wchar_t* text) {
  switch (*text) {
    case L'<': return L"&lt;";
    case L'>': return L"&gt;";
    // An ampersand that already starts "&amp;" stays, so it is not escaped twice; "&lt;" has no
    // such exemption and becomes "&amp;lt;".
    case L'&': return wcsncmp(text, kEscapedAmpersand, kEscapedAmpersandLength) == 0 ? nullptr : kEscapedAmpersand;
    default: return nullptr;
  }
}
}  // namespace

int XmlText_NeedsEscape(const wchar_t* text) {
  if (!text) return 0;
  for (; *text; ++text)
    if (PlainEscapeOf(text)) return 1;
  return 0;
}

size_t XmlText_EscapedLength(const wchar_t* text) {
  size_t length = 0;
  if (!text) return 0;
  for (; *text; ++text) {
    const wchar_t* replacement = PlainEscapeOf(text);
    length += replacement ? wcslen(replacement) : 1;
  }
  return length;
}

// Measures before writing, so out gets the whole result or an empty string: "a<b" needs 1 + 4 + 1
// units and the terminator, 7 in all. out must not overlap text, as longer replacements would
// overwrite unread input.
HRESULT XmlText_Escape(wchar_t* out, size_t capacity, const wchar_t* text) {
  if (!out || !text) return E_POINTER;
  if (capacity == 0) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  if (XmlText_EscapedLength(text) + 1 > capacity) {
    *out = L'\0';
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  wchar_t* put = out;
  for (; *text; ++text) {
    if (const wchar_t* replacement = PlainEscapeOf(text)) {
      for (; *replacement; ++replacement) *put++ = *replacement;
    } else {
      *put++ = *text;
    }
  }
  *put = L'\0';
  return S_OK;
}

CQzString QzXml_UnescapeText(const CQzString& text) {
  CQzString result(text);
  if (result.Find(L'&') < 0 && result.Find(L'\n') < 0) return result;
  result.Replace(L"&#60;", L"<");
  result.Replace(L"&#62;", L">");
  // Undone after the references for < and >, so that "&#38;#60;" ends as the literal "&#60;" and
  // not as "<".
  result.Replace(L"&#38;", L"&");
  result.Replace(L"&#13;", L"\r");
  result.Replace(L"\n", L"\r\n");
  return result;
}

// Attributes -------------------------------------------------------------------

HRESULT QzXml_AppendAttribute(CQzString* attributeText, const wchar_t* uri, const wchar_t* localName,
                              const wchar_t* qualifiedName, const wchar_t* type, const wchar_t* value) {
  if (!attributeText || !uri || !localName || !qualifiedName || !type || !value) return E_INVALIDARG;
  if (*uri || *type) return E_NOTIMPL;
  if (lstrcmpW(localName, qualifiedName) != 0) return E_NOTIMPL;
  CQzString quoted(value);
  wchar_t delimiter = L'"';
  // Double quotes are used unless the value holds one: 5" is written as '5"', and 5'6" as
  // '5&#39;6"'.
  if (quoted.Find(L'"') >= 0) {
    delimiter = L'\'';
    // Both kinds of quote: the apostrophes become references so the file stays well formed.
    if (quoted.Find(L'\'') >= 0) quoted.Replace(L"'", L"&#39;");
  }
  // One allocation for the whole attribute.
  const int before = attributeText->GetLength();
  // The 4 covers a space, the equals sign and two delimiters. Releasing at the old length keeps
  // the text already there.
  attributeText->GetBuffer(before + lstrlenW(localName) + quoted.GetLength() + 4);
  attributeText->ReleaseBuffer(before);
  if (before > 0) *attributeText += L' ';
  *attributeText += localName;
  *attributeText += L'=';
  *attributeText += delimiter;
  *attributeText += quoted;
  *attributeText += delimiter;
  return S_OK;
}

namespace {

bool LookUpAttribute(ISAXAttributes* attributes, const wchar_t* name, CQzString* text) {
  const wchar_t* value = nullptr;
  int length = 0;
  // SAX hands out a pointer and a length, with no terminator to rely on, so the value is copied by
  // its length.
  if (FAILED(attributes->getValueFromName(L"", 0, name, lstrlenW(name), &value, &length)) || !value) return false;
  *text = CQzString(value, length);
  return true;
}

}  // namespace

// With attributes it reads, falling back to the default; with attributeText it appends the value.
// With both, the value just read is written out; with neither, the value is reset to its default.
// *value holds plain text, and only the XML side is escaped.
HRESULT QzXml_ExchangeStringAttribute(ISAXAttributes* attributes, CQzString* attributeText, CQzString* value,
                                      const wchar_t* name, const CQzString& defaultValue) {
  if (attributes) {
    *value = defaultValue;
    CQzString text;
    if (LookUpAttribute(attributes, name, &text)) *value = QzXml_UnescapeText(text);
  }
  if (attributeText) {
    QzXml_AppendAttribute(attributeText, L"", name, name, L"", QzXml_EscapeText(*value));
  }
  if (!attributes && !attributeText) *value = defaultValue;
  return S_OK;
}

HRESULT QzXml_ExchangeIntAttribute(ISAXAttributes* attributes, CQzString* attributeText, int32_t* value,
                                   const wchar_t* name, int32_t defaultValue) {
  if (attributes) {
    *value = defaultValue;
    CQzString text;
    int32_t read = 0;
    // Text that is not a whole number leaves the default, just as a missing attribute does.
    if (LookUpAttribute(attributes, name, &text) && SUCCEEDED(QzXml_ReadInt32(StrSpan(text), &read))) *value = read;
  }
  if (attributeText) QzXml_AppendAttribute(attributeText, L"", name, name, L"", QzXml_Int32Text(*value));
  if (!attributes && !attributeText) *value = defaultValue;
  return S_OK;
}

// Name tables ---------------------------------------------------------------------

CQzString QzXml_FlagsToText(const tQZXMLNAMEVALUE* table, int rows, uint32_t flags) {
  CQzString text;
  for (int i = 0; i < rows; ++i) {
    // One shared bit is enough for a row to be named, and a row of 0 never is. With rows 1, 2 and
    // 4, flags of 5 name the first and the third.
    if (static_cast<uint32_t>(table[i].value) & flags) {
      if (text.GetLength() > 0) text += L',';
      text += table[i].name;
    }
  }
  return text;
}

CQzString QzXml_ValueToText(const tQZXMLNAMEVALUE* table, int rows, int32_t value) {
  for (int i = 0; i < rows; ++i) {
    if (table[i].value == value) return CQzString(table[i].name);
  }
  return CQzString();
}

// A name in no row gives 0, which a caller cannot tell from a row whose value is 0.
int32_t QzXml_TextToValue(const tQZXMLNAMEVALUE* table, int rows, const StrSpan& text) {
  for (int i = 0; i < rows; ++i) {
    if (text.EqualsNoCase(table[i].name)) return table[i].value;
  }
  return 0;
}

// Reverses QzXml_FlagsToText: splits at commas, compares names without case and combines the
// values. Unknown names and empty pieces add nothing.
uint32_t QzXml_TextToFlags(const StrSpan& text, const tQZXMLNAMEVALUE* table, int rows) {
  uint32_t flags = 0;
  StrSpan rest = text.TrimLeading();
  const CQzString all = rest.ToString();
  int start = 0;
  while (start <= all.GetLength()) {
    int comma = all.Find(L',', start);
    if (comma < 0) comma = all.GetLength();
    CQzString piece = all.Mid(start, comma - start);
    piece.TrimLeft();
    if (piece.GetLength() > 0) {
      for (int i = 0; i < rows; ++i) {
        if (lstrcmpiW(piece, table[i].name) == 0) {
          flags |= static_cast<uint32_t>(table[i].value);
          break;
        }
      }
    }
    start = comma + 1;
  }
  return flags;
}
