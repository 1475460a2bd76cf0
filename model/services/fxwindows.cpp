#include "model/services/fxwindows.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietFxWindows final : IModelFxWindows {
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  BOOL HasCompositorChooser() override { return FALSE; }
  BOOL RunCompositorChooser(QZTRACK*, HWND, BOOL) override { return FALSE; }
};

QzService<IModelFxWindows, QuietFxWindows> g_service;
}  // namespace

void ModelServices_SetFxWindows(IModelFxWindows* service) { g_service.Install(service); }
IModelFxWindows* ModelServices_GetFxWindows() { return g_service.Installed(); }

HRESULT FxView_ShowTrackFx(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                           int32_t flag1, int32_t flag2, int32_t pluginIndex) {
  if (!track) return E_POINTER;
  return g_service->ShowTrackFx(view, track, screen, size, argument, flag1, flag2, pluginIndex);
}

HRESULT FxView_ShowBusFx(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1, int32_t flag2,
                         int32_t pluginIndex) {
  if (!bus) return E_POINTER;
  return g_service->ShowBusFx(bus, screen, argument, flag1, flag2, pluginIndex);
}

HRESULT FxView_ShowEventFx(void* view, QZEVENT* event, const RECT* screen, int32_t size, int32_t forceChooser,
                           int32_t activate, int32_t ignoreShift, int32_t pluginIndex) {
  if (!event) return E_POINTER;
  return g_service->ShowEventFx(view, event, screen, size, forceChooser, activate, ignoreShift, pluginIndex);
}

HRESULT FxView_ShowFxAutomationChooser(HWND owner, QZTRACK* track, int32_t firstPlugIn) {
  if (!track) return E_POINTER;
  return g_service->ShowFxAutomationChooser(owner, track, firstPlugIn);
}

HRESULT FxView_ShowBusFxAutomationChooser(HWND owner, MixerChannel* bus, EnvelopeList* list, int32_t firstPlugIn) {
  if (!bus || !list) return E_POINTER;
  return g_service->ShowBusFxAutomationChooser(owner, bus, list, firstPlugIn);
}

HRESULT FxView_ShowEventFxMenu(HWND owner, POINT screen, QZEVENT* event) {
  if (!event) return E_POINTER;
  return g_service->ShowEventFxMenu(owner, screen, event);
}

HRESULT VideoFxChain_ShowContextMenu(HWND owner, POINT screen, const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  return g_service->ShowVideoFxChainMenu(owner, screen, target);
}

void VideoFxWindow_ReleaseOwner(void* owner) {
  if (owner) g_service->ReleaseVideoFxOwner(owner);
}

HRESULT VideoFxWindow_OpenTarget(const VideoFxTarget* target, int64_t time) {
  if (!target) return E_POINTER;
  return g_service->OpenVideoFx(target, time);
}

BOOL VideoFxWindow_GetOpenTarget(int32_t kind, VideoFxTarget* target) {
  return g_service->GetOpenVideoFx(kind, target);
}

HRESULT VideoFxWindow_SetOpenTarget(const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  return g_service->RetargetVideoFx(target);
}

BOOL CompositorChooser_IsAvailable() { return g_service->HasCompositorChooser(); }

BOOL CompositorChooser_Run(QZTRACK* track, HWND owner, BOOL child) {
  return track ? g_service->RunCompositorChooser(track, owner, child) : FALSE;
}
