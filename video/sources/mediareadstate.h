// The media reads of one event layer: up to 480 frame requests of one media
// stream, handed to the prefetch readers while a sub-frame is planned and
// taken back (or read directly) while it renders.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"
#include "video/sources/readerservice.h"

class CImageBuffer;
class CImageBufferPool;

constexpr int32_t kMediaReadSlots = 480;

// One request: the read parameters and the prefetches outstanding for it.
struct MediaFrameRequest {
  MediaReadParams params;
  int32_t prefetches;
};

// One reader of a layer (a layer has two, one per stereoscopic view). The
// stream is held with a reference; the pool and the reader service (null:
// frames are read directly) belong to the render engine.
struct MediaReadState {
  IQzReadVideoStream* stream;
  int32_t streamValue;
  MediaFrameRequest requests[kMediaReadSlots];
  int32_t count;
  CImageBufferPool* pool;
  CReaderService* readers;
};

// Sets up an empty state reading `stream` (a reference is taken; null: no media).
void MediaReadState_Init(MediaReadState* state, IQzReadVideoStream* stream, int32_t streamValue,
                         CImageBufferPool* pool, CReaderService* readers);
// Adds a request for the frame with the layer's read parameters (whose frame
// index and alternative value are replaced): its slot index; the count when
// all 480 slots are in use (the request is dropped); -1 without a stream.
int32_t MediaReadState_AddRequest(MediaReadState* state, uint32_t readFlags, int64_t frameIndex,
                                  const MediaReadParams& params, int32_t alternativeFrame);
// Empties the request list, withdrawing outstanding prefetches first.
void MediaReadState_ClearRequests(MediaReadState* state);
// Hands every request without a prefetch to the reader service.
void MediaReadState_StartPrefetch(MediaReadState* state);
// The frame of request `index`: taken from the reader service when it was
// prefetched (and the service answers), else read now. E_FAIL without a
// stream, E_INVALIDARG for an index not in use; 0 with a null buffer when
// the stream has no such frame.
HRESULT MediaReadState_GetFrame(MediaReadState* state, CImageBuffer** out, int32_t index);
// The direct read alone (MediaStream_ReadFrame with the parameters).
HRESULT MediaReadState_ReadFrame(MediaReadState* state, CImageBuffer** out, int64_t frameIndex,
                                 const MediaReadParams& params);
// Withdraws every outstanding prefetch, releases the stream and zeroes the state.
void MediaReadState_Release(MediaReadState* state);
