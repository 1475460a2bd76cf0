#include "model/services/videoengine.h"

#include <atomic>

namespace {
std::atomic<IModelVideoEngine*> g_service{nullptr};
}  // namespace

void ModelServices_SetVideoEngine(IModelVideoEngine* service) { g_service.store(service); }
IModelVideoEngine* ModelServices_GetVideoEngine() { return g_service.load(); }

HRESULT VideoEngine_NotifyEventMediaChanged(QZEVENT* event) {
  if (!event) return E_POINTER;
  IModelVideoEngine* engine = g_service.load();
  return engine ? engine->NotifyEventMediaChanged(event) : S_FALSE;
}

HRESULT VideoEvent_ReleaseCachedSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  IModelVideoEngine* engine = g_service.load();
  return engine ? engine->ReleaseCachedSource(event) : S_FALSE;
}

HRESULT VideoEvent_CreateCachedSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  IModelVideoEngine* engine = g_service.load();
  return engine ? engine->CreateCachedSource(event) : S_FALSE;
}

BOOL VideoStream_CanCopyPart(MediaStream* stream) {
  IModelVideoEngine* engine = g_service.load();
  return engine ? engine->CanCopyStreamPart(stream) : FALSE;
}

HRESULT VideoServices_AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat,
                                             int64_t memoryBudget) {
  IModelVideoEngine* engine = g_service.load();
  return engine ? engine->AnnouncePreviewBuffers(width, height, pixelFormat, memoryBudget) : S_FALSE;
}

HRESULT VideoServices_WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat) {
  IModelVideoEngine* engine = g_service.load();
  return engine ? engine->WithdrawPreviewBuffers(width, height, pixelFormat) : S_FALSE;
}
