/*
 * Formats wide text in three passes inside QzFormatV: the format is split into literal ranges and
 * Spec records, the arguments are read in index order, then each Spec is written with its value.
 * The separate reading pass is what makes positional arguments possible, since a va_list can only
 * be walked forward and needs the right type at each step. The Format functions build a sign and a
 * body and leave the field width to EmitField. The bounded entry points format into a string of
 * full length first and then cut it to the buffer.
 */
#include "kernel/text/qzprintf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The type handed to va_arg, coarser than the conversion because char and short arrive promoted to
// int. None marks an index that no conversion has named.
enum class ArgKind : uint8_t { None, Int32, Int64, Double, Pointer };

enum class Length : uint8_t { Default, Char, Short, Long, LongLong, Size, Wide };

struct Spec {
  // Both are offsets into the collapsed literal text that QzFormatV builds, not into the format.
  size_t literalBegin = 0, literalEnd = 0;  // literal text before this conversion
  bool isConversion = false;
  int argIndex = -1;                         // 0-based
  int widthArg = -1, precisionArg = -1;      // '*' arguments
  bool left = false, plus = false, space = false, alt = false, zero = false;
  // A precision of -1 means none was given, which differs from 0: "%.0d" prints no digits for the
  // value 0.
  int width = 0, precision = -1;
  Length length = Length::Default;
  wchar_t conv = 0;
};

struct Arg {
  ArgKind kind = ArgKind::None;
  int64_t i = 0;
  double d = 0;
  const void* p = nullptr;
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Stops taking digits once the value reaches 100000, so the int cannot overflow; the largest
// result is 999999. Without digits the result is 0 and pos stays put.
int ParseNumber(const wchar_t* f, size_t& pos) {
  int value = 0;
  while (IsDigit(f[pos]) && value < 100000) value = value * 10 + (f[pos++] - L'0');
  return value;
}

ArgKind KindOf(const Spec& s) {
  switch (s.conv) {
    case L'd': case L'i': case L'u': case L'o': case L'x': case L'X':
      // A plain 'l' stays with Int32 because long has 32 bits on Windows.
      return (s.length == Length::LongLong || s.length == Length::Size) ? ArgKind::Int64 : ArgKind::Int32;
    case L'c': case L'C':
      return ArgKind::Int32;
    case L'e': case L'E': case L'f': case L'F': case L'g': case L'G': case L'a': case L'A':
      return ArgKind::Double;
    case L's': case L'S': case L'p':
      return ArgKind::Pointer;
  }
  return ArgKind::None;
}

// Parses one conversion after its introducer at f[pos]; false leaves it literal.
bool ParseConversion(const wchar_t* f, size_t& pos, wchar_t introducer, int& nextArg, Spec& s,
                     std::vector<ArgKind>& kinds) {
  // Works on a copy, so pos moves only when the whole conversion parses.
  size_t p = pos;
  int explicitIndex = -1;
  // After '$' a leading digit other than 0 is a position, not a width: "$1.3f" is argument 0 with
  // precision 3. In "$05d" the 0 rules that out, so it is the zero flag with width 5.
  if (introducer == L'$' && IsDigit(f[p]) && f[p] != L'0') {
    explicitIndex = ParseNumber(f, p) - 1;
  } else if (IsDigit(f[p])) {
    // Reads ahead, because digits are a position only if '$' follows them. "%1$.3f" names argument
    // 0, while in "%5d" p stays on the 5 for the width below.
    size_t q = p;
    int n = ParseNumber(f, q);
    if (f[q] == L'$' && n > 0) {
      explicitIndex = n - 1;
      p = q + 1;
    }
  }
  for (;; ++p) {
    wchar_t c = f[p];
    if (c == L'-') s.left = true;
    else if (c == L'+') s.plus = true;
    else if (c == L' ') s.space = true;
    else if (c == L'#') s.alt = true;
    else if (c == L'0') s.zero = true;
    else break;
  }
  // Grows the table up to the index, leaving None in positions not named so far. The first
  // conversion to name an index fixes the type it is fetched with.
  auto note = [&](int index, ArgKind kind) {
    if (index >= static_cast<int>(kinds.size())) kinds.resize(index + 1, ArgKind::None);
    if (kinds[index] == ArgKind::None) kinds[index] = kind;
  };
  if (f[p] == L'*') {
    ++p;
    s.widthArg = nextArg++;
    note(s.widthArg, ArgKind::Int32);
  } else {
    s.width = ParseNumber(f, p);
  }
  if (f[p] == L'.') {
    ++p;
    if (f[p] == L'*') {
      ++p;
      s.precisionArg = nextArg++;
      note(s.precisionArg, ArgKind::Int32);
    } else {
      // A '.' without digits gives precision 0, not "none given".
      s.precision = ParseNumber(f, p);
    }
  }
  if (f[p] == L'h') {
    ++p;
    s.length = Length::Short;
    if (f[p] == L'h') { ++p; s.length = Length::Char; }
  } else if (f[p] == L'l') {
    ++p;
    s.length = Length::Long;
    if (f[p] == L'l') { ++p; s.length = Length::LongLong; }
  } else if (f[p] == L'I') {
    // Each comparison reads one character further only after a match, so the scan cannot run past
    // the terminator.
    if (f[p + 1] == L'6' && f[p + 2] == L'4') { p += 3; s.length = Length::LongLong; }
    else if (f[p + 1] == L'3' && f[p + 2] == L'2') { p += 3; s.length = Length::Long; }
    else { ++p; s.length = Length::Size; }
  } else if (f[p] == L'z' || f[p] == L'j' || f[p] == L't') {
    ++p;
    s.length = Length::Size;
  } else if (f[p] == L'L') {
    ++p;
  } else if (f[p] == L'w') {
    ++p;
    s.length = Length::Wide;
  }
  s.conv = f[p];
  ArgKind kind = KindOf(s);
  // The terminator ends up here too, so a '%' at the very end of the format stays text.
  if (kind == ArgKind::None) return false;
  s.isConversion = true;
  // The value's index is taken after those of any '*': "%*d" reads its width from argument 0 and
  // its value from argument 1. An explicit position leaves nextArg as it was.
  s.argIndex = explicitIndex >= 0 ? explicitIndex : nextArg++;
  note(s.argIndex, kind);
  pos = p + 1;
  return true;
}

void Pad(std::wstring& out, size_t count, wchar_t c) { out.append(count, c); }

// Zeros go between sign and body, blanks outside both: -42 under "%05d" has length 3, so two zeros
// follow the sign and give "-0042". The '-' flag wins over '0', and a field that is already wide
// enough is never cut.
void EmitField(std::wstring& out, const Spec& s, std::wstring_view sign, const std::wstring& body,
               bool zeroPadAllowed) {
  size_t length = sign.size() + body.size();
  size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  if (length >= width) {
    out += sign;
    out += body;
  } else if (s.left) {
    out += sign;
    out += body;
    Pad(out, width - length, L' ');
  } else if (s.zero && zeroPadAllowed) {
    out += sign;
    Pad(out, width - length, L'0');
    out += body;
  } else {
    Pad(out, width - length, L' ');
    out += sign;
    out += body;
  }
}

// Widens unit by unit without a code page, which is enough for the ASCII digits and words passed
// here.
std::wstring Widen(const char* text, size_t length) { return std::wstring(text, text + length); }

void FormatInteger(std::wstring& out, const Spec& s, const Arg& a) {
  bool isSigned = s.conv == L'd' || s.conv == L'i';
  uint64_t magnitude;
  bool negative = false;
  int64_t v = a.i;
  // Cuts the value to the width the conversion names, then extends it by the conversion's
  // signedness. 4000000000u is fetched as the int -294967296, and the cast to uint32_t brings
  // 4000000000 back for "%u". Under "%hd" 70000 becomes 4464.
  auto narrowTo = [&](auto signedValue, auto unsignedValue) {
    return isSigned ? static_cast<int64_t>(signedValue) : static_cast<int64_t>(unsignedValue);
  };
  if (s.length == Length::Char) v = narrowTo(static_cast<int8_t>(v), static_cast<uint8_t>(v));
  else if (s.length == Length::Short) v = narrowTo(static_cast<int16_t>(v), static_cast<uint16_t>(v));
  else if (a.kind == ArgKind::Int32) v = narrowTo(static_cast<int32_t>(v), static_cast<uint32_t>(v));
  if (isSigned && v < 0) {
    negative = true;
    // Negates in unsigned arithmetic, because INT64_MIN has no positive counterpart in int64_t.
    magnitude = 0 - static_cast<uint64_t>(v);
  } else {
    magnitude = static_cast<uint64_t>(v);
  }
  int base = (s.conv == L'o') ? 8 : (s.conv == L'x' || s.conv == L'X') ? 16 : 10;
  // The longest case is a 64-bit value in octal, 22 digits.
  char digits[32];
  auto r = std::to_chars(digits, digits + sizeof(digits), magnitude, base);
  std::wstring body = Widen(digits, r.ptr - digits);
  if (s.conv == L'X')
    for (auto& c : body) c = static_cast<wchar_t>(towupper(c));
  if (s.precision >= 0) {
    if (s.precision == 0 && magnitude == 0) body.clear();
    if (static_cast<int>(body.size()) < s.precision) body.insert(0, s.precision - body.size(), L'0');
  }
  std::wstring sign;
  if (negative) sign = L"-";
  else if (isSigned && s.plus) sign = L"+";
  else if (isSigned && s.space) sign = L" ";
  if (s.alt && magnitude != 0) {
    // The prefix joins the sign so that zero padding lands behind it: 255 under "%#06x" gives
    // "0x00ff".
    if (base == 16) sign += (s.conv == L'X') ? L"0X" : L"0x";
    else if (base == 8 && (body.empty() || body[0] != L'0')) body.insert(0, 1, L'0');
  }
  // A given precision switches the '0' flag off, as in C.
  EmitField(out, s, sign, body, s.precision < 0);
}

void FormatFloat(std::wstring& out, const Spec& s, double value) {
  std::wstring sign;
  // Tests the sign bit rather than value < 0, so that -0.0 keeps its minus.
  if (std::signbit(value)) {
    sign = L"-";
    value = -value;
  } else if (s.plus) {
    sign = L"+";
  } else if (s.space) {
    sign = L" ";
  }
  char text[512];
  std::to_chars_result r{};
  int precision = s.precision < 0 ? 6 : std::min(s.precision, 300);
  bool upper = iswupper(s.conv);
  bool finite = std::isfinite(value);
  if (!finite) {
    r.ptr = text + std::snprintf(text, sizeof(text), "%s", std::isnan(value) ? "nan" : "inf");
  } else {
    switch (towlower(s.conv)) {
      case L'f': r = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, precision); break;
      case L'e': r = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, precision); break;
      // Without a precision the hex form is the shortest exact one, so the default of 6 must not
      // be passed here.
      case L'a': r = s.precision < 0 ? std::to_chars(text, text + sizeof(text), value, std::chars_format::hex)
                                     : std::to_chars(text, text + sizeof(text), value, std::chars_format::hex, precision);
                 break;
      default:
        // As in C, %g treats precision 0 as 1.
        r = std::to_chars(text, text + sizeof(text), value, std::chars_format::general,
                          precision == 0 ? 1 : precision);
        break;
    }
    if (r.ec != std::errc()) r.ptr = text + std::snprintf(text, sizeof(text), "%s", "inf");
  }
  std::wstring body = Widen(text, r.ptr - text);
  // to_chars writes hex floats without a prefix. It is added before the upper-casing below, so %A
  // gets "0X".
  if (towlower(s.conv) == L'a' && finite) body.insert(0, L"0x");
  if (upper)
    for (auto& c : body) c = static_cast<wchar_t>(towupper(c));
  if (s.alt && precision == 0 && towlower(s.conv) == L'f') body += L'.';
  // Infinities and NaNs are padded with blanks even under the '0' flag.
  EmitField(out, s, sign, body, finite);
}

void FormatText(std::wstring& out, const Spec& s, const Arg& a) {
  std::wstring body;
  // %s is wide unless 'h' is given; %S is narrow unless 'l' or 'w' is given. %c and %C follow the
  // same rule below.
  bool narrow = s.length == Length::Short || (s.conv == L'S' && s.length != Length::Long && s.length != Length::Wide);
  if (s.conv == L'c' || s.conv == L'C') {
    bool narrowChar = s.length == Length::Short || (s.conv == L'C' && s.length != Length::Long && s.length != Length::Wide);
    // Going through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not 0xFFE9.
    body.assign(1, narrowChar ? static_cast<wchar_t>(static_cast<unsigned char>(a.i)) : static_cast<wchar_t>(a.i));
  } else if (!a.p) {
    body = L"(null)";
  } else if (narrow) {
    const char* text = static_cast<const char*>(a.p);
    // With a precision, at most that many bytes are read, so the text then needs no terminator.
    // The precision counts bytes here, not wide characters.
    size_t length = s.precision >= 0 ? strnlen(text, s.precision) : std::strlen(text);
    // The first call measures and the second converts. Passing the length keeps a terminator out
    // of the count.
    int wide = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    body.resize(wide);
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), body.data(), wide);
  } else {
    const wchar_t* text = static_cast<const wchar_t*>(a.p);
    size_t length = 0;
    while ((s.precision < 0 || length < static_cast<size_t>(s.precision)) && text[length]) ++length;
    body.assign(text, length);
  }
  Spec plain = s;
  plain.zero = false;
  EmitField(out, plain, L"", body, false);
}

// Prints all digits of the address in upper case, 16 in a 64-bit program; a null pointer gives
// zeros, not "(null)".
void FormatPointer(std::wstring& out, const Spec& s, const Arg& a) {
  char digits[32];
  auto r = std::to_chars(digits, digits + sizeof(digits), reinterpret_cast<uintptr_t>(a.p), 16);
  std::wstring body = Widen(digits, r.ptr - digits);
  for (auto& c : body) c = static_cast<wchar_t>(towupper(c));
  if (body.size() < sizeof(void*) * 2) body.insert(0, sizeof(void*) * 2 - body.size(), L'0');
  EmitField(out, s, L"", body, false);
}

}  // namespace

std::wstring QzFormatV(const wchar_t* format, va_list args) {
  std::wstring out;
  if (!format) return out;
  // Pass 1: split the format into literals and conversions, noting argument kinds.
  std::vector<Spec> specs;
  std::vector<ArgKind> kinds;
  int nextArg = 0;
  size_t literalBegin = 0;
  size_t pos = 0;
  std::wstring literal;  // literal runs with "%%" and "$$" collapsed
  std::vector<std::pair<size_t, size_t>> literalRanges;
  while (format[pos]) {
    wchar_t c = format[pos];
    // Doubled introducers are caught before parsing, so "%%d" yields the text "%d" and takes no
    // argument.
    if ((c == L'%' || c == L'$') && format[pos + 1] == c) {
      literal += c;
      pos += 2;
      continue;
    }
    if (c == L'%' || c == L'$') {
      Spec s;
      size_t after = pos + 1;
      if (ParseConversion(format, after, c, nextArg, s, kinds)) {
        s.literalBegin = literalBegin;
        s.literalEnd = literal.size();
        literalBegin = literal.size();
        specs.push_back(s);
        pos = after;
        continue;
      }
    }
    // Only the introducer is added here and scanning resumes right behind it, so "%q" comes out
    // unchanged.
    literal += c;
    ++pos;
  }
  // Pass 2: fetch the arguments in order (a gap is read as a 64-bit slot).
  std::vector<Arg> values(kinds.size());
  va_list ap;
  // Reading from a copy leaves the caller's list where it was.
  va_copy(ap, args);
  // Goes by index, not by place in the text: for "%2$d %1$f" the double is fetched first, then the
  // int.
  for (size_t i = 0; i < kinds.size(); ++i) {
    Arg& a = values[i];
    a.kind = kinds[i];
    switch (kinds[i]) {
      case ArgKind::Int32: a.i = va_arg(ap, int); break;
      case ArgKind::Int64: case ArgKind::None: a.i = va_arg(ap, long long); break;
      case ArgKind::Double: a.d = va_arg(ap, double); break;
      case ArgKind::Pointer: a.p = va_arg(ap, const void*); break;
    }
  }
  va_end(ap);
  // Pass 3: emit.
  for (const Spec& s0 : specs) {
    out.append(literal, s0.literalBegin, s0.literalEnd - s0.literalBegin);
    Spec s = s0;
    if (s.widthArg >= 0) {
      int w = static_cast<int>(values[s.widthArg].i);
      // A negative '*' width means left alignment, as in C: -3 acts like "%-3d".
      if (w < 0) { s.left = true; w = -w; }
      s.width = std::min(w, 100000);
    }
    if (s.precisionArg >= 0) {
      int p = static_cast<int>(values[s.precisionArg].i);
      // A negative '*' precision counts as none given.
      s.precision = p < 0 ? -1 : std::min(p, 100000);
    }
    // Each index stored in a Spec went through note, so values has an entry for it.
    const Arg& a = values[s.argIndex];
    switch (a.kind) {
      case ArgKind::Int32: case ArgKind::Int64:
        if (s.conv == L'c' || s.conv == L'C') FormatText(out, s, a);
        else FormatInteger(out, s, a);
        break;
      case ArgKind::Double: FormatFloat(out, s, a.d); break;
      case ArgKind::Pointer:
        if (s.conv == L'p') FormatPointer(out, s, a);
        else FormatText(out, s, a);
        break;
      case ArgKind::None: break;
    }
  }
  // The text behind the last conversion, or the whole text if there was none.
  out.append(literal, literalBegin, std::wstring::npos);
  return out;
}

std::wstring QzFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = QzFormatV(format, args);
  va_end(args);
  return text;
}

HRESULT QzNVPrintF(wchar_t* buffer, int capacity, int* written, const wchar_t* format, va_list args) {
  if (written) *written = 0;
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  // Emptied before the format is looked at, so the later failures leave a terminated string.
  buffer[0] = 0;
  if (!format) return E_INVALIDARG;
  std::wstring text;
  // Any exception from formatting, such as a failed allocation, ends here as an error code.
  try {
    text = QzFormatV(format, args);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  size_t length = text.size();
  HRESULT hr = S_OK;
  // A text of exactly capacity - 1 characters still fits and gives S_OK.
  if (length > static_cast<size_t>(capacity - 1)) {
    length = capacity - 1;
    if (length > 0 && IS_HIGH_SURROGATE(text[length - 1])) --length;  // never split a pair
    hr = STRSAFE_E_INSUFFICIENT_BUFFER;
  }
  wmemcpy(buffer, text.data(), length);
  buffer[length] = 0;
  if (written) *written = static_cast<int>(length);
  return hr;
}

HRESULT QzCchPrintF(wchar_t* buffer, int capacity, DWORD /*flags*/, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT hr = QzNVPrintF(buffer, capacity, nullptr, format, args);
  va_end(args);
  return hr;
}
