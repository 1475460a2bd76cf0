#include "model/services/videoeffects.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietVideoEffects final : IModelVideoEffects {
  void* FindPluginById(const wchar_t*, int) override { return nullptr; }
};

QzService<IModelVideoEffects, QuietVideoEffects> g_service;
}  // namespace

void ModelServices_SetVideoEffects(IModelVideoEffects* service) { g_service.Install(service); }
IModelVideoEffects* ModelServices_GetVideoEffects() { return g_service.Installed(); }

void* VideoPluginList_FindById(const wchar_t* id, int kind) { return g_service->FindPluginById(id, kind); }
