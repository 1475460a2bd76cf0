// The preset store of filters: named settings of a filter kept per user,
// keyed by the filter's CLSID (the registry key "Software\Tavro\Video
// Transform Presets\{CLSID}" of the current user, one binary value per
// preset holding the filter's stored state). The object handed in is the
// filter's IPersistStream (its class names the key). Scope 1 is the current
// user's filters; scope 2 the current user's audio plug-ins, kept the same way
// under "Software\Tavro\Audio Plug-In Presets\{CLSID}".
#pragma once

#include <windows.h>
#include <objidl.h>

inline constexpr wchar_t kQzFilterPresetKey[] = L"Software\\Tavro\\Video Transform Presets";
inline constexpr wchar_t kQzAudioPresetKey[] = L"Software\\Tavro\\Audio Plug-In Presets";
constexpr int kQzFilterPresetScopeUser = 1;
constexpr int kQzFilterPresetScopeAudioUser = 2;
constexpr int kQzFilterPresetNameChars = 260;

// Stores the object's state under the name, replacing a preset of that name.
HRESULT QzDSFilter_SavePreset(IPersistStream* object, const wchar_t* name, int scope);
// Loads the named preset into the object; QZ_E_NOTFOUND when there is none.
HRESULT QzDSFilter_LoadPreset(IPersistStream* object, const wchar_t* name, int scope);
// QZ_E_NOTFOUND when there is none.
HRESULT QzDSFilter_DeletePreset(IPersistStream* object, const wchar_t* name, int scope);
HRESULT QzDSFilter_GetPresetCount(IPersistStream* object, int* count, int scope);
// The names in alphabetical order (case ignored, as it is in names: "soft"
// finds "Soft"); QZ_E_NOTFOUND past the end.
HRESULT QzDSFilter_GetPresetName(IPersistStream* object, int index, wchar_t* buffer, int size, int scope);
// The name of the first preset (in the order above) that holds exactly the
// object's state now; S_FALSE with an empty name when none does.
HRESULT QzDSFilter_FindPresetOfState(IPersistStream* object, wchar_t* buffer, int size, int scope);
