// The audio engine's track streams, track holds and reader caches. Stand-in until the
// audio engine is built: streams only count and carry posted readings, holds check the track.
#pragma once

#include <windows.h>

#include "model/services/audioengine.h"

struct QZTRACK;

HRESULT AudioEngineCore_CreateReaderConverter(CQzReaderDataConverter** converter);
void AudioEngineCore_DestroyReaderConverter(CQzReaderDataConverter* converter);

// A counted hold on the track's engine stream (1 hold, 0 release).
HRESULT AudioEngineCore_HoldTrack(QZTRACK* track, int hold);

// The engine's per-track stream object.
struct AudioEngineStream {
  QZTRACK* track;
  // Meter readings the engine posts for the track (see audio/enginemeters.h).
  float levels[2];
  int32_t levelValues[2];
  float peaks[2];
  int32_t hasReading;
  int32_t rebuilds;        // stream rebuilds from the track's audio graph
  int32_t fxGraphChanges;  // FX graph commits the engine was told of
};

// Creates and registers a track's engine stream; releases it on destruction.
HRESULT AudioEngineStreams_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream);
HRESULT AudioEngineStreams_ReleaseTrackStream(AudioEngineStream* stream);
int AudioEngineHost_StreamCount();
