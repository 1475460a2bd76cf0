// The host mixer's engine hold and the audio mixer's pass count, which tell
// the model when engine threads may still read what it frees.
#pragma once

#include <windows.h>

#include <cstdint>

// Counted hold of the engine: 1 holds, 0 releases one level (S_FALSE when none is held).
HRESULT HostMixer_SetEngineHold(int hold);
// True while the host mixer keeps the engine held.
BOOL HostMixerEngine_IsHeld();

// The mixer's pass count, advanced once per engine pass.
int32_t AudioEngineCore_GetMixerGeneration();
void AudioMixer_AdvanceGeneration();
