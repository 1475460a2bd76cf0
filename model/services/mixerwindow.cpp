#include "model/services/mixerwindow.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietMixerWindow final : IModelMixerWindow {
  SProjBusContext* CreateStripContext(QZPROJECT*, IStream*, MixerChannel*, int32_t) override { return nullptr; }
  HRESULT NotifyChannelsChanged(int32_t) override { return S_FALSE; }
  void ReleaseSurroundPannerTrack(QZTRACK*) override {}
};

QzService<IModelMixerWindow, QuietMixerWindow> g_window;
}  // namespace

void ModelServices_SetMixerWindow(IModelMixerWindow* service) { g_window.Install(service); }
IModelMixerWindow* ModelServices_GetMixerWindow() { return g_window.Installed(); }

SProjBusContext* MixerStripContext_Create(QZPROJECT* project, IStream* stream, MixerChannel* channel, int32_t flag) {
  return g_window->CreateStripContext(project, stream, channel, flag);
}

HRESULT MixerWindow_NotifyChannelsChanged(int32_t changeCode) { return g_window->NotifyChannelsChanged(changeCode); }

void SurroundPanner_ReleaseTrack(QZTRACK* track) { g_window->ReleaseSurroundPannerTrack(track); }
