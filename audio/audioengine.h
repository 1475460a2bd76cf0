// The audio engine's track streams, track holds and reader caches, as the
// model service hands them on. The reader converters are still a stand-in
// that counts flushes and resets (the engine's converter chains replace it).
#pragma once

#include <windows.h>

#include "audio/engine/graph/trackenginestream.h"
#include "model/services/audioengine.h"

struct QZTRACK;

HRESULT AudioEngineCore_CreateReaderConverter(CQzReaderDataConverter** converter);
void AudioEngineCore_DestroyReaderConverter(CQzReaderDataConverter* converter);

// A counted hold on the track's engine stream (1 hold, 0 release).
HRESULT AudioEngineCore_HoldTrack(QZTRACK* track, int hold);


// Creates and registers a track's engine stream; releases it on destruction.
HRESULT AudioEngineStreams_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream);
HRESULT AudioEngineStreams_ReleaseTrackStream(AudioEngineStream* stream);
int AudioEngineHost_StreamCount();
