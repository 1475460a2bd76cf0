// The transport client's state and position, set by the transport and read through
// the transport's model service.
#pragma once

#include <windows.h>

#include <cstdint>

// Transport state bits.
enum : uint32_t {
  kTransportPlaying = 0x1,
  kTransportRecording = 0x2,
  kTransportPreviewPlaying = 0x4,
};

// The transport position (64-bit time); the argument is reserved (0).
int64_t TransportState_GetPosition(int reserved);
// True while timeline playback or recording runs.
BOOL TransportState_IsPlaying();
// True while timeline or preview playback runs.
BOOL TransportState_IsPlayingAny();
// True while audio recording runs or the MIDI engine records.
BOOL TransportState_IsRecording();

// Set by the transport as it starts, stops and moves; the MIDI engine reports its recording.
void TransportClient_SetState(uint32_t bits);
uint32_t TransportClient_GetState();
void TransportClient_SetPosition(int64_t time);
void TransportClient_SetMidiRecording(BOOL recording);
// Sets or clears the playing and preview bits, keeping the others.
void TransportClient_SetPlayState(BOOL timeline, BOOL preview);
