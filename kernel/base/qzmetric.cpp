#include "kernel/base/qzmetric.h"

#include <new>
#include <algorithm>
#include <string>

#include "kernel/vocabulary/results.h"

struct QZMETRICKEY {
  HKEY key;
  std::wstring path;
};

namespace {

std::wstring ValueName(int id) { return std::to_wstring(id); }

std::wstring ProductPath(const wchar_t* product, DWORD version) {
  return std::wstring(L"Software\\") + product + L"\\" + std::to_wstring(version >> 24) + L"." +
         std::to_wstring((version >> 16) & 0xFF);
}

HRESULT OpenPath(const std::wstring& path, HQZMETRIC* out) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                   &key, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  auto* handle = new (std::nothrow) QZMETRICKEY{key, path};
  if (!handle) {
    RegCloseKey(key);
    return E_OUTOFMEMORY;
  }
  *out = handle;
  return S_OK;
}

}  // namespace

HRESULT QzMetric_Open(const wchar_t* product, DWORD version, const wchar_t* subKey, HQZMETRIC* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  if (!product || !*product) return E_INVALIDARG;
  std::wstring path = ProductPath(product, version);
  if (subKey && *subKey) path += std::wstring(L"\\") + subKey;
  return OpenPath(path, key);
}

HRESULT QzMetric_OpenSubKey(HQZMETRIC parent, const wchar_t* name, HQZMETRIC* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  if (!parent || !name || !*name) return E_INVALIDARG;
  return OpenPath(parent->path + L"\\" + name, key);
}

void QzMetric_Close(HQZMETRIC key) {
  if (!key) return;
  RegCloseKey(key->key);
  delete key;
}

HRESULT QzMetric_DeleteUserMetrics(const wchar_t* product, DWORD version) {
  if (!product || !*product) return E_INVALIDARG;
  LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, ProductPath(product, version).c_str());
  if (status == ERROR_FILE_NOT_FOUND) return S_FALSE;
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

const wchar_t* QzMetric_GetPath(HQZMETRIC key) { return key ? key->path.c_str() : L""; }

HRESULT QzGetMetricEx(HQZMETRIC key, int id, int32_t* value, int32_t defaultValue, int32_t minimum,
                      int32_t maximum) {
  if (!value) return E_POINTER;
  *value = defaultValue;
  if (!key) return E_INVALIDARG;
  DWORD data = 0, size = sizeof(data), type = 0;
  LSTATUS status = RegQueryValueExW(key->key, ValueName(id).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (status == ERROR_FILE_NOT_FOUND) return QZ_E_NOTFOUND;
  if (status == ERROR_MORE_DATA) return QZ_E_MALFORMED;
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  if (type != REG_DWORD || size != sizeof(data)) return QZ_E_MALFORMED;
  const auto stored = static_cast<int32_t>(data);
  if (stored < minimum || stored > maximum) return S_FALSE;
  *value = stored;
  return S_OK;
}

int32_t QzGetMetric(HQZMETRIC key, int id, int32_t defaultValue) {
  int32_t value = defaultValue;
  QzGetMetricEx(key, id, &value, defaultValue, INT32_MIN, INT32_MAX);
  return value;
}

HRESULT QzSetMetric(HQZMETRIC key, int id, int32_t value) {
  if (!key) return E_INVALIDARG;
  const auto data = static_cast<DWORD>(value);
  LSTATUS status = RegSetValueExW(key->key, ValueName(id).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT QzGetMetricBinary(HQZMETRIC key, int id, void* data, DWORD* size) {
  if (!size) return E_POINTER;
  if (!key) return E_INVALIDARG;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExW(key->key, ValueName(id).c_str(), nullptr, &type, static_cast<BYTE*>(data), size);
  if (status == ERROR_FILE_NOT_FOUND) return QZ_E_NOTFOUND;
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  return type == REG_BINARY ? S_OK : QZ_E_MALFORMED;
}

HRESULT QzSetMetricBinary(HQZMETRIC key, int id, const void* data, DWORD size) {
  if (!key || (!data && size)) return E_INVALIDARG;
  LSTATUS status = RegSetValueExW(key->key, ValueName(id).c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data), size);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT QzGetMetricStringEx(HQZMETRIC key, int id, wchar_t* buffer, int capacity, const wchar_t* defaultText) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  auto fallback = [&](HRESULT hr) {
    lstrcpynW(buffer, defaultText ? defaultText : L"", capacity);
    return hr;
  };
  if (!key) return fallback(E_INVALIDARG);
  DWORD type = 0, bytes = 0;
  LSTATUS status = RegQueryValueExW(key->key, ValueName(id).c_str(), nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return fallback(QZ_E_NOTFOUND);
  if (status != ERROR_SUCCESS) return fallback(HRESULT_FROM_WIN32(status));
  if (type != REG_SZ) return fallback(QZ_E_MALFORMED);
  // A text longer than any setting holds is damage, refused before it is read.
  if (bytes > kMetricTextMaxChars * sizeof(wchar_t)) return fallback(STRSAFE_E_INSUFFICIENT_BUFFER);
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  status = RegQueryValueExW(key->key, ValueName(id).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got);
  if (status != ERROR_SUCCESS) return fallback(HRESULT_FROM_WIN32(status));
  // A byte left over after the last whole character is no part of the text.
  text.resize(std::min<size_t>(text.size(), got / sizeof(wchar_t)));
  text.resize(wcsnlen(text.c_str(), text.size()));
  lstrcpynW(buffer, text.c_str(), capacity);
  return static_cast<int>(text.size()) < capacity ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT QzSetMetricString(HQZMETRIC key, int id, const wchar_t* text) {
  if (!key) return E_INVALIDARG;
  if (!text) text = L"";
  const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t));
  LSTATUS status = RegSetValueExW(key->key, ValueName(id).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

BOOL QzDoesMetricExist(HQZMETRIC key, int id) {
  if (!key) return FALSE;
  return RegQueryValueExW(key->key, ValueName(id).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

HRESULT QzDeleteMetric(HQZMETRIC key, int id) {
  if (!key) return E_INVALIDARG;
  LSTATUS status = RegDeleteValueW(key->key, ValueName(id).c_str());
  if (status == ERROR_FILE_NOT_FOUND) return S_FALSE;
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

namespace {

// Stored form: a version word, then the placement (fixed 44-byte layout).
#pragma pack(push, 4)
struct StoredPlacement {
  uint32_t kind;
  uint32_t flags;
  uint32_t showCmd;
  int32_t minX, minY, maxX, maxY;
  int32_t left, top, right, bottom;
};
#pragma pack(pop)
static_assert(sizeof(StoredPlacement) == 44, "stored placement layout");

int PlacementValueId(int id, int kind) { return kind == 2 ? id + 0x10000 : id; }

}  // namespace

HRESULT QzLoadWindowPlacement(HQZMETRIC key, int id, int kind, WINDOWPLACEMENT* placement) {
  if (!placement) return E_POINTER;
  if (kind != 1 && kind != 2) return E_INVALIDARG;
  StoredPlacement stored{};
  DWORD size = sizeof(stored);
  HRESULT hr = QzGetMetricBinary(key, PlacementValueId(id, kind), &stored, &size);
  if (FAILED(hr)) return hr;
  if (size != sizeof(stored) || stored.kind != static_cast<uint32_t>(kind)) return QZ_E_MALFORMED;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  wp.flags = stored.flags;
  wp.showCmd = stored.showCmd;
  wp.ptMinPosition = {stored.minX, stored.minY};
  wp.ptMaxPosition = {stored.maxX, stored.maxY};
  wp.rcNormalPosition = {stored.left, stored.top, stored.right, stored.bottom};
  *placement = wp;
  const bool maximised = (wp.flags & WPF_RESTORETOMAXIMIZED) || wp.showCmd == SW_MAXIMIZE;
  return maximised ? S_FALSE : S_OK;
}

HRESULT QzSaveWindowPlacement(HQZMETRIC key, int id, int kind, const WINDOWPLACEMENT* placement) {
  if (!placement) return E_POINTER;
  if (kind != 1 && kind != 2) return E_INVALIDARG;
  StoredPlacement stored{static_cast<uint32_t>(kind), placement->flags, placement->showCmd,
                         placement->ptMinPosition.x, placement->ptMinPosition.y,
                         placement->ptMaxPosition.x, placement->ptMaxPosition.y,
                         placement->rcNormalPosition.left, placement->rcNormalPosition.top,
                         placement->rcNormalPosition.right, placement->rcNormalPosition.bottom};
  return QzSetMetricBinary(key, PlacementValueId(id, kind), &stored, sizeof(stored));
}
