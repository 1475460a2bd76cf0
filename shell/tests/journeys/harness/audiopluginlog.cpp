/*
 * Reads the part of a growing log that one run added: the size taken before the run is the offset
 * to read from after it.
 */
#include "shell/tests/journeys/harness/audiopluginlog.h"

#include <shlobj.h>

namespace journey {

namespace {
constexpr wchar_t kAudioPlugInLogName[] = L"Audio Plug-In Log.txt";
}  // namespace

std::wstring AudioPlugInLogPath() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Tavro\\10.0\\" + kAudioPlugInLogName;
}

DWORD AudioPlugInLogSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A log that does not exist yet counts as 0 bytes, so the later read starts at its beginning.
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

std::string AudioPlugInLogFrom(const std::wstring& path, DWORD from) {
  std::string text;
  // Sharing for writing lets the open succeed while another process is still writing the log.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  const DWORD size = GetFileSize(file, nullptr);
  // A log that has not grown yields an empty string.
  if (size != INVALID_FILE_SIZE && size > from) {
    text.resize(size - from);
    DWORD got = 0;
    SetFilePointer(file, LONG(from), nullptr, FILE_BEGIN);
    ReadFile(file, text.data(), DWORD(text.size()), &got, nullptr);
    text.resize(got);
  }
  CloseHandle(file);
  return text;
}

}  // namespace journey
