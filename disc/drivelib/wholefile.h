// A file the drive library writes under a temporary name and gives its
// final name only when whole: whatever fails or is cancelled before Keep
// leaves nothing behind (the temporary file is deleted with the object).
#pragma once

#include <windows.h>

#include <string>

#include "kernel/vocabulary/results.h"

class WholeFile {
 public:
  explicit WholeFile(std::wstring temporaryPath) : path_(std::move(temporaryPath)) {}
  ~WholeFile() { Discard(); }
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  bool Create() {
    file_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  HRESULT Write(const void* data, size_t size) {
    DWORD written = 0;
    if (!WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) || written != size) return QZ_E_WRITEFAILED;
    return S_OK;
  }
  // Closes the file and gives it its final name.
  HRESULT Keep(const std::wstring& finalPath) {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_), file_ = INVALID_HANDLE_VALUE;
    if (!MoveFileExW(path_.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING)) return QZ_E_WRITEFAILED;
    path_.clear();
    return S_OK;
  }
  void Discard() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_), file_ = INVALID_HANDLE_VALUE;
    if (!path_.empty()) DeleteFileW(path_.c_str()), path_.clear();
  }

 private:
  std::wstring path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};
