// Transport and host-mixer state that the model and the engines consult:
// whether the timeline plays or records, whether the host mixer holds the
// engine, and the audio mixer's pass count.
#pragma once

#include <windows.h>

#include <cstdint>

enum : DWORD {
  kTransportPlaying = 0x1,
  kTransportRecording = 0x2,
  kTransportPreview = 0x4,
};

// Set by the transport as it starts and stops.
void TransportClient_SetState(DWORD bits);
DWORD TransportClient_GetState();
// True while timeline playback or recording runs.
BOOL TransportClient_IsPlaying();
BOOL TransportClient_IsRecording();

// Counted hold of the engine (1 hold, 0 release).
void HostMixer_SetEngineHold(int hold);
BOOL HostMixer_IsHeld();

// The mixer's pass count, advanced once per engine pass.
int32_t AudioMixer_GetGeneration();
void AudioMixer_AdvanceGeneration();
