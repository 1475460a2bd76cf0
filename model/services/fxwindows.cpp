#include "model/services/fxwindows.h"

#include <atomic>

namespace {
std::atomic<IModelFxWindows*> g_service{nullptr};
}  // namespace

void ModelServices_SetFxWindows(IModelFxWindows* service) { g_service.store(service); }
IModelFxWindows* ModelServices_GetFxWindows() { return g_service.load(); }

HRESULT FxView_ShowTrackFx(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                           int32_t flag1, int32_t flag2, int32_t pluginIndex) {
  if (!track) return E_POINTER;
  IModelFxWindows* windows = g_service.load();
  return windows ? windows->ShowTrackFx(view, track, screen, size, argument, flag1, flag2, pluginIndex) : S_FALSE;
}

HRESULT FxView_ShowBusFx(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1, int32_t flag2,
                         int32_t pluginIndex) {
  if (!bus) return E_POINTER;
  IModelFxWindows* windows = g_service.load();
  return windows ? windows->ShowBusFx(bus, screen, argument, flag1, flag2, pluginIndex) : S_FALSE;
}

HRESULT VideoFxWindow_OpenTarget(const VideoFxTarget* target, int64_t time) {
  if (!target) return E_POINTER;
  IModelFxWindows* windows = g_service.load();
  return windows ? windows->OpenVideoFx(target, time) : E_NOTIMPL;
}

BOOL VideoFxWindow_GetOpenTarget(int32_t kind, VideoFxTarget* target) {
  IModelFxWindows* windows = g_service.load();
  return windows ? windows->GetOpenVideoFx(kind, target) : FALSE;
}

HRESULT VideoFxWindow_SetOpenTarget(const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  IModelFxWindows* windows = g_service.load();
  return windows ? windows->RetargetVideoFx(target) : S_FALSE;
}

BOOL CompositorChooser_IsAvailable() {
  IModelFxWindows* windows = g_service.load();
  return windows ? windows->HasCompositorChooser() : FALSE;
}

BOOL CompositorChooser_Run(QZTRACK* track, HWND owner, BOOL child) {
  IModelFxWindows* windows = g_service.load();
  return track && windows ? windows->RunCompositorChooser(track, owner, child) : FALSE;
}
