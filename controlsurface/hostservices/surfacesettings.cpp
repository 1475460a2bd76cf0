/*
 * Reads and writes driver settings of four kinds: bytes, boolean, number and string. Both entry
 * points first build a DriverKey, which checks the record and opens the driver's subkey, and they
 * go on only if Opened succeeds. Values are then reached by numeric id through the metric
 * functions, except a number with a value name, which goes through the registry directly. The
 * application key has to be set before a setting can be reached.
 */
#include "controlsurface/hostservices/surfacesettings.h"

#include <objbase.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kSettingsKey[] = L"External Control";
// Atomic because it is set on one thread and read on the drivers' threads.
std::atomic<HQZMETRIC> g_applicationKey{nullptr};

// Depends on the kinds being numbered without gaps from bytes to string. The default branches
// below therefore handle strings and nothing else.
bool KnownKind(uint32_t kind) { return kind >= kSurfaceSettingBytes && kind <= kSurfaceSettingString; }

// The subkey the record names, open while it lives; a record of no known kind opens nothing.
class DriverKey {
 public:
  explicit DriverKey(const SurfaceSettingRecord* record) {
    HQZMETRIC application = g_applicationKey.load();
    if (!record || !KnownKind(record->kind)) {
      opened_ = E_INVALIDARG;
      return;
    }
    const wchar_t* subkey = record->subkey;
    if (!subkey) {
      opened_ = E_UNEXPECTED;
      return;
    }
    // Looks at most one character past the limit, so a subkey without a terminator is refused by
    // its length before wcschr would run along it.
    const size_t length = wcsnlen(subkey, kSurfaceSettingSubkeyChars + 1);
    if (length == 0 || length > kSurfaceSettingSubkeyChars || wcschr(subkey, L'\\') || wcschr(subkey, L'/')) {
      opened_ = E_INVALIDARG;
      return;
    }
    if (!application) {
      opened_ = E_UNEXPECTED;
      return;
    }
    opened_ = QzMetric_OpenSubKey(application, kSettingsKey, &outer_);
    if (SUCCEEDED(opened_)) opened_ = QzMetric_OpenSubKey(outer_, (std::wstring(kSettingsKey) + L"\\" + subkey).c_str(), &key_);
  }
  ~DriverKey() {
    // The early returns above leave both handles null, and the inner key is closed before the one
    // it was opened from.
    if (key_) QzMetric_Close(key_);
    if (outer_) QzMetric_Close(outer_);
  }
  DriverKey(const DriverKey&) = delete;
  DriverKey& operator=(const DriverKey&) = delete;
  HRESULT Opened() const { return FAILED(opened_) ? opened_ : S_OK; }
  HQZMETRIC Key() const { return key_; }

 private:
  HQZMETRIC outer_ = nullptr, key_ = nullptr;
  HRESULT opened_ = E_FAIL;
};

// A value named by the driver (kind 3), through the registry under the key's path.
HKEY OpenNamed(HQZMETRIC key, REGSAM access) {
  // The metric key's path is taken relative to HKEY_CURRENT_USER. The caller closes the returned
  // key; null means there is no path or it could not be opened.
  const wchar_t* path = QzMetric_GetPath(key);
  HKEY opened = nullptr;
  if (!path || RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &opened) != ERROR_SUCCESS) return nullptr;
  return opened;
}

int32_t ReadNamedNumber(HQZMETRIC key, const wchar_t* name, int32_t fallback) {
  HKEY opened = OpenNamed(key, KEY_READ);
  if (!opened) return fallback;
  DWORD value = 0, size = sizeof value, type = 0;
  const LONG read = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(opened);
  // The type is tested too, since a short value of another type would also fit into four bytes and
  // read successfully. A value that is too long fails the read and gives the fallback.
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int32_t>(value) : fallback;
}

HRESULT WriteNamed(HQZMETRIC key, const wchar_t* name, const int32_t* value) {
  HKEY opened = OpenNamed(key, KEY_SET_VALUE);
  if (!opened) return E_FAIL;
  const LONG done = value ? RegSetValueExW(opened, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value)
                          : RegDeleteValueW(opened, name);
  RegCloseKey(opened);
  // Deleting a value that is not there counts as done.
  return done == ERROR_SUCCESS || (!value && done == ERROR_FILE_NOT_FOUND) ? S_OK : HRESULT_FROM_WIN32(done);
}

}  // namespace

void SurfaceSettings_SetKey(HQZMETRIC applicationKey) { g_applicationKey.store(applicationKey); }

HRESULT SurfaceSettings_Read(SurfaceSettingRecord* record) {
  DriverKey driver(record);
  // This check also proves that the record is not null, so it has to stay ahead of the first use
  // of its fields.
  if (FAILED(driver.Opened())) return driver.Opened();
  HQZMETRIC key = driver.Key();
  const int id = static_cast<int>(record->valueId);
  switch (record->kind) {
    case kSurfaceSettingBytes: {
      if (!record->value.bytes && record->size) return E_INVALIDARG;
      // Goes in as the room in the driver's buffer and comes back as the size the read reports, or
      // 0 on failure.
      DWORD size = record->size;
      const HRESULT hr = QzGetMetricBinary(key, id, record->value.bytes, &size);
      record->size = SUCCEEDED(hr) ? size : 0;
      return hr;
    }
    case kSurfaceSettingBoolean:
      // The number already in the record is the default, so a driver sets it before the call. A
      // default of 5 with nothing stored comes back as 1.
      record->value.number = QzGetMetric(key, id, record->value.number) ? 1 : 0;
      return S_OK;
    case kSurfaceSettingNumber:
      record->value.number = record->valueName ? ReadNamedNumber(key, record->valueName, record->value.number)
                                               : QzGetMetric(key, id, record->value.number);
      return S_OK;
    default: {
      // Tested separately because the read below has an empty default, which would make a missing
      // string look like a stored empty one.
      if (!QzDoesMetricExist(key, id)) return E_INVALIDARG;
      wchar_t text[kSurfaceSettingStringChars] = {};
      const HRESULT hr = QzGetMetricStringEx(key, id, text, static_cast<int>(kSurfaceSettingStringChars), L"");
      if (FAILED(hr)) return hr;
      const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
      auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
      if (!copy) return E_OUTOFMEMORY;
      memcpy(copy, text, bytes);
      record->value.text = copy;
      // Counted in characters with the terminator: "Mix" takes 8 bytes and gives 4. The driver
      // owns the copy and frees it with CoTaskMemFree.
      record->size = static_cast<uint32_t>(bytes / sizeof(wchar_t));
      return S_OK;
    }
  }
}

HRESULT SurfaceSettings_Write(const SurfaceSettingRecord* record) {
  DriverKey driver(record);
  if (FAILED(driver.Opened())) return driver.Opened();
  HQZMETRIC key = driver.Key();
  const int id = static_cast<int>(record->valueId);
  // A value name has meaning for numbers alone; the other kinds go by id even when one is given.
  const bool named = record->kind == kSurfaceSettingNumber && record->valueName;
  // Handled before the value is looked at, so a record that deletes need not carry one.
  if (record->remove) return named ? WriteNamed(key, record->valueName, nullptr) : QzDeleteMetric(key, id);
  switch (record->kind) {
    case kSurfaceSettingBytes:
      if (!record->value.bytes && record->size) return E_INVALIDARG;
      return QzSetMetricBinary(key, id, record->value.bytes ? record->value.bytes : "", record->size);
    case kSurfaceSettingBoolean: return QzSetMetric(key, id, record->value.number ? 1 : 0);
    case kSurfaceSettingNumber:
      // Without a name, by its id: the number as it is, not cut to a boolean.
      return named ? WriteNamed(key, record->valueName, &record->value.number) : QzSetMetric(key, id, record->value.number);
    default:
      if (!record->value.text) return E_INVALIDARG;
      // The text must be shorter than the limit, so that it fits with its terminator into the
      // buffer SurfaceSettings_Read uses.
      if (wcsnlen(record->value.text, kSurfaceSettingStringChars) >= kSurfaceSettingStringChars) return E_INVALIDARG;
      return QzSetMetricString(key, id, record->value.text);
  }
}
