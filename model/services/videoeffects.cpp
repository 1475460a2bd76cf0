#include "model/services/videoeffects.h"

#include <atomic>

namespace {
std::atomic<IModelVideoEffects*> g_service{nullptr};
}  // namespace

void ModelServices_SetVideoEffects(IModelVideoEffects* service) { g_service.store(service); }
IModelVideoEffects* ModelServices_GetVideoEffects() { return g_service.load(); }

void* VideoPluginList_FindById(const wchar_t* id, int kind) {
  IModelVideoEffects* effects = g_service.load();
  return effects ? effects->FindPluginById(id, kind) : nullptr;
}
