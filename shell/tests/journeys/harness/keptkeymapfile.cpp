/*
 * Holds the key map file's first content in memory from construction to destruction, so that Write
 * can replace the file any number of times in between.
 */
#include "shell/tests/journeys/harness/keptkeymapfile.h"

#include <windows.h>
#include <shlobj.h>

namespace journey {

KeptKeyMapFile::KeptKeyMapFile() {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  const std::wstring folder = std::wstring(appData) + L"\\Tavro Raz\\10.0\\";
  // CREATE_ALWAYS makes a file but no folders, so without this Write would fail where the folder
  // does not exist yet.
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  path_ = folder + L"keyboard.ini";
  had_ = Read(&old_);
}

KeptKeyMapFile::~KeptKeyMapFile() {
  if (had_)
    Write(old_);
  else
    DeleteFileW(path_.c_str());
}

bool KeptKeyMapFile::Write(const std::string& bytes) const {
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool KeptKeyMapFile::Read(std::string* bytes) const {
  HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes->append(buffer, read);
  CloseHandle(file);
  // An empty file also answers true, with no bytes added, so it is put back empty and not deleted.
  return true;
}

}  // namespace journey
