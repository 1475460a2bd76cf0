/*
 * Probes the file with a real open and closes it at once, so a missing file and one still held for
 * writing both give false.
 */
#include "shell/tests/journeys/harness/fileletgo.h"

#include <windows.h>

namespace journey {

bool FileLetGo(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace journey
