/*
 * Keeps two process-wide counters, a nesting hold and a pass number, changed with interlocked
 * calls so that threads need no lock.
 */
#include "audio/mixerhold.h"

namespace {
volatile LONG g_holds = 0;
volatile LONG g_generation = 0;
}  // namespace

HRESULT HostMixer_SetEngineHold(int hold) {
  if (hold) {
    InterlockedIncrement(&g_holds);
    return S_OK;
  }
  // Tries again when another thread changed the count meanwhile; a surplus release leaves it at
  // zero.
  for (LONG n = g_holds; n > 0; n = g_holds)
    if (InterlockedCompareExchange(&g_holds, n - 1, n) == n) return S_OK;
  return S_FALSE;
}

BOOL HostMixerEngine_IsHeld() { return g_holds > 0; }

int32_t AudioEngineCore_GetMixerGeneration() { return g_generation; }
void AudioMixer_AdvanceGeneration() { InterlockedIncrement(&g_generation); }
