/*
 * Reads, writes and deletes named values under one per-user registry key. Each call opens and
 * closes the key itself, so no handle is kept between calls. Failures are not reported: the
 * readers fall back to -1 or empty text, the others just return.
 */
#include "shell/tests/journeys/settingsstore.h"

#include <cwchar>

namespace journey {
namespace {
constexpr wchar_t kSettingsStoreApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
}  // namespace

long StoredNumber(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A stored 0xFFFFFFFF also gives -1, as long has 32 bits on Windows.
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

std::wstring StoredText(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[300] = {};
  // The wchar_t held back stays zero and ends a string stored without its terminator; data over
  // 598 bytes fails the read and gives empty text.
  DWORD size = sizeof(text) - sizeof(wchar_t), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? text : L"";
}

void DeleteStored(const wchar_t* name) {
  HKEY key = nullptr;
  // Opens without creating, so an absent key stays absent.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

void StoreNumber(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  // Creates the key if absent, otherwise opens it with its other values kept.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

void StoreText(const wchar_t* name, const wchar_t* text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  // The size is in bytes with the terminator: "ab" gives (2 + 1) * 2 = 6.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD((wcslen(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace journey
