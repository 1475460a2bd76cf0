#include "model/services/mixerwindow.h"

#include <atomic>

namespace {
std::atomic<IModelMixerWindow*> g_window{nullptr};
}  // namespace

void ModelServices_SetMixerWindow(IModelMixerWindow* service) { g_window.store(service); }
IModelMixerWindow* ModelServices_GetMixerWindow() { return g_window.load(); }

SProjBusContext* MixerStripContext_Create(QZPROJECT* project, IStream* stream, MixerChannel* channel, int32_t flag) {
  IModelMixerWindow* window = g_window.load();
  return window ? window->CreateStripContext(project, stream, channel, flag) : nullptr;
}

HRESULT MixerWindow_NotifyChannelsChanged(int32_t changeCode) {
  IModelMixerWindow* window = g_window.load();
  return window ? window->NotifyChannelsChanged(changeCode) : S_FALSE;
}

void SurroundPanner_ReleaseTrack(QZTRACK* track) {
  if (IModelMixerWindow* window = g_window.load()) window->ReleaseSurroundPannerTrack(track);
}
