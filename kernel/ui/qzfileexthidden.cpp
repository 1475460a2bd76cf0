#include "kernel/ui/qzfileexthidden.h"

#include <windows.h>

namespace {

constexpr wchar_t kAdvancedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kHideFileExtValue[] = L"HideFileExt";
constexpr DWORD kShown = 0;

}  // namespace

bool QzIsExplorerFileExtHidden() {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kAdvancedKey, kHideFileExtValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return false;
  return value != kShown;
}

std::wstring QzExplorerHiddenExtension(const wchar_t* name, bool folder) {
  const std::wstring whole = name ? name : L"";
  if (folder || !QzIsExplorerFileExtHidden()) return L"";
  const size_t dot = whole.find_last_of(L'.');
  return dot != std::wstring::npos && dot > 0 ? whole.substr(dot) : L"";
}

std::wstring QzExplorerShownFileName(const wchar_t* name, bool folder) {
  std::wstring shown = name ? name : L"";
  shown.resize(shown.size() - QzExplorerHiddenExtension(name, folder).size());
  return shown;
}
