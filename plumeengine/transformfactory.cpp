/*
 * Keeps one transform factory for the whole program behind a lock. A failed creation leaves null
 * stored, so the next call tries again.
 */
#include "plumeengine/transformfactory.h"

#include <mutex>

namespace {
std::mutex g_lock;
IQzVideoTransformFactory* g_factory = nullptr;
}  // namespace

IQzVideoTransformFactory* VideoFx_TransformFactory() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_factory && FAILED(QzVideoPlugin_CreateInstance(&g_factory))) g_factory = nullptr;
  return g_factory;
}

void VideoFx_ReleaseTransformFactory() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_factory) g_factory->Release();
  g_factory = nullptr;
}
