// The user's shell setting that hides file name extensions, as a test sets
// it: the process's HKEY_CURRENT_USER is redirected to a key of its own for
// the scope (other test programs sharing the prefix see nothing of it), the
// setting written there, or left out for std::nullopt, and the file types
// named registered there as the user's classes (".wav" unless told); the
// redirection and the key go when the scope ends.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>

class HiddenExtensionsScope {
 public:
  explicit HiddenExtensionsScope(std::optional<DWORD> value,
                                 std::initializer_list<const wchar_t*> knownTypes = {L".wav"}) {
    name_ = std::wstring(kParent) + L"\\Shell " + std::to_wstring(GetCurrentProcessId());
    RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
    if (RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_, nullptr) !=
        ERROR_SUCCESS)
      root_ = nullptr;
    if (root_) RegOverridePredefKey(HKEY_CURRENT_USER, root_);
    Set(value);
    for (const wchar_t* extension : knownTypes) RegisterType(extension, L"Tavro.TestMedia");
  }
  ~HiddenExtensionsScope() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (root_) RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kParent);  // only while no other test program holds one there
  }
  HiddenExtensionsScope(const HiddenExtensionsScope&) = delete;
  HiddenExtensionsScope& operator=(const HiddenExtensionsScope&) = delete;

  bool Redirected() const { return root_ != nullptr; }
  // Another value of the setting (std::nullopt: none).
  void Set(std::optional<DWORD> value) {
    if (!root_) return;
    if (!value) {
      RegDeleteKeyValueW(root_, kAdvanced, kValue);
      return;
    }
    const DWORD v = *value;
    RegSetKeyValueW(root_, kAdvanced, kValue, REG_DWORD, &v, sizeof v);
  }
  // A file type the user's classes know under `progId` (a class that asks
  // for its extension always to be shown with `alwaysShown`).
  void RegisterType(const wchar_t* extension, const wchar_t* progId, bool alwaysShown = false) {
    if (!root_) return;
    const std::wstring type = std::wstring(kClasses) + extension, id = std::wstring(kClasses) + progId;
    RegSetKeyValueW(root_, type.c_str(), nullptr, REG_SZ, progId,
                    static_cast<DWORD>((lstrlenW(progId) + 1) * sizeof(wchar_t)));
    RegSetKeyValueW(root_, id.c_str(), nullptr, REG_SZ, L"", sizeof(wchar_t));
    if (alwaysShown) RegSetKeyValueW(root_, id.c_str(), L"AlwaysShowExt", REG_SZ, L"", sizeof(wchar_t));
  }
  // A value of another type than a number.
  void SetText(const wchar_t* text) {
    if (root_)
      RegSetKeyValueW(root_, kAdvanced, kValue, REG_SZ, text,
                      static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)));
  }

 private:
  static constexpr wchar_t kParent[] = L"Software\\Tavro Tests";
  static constexpr wchar_t kAdvanced[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
  static constexpr wchar_t kValue[] = L"HideFileExt";
  static constexpr wchar_t kClasses[] = L"Software\\Classes\\";
  std::wstring name_;
  HKEY root_ = nullptr;
};
