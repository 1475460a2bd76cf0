// A fresh folder for FX packages, removed with everything in it at the end;
// also the default save path while it lives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/videofx/qzfxpackage.h"

class PackageFolder {
 public:
  PackageFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    path_ = std::wstring(temp) + L"tavfx" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
    Remove();
    CreateDirectoryW(path_.c_str(), nullptr);
    FXPackage_SetDefaultSavePath(path_.c_str());
  }
  ~PackageFolder() {
    FXPackage_SetDefaultSavePath(L"");
    Remove();
  }
  PackageFolder(const PackageFolder&) = delete;
  PackageFolder& operator=(const PackageFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring FileOf(const wchar_t* name) const { return path_ + L"\\" + name + kQzFxPackageExtension; }
  std::vector<uint8_t> Bytes(const wchar_t* name) const {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileW(FileOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
  }
  void SetBytes(const wchar_t* name, const std::vector<uint8_t>& bytes) const {
    HANDLE file = CreateFileW(FileOf(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  static QZFXPACKAGE Package(const wchar_t* name, const wchar_t* newName = L"") {
    QZFXPACKAGE package = {};
    lstrcpynW(package.name, name, kQzFxPackagePathChars);
    lstrcpynW(package.newName, newName, kQzFxPackagePathChars);
    return package;
  }

 private:
  void Remove() {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((path_ + L"\\" + entry.cFileName).c_str());
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring path_;
};
