// A temporary file opened for reading and writing, deleted when it goes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Owns both the file and its handle: callers of handle() must not close it, and copying is barred
// because two owners would close and delete twice.
class ScratchFile {
 public:
  ScratchFile() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // Passing 0 makes the system pick a unique name and create the file, which CREATE_ALWAYS then
    // reopens empty.
    GetTempFileNameW(dir, L"qzc", 0, path_);
    handle_ = CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~ScratchFile() {
    // Closed first, since the handle does not share delete access and DeleteFileW would fail while
    // it is open.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    DeleteFileW(path_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  HANDLE handle() const { return handle_; }
  const wchar_t* path() const { return path_; }

  std::vector<uint8_t> Bytes() const {
    LARGE_INTEGER size{}, zero{};
    GetFileSizeEx(handle_, &size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    // The position is saved and put back, so reading the whole file does not disturb a test's own
    // reads and writes.
    LARGE_INTEGER here{};
    SetFilePointerEx(handle_, zero, &here, FILE_CURRENT);
    SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN);
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    SetFilePointerEx(handle_, here, nullptr, FILE_BEGIN);
    return bytes;
  }
  void SetBytes(const std::vector<uint8_t>& bytes) {
    LARGE_INTEGER zero{};
    SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN);
    // Cuts the file to nothing first; otherwise 4 bytes written over 10 would leave 6 old ones
    // behind.
    SetEndOfFile(handle_);
    DWORD put = 0;
    if (!bytes.empty()) WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    SetFilePointerEx(handle_, zero, nullptr, FILE_BEGIN);
  }

 private:
  wchar_t path_[MAX_PATH] = {};
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};
