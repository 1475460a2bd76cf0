#include "model/services/eventmotion.h"

#include <atomic>

namespace {
std::atomic<IModelEventMotion*> g_service{nullptr};
}  // namespace

void ModelServices_SetEventMotion(IModelEventMotion* service) { g_service.store(service); }
IModelEventMotion* ModelServices_GetEventMotion() { return g_service.load(); }

void EventPanCrop_ReleaseTarget(void* event) {
  if (IModelEventMotion* motion = g_service.load()) motion->ReleasePanCropTarget(event);
}

void VideoMotion_ReleaseTarget(void* event) {
  if (IModelEventMotion* motion = g_service.load()) motion->ReleaseVideoMotionTarget(event);
}
