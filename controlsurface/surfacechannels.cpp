#include "controlsurface/surfacechannels.h"

namespace {

void (*g_rebuild)(void*) = nullptr;
void* g_context = nullptr;

}  // namespace

void ControlSurface_SetChannelListRebuild(void (*rebuild)(void* context), void* context) {
  g_rebuild = rebuild;
  g_context = rebuild ? context : nullptr;
}

void ControlSurfaceManager_RebuildChannelList() {
  if (g_rebuild) g_rebuild(g_context);
}
