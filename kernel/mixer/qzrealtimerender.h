// The kernel mixer's real-time render source: while a render is begun, every
// frame the transport clock plays of the render's timeline range (its start,
// for its length) is kept, as the mixer heard it, for a writer to take. The
// clock hands each played block over on its own thread without waiting; the
// writer takes the frames on its thread, waiting for more until the render
// ends and nothing is left. The clock's hand-over takes the source's lock
// only to append (never while the writer converts or writes).
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/base/qzrefcounted.h"

class QzRealTimeRenderSource;

// Begins the one render: frames at the clock's rate, QZTRANSPORT_CHANNELS
// interleaved floats, of the timeline time range [start, start + length)
// (length -1: no end). E_POINTER without an out pointer, E_INVALIDARG for a
// negative start, HRESULT_FROM_WIN32(ERROR_BUSY) while a render is begun.
HRESULT QzRealTimeRender_Begin(int64_t start, int64_t length, QzRealTimeRenderSource** source);
// Ends the begun render: the source keeps what it holds and its reader gets
// S_FALSE once that is taken. S_FALSE when no render is begun.
HRESULT QzRealTimeRender_End();
// True between Begin and End.
BOOL QzRealTimeRender_IsActive();

// The transport clock's hand-over of a played block (interleaved floats of
// `channels`) whose first frame belongs at timeline sample `timeline`.
void QzRealTimeRender_OnBlock(const float* buffer, uint32_t frames, uint32_t channels, int64_t timeline);

class QzRealTimeRenderSource : private QzRefCounted {
 public:
  ULONG AddRef();
  ULONG Release();
  // Up to `capacity` frames into `frames`: S_OK with at least one frame,
  // waiting up to `waitMs` for some; S_FALSE with none once the render ended
  // and everything was taken; S_OK with 0 when the wait ran out.
  HRESULT Read(float* frames, uint32_t capacity, uint32_t* got, DWORD waitMs);
  // Frames handed over so far (taken or not).
  int64_t GetCapturedFrames() const;
  uint32_t GetChannels() const;

 private:
  friend HRESULT QzRealTimeRender_Begin(int64_t, int64_t, QzRealTimeRenderSource**);
  friend HRESULT QzRealTimeRender_End();
  friend void QzRealTimeRender_OnBlock(const float*, uint32_t, uint32_t, int64_t);
  struct State;
  QzRealTimeRenderSource();
  ~QzRealTimeRenderSource();
  State* state_;
};
