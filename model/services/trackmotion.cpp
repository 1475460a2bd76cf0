#include "model/services/trackmotion.h"

#include <atomic>

namespace {
std::atomic<IModelTrackMotion*> g_service{nullptr};
}  // namespace

void ModelServices_SetTrackMotion(IModelTrackMotion* service) { g_service.store(service); }
IModelTrackMotion* ModelServices_GetTrackMotion() { return g_service.load(); }

BOOL TrackMotion_HasMotion(const void* motion, int mask) {
  if (!motion) return FALSE;
  IModelTrackMotion* service = g_service.load();
  return service ? service->HasMotion(motion, mask) : TRUE;
}

void TrackMotion_ReleaseTrack(QZTRACK* track) {
  IModelTrackMotion* service = g_service.load();
  if (track && service) service->ReleaseTrack(track);
}

void TrackMotion_FreeData(void* motion) {
  IModelTrackMotion* service = g_service.load();
  if (motion && service) service->FreeData(motion);
}

ITrackMotionKeyframes* TrackMotion_GetKeyframes(void* motion) {
  IModelTrackMotion* service = g_service.load();
  return motion && service ? service->GetKeyframes(motion) : nullptr;
}

HRESULT TrackMotionWindow_Open(QZTRACK* track, BOOL parentBlock, int64_t time) {
  if (!track) return E_POINTER;
  IModelTrackMotion* service = g_service.load();
  return service ? service->OpenWindow(track, parentBlock, time) : E_NOTIMPL;
}

HRESULT TrackMotion_SetMode3D(QZTRACK* track, BOOL parentBlock, BOOL threeD) {
  if (!track) return E_POINTER;
  IModelTrackMotion* service = g_service.load();
  return service ? service->SetMode3D(track, parentBlock, threeD) : S_FALSE;
}
