/*
 * Reads, writes and puts back the program's preferences in the current user's registry, all below
 * one application key. Each reader and writer opens the key, does its one step and closes it; the
 * writers also see to it that the block's version number is there. StoreSnapshot keeps the values
 * of that key alone and writes them back when Restore is called. KeyTreeSnapshot keeps a key with
 * its subkeys and puts the tree back when it is destroyed.
 */
#include "shell/tests/journeys/harness/settingsstore.h"

#include <cwchar>

#include "framework/startupprefs.h"

namespace journey {
namespace {
constexpr wchar_t kSettingsStoreApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kSettingsStoreBlockVersion[] = L"10000";

// A preference stored before the program's first run in a prefix must
// survive that run: the program loads a block without this version's number
// as a reset (every preference back to its default), so the number is
// stored with the first preference, as a run of the program would have left it.
void StoreBlockVersionIfAbsent(HKEY key, const wchar_t* name) {
  // A caller that stores the number itself writes it next, so it needs no default.
  if (wcscmp(name, kSettingsStoreBlockVersion) == 0) return;
  DWORD type = 0, size = 0;
  // A number already there is kept, whatever it is; no data buffer is passed, as only its presence
  // matters.
  if (RegQueryValueExW(key, kSettingsStoreBlockVersion, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) return;
  const DWORD version = static_cast<DWORD>(kAppPrefsVersion);
  RegSetValueExW(key, kSettingsStoreBlockVersion, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof(version));
}
}  // namespace

void StoreThisVersionsBlock() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  StoreBlockVersionIfAbsent(key, L"");
  RegCloseKey(key);
}

long StoredNumber(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A missing key, a missing value and a value of another type all read as -1.
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

std::wstring StoredText(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"";
  wchar_t text[300] = {};
  // One character of the zeroed buffer is held back, so text stored without a terminator still
  // ends. Up to 299 characters fit; longer text fails the query and reads as empty.
  DWORD size = sizeof(text) - sizeof(wchar_t), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? text : L"";
}

void DeleteStored(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

void StoreNumber(const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  StoreBlockVersionIfAbsent(key, name);
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
}

// The bytes go in as they lie in memory, with no conversion; StoreTime and StoreDouble both store
// their 8 bytes this way.
void StoreBytes(const wchar_t* name, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  StoreBlockVersionIfAbsent(key, name);
  RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

void StoreTime(const wchar_t* name, int64_t value) { StoreBytes(name, &value, sizeof(value)); }

void StoreDouble(const wchar_t* name, double value) { StoreBytes(name, &value, sizeof(value)); }

bool IsStored(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const LONG read = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return read == ERROR_SUCCESS;
}

void StoreText(const wchar_t* name, const wchar_t* text) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  StoreBlockVersionIfAbsent(key, name);
  // The size is in bytes and counts the terminator: "on" takes (2 + 1) * 2 = 6.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD((wcslen(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// A key that cannot be opened gives an empty snapshot. Each value is asked for twice: first for
// its size, then for its data.
StoreSnapshot::StoreSnapshot() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    Value v{name, type, std::vector<BYTE>(size)};
    // The first call replaced the buffer's size with the name's length, so it must be set again or
    // the same name would no longer fit.
    nameLength = 256;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, v.data.data(), &size) == ERROR_SUCCESS) {
      v.data.resize(size);
      values_.push_back(std::move(v));
    }
  }
  RegCloseKey(key);
}

// Values added since the snapshot go too, because everything present is deleted before the kept
// values are written. Subkeys are left alone.
void StoreSnapshot::Restore() const {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsStoreApplicationKey, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  // Names are gathered first: deleting during the enumeration would shift the indexes and skip
  // values.
  std::vector<std::wstring> now;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    now.push_back(name);
  }
  for (const std::wstring& name : now) RegDeleteValueW(key, name.c_str());
  for (const Value& v : values_) RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
  RegCloseKey(key);
}

KeyTreeSnapshot::KeyTreeSnapshot(const std::wstring& below)
    : path_(below.empty() ? std::wstring(kSettingsStoreApplicationKey) : std::wstring(kSettingsStoreApplicationKey) + L"\\" + below) {
  HKEY key = nullptr;
  // Remembers whether the key was there at all, so that the destructor can leave it absent again.
  existed_ = RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  if (!existed_) return;
  RegCloseKey(key);
  Read(L"");
}

// Stores the values of one key, then calls itself for each subkey. `below` is the path from the
// snapshot's root, and it tags each value with the key it belongs to.
void KeyTreeSnapshot::Read(const std::wstring& below) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (below.empty() ? path_ : path_ + L"\\" + below).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    Value v{below, name, type, std::vector<BYTE>(size)};
    nameLength = 256;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, v.data.data(), &size) == ERROR_SUCCESS) {
      v.data.resize(size);
      values_.push_back(std::move(v));
    }
  }
  // The subkeys' names are gathered first, so this key's handle is closed before going deeper.
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(below.empty() ? std::wstring(name) : below + L"\\" + name);
  }
  RegCloseKey(key);
  for (const std::wstring& subkey : subkeys) {
    // Recorded even when it holds no values, so that empty keys come back too. Parents are listed
    // before their children.
    keys_.push_back(subkey);
    Read(subkey);
  }
}

// Results are ignored, so a key that is already gone does no harm. The kept values stay in memory
// for the destructor.
void KeyTreeSnapshot::Clear() const {
  RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
}

// Clears first, so that keys and values made since the snapshot do not survive; a root that was
// absent then stays absent.
KeyTreeSnapshot::~KeyTreeSnapshot() {
  Clear();
  if (!existed_) return;
  std::vector<std::wstring> keys = keys_;
  keys.insert(keys.begin(), L"");
  for (const std::wstring& below : keys) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (below.empty() ? path_ : path_ + L"\\" + below).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      continue;
    // Picks out the values tagged with this key; a key that cannot be created is passed over and
    // the rest still come back.
    for (const Value& v : values_)
      if (v.key == below) RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
    RegCloseKey(key);
  }
}

}  // namespace journey
