#include "model/services/audioeventfx.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietAudioEventFx final : IModelAudioEventFx {
  HRESULT Copy(QZEVENT*, const QZEVENT*) override { return S_OK; }
};

QzService<IModelAudioEventFx, QuietAudioEventFx> g_audioEventFxService;
}  // namespace

void ModelServices_SetAudioEventFx(IModelAudioEventFx* service) { g_audioEventFxService.Install(service); }
IModelAudioEventFx* ModelServices_GetAudioEventFx() { return g_audioEventFxService.Installed(); }

HRESULT AudioEventFx_Copy(QZEVENT* destination, const QZEVENT* source) { return g_audioEventFxService->Copy(destination, source); }
