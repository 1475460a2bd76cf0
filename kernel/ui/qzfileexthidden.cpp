/*
 * Works out which part of a file name the shell would hide, by reading the registry on each call,
 * so a changed setting counts from the next call. QzExplorerShownFileName cuts off what
 * QzExplorerHiddenExtension returns, and that needs the user's setting on and a known type.
 */
#include "kernel/ui/qzfileexthidden.h"

#include <windows.h>

namespace {

constexpr wchar_t kAdvancedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kHideFileExtValue[] = L"HideFileExt";
constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";
constexpr wchar_t kAlwaysShowExtValue[] = L"AlwaysShowExt";
constexpr DWORD kShown = 0;
constexpr DWORD kProgIdChars = MAX_PATH;

// The user's classes first, then the machine's, as the shell merges them.
const HKEY kClassRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

// The program id that a file type's key names as its own, or empty.
std::wstring ProgIdOf(const std::wstring& extension) {
  const std::wstring key = kClassesKey + extension;
  for (HKEY root : kClassRoots) {
    wchar_t progId[kProgIdChars] = {};
    // Counted in bytes and overwritten by the call, so it is set afresh for each root.
    DWORD size = sizeof progId;
    // The null value name reads the key's default value. A missing, empty or overlong one moves on
    // to the next root.
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, progId, &size) == ERROR_SUCCESS && progId[0])
      return progId;
  }
  return L"";
}

// A type whose class asks for its extension to be shown whatever the setting.
bool AlwaysShowsExtension(const std::wstring& progId) {
  const std::wstring key = kClassesKey + progId;
  for (HKEY root : kClassRoots)
    if (RegGetValueW(root, key.c_str(), kAlwaysShowExtValue, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      return true;
  return false;
}

}  // namespace

bool QzIsExplorerFileExtHidden() {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kAdvancedKey, kHideFileExtValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return false;
  return value != kShown;
}

bool QzIsKnownFileType(const wchar_t* extension) {
  if (!extension || extension[0] != L'.' || !extension[1]) return false;
  const std::wstring progId = ProgIdOf(extension);
  return !progId.empty() && !AlwaysShowsExtension(progId);
}

std::wstring QzExplorerHiddenExtension(const wchar_t* name, bool folder) {
  const std::wstring whole = name ? name : L"";
  if (folder || !QzIsExplorerFileExtHidden()) return L"";
  // Only the last dot counts: "a.tar.gz" can lose ".gz" only, and ".profile" stays whole.
  const size_t dot = whole.find_last_of(L'.');
  if (dot == std::wstring::npos || dot == 0) return L"";
  const std::wstring extension = whole.substr(dot);
  return QzIsKnownFileType(extension.c_str()) ? extension : L"";
}

std::wstring QzExplorerShownFileName(const wchar_t* name, bool folder) {
  std::wstring shown = name ? name : L"";
  // The hidden extension is always the name's tail, so shortening is enough: "notes.txt" goes from
  // 9 characters to 5.
  shown.resize(shown.size() - QzExplorerHiddenExtension(name, folder).size());
  return shown;
}
