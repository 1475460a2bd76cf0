/*
 * Manages the life of a save's temporary file through the handle that creation returns. The save
 * writes through that handle, then either renames the file over the target or marks it for
 * deletion, and closes it last. Because the handle shares nothing, the cleanup of leftovers can
 * simply try to delete each file with a fitting name: one still in use refuses.
 */
#include "persistence/savetemp.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kPrefix[] = L"tav";
constexpr wchar_t kSuffix[] = L".tmp";
constexpr wchar_t kPattern[] = L"tav*.tmp";
constexpr size_t kPrefixChars = 3, kSuffixChars = 4, kMostDigits = 4;
constexpr DWORD kNumbers = 0x10000;  // the four hex digits

HRESULT Win32Failure() {
  const DWORD error = GetLastError();
  // An error code of 0 would convert to S_OK, so it becomes E_FAIL.
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT SaveTemp_Create(const wchar_t* folder, HANDLE* file, wchar_t* path) {
  if (!folder || !file || !path) return E_POINTER;
  *file = INVALID_HANDLE_VALUE;
  path[0] = L'\0';
  // Where to start looking for a free number: differs between processes and runs.
  DWORD number = (GetTickCount() + GetCurrentProcessId() * 40503u) % kNumbers;
  // Goes once round the numbers, wrapping from FFFF to 0, which is skipped: the names run from
  // tav1.tmp to tavFFFF.tmp.
  for (DWORD tried = 0; tried < kNumbers; ++tried, number = (number + 1) % kNumbers) {
    if (number == 0) continue;
    wchar_t candidate[MAX_PATH];
    const int length = _snwprintf(candidate, MAX_PATH, L"%ls%ls%X%ls", folder, kPrefix, number, kSuffix);
    if (length < 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // CREATE_NEW tests and creates in one step, so two saves cannot get the same name. DELETE
    // access is what the later rename or deletion through this handle needs.
    HANDLE opened = CreateFileW(candidate, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      *file = opened;
      lstrcpynW(path, candidate, MAX_PATH);
      return S_OK;
    }
    const DWORD error = GetLastError();
    // Only a taken name is worth another number; a missing folder or denied access would fail each
    // time.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(error);
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
}

HRESULT SaveTemp_RenameTo(HANDLE file, const wchar_t* target) {
  if (!target) return E_POINTER;
  const size_t chars = wcslen(target);
  // The structure already holds one character of the name, which leaves room for the terminator
  // copied below. FileNameLength leaves the terminator out: 10 characters give 20 bytes.
  std::vector<BYTE> block(sizeof(FILE_RENAME_INFO) + chars * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(block.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(chars * sizeof(wchar_t));
  std::memcpy(info->FileName, target, (chars + 1) * sizeof(wchar_t));
  if (!SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(block.size()))) return Win32Failure();
  return S_OK;
}

HRESULT SaveTemp_DeleteOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition))) return Win32Failure();
  return S_OK;
}

bool SaveTemp_IsOwnName(const wchar_t* name) {
  if (!name) return false;
  const size_t length = wcslen(name);
  // Between 8 and 11 characters: tav1A.tmp has 9, while tav.tmp has no digits and tav12345.tmp too
  // many.
  if (length <= kPrefixChars + kSuffixChars || length > kPrefixChars + kMostDigits + kSuffixChars) return false;
  if (_wcsnicmp(name, kPrefix, kPrefixChars) != 0 || _wcsicmp(name + length - kSuffixChars, kSuffix) != 0) return false;
  for (size_t i = kPrefixChars; i < length - kSuffixChars; ++i)
    if (!std::iswxdigit(name[i])) return false;
  return true;
}

HRESULT SaveTemp_DeleteStale(const wchar_t* folder) {
  if (!folder) return E_POINTER;
  const std::wstring base(folder);
  WIN32_FIND_DATAW found;
  HANDLE walk = FindFirstFileW((base + kPattern).c_str(), &found);
  if (walk == INVALID_HANDLE_VALUE) return S_OK;
  HRESULT result = S_OK;
  do {
    // The pattern also finds names such as tavern.tmp, which the digit test turns away. In this
    // loop, continue still moves on to the next file.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !SaveTemp_IsOwnName(found.cFileName)) continue;
    // A running save holds its file without sharing: that one stays.
    if (!DeleteFileW((base + found.cFileName).c_str()) && GetLastError() != ERROR_SHARING_VIOLATION) result = S_FALSE;
  } while (FindNextFileW(walk, &found));
  FindClose(walk);
  return result;
}
