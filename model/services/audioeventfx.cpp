#include "model/services/audioeventfx.h"

#include <atomic>

namespace {
std::atomic<IModelAudioEventFx*> g_service{nullptr};
}  // namespace

void ModelServices_SetAudioEventFx(IModelAudioEventFx* service) { g_service.store(service); }
IModelAudioEventFx* ModelServices_GetAudioEventFx() { return g_service.load(); }

HRESULT AudioEventFx_Copy(QZEVENT* destination, const QZEVENT* source) {
  IModelAudioEventFx* fx = g_service.load();
  return fx ? fx->Copy(destination, source) : S_OK;
}
