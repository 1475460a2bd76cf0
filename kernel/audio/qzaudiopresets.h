// Presets of audio plug-ins. A plug-in's list begins with its own presets
// (ours with parameters have one, "(Default)": every parameter at its neutral
// value), followed by the presets the user saved for its class, in
// alphabetical order with case ignored, kept in the filter preset store
// (kernel/videofx/qzfilterpresets.h, the audio plug-ins' scope). A plug-in
// without IPersistStream has no preset list. Indexes are those of this list.
#pragma once

#include <windows.h>
#include <unknwn.h>

constexpr int kQzAudioPresetNameChars = 256;
inline constexpr wchar_t kQzAudioPresetDefaultName[] = L"(Default)";

// The number of presets; E_NOINTERFACE when the plug-in keeps no presets.
HRESULT QzAudioPreset_GetCount(IUnknown* plugin, int* count);
// The name of preset n; QZ_E_NOTFOUND past the end.
HRESULT QzAudioPreset_GetName(IUnknown* plugin, int index, wchar_t* buffer, int size);
// Puts preset n's settings into the plug-in.
HRESULT QzAudioPreset_Select(IUnknown* plugin, int index);
// The preset whose settings the plug-in has now (its own presets first); S_FALSE with -1 when none.
HRESULT QzAudioPreset_GetCurrent(IUnknown* plugin, int* index);
// Saves the plug-in's settings under the name, replacing a saved preset of
// that name; E_ACCESSDENIED for the name of one of the plug-in's own presets.
HRESULT QzAudioPreset_Save(IUnknown* plugin, const wchar_t* name);
// Deletes the saved preset; E_ACCESSDENIED for one of the plug-in's own, QZ_E_NOTFOUND when there is none.
HRESULT QzAudioPreset_Delete(IUnknown* plugin, const wchar_t* name);
