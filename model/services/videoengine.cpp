/*
 * Routes the model's video engine calls through one shared service slot, so callers need no engine
 * object of their own. The free functions hand their arguments to the installed engine, or to the
 * quiet one when none is installed, and return its answer unchanged. An engine must be installed
 * before these calls can have any effect.
 */
#include "model/services/videoengine.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietVideoEngine final : IModelVideoEngine {
  // S_FALSE passes SUCCEEDED, so a caller that has to tell "nothing done" from "done" must compare
  // the result itself.
  HRESULT NotifyEventMediaChanged(QZEVENT*) override { return S_FALSE; }
  HRESULT ReleaseCachedSource(QZEVENT*) override { return S_FALSE; }
  HRESULT CreateCachedSource(QZEVENT*) override { return S_FALSE; }
  BOOL CanCopyStreamPart(MediaStream*) override { return FALSE; }
  HRESULT AnnouncePreviewBuffers(int32_t, int32_t, int32_t, int64_t) override { return S_FALSE; }
  HRESULT WithdrawPreviewBuffers(int32_t, int32_t, int32_t) override { return S_FALSE; }
};

QzService<IModelVideoEngine, QuietVideoEngine> g_service;
}  // namespace

void ModelServices_SetVideoEngine(IModelVideoEngine* service) { g_service.Install(service); }
IModelVideoEngine* ModelServices_GetVideoEngine() { return g_service.Installed(); }

HRESULT VideoEngine_NotifyEventMediaChanged(QZEVENT* event) {
  // Tested ahead of the service, so a null event gives E_POINTER with or without an engine.
  if (!event) return E_POINTER;
  return g_service->NotifyEventMediaChanged(event);
}

HRESULT VideoEvent_ReleaseCachedSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  return g_service->ReleaseCachedSource(event);
}

HRESULT VideoEvent_CreateCachedSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  return g_service->CreateCachedSource(event);
}

BOOL VideoStream_CanCopyPart(MediaStream* stream) { return g_service->CanCopyStreamPart(stream); }

HRESULT VideoServices_AnnouncePreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat,
                                             int64_t memoryBudget) {
  return g_service->AnnouncePreviewBuffers(width, height, pixelFormat, memoryBudget);
}

HRESULT VideoServices_WithdrawPreviewBuffers(int32_t width, int32_t height, int32_t pixelFormat) {
  return g_service->WithdrawPreviewBuffers(width, height, pixelFormat);
}
