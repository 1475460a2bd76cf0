/*
 * Keeps numbered presets as an unbroken run of ids in a settings store, with the records in the
 * store itself and the names under a sub key. No count is stored: it is found by probing ids until
 * one is missing, so writing and deleting must leave no gap. Each function opens the names key for
 * itself through a small owner class. The store to pass in comes from MotionSettings_Store.
 */
#include "motion/presets/keyframepresets.h"

#include <cwctype>

#include "framework/application.h"

namespace {

constexpr DWORD kLargestRecord = 4096;

// Owns the opened sub key and closes it on every return path. A null store or a failed open leaves
// get() null, which callers must check. Copying is barred because two owners would close the same
// key.
class NamesKey {
 public:
  explicit NamesKey(HQZMETRIC store) {
    if (store && FAILED(QzMetric_OpenSubKey(store, kKeyframePresetNamesKey, &key_))) key_ = nullptr;
  }
  ~NamesKey() {
    if (key_) QzMetric_Close(key_);
  }
  NamesKey(const NamesKey&) = delete;
  NamesKey& operator=(const NamesKey&) = delete;
  HQZMETRIC get() const { return key_; }

 private:
  HQZMETRIC key_ = nullptr;
};

bool HasRecord(HQZMETRIC store, int id) {
  DWORD size = 0;
  // A null buffer asks just for the size, so no data is read.
  const HRESULT hr = QzGetMetricBinary(store, id, nullptr, &size);
  return SUCCEEDED(hr);
}

HRESULT ReadId(HQZMETRIC store, int id, std::vector<uint8_t>* out) {
  DWORD size = 0;
  HRESULT hr = QzGetMetricBinary(store, id, nullptr, &size);
  if (FAILED(hr)) return hr;
  // The limit is checked before allocating, so an oversized value can't force a large buffer.
  if (size > kLargestRecord) return E_FAIL;
  out->assign(size, 0);
  return size ? QzGetMetricBinary(store, id, out->data(), &size) : S_OK;
}

}  // namespace

int KeyframePresets_Count(HQZMETRIC store, int base) {
  if (!store) return 0;
  int n = 0;
  while (n < kKeyframePresetMax && HasRecord(store, base + n)) ++n;
  return n;
}

HRESULT KeyframePresets_GetName(HQZMETRIC store, int base, int n, wchar_t* name, int capacity) {
  if (!name || capacity <= 0) return E_INVALIDARG;
  // The name is emptied first, so the caller has a valid string even on failure.
  name[0] = 0;
  NamesKey names(store);
  if (!names.get()) return E_FAIL;
  return QzGetMetricStringEx(names.get(), base + n - 1, name, capacity, L"");
}

HRESULT KeyframePresets_Read(HQZMETRIC store, int base, int n, std::vector<uint8_t>* record) {
  if (!record) return E_POINTER;
  record->clear();
  if (!store || n < 1 || n > kKeyframePresetMax) return E_INVALIDARG;
  return ReadId(store, base + n - 1, record);
}

HRESULT KeyframePresets_Write(HQZMETRIC store, int base, int n, const wchar_t* name, const void* record,
                              uint32_t size) {
  if (!store || !record) return E_POINTER;
  const int count = KeyframePresets_Count(store, base);
  // Allowing n up to count + 1 permits appending but no gap, which would hide later presets from
  // the count.
  if (n < 1 || n > kKeyframePresetMax || n > count + 1) return E_INVALIDARG;
  NamesKey names(store);
  if (!names.get()) return E_FAIL;
  // The name goes first: if the record then fails on an append, the count stays as it was.
  HRESULT hr = QzSetMetricString(names.get(), base + n - 1, name ? name : L"");
  if (SUCCEEDED(hr)) hr = QzSetMetricBinary(store, base + n - 1, record, size);
  return hr;
}

HRESULT KeyframePresets_Delete(HQZMETRIC store, int base, int n) {
  if (!store) return E_POINTER;
  const int count = KeyframePresets_Count(store, base);
  if (n < 1 || n > count) return E_INVALIDARG;
  NamesKey names(store);
  if (!names.get()) return E_FAIL;
  // With four presets and n = 2, ids base + 2 and base + 3 move down one place, then base + 3 is
  // deleted. A failed copy stops before that deletion.
  for (int i = n; i < count; ++i) {
    std::vector<uint8_t> record;
    HRESULT hr = ReadId(store, base + i, &record);
    wchar_t name[kKeyframePresetNameCharacters] = L"";
    QzGetMetricStringEx(names.get(), base + i, name, kKeyframePresetNameCharacters, L"");
    if (SUCCEEDED(hr)) hr = QzSetMetricBinary(store, base + i - 1, record.data(), static_cast<DWORD>(record.size()));
    if (SUCCEEDED(hr)) hr = QzSetMetricString(names.get(), base + i - 1, name);
    if (FAILED(hr)) return hr;
  }
  QzDeleteMetric(names.get(), base + count - 1);
  return QzDeleteMetric(store, base + count - 1);
}

int KeyframePresets_FindPrefix(HQZMETRIC store, int base, const wchar_t* prefix) {
  if (!prefix || !*prefix) return 0;
  const int count = KeyframePresets_Count(store, base);
  const int length = lstrlenW(prefix);
  for (int n = 1; n <= count; ++n) {
    wchar_t name[kKeyframePresetNameCharacters];
    if (FAILED(KeyframePresets_GetName(store, base, n, name, kKeyframePresetNameCharacters))) continue;
    // Compares just the first `length` characters, so "zo" finds "Zoom in". The lowest matching
    // number wins.
    if (lstrlenW(name) >= length && CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name, length, prefix,
                                                   length) == CSTR_EQUAL)
      return n;
  }
  return 0;
}

namespace {
HQZMETRIC g_store = nullptr;
}  // namespace

HQZMETRIC MotionSettings_Store() {
  if (g_store) return g_store;
  return g_pQzApp ? g_pQzApp->SettingsKey() : nullptr;
}

void MotionSettings_SetStore(HQZMETRIC store) { g_store = store; }
