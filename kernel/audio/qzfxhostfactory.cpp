#include "kernel/audio/qzfxhostfactory.h"

#include <mutex>

namespace {
std::mutex g_lock;
IUnknown* g_factory = nullptr;
}  // namespace

HRESULT QzGraph_SetFxHostFactory(IUnknown* factory) {
  if (factory) factory->AddRef();
  IUnknown* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    old = g_factory;
    g_factory = factory;
  }
  if (old) old->Release();
  return S_OK;
}

IUnknown* QzGraph_GetFxHostFactory() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_factory) g_factory->AddRef();
  return g_factory;
}
