/*
 * Keeps a layer's frame requests and fetches each frame through the reader service when it was
 * prefetched, or straight from the stream otherwise. Requests are added first, then prefetched,
 * then fetched by slot index. Each request counts its outstanding registrations with the service,
 * so that fetching gives one back and clearing gives back the rest.
 */
#include "video/sources/mediareadstate.h"

#include <cstring>

#include "video/sources/mediaframeread.h"

void MediaReadState_Init(MediaReadState* state, IQzReadVideoStream* stream, int32_t streamValue,
                         CImageBufferPool* pool, CReaderService* readers) {
  // Whatever the state held is overwritten without a release, so it must be fresh or already
  // released.
  std::memset(state, 0, sizeof(*state));
  state->stream = stream;
  if (stream) stream->AddRef();
  state->streamValue = streamValue;
  state->pool = pool;
  state->readers = readers;
}

int32_t MediaReadState_AddRequest(MediaReadState* state, uint32_t readFlags, int64_t frameIndex,
                                  const MediaReadParams& params, int32_t alternativeFrame) {
  if (!state->stream) return -1;
  // When full, the answer 480 is one past the last slot, and GetFrame turns it down with
  // E_INVALIDARG.
  if (state->count >= kMediaReadSlots) return state->count;
  MediaFrameRequest& request = state->requests[state->count];
  request.params = params;
  request.params.readFlags = readFlags;
  request.params.frameIndex = frameIndex;
  request.params.alternativeFrame = alternativeFrame;
  request.prefetches = 0;
  return state->count++;
}

void MediaReadState_StartPrefetch(MediaReadState* state) {
  if (!state->stream || !state->readers || !state->readers->IsEnabled()) return;
  for (int32_t i = 0; i < state->count; ++i) {
    state->readers->AddPrefetch(state->stream, state->streamValue, state->requests[i].params);
    state->requests[i].prefetches += 1;
  }
}

HRESULT MediaReadState_ReadFrame(MediaReadState* state, CImageBuffer** out, int64_t frameIndex,
                                 const MediaReadParams& p) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!state->stream) return E_FAIL;
  return MediaStream_ReadFrame(state->stream, state->pool, p.pixelType, p.bufferAttribute, p.levelOfDetail,
                               reinterpret_cast<const RECT*>(p.region), p.quality, out, nullptr, frameIndex,
                               p.readFlags, nullptr);
}

HRESULT MediaReadState_GetFrame(MediaReadState* state, CImageBuffer** out, int32_t index) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!state->stream) return E_FAIL;
  if (index < 0 || index >= state->count) return E_INVALIDARG;
  MediaFrameRequest& request = state->requests[index];
  if (request.prefetches > 0 && state->readers && state->readers->IsEnabled()) {
    // ReadFrame takes one registration back itself; counting it off here keeps ClearRequests from
    // withdrawing it again.
    request.prefetches -= 1;
    const HRESULT hr = state->readers->ReadFrame(out, state->stream, state->streamValue, request.params);
    // Without running readers the frame is read here instead.
    if (hr != E_FAIL || *out) return hr;
  }
  // A service read that itself failed with E_FAIL also ends up here and gets a second, direct try.
  return MediaReadState_ReadFrame(state, out, request.params.frameIndex, request.params);
}

void MediaReadState_ClearRequests(MediaReadState* state) {
  for (int32_t i = 0; i < state->count; ++i) {
    MediaFrameRequest& request = state->requests[i];
    for (; request.prefetches > 0; --request.prefetches)
      if (state->readers) state->readers->RemovePrefetch(state->stream, state->streamValue, request.params);
  }
  state->count = 0;
}

void MediaReadState_Release(MediaReadState* state) {
  // Withdrawals identify a request by its stream pointer, so they come before the stream is
  // released and cleared.
  MediaReadState_ClearRequests(state);
  if (state->stream) state->stream->Release();
  std::memset(state, 0, sizeof(*state));
}
