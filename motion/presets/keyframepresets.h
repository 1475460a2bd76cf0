// Named keyframe presets in the settings store: a list of up to 200 presets
// from a base metric id, preset n (1 to 200) at id base + n - 1, each a raw
// byte value (one keyframe record) and a name. The count is the number of
// consecutive byte values from the base. Names are kept beside the records,
// at the same ids under the sub key kKeyframePresetNamesKey, since one id of
// the store holds one value.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/base/qzmetric.h"

constexpr int kKeyframePresetMax = 200;
constexpr wchar_t kKeyframePresetNamesKey[] = L"Preset Names";
constexpr int kKeyframePresetNameCharacters = 260;

// The presets of the list (0 without a store).
int KeyframePresets_Count(HQZMETRIC store, int base);
// Preset n's name ("" when it has none).
HRESULT KeyframePresets_GetName(HQZMETRIC store, int base, int n, wchar_t* name, int capacity);
// Preset n's record.
HRESULT KeyframePresets_Read(HQZMETRIC store, int base, int n, std::vector<uint8_t>* record);
// Writes preset n (1 to count + 1); E_INVALIDARG outside that.
HRESULT KeyframePresets_Write(HQZMETRIC store, int base, int n, const wchar_t* name, const void* record,
                              uint32_t size);
// Deletes preset n and moves every later one down an id.
HRESULT KeyframePresets_Delete(HQZMETRIC store, int base, int n);
// The preset whose name starts with `prefix` (case ignored), 0 when none.
int KeyframePresets_FindPrefix(HQZMETRIC store, int base, const wchar_t* prefix);

// The settings store the motion windows keep their presets and layouts in:
// the application's, unless one was set (tests give their own; null takes
// it back).
HQZMETRIC MotionSettings_Store();
void MotionSettings_SetStore(HQZMETRIC store);
