// What the model asks of the video engine: the cached sources of video events,
// what a video stream can do, and the preview frame size it sizes its buffers
// from. The video engine implements it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZEVENT;
struct MediaStream;

struct IModelVideoEngine {
  virtual HRESULT NotifyEventMediaChanged(QZEVENT* event) = 0;
  virtual HRESULT ReleaseCachedSource(QZEVENT* event) = 0;
  virtual HRESULT CreateCachedSource(QZEVENT* event) = 0;
  virtual BOOL CanCopyStreamPart(MediaStream* stream) = 0;
  virtual HRESULT AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat,
                                         int64_t memoryBudget) = 0;
  virtual HRESULT WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat) = 0;

 protected:
  ~IModelVideoEngine() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below give the quiet answer stated beside each; the event calls
// refuse a null event with E_POINTER.
void ModelServices_SetVideoEngine(IModelVideoEngine* service);
IModelVideoEngine* ModelServices_GetVideoEngine();

// Tells the engine that an event's media changed (take changes); S_FALSE without an engine.
HRESULT VideoEngine_NotifyEventMediaChanged(QZEVENT* event);
// Releases and clears the cached video source of a video event; S_FALSE without an engine.
HRESULT VideoEvent_ReleaseCachedSource(QZEVENT* event);
// Creates the cached video source of a video event from its take's stream; S_FALSE
// for other events and without an engine, E_FAIL when the media is offline or the
// stream unavailable.
HRESULT VideoEvent_CreateCachedSource(QZEVENT* event);
// Whether the engine can cut the stream's video source; FALSE without an engine.
BOOL VideoStream_CanCopyPart(MediaStream* stream);
// Announces the timeline preview's frame size; S_FALSE without an engine.
HRESULT VideoServices_AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat,
                                             int64_t memoryBudget);
// Takes back an announcement of that size and format; S_FALSE when none is held
// and without an engine.
HRESULT VideoServices_WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat);
