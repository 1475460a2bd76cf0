// What the project model uses of the audio engine.
#pragma once

#include <windows.h>

struct QZTRACK;

// A reader data converter of an audio track: caches the track's reader chains.
class CQzReaderDataConverter {
 public:
  void Flush() { ++flushes_; }
  int Flushes() const { return flushes_; }

 private:
  int flushes_ = 0;
};

HRESULT ReaderDataConverter_Create(CQzReaderDataConverter** converter);
void ReaderDataConverter_Destroy(CQzReaderDataConverter* converter);

// A counted hold on the track's engine stream (1 hold, 0 release).
HRESULT AudioEngine_HoldTrack(QZTRACK* track, int hold);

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
HRESULT AudioEngineHost_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream);
HRESULT AudioEngineHost_ReleaseTrackStream(AudioEngineStream* stream);
int AudioEngineHost_StreamCount();
