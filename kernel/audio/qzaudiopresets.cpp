/*
 * Merges two sources into one indexed preset list: a built-in default computed from the plug-in's
 * media parameters, and the presets saved in the filter preset store. The built-in part holds 0 or
 * 1 entries, so a list index less that number is the store's index. Each public call first asks
 * the plug-in for IPersistStream and gives up with E_NOINTERFACE without it. Nothing is cached
 * between calls; the interfaces are queried afresh and released on return.
 */
#include "kernel/audio/qzaudiopresets.h"

#include <medparam.h>
#include <objidl.h>

#include <cwchar>

#include "kernel/videofx/qzfilterpresets.h"
#include "kernel/vocabulary/results.h"

namespace {

const IID kQzAudioPresetsIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kQzAudioPresetsIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};

// Holds one interface of the plug-in for the length of a call.
template <class T>
struct Held {
  // Stays null for a null plug-in or a refused interface, so callers test p before using it.
  T* p = nullptr;
  Held(IUnknown* plugin, const IID& iid) {
    if (plugin && FAILED(plugin->QueryInterface(iid, reinterpret_cast<void**>(&p)))) p = nullptr;
  }
  ~Held() {
    if (p) p->Release();
  }
  // A copy would release the same reference twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// The number of the plug-in's own presets: the default, for a plug-in that describes its parameters.
int OwnPresets(IUnknown* plugin) {
  Held<IMediaParamInfo> info(plugin, kQzAudioPresetsIidMediaParamInfo);
  Held<IMediaParams> params(plugin, kQzAudioPresetsIidMediaParams);
  DWORD count = 0;
  // Both interfaces and at least one parameter are needed; a plug-in with zero parameters has no
  // default entry, and its saved presets then start at index 0.
  return info.p && params.p && SUCCEEDED(info.p->GetParamCount(&count)) && count > 0 ? 1 : 0;
}

bool IsOwnName(IUnknown* plugin, const wchar_t* name) {
  return OwnPresets(plugin) > 0 && _wcsicmp(name, kQzAudioPresetDefaultName) == 0;
}

HRESULT SetDefaults(IUnknown* plugin) {
  Held<IMediaParamInfo> info(plugin, kQzAudioPresetsIidMediaParamInfo);
  Held<IMediaParams> params(plugin, kQzAudioPresetsIidMediaParams);
  if (!info.p || !params.p) return E_NOINTERFACE;
  DWORD count = 0;
  HRESULT hr = info.p->GetParamCount(&count);
  for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i) {
    MP_PARAMINFO p{};
    hr = info.p->GetParamInfo(i, &p);
    // Parameters are set one at a time, so a failure at parameter 3 leaves 0 to 2 already at
    // neutral.
    if (SUCCEEDED(hr)) hr = params.p->SetParam(i, p.mpdNeutralValue);
  }
  return FAILED(hr) ? hr : S_OK;
}

bool HasDefaults(IUnknown* plugin) {
  Held<IMediaParamInfo> info(plugin, kQzAudioPresetsIidMediaParamInfo);
  Held<IMediaParams> params(plugin, kQzAudioPresetsIidMediaParams);
  DWORD count = 0;
  if (!info.p || !params.p || FAILED(info.p->GetParamCount(&count))) return false;
  for (DWORD i = 0; i < count; ++i) {
    MP_PARAMINFO p{};
    MP_DATA value = 0;
    // The comparison is exact: a value slightly off neutral no longer counts as the default.
    if (FAILED(info.p->GetParamInfo(i, &p)) || FAILED(params.p->GetParam(i, &value)) || value != p.mpdNeutralValue)
      return false;
  }
  return true;
}

}  // namespace

HRESULT QzAudioPreset_GetCount(IUnknown* plugin, int* count) {
  if (!count) return E_POINTER;
  *count = 0;
  Held<IPersistStream> persist(plugin, IID_IPersistStream);
  if (!persist.p) return E_NOINTERFACE;
  int saved = 0;
  // A store that cannot be counted adds 0, and the call still succeeds with the built-in entry
  // alone.
  const HRESULT hr = QzDSFilter_GetPresetCount(persist.p, &saved, kQzFilterPresetScopeAudioUser);
  *count = OwnPresets(plugin) + (SUCCEEDED(hr) ? saved : 0);
  return S_OK;
}

HRESULT QzAudioPreset_GetName(IUnknown* plugin, int index, wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return E_POINTER;
  // Leaves an empty string for the failures that follow.
  buffer[0] = 0;
  Held<IPersistStream> persist(plugin, IID_IPersistStream);
  if (!persist.p) return E_NOINTERFACE;
  const int own = OwnPresets(plugin);
  if (index < 0) return QZ_E_NOTFOUND;
  if (index < own) {
    lstrcpynW(buffer, kQzAudioPresetDefaultName, size);
    return S_OK;
  }
  // With one built-in entry, list index 3 is saved preset 2.
  return QzDSFilter_GetPresetName(persist.p, index - own, buffer, size, kQzFilterPresetScopeAudioUser);
}

HRESULT QzAudioPreset_Select(IUnknown* plugin, int index) {
  Held<IPersistStream> persist(plugin, IID_IPersistStream);
  if (!persist.p) return E_NOINTERFACE;
  const int own = OwnPresets(plugin);
  if (index < 0) return QZ_E_NOTFOUND;
  if (index < own) return SetDefaults(plugin);
  // The store loads by name, so the index is turned into a name first.
  wchar_t name[kQzAudioPresetNameChars] = {};
  HRESULT hr = QzDSFilter_GetPresetName(persist.p, index - own, name, kQzAudioPresetNameChars,
                                        kQzFilterPresetScopeAudioUser);
  if (FAILED(hr)) return hr;
  return QzDSFilter_LoadPreset(persist.p, name, kQzFilterPresetScopeAudioUser);
}

HRESULT QzAudioPreset_GetCurrent(IUnknown* plugin, int* index) {
  if (!index) return E_POINTER;
  *index = -1;
  Held<IPersistStream> persist(plugin, IID_IPersistStream);
  if (!persist.p) return E_NOINTERFACE;
  const int own = OwnPresets(plugin);
  // The default is tested first, so it wins over a saved preset with the same settings.
  if (own && HasDefaults(plugin)) {
    *index = 0;
    return S_OK;
  }
  wchar_t name[kQzAudioPresetNameChars] = {};
  HRESULT hr = QzDSFilter_FindPresetOfState(persist.p, name, kQzAudioPresetNameChars, kQzFilterPresetScopeAudioUser);
  // A success code other than S_OK means no match here, and *index stays -1.
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  int saved = 0;
  hr = QzDSFilter_GetPresetCount(persist.p, &saved, kQzFilterPresetScopeAudioUser);
  // The store reports the match by name, so its position is found by walking the saved names; a
  // match at 2 after one built-in entry gives 3.
  for (int i = 0; SUCCEEDED(hr) && i < saved; ++i) {
    wchar_t at[kQzAudioPresetNameChars] = {};
    if (SUCCEEDED(QzDSFilter_GetPresetName(persist.p, i, at, kQzAudioPresetNameChars, kQzFilterPresetScopeAudioUser)) &&
        wcscmp(at, name) == 0) {
      *index = own + i;
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT QzAudioPreset_Save(IUnknown* plugin, const wchar_t* name) {
  if (!name) return E_POINTER;
  Held<IPersistStream> persist(plugin, IID_IPersistStream);
  if (!persist.p) return E_NOINTERFACE;
  // The name is compared without case, so "(DEFAULT)" is refused too, but only for a plug-in that
  // has the built-in entry.
  if (IsOwnName(plugin, name)) return E_ACCESSDENIED;
  return QzDSFilter_SavePreset(persist.p, name, kQzFilterPresetScopeAudioUser);
}

HRESULT QzAudioPreset_Delete(IUnknown* plugin, const wchar_t* name) {
  if (!name) return E_POINTER;
  Held<IPersistStream> persist(plugin, IID_IPersistStream);
  if (!persist.p) return E_NOINTERFACE;
  if (IsOwnName(plugin, name)) return E_ACCESSDENIED;
  return QzDSFilter_DeletePreset(persist.p, name, kQzFilterPresetScopeAudioUser);
}
