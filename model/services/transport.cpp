#include "model/services/transport.h"

#include <atomic>

namespace {
std::atomic<IModelTransport*> g_transport{nullptr};
}  // namespace

void ModelServices_SetTransport(IModelTransport* service) { g_transport.store(service); }
IModelTransport* ModelServices_GetTransport() { return g_transport.load(); }

int64_t TransportClient_GetPosition(int reserved) {
  IModelTransport* service = g_transport.load();
  return service ? service->GetPosition(reserved) : 0;
}

BOOL TransportClient_IsPlaying() {
  IModelTransport* service = g_transport.load();
  return service ? service->IsPlaying() : FALSE;
}

BOOL TransportClient_IsPlayingAny() {
  IModelTransport* service = g_transport.load();
  return service ? service->IsPlayingAny() : FALSE;
}

BOOL TransportClient_IsRecording() {
  IModelTransport* service = g_transport.load();
  return service ? service->IsRecording() : FALSE;
}

BOOL TransportClient_IsAnyActive() {
  IModelTransport* service = g_transport.load();
  return service ? service->IsAnyActive() : FALSE;
}

BOOL TransportClient_IsFollowingExternalSync() {
  IModelTransport* service = g_transport.load();
  return service ? service->IsFollowingExternalSync() : FALSE;
}

BOOL TransportClient_IsPreviewPlaying() {
  IModelTransport* service = g_transport.load();
  return service ? service->IsPreviewPlaying() : FALSE;
}

void TransportClient_StopPreview() {
  if (IModelTransport* service = g_transport.load()) service->StopPreview();
}

void TransportClient_StopPlayback() {
  if (IModelTransport* service = g_transport.load()) service->StopPlayback();
}

HRESULT TransportClient_Suspend() {
  IModelTransport* service = g_transport.load();
  return service ? service->Suspend() : S_FALSE;
}

HRESULT TransportClient_ResumeHeld() {
  IModelTransport* service = g_transport.load();
  return service ? service->ResumeHeld() : S_FALSE;
}
