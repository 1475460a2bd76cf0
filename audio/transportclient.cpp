#include "audio/transportclient.h"

namespace {
volatile LONG g_state = 0;
volatile LONG g_holds = 0;
volatile LONG g_generation = 0;
}  // namespace

void TransportClient_SetState(DWORD bits) { InterlockedExchange(&g_state, static_cast<LONG>(bits)); }
DWORD TransportClient_GetState() { return static_cast<DWORD>(g_state); }
BOOL TransportClient_IsPlaying() { return (g_state & (kTransportPlaying | kTransportRecording)) != 0; }
BOOL TransportClient_IsRecording() { return (g_state & kTransportRecording) != 0; }

void HostMixer_SetEngineHold(int hold) {
  if (hold) {
    InterlockedIncrement(&g_holds);
  } else {
    for (LONG n = g_holds; n > 0; n = g_holds)
      if (InterlockedCompareExchange(&g_holds, n - 1, n) == n) break;
  }
}
BOOL HostMixer_IsHeld() { return g_holds > 0; }

int32_t AudioMixer_GetGeneration() { return g_generation; }
void AudioMixer_AdvanceGeneration() { InterlockedIncrement(&g_generation); }
