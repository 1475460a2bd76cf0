/*
 * Creates a file and writes it in one call, never replacing one that exists, because CREATE_NEW
 * fails on a taken name.
 */
#include "shell/tests/journeys/harness/newfile.h"

#include <windows.h>

namespace journey {

bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(h);
  return ok;
}

}  // namespace journey
