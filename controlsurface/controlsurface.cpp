#include "controlsurface/controlsurface.h"

namespace {
ControlSurfaceSink g_sink;
void* g_context;
}  // namespace

HRESULT ControlSurface_NotifyChange(int type, uint32_t scope, uint32_t mask, void* object, uint32_t w1, uint32_t w2,
                                    uint32_t w3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7) {
  if (!g_sink) return S_FALSE;
  ControlSurfaceChangeEvent change{type, scope, mask, {0, w1, w2, w3, w4, w5, w6, w7}};
  change.words[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));  // low word; the pointer goes beside
  g_sink(g_context, change, object);
  return S_OK;
}

void ControlSurface_SetManager(ControlSurfaceSink sink, void* context) {
  g_sink = sink;
  g_context = context;
}

int ControlSurface_IsActive() { return g_sink ? -1 : 0; }
