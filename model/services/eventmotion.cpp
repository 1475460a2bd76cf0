/*
 * Passes the model's pan/crop and motion calls for an event to the installed service, or to a
 * quiet one that does nothing.
 */
#include "model/services/eventmotion.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietEventMotion final : IModelEventMotion {
  void ReleasePanCropTarget(void*) override {}
  void ReleaseVideoMotionTarget(void*) override {}
  // A real failure code, not S_FALSE, so a caller testing with FAILED learns that no window was
  // shown.
  HRESULT ShowPanCrop(QZEVENT*, const RECT*) override { return E_NOTIMPL; }
};

QzService<IModelEventMotion, QuietEventMotion> g_eventMotionService;
}  // namespace

void ModelServices_SetEventMotion(IModelEventMotion* service) { g_eventMotionService.Install(service); }
IModelEventMotion* ModelServices_GetEventMotion() { return g_eventMotionService.Installed(); }

void EventPanCrop_ReleaseTarget(void* event) { g_eventMotionService->ReleasePanCropTarget(event); }

void VideoMotion_ReleaseTarget(void* event) { g_eventMotionService->ReleaseVideoMotionTarget(event); }

HRESULT EventPanCrop_ShowForEvent(QZEVENT* event, const RECT* from) {
  // Only the event is checked; the rectangle goes on as given, null included, and so do the events
  // in the release calls above.
  if (!event) return E_POINTER;
  return g_eventMotionService->ShowPanCrop(event, from);
}
