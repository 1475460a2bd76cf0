// The stamp an audio proxy file carries: the source's last-write time and the
// audio format it was made from, so that a reader knows a stale or foreign
// proxy (media/audioproxy.h makes and finds the proxies).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

#pragma pack(push, 2)
// The stamp chunk's 20-byte payload.
struct AudioProxyStamp {
  uint32_t version;       // 1
  FILETIME sourceWrite;   // the source's last write
  uint16_t channels;
  uint32_t sampleRate;
  uint16_t bitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(AudioProxyStamp) == 20, "stored record");

constexpr uint32_t kAudioProxyStampVersion = 1;

extern const GUID kAudioProxyStampChunk;  // {1D185A19-DD87-11D3-8102-00C04F60C0FA}
extern const GUID kWave64Form;            // {65766177-ACF3-11D3-8CD1-00C04F8EDB8A}

// Checks an open proxy: S_OK valid, QZ_S_PROXYSTALE stale, QZ_E_NOTPROXY, or the chunk reader's error.
HRESULT AudioProxy_Validate(HANDLE file, uint16_t channels, uint32_t rate, uint16_t bits, const FILETIME& sourceWrite);
