// The host mixer's preference answers: the callback the kernel mixer asks its
// tuning values through (registered while the host mixer lives), the push of
// every value at each activation of a mixer, and the meter settings.
#pragma once

#include <windows.h>

#include <cstdint>

// (mixer, reserved, code, value): writes the code's value and answers 0; 1
// for a code without an answer (nothing is written). Runs on the kernel's threads.
int32_t HostMixer_PrefsCallback(void* mixer, uint32_t reserved, uint32_t code, void* value);
// Gives the host's engine every preference value, then the meter settings.
// E_UNEXPECTED without a host mixer or engine; else the first refusal.
HRESULT HostMixer_PushPreferences();
// Stores "RMS VU Meter Mode" and "VU Meter Type", then tells the engine the
// RMS mode and, when it took it, the VU type. 1 without a host mixer;
// without an engine the preferences are stored and S_OK answered.
HRESULT HostMixer_SetMeterModes(int32_t rmsMode, int32_t vuType);
