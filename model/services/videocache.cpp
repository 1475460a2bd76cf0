#include "model/services/videocache.h"

#include <atomic>

namespace {
std::atomic<IModelVideoCache*> g_cache{nullptr};
}  // namespace

void ModelServices_SetVideoCache(IModelVideoCache* service) { g_cache.store(service); }
IModelVideoCache* ModelServices_GetVideoCache() { return g_cache.load(); }

void VideoCache_Pause() {
  IModelVideoCache* cache = g_cache.load();
  if (cache) cache->Pause();
}

void VideoCache_Resume() {
  IModelVideoCache* cache = g_cache.load();
  if (cache) cache->Resume();
}
