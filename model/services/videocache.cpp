#include "model/services/videocache.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietVideoCache final : IModelVideoCache {
  void Pause() override {}
  void Resume() override {}
};

QzService<IModelVideoCache, QuietVideoCache> g_cache;
}  // namespace

void ModelServices_SetVideoCache(IModelVideoCache* service) { g_cache.Install(service); }
IModelVideoCache* ModelServices_GetVideoCache() { return g_cache.Installed(); }

void VideoCache_Pause() { g_cache->Pause(); }

void VideoCache_Resume() { g_cache->Resume(); }
