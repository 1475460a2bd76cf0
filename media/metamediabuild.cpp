#include "media/metamediapath.h"

#include <cstring>

#include "kernel/qzprintf.h"

namespace {

constexpr wchar_t kSubclipPrefix[] = L"META:\\SubClip\\{";

// Reads a signed decimal number and the separator after it.
bool ReadNumber(const wchar_t*& p, int64_t* value, wchar_t separator) {
  bool negative = *p == L'-';
  if (negative) ++p;
  if (*p < L'0' || *p > L'9') return false;
  uint64_t number = 0;
  int digits = 0;
  while (*p >= L'0' && *p <= L'9') {
    if (++digits > 19) return false;
    number = number * 10 + static_cast<uint64_t>(*p++ - L'0');
  }
  if (number > static_cast<uint64_t>(INT64_MAX)) return false;
  *value = negative ? -static_cast<int64_t>(number) : static_cast<int64_t>(number);
  if (separator) {
    if (*p != separator) return false;
    ++p;
  }
  return true;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

}  // namespace

HRESULT MetaMediaPath_Build(const MetaMediaDescriptor* d, wchar_t* path, int size) {
  if (!d || !path) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  path[0] = 0;
  if (d->kind != kMetaMediaSubClip || !d->name[0]) return E_INVALIDARG;
  wchar_t hex[33];
  for (int i = 0; i < 16; ++i) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    hex[2 * i] = kDigits[d->settings[i] >> 4];
    hex[2 * i + 1] = kDigits[d->settings[i] & 15];
  }
  hex[32] = 0;
  bool settings = false;
  for (uint8_t byte : d->settings) settings |= byte != 0;
  // An empty settings block is left out: media paths hold 260 characters.
  std::wstring text = QzFormat(L"%s%s}(%lld)%d,%lld,%lld,%d,%d,%d,%lld", kSubclipPrefix, d->name,
                               static_cast<long long>(d->number), d->subclipKind, static_cast<long long>(d->rangeStart),
                               static_cast<long long>(d->rangeLength), d->values[0], d->values[1], d->values[2],
                               static_cast<long long>(d->extra));
  if (settings) {
    text += L',';
    text += hex;
  }
  if (static_cast<int>(text.size()) >= size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  lstrcpynW(path, text.c_str(), size);
  return S_OK;
}

HRESULT MetaMediaPath_ParseSubclip(const wchar_t* path, MetaMediaDescriptor* d) {
  HRESULT hr = MetaMediaPath_Parse(path, d);
  if (FAILED(hr)) return hr;
  if (d->kind != kMetaMediaSubClip) return E_INVALIDARG;
  // The fields follow the number's closing parenthesis after the source name.
  const wchar_t* p = path + lstrlenW(kSubclipPrefix) + lstrlenW(d->name);
  if (*p != L'}' || p[1] != L'(') return E_INVALIDARG;
  p += 2;
  int64_t number = 0, kind = 0, v0 = 0, v1 = 0, v2 = 0;
  if (!ReadNumber(p, &number, L')') || !ReadNumber(p, &kind, L',') || !ReadNumber(p, &d->rangeStart, L',') ||
      !ReadNumber(p, &d->rangeLength, L',') || !ReadNumber(p, &v0, L',') || !ReadNumber(p, &v1, L',') ||
      !ReadNumber(p, &v2, L',') || !ReadNumber(p, &d->extra, 0))
    return E_INVALIDARG;
  d->number = number;
  d->subclipKind = static_cast<int32_t>(kind);
  d->values[0] = static_cast<int32_t>(v0);
  d->values[1] = static_cast<int32_t>(v1);
  d->values[2] = static_cast<int32_t>(v2);
  std::memset(d->settings, 0, sizeof(d->settings));
  if (!*p) return S_OK;  // no settings block
  if (*p++ != L',') return E_INVALIDARG;
  for (int i = 0; i < 16; ++i) {
    int hi = HexValue(p[2 * i]);
    int lo = hi < 0 ? -1 : HexValue(p[2 * i + 1]);
    if (lo < 0) return E_INVALIDARG;
    d->settings[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return p[32] ? E_INVALIDARG : S_OK;
}

HRESULT MetaMedia_ResolveSource(const wchar_t* path, wchar_t* source, int size, int64_t range[2]) {
  if (!path || !source) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  source[0] = 0;
  MetaMediaDescriptor d;
  HRESULT hr = MetaMediaPath_ParseSubclip(path, &d);
  if (FAILED(hr)) return hr;
  if (lstrlenW(d.name) >= size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  lstrcpynW(source, d.name, size);
  if (range) {
    range[0] = d.rangeStart;
    range[1] = d.rangeLength;
  }
  return S_OK;
}
