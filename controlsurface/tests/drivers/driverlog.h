// What the tests' drivers share: a setting read from the environment the
// program was started with, and the lines they append to their logs (opened
// for each line, so that a test reads them while the program runs).
#pragma once

#include <windows.h>

#include <string>

namespace driverlog {

// The variable's value; empty when it is unset or longer than a path.
inline std::wstring EnvironmentText(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(value, n) : std::wstring();
}

// The driver's threads append one at a time: an append finds the file's end
// and writes there, so two at once could write over each other's line.
inline SRWLOCK& AppendLock() {
  static SRWLOCK lock = SRWLOCK_INIT;
  return lock;
}

// The bytes at the file's end; nothing for an empty path or a file that will not open.
inline void Append(const std::wstring& path, const void* bytes, size_t size) {
  if (path.empty()) return;
  AcquireSRWLockExclusive(&AppendLock());
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
  }
  ReleaseSRWLockExclusive(&AppendLock());
}

inline void AppendLine(const std::wstring& path, const std::string& line) {
  const std::string text = line + "\n";
  Append(path, text.data(), text.size());
}

}  // namespace driverlog
