// Folders of a test's own under the temporary folder for the tests that
// write files: a new one for each set-up (a test repeated in one run gets a
// fresh one), and its removal with the files left in it.
#pragma once

#include <windows.h>

#include <string>

namespace ui_test {

// The new folder's path, ending in a backslash: the stem, the process id and a count.
inline std::wstring MakeTestFolder(const wchar_t* stem) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  const std::wstring folder =
      std::wstring(temp) + stem + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// `folder` ends in a backslash, as MakeTestFolder gives it.
inline void RemoveTestFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + data.cFileName).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace ui_test
