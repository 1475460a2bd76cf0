/*
 * Keeps a filter's saved state as named binary values in the current user's registry, under a key
 * picked by scope and the object's class id. Each call checks its arguments, opens that key
 * through OpenKey and closes it again, so no state is held between calls. Saving and finding get
 * the state through StateBytes, which lets the object write itself to a memory stream; loading
 * hands the stored bytes back through such a stream. Counting, naming and finding share the sorted
 * list from Names, so an index means the same preset in each while the key is unchanged.
 */
#include "kernel/videofx/qzfilterpresets.h"

#include <objbase.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

// 1,048,576 bytes, the limit for a state when it is taken from the object and again when a stored
// value is loaded.
constexpr uint32_t kPresetMaxBytes = 1u << 20;

HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// The filter's preset key; created when `create` is set.
HRESULT OpenKey(IPersistStream* object, int scope, bool create, HKEY* key) {
  *key = nullptr;
  if (!object) return E_POINTER;
  if (scope != kQzFilterPresetScopeUser && scope != kQzFilterPresetScopeAudioUser) return E_INVALIDARG;
  CLSID clsid = {};
  HRESULT hr = object->GetClassID(&clsid);
  if (FAILED(hr)) return hr;
  // A class id in text is 38 characters with its braces, so 40 leaves room for the terminator.
  wchar_t text[40] = {};
  if (!StringFromGUID2(clsid, text, 40)) return E_UNEXPECTED;
  const std::wstring path =
      std::wstring(scope == kQzFilterPresetScopeAudioUser ? kQzAudioPresetKey : kQzFilterPresetKey) + L"\\" + text;
  // Creating also makes missing parent keys and simply opens a key that exists, so a first save
  // needs no preparation.
  const LSTATUS status =
      create ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key,
                               nullptr)
             : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, key);
  // Kept apart from other failures, because callers treat a missing key as a filter without
  // presets: the count becomes 0 and the state search S_FALSE.
  if (status == ERROR_FILE_NOT_FOUND) return QZ_E_NOTFOUND;
  return FromStatus(status);
}

// Takes 1 to 259 characters, so a name with its terminator fits a buffer of
// kQzFilterPresetNameChars. The empty name is refused because in the registry it means the key's
// default value.
bool ValidName(const wchar_t* name) {
  return name && name[0] && std::wcslen(name) < static_cast<size_t>(kQzFilterPresetNameChars);
}

std::vector<std::wstring> Names(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[kQzFilterPresetNameChars + 1] = {};
    // Set anew in each round, because the call overwrites it with the length of the name it found.
    DWORD chars = kQzFilterPresetNameChars + 1;
    const LSTATUS status = RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_SUCCESS && name[0]) names.emplace_back(name);
    // A name too long for the buffer is left out and the enumeration goes on; any other failure
    // ends it with the names found so far.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) break;
  }
  // The registry promises no order for its values, so sorting is what gives an index its meaning.
  std::sort(names.begin(), names.end(),
            [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  return names;
}

// The object's state as it saves it.
HRESULT StateBytes(IPersistStream* object, std::vector<BYTE>* bytes) {
  IStream* stream = nullptr;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  // FALSE leaves the object's dirty flag as it is: storing or comparing a preset does not count as
  // saving the object's document.
  if (SUCCEEDED(hr)) hr = object->Save(stream, FALSE);
  STATSTG stat = {};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr) && stat.cbSize.QuadPart > kPresetMaxBytes) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) bytes->resize(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero = {};
  ULONG read = 0;
  // Save leaves the stream's position behind what it wrote, so reading without this step would
  // find nothing.
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr) && !bytes->empty()) hr = stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
  if (SUCCEEDED(hr) && read != bytes->size()) hr = E_FAIL;
  if (stream) stream->Release();
  // Other success codes from the stream become S_OK.
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

HRESULT QzDSFilter_SavePreset(IPersistStream* object, const wchar_t* name, int scope) {
  if (!ValidName(name)) return E_INVALIDARG;
  HKEY key = nullptr;
  HRESULT hr = OpenKey(object, scope, true, &key);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> bytes;
  hr = StateBytes(object, &bytes);
  if (SUCCEEDED(hr))
    hr = FromStatus(RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())));
  RegCloseKey(key);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT QzDSFilter_LoadPreset(IPersistStream* object, const wchar_t* name, int scope) {
  if (!ValidName(name)) return E_INVALIDARG;
  HKEY key = nullptr;
  HRESULT hr = OpenKey(object, scope, false, &key);
  if (FAILED(hr)) return hr;
  DWORD type = 0, size = 0;
  // The first query asks for type and size alone, so a value of another type or above the limit is
  // refused before memory is taken for it.
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  std::vector<BYTE> bytes;
  if (status == ERROR_FILE_NOT_FOUND) {
    hr = QZ_E_NOTFOUND;
  } else if (status != ERROR_SUCCESS || type != REG_BINARY || size > kPresetMaxBytes) {
    hr = status != ERROR_SUCCESS ? FromStatus(status) : QZ_E_MALFORMED;
  } else {
    bytes.resize(size);
    hr = FromStatus(RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size));
  }
  RegCloseKey(key);
  if (FAILED(hr)) return hr;
  IStream* stream = nullptr;
  hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (FAILED(hr)) return hr;
  if (!bytes.empty()) hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  LARGE_INTEGER zero = {};
  // The object reads from the current position, which the write left at the end.
  if (SUCCEEDED(hr)) hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (SUCCEEDED(hr)) hr = object->Load(stream);
  stream->Release();
  return hr;
}

HRESULT QzDSFilter_DeletePreset(IPersistStream* object, const wchar_t* name, int scope) {
  if (!ValidName(name)) return E_INVALIDARG;
  HKEY key = nullptr;
  const HRESULT hr = OpenKey(object, scope, false, &key);
  if (FAILED(hr)) return hr;
  // Takes away just the value; the filter's key stays even when its last preset goes, and the
  // count is then 0 from an empty list.
  const LSTATUS status = RegDeleteValueW(key, name);
  RegCloseKey(key);
  return status == ERROR_FILE_NOT_FOUND ? QZ_E_NOTFOUND : FromStatus(status);
}

HRESULT QzDSFilter_GetPresetCount(IPersistStream* object, int* count, int scope) {
  if (!count) return E_POINTER;
  *count = 0;
  HKEY key = nullptr;
  const HRESULT hr = OpenKey(object, scope, false, &key);
  if (hr == QZ_E_NOTFOUND) return S_OK;  // no preset saved yet
  if (FAILED(hr)) return hr;
  *count = static_cast<int>(Names(key).size());
  RegCloseKey(key);
  return S_OK;
}

// The list is read and sorted anew on each call, so a preset saved or deleted between two calls
// can shift the indices. A filter without a key gives QZ_E_NOTFOUND at index 0, so a loop that
// runs until that code ends at once.
HRESULT QzDSFilter_GetPresetName(IPersistStream* object, int index, wchar_t* buffer, int size, int scope) {
  if (!buffer || size <= 0) return E_POINTER;
  buffer[0] = 0;
  HKEY key = nullptr;
  const HRESULT hr = OpenKey(object, scope, false, &key);
  if (FAILED(hr)) return hr;
  const std::vector<std::wstring> names = Names(key);
  RegCloseKey(key);
  if (index < 0 || index >= static_cast<int>(names.size())) return QZ_E_NOTFOUND;
  lstrcpynW(buffer, names[static_cast<size_t>(index)].c_str(), size);
  // The size has to cover the terminator: a name of 10 characters needs 11. With less, the caller
  // still gets the shortened, terminated name along with the error code.
  return static_cast<int>(names[static_cast<size_t>(index)].size()) < size ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT QzDSFilter_FindPresetOfState(IPersistStream* object, wchar_t* buffer, int size, int scope) {
  if (!buffer || size <= 0) return E_POINTER;
  buffer[0] = 0;
  HKEY key = nullptr;
  HRESULT hr = OpenKey(object, scope, false, &key);
  if (hr == QZ_E_NOTFOUND) return S_FALSE;
  if (FAILED(hr)) return hr;
  // Taken once before the loop, so every preset is compared with the same bytes.
  std::vector<BYTE> now;
  hr = StateBytes(object, &now);
  if (FAILED(hr)) {
    RegCloseKey(key);
    return hr;
  }
  hr = S_FALSE;
  for (const std::wstring& name : Names(key)) {
    DWORD type = 0, bytes = 0;
    // The size query sorts out most unequal presets without reading their data. A value that
    // cannot be read is passed over and does not end the search.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_BINARY ||
        bytes != now.size())
      continue;
    std::vector<BYTE> stored(bytes);
    // An empty value needs no second read; it matches an object whose state is empty as well.
    if (bytes && RegQueryValueExW(key, name.c_str(), nullptr, &type, stored.data(), &bytes) != ERROR_SUCCESS) continue;
    if (stored != now) continue;
    lstrcpynW(buffer, name.c_str(), size);
    hr = S_OK;
    break;
  }
  RegCloseKey(key);
  return hr;
}
