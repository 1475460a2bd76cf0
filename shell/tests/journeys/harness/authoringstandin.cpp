/*
 * Registers the running test program under an App Paths key for the object's lifetime; the
 * destructor and RemoveAuthoringApplication delete the same key.
 */
#include "shell/tests/journeys/harness/authoringstandin.h"

#include <windows.h>

namespace journey {
namespace {

constexpr wchar_t kAuthoringAppPathsKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";

}  // namespace

AuthoringStandIn::AuthoringStandIn() {
  HKEY key = nullptr;
  // Creating a key under HKEY_LOCAL_MACHINE normally needs elevated rights; on failure made_ stays
  // false.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kAuthoringAppPathsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The size is in bytes and counts the terminating null, as REG_SZ data requires.
  made_ = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(self),
                         static_cast<DWORD>((lstrlenW(self) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  RegCloseKey(key);
}

AuthoringStandIn::~AuthoringStandIn() { RemoveAuthoringApplication(); }

void RemoveAuthoringApplication() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kAuthoringAppPathsKey); }

}  // namespace journey
