#include "audio/audioengine.h"

#include <new>

namespace {
LONG g_streamCount;
}

HRESULT AudioEngineCore_CreateReaderConverter(CQzReaderDataConverter** converter) {
  if (!converter) return E_POINTER;
  *converter = new (std::nothrow) CQzReaderDataConverter();
  return *converter ? S_OK : E_OUTOFMEMORY;
}

void AudioEngineCore_DestroyReaderConverter(CQzReaderDataConverter* converter) { delete converter; }

HRESULT AudioEngineCore_HoldTrack(QZTRACK* track, int /*hold*/) { return track ? S_OK : E_POINTER; }

HRESULT AudioEngineStreams_CreateTrackStream(QZTRACK* track, AudioEngineStream** stream) {
  if (!track || !stream) return E_POINTER;
  *stream = new (std::nothrow) AudioEngineStream{track};
  if (!*stream) return E_OUTOFMEMORY;
  InterlockedIncrement(&g_streamCount);
  return S_OK;
}

HRESULT AudioEngineStreams_ReleaseTrackStream(AudioEngineStream* stream) {
  if (!stream) return S_FALSE;
  delete stream;
  InterlockedDecrement(&g_streamCount);
  return S_OK;
}

int AudioEngineHost_StreamCount() { return g_streamCount; }
