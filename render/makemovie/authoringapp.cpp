/*
 * Looks up the authoring program in the registry and builds its command-line parameters. The
 * functions share only the key name and keep no state, so they can be called in any order.
 */
#include "render/makemovie/authoringapp.h"

#include <vector>

namespace {

constexpr wchar_t kAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";

}  // namespace

// Tests the key alone: TRUE doesn't prove that the program's file exists, which GetPath checks.
BOOL AuthoringApp_IsInstalled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  RegCloseKey(key);
  return TRUE;
}

BOOL AuthoringApp_GetPath(wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return FALSE;
  buffer[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  DWORD type = 0, bytes = 0;
  LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes);
  std::vector<wchar_t> value;
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
    // Two spare characters, one of them withheld from the read, keep the text terminated even if
    // the stored value isn't. For 10 bytes that is 7 characters, of which at most 6 (12 bytes) are
    // read.
    value.assign(bytes / sizeof(wchar_t) + 2, 0);
    DWORD read = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &read);
  } else {
    status = ERROR_INVALID_DATA;
  }
  RegCloseKey(key);
  // The status test must come first, because the vector is empty when the value had an unsuitable
  // type.
  if (status != ERROR_SUCCESS || !value[0]) return FALSE;
  std::wstring path = value.data();  // the first string of a multi-string
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[MAX_PATH] = L"";
    if (ExpandEnvironmentStringsW(path.c_str(), expanded, MAX_PATH) && expanded[0]) path = expanded;
  }
  // Strips one enclosing pair of quotes, which the file calls below would not accept; the length
  // test leaves a lone quote alone.
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  wchar_t longPath[MAX_PATH] = L"";
  if (GetLongPathNameW(path.c_str(), longPath, MAX_PATH) && longPath[0]) path = longPath;
  lstrcpynW(buffer, path.c_str(), size);
  // Checks the text as copied, including any cut made by a small size. On FALSE the buffer may
  // still hold the path that failed.
  const DWORD attributes = GetFileAttributesW(buffer);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring AuthoringApp_Parameters(bool bluRay, const wchar_t* videoPath, const wchar_t* audioPath) {
  std::wstring text = L"/vms(";
  text += bluRay ? L"bd," : L"dvd,";
  text += L" video=\"";
  text += videoPath ? videoPath : L"";
  text += L"\",";
  text += L" audio=\"";
  text += audioPath ? audioPath : L"";
  text += L"\")";
  return text;
}
