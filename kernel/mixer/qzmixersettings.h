// The kernel mixer's host-facing settings: the one preference callback the
// host registers for the whole program, which the mixer asks by code (from
// any thread); the two meter settings that travel by their own operations
// rather than by code; and the MIDI port that media previews play to.
// Stand-in for the kernel library's mixer preference and preview services.
#pragma once

#include <windows.h>

#include <cstdint>

class QzMixerEngine;

// (mixer, reserved, code, value): writes the code's value and answers 0, or
// answers 1 for a code the host does not know (the mixer keeps its default).
using QzMixerPrefsCallback = int32_t (*)(void* mixer, uint32_t reserved, uint32_t code, void* value);

// Registers the host's callback (null removes it); the reserved word is passed
// back with every query. S_OK.
HRESULT Mixer_SetMixerPrefs(QzMixerPrefsCallback callback, uint32_t reserved);
// The value the mixer works with for a code: the host's answer when it knows
// the code, else the value set on the mixer; QZ_E_NOTFOUND when neither has
// one. Codes 6, 7, 10, 11 and 145 are 64 bits wide, the others 32.
HRESULT Mixer_QueryPreference(QzMixerEngine* mixer, uint32_t code, int64_t* value);

// The meters' RMS mode and VU meter type. E_POINTER without a mixer.
HRESULT QzMixerEngine_SetRmsMeterMode(QzMixerEngine* mixer, int32_t mode);
HRESULT QzMixerEngine_SetVuMeterType(QzMixerEngine* mixer, int32_t type);
// QZ_E_NOTFOUND before the value was set.
HRESULT QzMixerEngine_GetMeterModes(QzMixerEngine* mixer, int32_t* rmsMode, int32_t* vuType);

// The MIDI output port previews play to (-1 none, the start value).
constexpr int32_t kMixerNoPreviewPort = -1;
HRESULT QzMixerEngine_SetPreviewPort(QzMixerEngine* mixer, int32_t port);
int32_t QzMixerEngine_GetPreviewPort(QzMixerEngine* mixer);
