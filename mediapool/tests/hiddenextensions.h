// The user's shell setting that hides file name extensions, set for a test
// and put back as it was when the scope ends.
#pragma once

#include <windows.h>

class HiddenExtensionsScope {
 public:
  explicit HiddenExtensionsScope(DWORD value) {
    DWORD held = 0, size = sizeof held;
    had_ = RegGetValueW(HKEY_CURRENT_USER, kAdvanced, kValue, RRF_RT_REG_DWORD, nullptr, &held, &size) == ERROR_SUCCESS;
    before_ = held;
    RegSetKeyValueW(HKEY_CURRENT_USER, kAdvanced, kValue, REG_DWORD, &value, sizeof value);
  }
  ~HiddenExtensionsScope() {
    if (had_)
      RegSetKeyValueW(HKEY_CURRENT_USER, kAdvanced, kValue, REG_DWORD, &before_, sizeof before_);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kAdvanced, kValue);
  }
  HiddenExtensionsScope(const HiddenExtensionsScope&) = delete;
  HiddenExtensionsScope& operator=(const HiddenExtensionsScope&) = delete;

 private:
  static constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  static constexpr wchar_t kValue[] = L"HideFileExt";
  bool had_ = false;
  DWORD before_ = 0;
};
