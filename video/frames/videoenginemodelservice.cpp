/*
 * Forwards the model's requests to the video engine's free functions through the IModelVideoEngine
 * interface, so that the model can call the engine without naming those functions. The object
 * behind it holds no data; results come back exactly as the functions give them.
 */
#include "video/frames/videoenginemodelservice.h"

#include "video/frames/previewbuffers.h"
#include "video/videoservices.h"
#include "video/videostreamcaps.h"

namespace {

class VideoEngineModelService final : public IModelVideoEngine {
 public:
  HRESULT NotifyEventMediaChanged(QZEVENT* event) override { return VideoEngine_EventMediaChanged(event); }
  HRESULT ReleaseCachedSource(QZEVENT* event) override { return VideoEngine_ReleaseEventSource(event); }
  HRESULT CreateCachedSource(QZEVENT* event) override { return VideoEngine_CreateEventSource(event); }
  BOOL CanCopyStreamPart(MediaStream* stream) override { return VideoEngine_CanCopyStreamPart(stream); }
  HRESULT AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat, int64_t memoryBudget) override {
    return VideoEngine_AnnouncePreviewBuffers(width, height, pixelFormat, memoryBudget);
  }
  HRESULT WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat) override {
    return VideoEngine_WithdrawPreviewBuffers(width, height, pixelFormat);
  }
};

// The one shared instance, with static lifetime: callers of VideoEngine_ModelService get its
// address and must not delete it.
VideoEngineModelService g_service;

}  // namespace

IModelVideoEngine* VideoEngine_ModelService() { return &g_service; }
