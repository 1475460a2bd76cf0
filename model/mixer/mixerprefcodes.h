// The kernel mixer's tuning values by preference code: the answer to the
// mixer's preference query and the push of every value to a mixer, both from
// the engine part of the preference block (and the current project's rate).
// The query is answered on the kernel's threads without locks; it writes only
// the ring-buffer length, which it recomputes at every query.
#pragma once

#include <windows.h>

#include <cstdint>

class QzMixerEngine;

enum : uint32_t {
  kMixerPrefPlaybackBuffering = 6,  // 64-bit, 100-ns
  kMixerPrefRingBufferLength = 7,   // 64-bit, playback buffering x multiplier / 2
  kMixerPrefRecordBuffering = 10,   // 64-bit
  kMixerPrefRecordBufferingMin = 11,  // 64-bit
  kMixerPrefMixFormatTag = 16,      // pushed only
  kMixerPrefMixBitDepth = 17,       // pushed only
  kMixerPrefSampleRate = 18,        // answered only: the current project's rate
  kMixerPrefMaxFxPerGraph = 64,
  kMixerPrefKeepPortsOpen = 130,    // 1 while "Close Ports on Focus Loss" is off
  kMixerPrefRecordLatencyOffset = 145,  // 64-bit
};

// Writes the value of a known code (one 32-bit word, or two for a 64-bit
// code) and answers 0; any other code answers 1 and writes nothing. The mix
// format codes 16 and 17 are not answered.
int32_t MixerPrefs_Answer(uint32_t code, void* value);
// True for the codes whose value is 64 bits wide.
bool MixerPrefs_IsWide(uint32_t code);
// Sets every value on the mixer in the mixer's order (the ring-buffer length
// first, computed as for a query), then the RMS meter mode and, when the mixer
// took it, the VU meter type. The first failure after trying them all.
HRESULT MixerPrefs_PushTo(QzMixerEngine* mixer);
