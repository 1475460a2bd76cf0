#include "audio/transportclient.h"

namespace {
volatile LONG g_state;
volatile LONG g_midiRecording;
volatile LONG64 g_position;
}  // namespace

int64_t TransportClient_GetPosition(int /*reserved*/) { return InterlockedCompareExchange64(&g_position, 0, 0); }

BOOL TransportClient_IsPlaying() {
  return (static_cast<uint32_t>(g_state) & (kTransportPlaying | kTransportRecording)) ? TRUE : FALSE;
}

BOOL TransportClient_IsRecording() {
  return ((static_cast<uint32_t>(g_state) & kTransportRecording) || g_midiRecording) ? TRUE : FALSE;
}

void TransportClient_SetState(uint32_t bits) { InterlockedExchange(&g_state, static_cast<LONG>(bits)); }
uint32_t TransportClient_GetState() { return static_cast<uint32_t>(g_state); }
void TransportClient_SetPosition(int64_t time) { InterlockedExchange64(&g_position, time); }
void TransportClient_SetMidiRecording(BOOL recording) { InterlockedExchange(&g_midiRecording, recording ? 1 : 0); }
