#include "controlsurface/controlsurface.h"

namespace {
ControlSurfaceSink g_sink;
void* g_context;
}  // namespace

HRESULT ControlSurfaceManager_QueueChange(const ControlSurfaceChangeEvent& change, void* object) {
  if (!g_sink) return S_FALSE;
  g_sink(g_context, change, object);
  return S_OK;
}

void ControlSurface_SetManager(ControlSurfaceSink sink, void* context) {
  g_sink = sink;
  g_context = context;
}

int ControlSurfaceManager_IsActive() { return g_sink ? -1 : 0; }
