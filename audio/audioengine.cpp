/*
 * Passes the model's requests for track streams, holds and reader converters to the graph code,
 * turning null pointers and failures into results. The only state is a count of live streams,
 * raised after a successful create and lowered by each non-null release, so the two calls must be
 * paired.
 */
#include "audio/audioengine.h"

#include <new>

#include "audio/engine/graph/converterchain.h"
#include "audio/engine/graph/trackgraph.h"

namespace {
LONG g_streamCount;
}

// A track's converter is an engine converter chain, given its disk reader
// when it is built.
HRESULT AudioEngineCore_CreateReaderConverter(CQzReaderDataConverter** converter) {
  if (!converter) return E_POINTER;
  *converter = new (std::nothrow) ConverterChain(nullptr);
  return *converter ? S_OK : E_OUTOFMEMORY;
}

void AudioEngineCore_DestroyReaderConverter(CQzReaderDataConverter* converter) { delete converter; }

HRESULT AudioEngineCore_HoldTrack(QZTRACK* track, int hold) {
  if (!track) return E_POINTER;
  TrackHold_Change(track, hold);
  return S_OK;
}

HRESULT AudioEngineStreams_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream) {
  if (!track || !stream) return E_POINTER;
  const HRESULT hr = TrackEngineStream_Create(track, stream);
  if (FAILED(hr)) return hr;
  InterlockedIncrement(&g_streamCount);
  return S_OK;
}

HRESULT AudioEngineStreams_ReleaseTrackStream(AudioEngineStream* stream) {
  // A null stream is answered with S_FALSE, which still passes SUCCEEDED, and leaves the count
  // alone.
  if (!stream) return S_FALSE;
  TrackEngineStream_Destroy(stream);
  InterlockedDecrement(&g_streamCount);
  return S_OK;
}

int AudioEngineHost_StreamCount() { return g_streamCount; }
