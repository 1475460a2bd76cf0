#include "kernel/videofx/qzvideofilters.h"

#include <objbase.h>

#include <cstring>

namespace {

constexpr int kGuidTextChars = 39;  // braces, 36 characters and the terminator
constexpr DWORD kListFlags = 0x40000000;

const wchar_t* KeyOrDefault(const wchar_t* key) { return key && key[0] ? key : kQzVideoFilterRegistryKey; }

HRESULT QzVideoFiltersFromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// The record of one filter sub-key; false when the entry is incomplete.
bool ReadRecord(HKEY parent, const wchar_t* subKey, QZVIDEOFILTERRECORD* record) {
  std::memset(record, 0, sizeof(*record));
  if (FAILED(CLSIDFromString(subKey, &record->clsid))) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD kind = 0, flags = 0, type = 0, size = sizeof(kind);
  bool complete = RegQueryValueExW(key, L"Kind", nullptr, &type, reinterpret_cast<BYTE*>(&kind), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD;
  size = sizeof(flags);
  if (RegQueryValueExW(key, L"Flags", nullptr, &type, reinterpret_cast<BYTE*>(&flags), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    flags = 0;
  size = sizeof(record->name) - sizeof(wchar_t);
  complete = complete &&
             RegQueryValueExW(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(record->name), &size) ==
                 ERROR_SUCCESS &&
             type == REG_SZ && record->name[0] != 0;
  RegCloseKey(key);
  record->kind = static_cast<int32_t>(kind);
  record->flags = flags;
  return complete;
}

}  // namespace

HRESULT QzVideoPlugin_EnumeratePlugins(tQZLIST** table, const wchar_t* registryKey) {
  if (!table) return E_POINTER;
  *table = nullptr;
  tQZLIST* list = nullptr;
  HRESULT hr = QzList_CreateEx(&list, sizeof(QZVIDEOFILTERRECORD), -1, -1, kListFlags);
  if (FAILED(hr)) return hr;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, KeyOrDefault(registryKey), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0; SUCCEEDED(hr); ++i) {
      wchar_t name[kGuidTextChars + 1] = {};
      DWORD chars = kGuidTextChars + 1;
      const LSTATUS status = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status == ERROR_MORE_DATA) continue;  // too long to be a CLSID
      if (status != ERROR_SUCCESS) {
        hr = QzVideoFiltersFromStatus(status);
        break;
      }
      QZVIDEOFILTERRECORD record;
      if (ReadRecord(key, name, &record)) hr = QzList_InsertList(list, list->count, &record, 1);
    }
    RegCloseKey(key);
  }
  if (FAILED(hr)) {
    QzList_Destroy(list);
    return hr;
  }
  *table = list;
  return S_OK;
}

void QzVideoPlugin_FreePlugins(tQZLIST* table) {
  if (table) QzList_Destroy(table);
}

const QZVIDEOFILTERRECORD* QzVideoPlugin_FindFilterByName(const tQZLIST* table, const wchar_t* name) {
  if (!table || !name) return nullptr;
  for (int i = 0; i < table->count; ++i) {
    const auto* record = QzList_Item<QZVIDEOFILTERRECORD>(table, i);
    if (std::wcscmp(record->name, name) == 0) return record;
  }
  return nullptr;
}

const QZVIDEOFILTERRECORD* QzVideoPlugin_FindFilterByClsid(const tQZLIST* table, REFCLSID clsid) {
  if (!table) return nullptr;
  for (int i = 0; i < table->count; ++i) {
    const auto* record = QzList_Item<QZVIDEOFILTERRECORD>(table, i);
    if (IsEqualCLSID(record->clsid, clsid)) return record;
  }
  return nullptr;
}

HRESULT QzVideoPlugin_RegisterFilter(const wchar_t* registryKey, REFCLSID clsid, int32_t kind, uint32_t flags,
                                     const wchar_t* name) {
  if (!name || !name[0]) return E_INVALIDARG;
  wchar_t subKey[kGuidTextChars] = {};
  if (!StringFromGUID2(clsid, subKey, kGuidTextChars)) return E_UNEXPECTED;
  HKEY parent = nullptr, key = nullptr;
  HRESULT hr = QzVideoFiltersFromStatus(RegCreateKeyExW(HKEY_CURRENT_USER, KeyOrDefault(registryKey), 0, nullptr, 0, KEY_WRITE,
                                          nullptr, &parent, nullptr));
  if (FAILED(hr)) return hr;
  hr = QzVideoFiltersFromStatus(RegCreateKeyExW(parent, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  RegCloseKey(parent);
  if (FAILED(hr)) return hr;
  const DWORD kindWord = static_cast<DWORD>(kind), flagWord = flags;
  hr = QzVideoFiltersFromStatus(RegSetValueExW(key, L"Kind", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kindWord), 4));
  if (SUCCEEDED(hr))
    hr = QzVideoFiltersFromStatus(RegSetValueExW(key, L"Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flagWord), 4));
  if (SUCCEEDED(hr))
    hr = QzVideoFiltersFromStatus(RegSetValueExW(key, L"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                                   static_cast<DWORD>((std::wcslen(name) + 1) * sizeof(wchar_t))));
  RegCloseKey(key);
  return hr;
}

HRESULT QzVideoPlugin_RemoveFilter(const wchar_t* registryKey, REFCLSID clsid) {
  wchar_t subKey[kGuidTextChars] = {};
  if (!StringFromGUID2(clsid, subKey, kGuidTextChars)) return E_UNEXPECTED;
  HKEY parent = nullptr;
  const LSTATUS open = RegOpenKeyExW(HKEY_CURRENT_USER, KeyOrDefault(registryKey), 0, KEY_WRITE, &parent);
  if (open == ERROR_FILE_NOT_FOUND) return S_FALSE;
  if (open != ERROR_SUCCESS) return QzVideoFiltersFromStatus(open);
  const LSTATUS status = RegDeleteKeyW(parent, subKey);
  RegCloseKey(parent);
  return status == ERROR_FILE_NOT_FOUND ? S_FALSE : QzVideoFiltersFromStatus(status);
}
