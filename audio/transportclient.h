// What the project model uses of the transport client: its state and position.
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
int64_t TransportClient_GetPosition(int reserved);
// True while timeline playback or recording runs.
BOOL TransportClient_IsPlaying();
// True while audio recording runs or the MIDI engine records.
BOOL TransportClient_IsRecording();

// Set by the transport as it starts, stops and moves; the MIDI engine reports its recording.
void TransportClient_SetState(uint32_t bits);
uint32_t TransportClient_GetState();
void TransportClient_SetPosition(int64_t time);
void TransportClient_SetMidiRecording(BOOL recording);
