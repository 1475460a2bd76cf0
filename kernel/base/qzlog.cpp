#include "kernel/base/qzlog.h"

#include <cstdarg>
#include <cwchar>
#include <string>

#include "kernel/base/qzsectionlock.h"

namespace {
constexpr int kLineChars = 1024;
}

CLog::CLog() { InitializeCriticalSection(&section_); }

CLog::~CLog() {
  Close();
  DeleteCriticalSection(&section_);
}

HRESULT CLog::Open(const wchar_t* path, DWORD mask) {
  if (!path) return E_POINTER;
  QzSectionLock lock(section_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  mask_ = mask;
  return S_OK;
}

void CLog::Close() {
  QzSectionLock lock(section_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

bool CLog::IsOpen() const {
  QzSectionLock lock(section_);
  return file_ != INVALID_HANDLE_VALUE;
}

HRESULT CLog::Write(DWORD kind, const wchar_t* format, ...) {
  if (!format) return E_POINTER;
  wchar_t line[kLineChars];
  va_list args;
  va_start(args, format);
  const int length = _vsnwprintf(line, kLineChars - 1, format, args);
  va_end(args);
  line[kLineChars - 1] = 0;
  const int chars = length < 0 ? static_cast<int>(wcslen(line)) : length;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, chars, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes) + 2, '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, chars, text.data(), bytes, nullptr, nullptr);
  text[bytes] = '\r';
  text[bytes + 1] = '\n';
  QzSectionLock lock(section_);
  if (file_ == INVALID_HANDLE_VALUE || !(kind & mask_)) return S_FALSE;
  DWORD written = 0;
  if (!WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
    return HRESULT_FROM_WIN32(GetLastError());
  return written == text.size() ? S_OK : E_FAIL;
}
