// The engine's per-track stream: the meter reading the engine posts for the
// track and the state that coordinates the track's effect graph and holds
// with the mixer. One per audio track, made and freed with its engine state.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/engine/signal/meterring.h"

struct QZTRACK;

struct AudioEngineStream {
  QZTRACK* track;
  // The peaks of the track's share of its output, block by block, as the
  // mixer wrote them (audio/engine/mixing/mixmeters.h).
  MeterRing meter;
  // A reading posted for the track from outside the mix (audio/enginemeters.h):
  // the level query answers it while the mix has no readings of the track.
  float levels[2];
  int32_t levelValues[2];
  float peaks[2];
  volatile LONG hasReading;
  // Engine passes working on the track now (TrackIdleGuard). A hold waiting
  // for the track to go idle counts itself in idleWaiters; only then does the
  // pass that brings busyCount to 0 set the track's idle event, so a mix pass
  // costs no event calls while nobody waits.
  volatile LONG busyCount;
  volatile LONG idleWaiters;
  int32_t rebuilds;        // stream rebuilds from the track's audio graph
  int32_t fxGraphChanges;  // FX graph commits the engine was told of
  // The track's effect graph while it plays (audio/engine/graph/trackgraph.h).
  int32_t graphInline;          // the graph's processor runs on the mixer's thread
  volatile LONG graphActive;    // prepared for playing
  volatile LONG graphPausedByHold;  // stopped by the first hold, prepared again by the last release
  uint32_t graphStateFlags;     // the graph's last state bits (QZMIXERGRAPH_STATE_*)
  // Where the track's play stands: the next frame to play and the end of
  // what was rendered, cleared whenever its graph is prepared or stopped.
  int64_t playPosition;
  int64_t renderedEnd;
  int32_t playWord;
};

// A zero-filled stream for the track; E_OUTOFMEMORY.
HRESULT TrackEngineStream_Create(QZTRACK* track, AudioEngineStream** stream);
void TrackEngineStream_Destroy(AudioEngineStream* stream);
