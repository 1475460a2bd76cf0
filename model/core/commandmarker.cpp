#include "model/core/commandmarker.h"

#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kEscape = L'\t';
constexpr wchar_t kSeparator = L':';

void CopyTruncated(wchar_t* out, size_t capacity, const std::wstring& text) {
  if (!out || capacity == 0) return;
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::wmemcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

HRESULT CommandMarker_JoinText(wchar_t* destination, size_t capacity, const wchar_t* command,
                               const wchar_t* parameter) {
  if (!command) command = L"";
  if (!parameter) parameter = L"";
  const size_t commandLength = std::wcslen(command), parameterLength = std::wcslen(parameter);
  size_t needed = commandLength + parameterLength + 2;
  if (!destination || capacity < needed) return E_INVALIDARG;
  wchar_t* p = destination;
  for (size_t i = 0; i < commandLength; ++i) {
    if (command[i] == kEscape || command[i] == kSeparator) {
      // An escape that does not fit ends the text where it stands: the part
      // joined so far is left, terminated, for a caller that stores it cut short.
      if (++needed > capacity) {
        *p = 0;
        return E_INVALIDARG;
      }
      *p++ = kEscape;
    }
    *p++ = command[i];
  }
  *p++ = kSeparator;
  std::wmemcpy(p, parameter, parameterLength + 1);
  return S_OK;
}

void CommandMarker_SplitText(wchar_t* command, size_t commandCapacity, wchar_t* parameter, size_t parameterCapacity,
                             const wchar_t* stored) {
  std::wstring cmd, param;
  if (stored) {
    const wchar_t* p = stored;
    for (;;) {
      if (*p == 0) break;  // no separator: all of it is the command
      if (*p == kSeparator) {
        param = p + 1;
        break;
      }
      if (*p == kEscape) {
        if (p[1] == kSeparator) {
          cmd += kSeparator;  // an escaped colon
          p += 2;
          continue;
        }
        cmd += kEscape;  // a tab and the character after it stand for one tab
        if (p[1] == 0) break;
        p += 2;
        continue;
      }
      cmd += *p++;
    }
  }
  CopyTruncated(command, commandCapacity, cmd);
  if (parameterCapacity > 0) CopyTruncated(parameter, parameterCapacity, param);
}
