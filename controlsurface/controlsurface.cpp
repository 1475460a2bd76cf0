#include "controlsurface/controlsurface.h"

namespace {
ControlSurfaceSink g_sink;
void* g_context;
ControlSurfaceModalSink g_modalSink;
void* g_modalContext;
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

void ControlSurface_SetModalSink(ControlSurfaceModalSink sink, void* context) {
  g_modalSink = sink;
  g_modalContext = context;
}

void ControlSurface_SetModalDialog(int open, int second) {
  if (g_modalSink) g_modalSink(g_modalContext, open, second);
}
