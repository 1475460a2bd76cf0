// The audio device the program plays through, as the audio device
// preferences choose it: the driver models the kernel offers become the
// engine's drivers, and the chosen model and front port decide the output
// the transport opens (the silent clocked output, or one system wave
// device). GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

// Offers every model of Mixer_EnumDriverModels to the engine (kind and name),
// so that the saved model can be chosen. The number offered; 0 without an engine.
int32_t HostMixer_OfferDriverModels();
// Opens the transport's output again on the model of that kind and its
// playback port `port` (a wave model's port is the system's device of that
// number); any other kind plays through the system's choice. The reopen's
// result (S_FALSE without a transport).
HRESULT HostMixer_UseOutputDevice(int32_t kind, int32_t port);
