/*
 * Forwards the model's requests for effect windows, menus and choosers to whichever
 * IModelFxWindows is installed, so the model needs no link to the user interface. The free
 * functions check the pointer they cannot do without, then call through g_fxWindowsService. With
 * nothing installed, QuietFxWindows answers instead, so callers need no test of their own for a
 * missing user interface.
 */
#include "model/services/fxwindows.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietFxWindows final : IModelFxWindows {
  // Methods not overridden here keep the defaults of IModelFxWindows: for example ShowEventFx
  // gives S_FALSE, while RemoveVideoFxChain gives E_NOTIMPL. S_FALSE passes SUCCEEDED, so a caller
  // that must know whether a window appeared has to compare with S_OK.
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
  // The target is left unwritten, so a caller may read it only after a TRUE answer.
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  BOOL HasCompositorChooser() override { return FALSE; }
  BOOL RunCompositorChooser(QZTRACK*, HWND, BOOL) override { return FALSE; }
};

QzService<IModelFxWindows, QuietFxWindows> g_fxWindowsService;
}  // namespace

void ModelServices_SetFxWindows(IModelFxWindows* service) { g_fxWindowsService.Install(service); }
IModelFxWindows* ModelServices_GetFxWindows() { return g_fxWindowsService.Installed(); }

HRESULT FxView_ShowTrackFx(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                           int32_t flag1, int32_t flag2, int32_t pluginIndex) {
  if (!track) return E_POINTER;
  return g_fxWindowsService->ShowTrackFx(view, track, screen, size, argument, flag1, flag2, pluginIndex);
}

HRESULT FxView_ShowBusFx(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1, int32_t flag2,
                         int32_t pluginIndex) {
  if (!bus) return E_POINTER;
  return g_fxWindowsService->ShowBusFx(bus, screen, argument, flag1, flag2, pluginIndex);
}

HRESULT FxView_ShowEventFx(void* view, QZEVENT* event, const RECT* screen, int32_t size, int32_t forceChooser,
                           int32_t activate, int32_t ignoreShift, int32_t pluginIndex) {
  if (!event) return E_POINTER;
  return g_fxWindowsService->ShowEventFx(view, event, screen, size, forceChooser, activate, ignoreShift, pluginIndex);
}

HRESULT FxView_ShowFxAutomationChooser(HWND owner, QZTRACK* track, int32_t firstPlugIn) {
  if (!track) return E_POINTER;
  return g_fxWindowsService->ShowFxAutomationChooser(owner, track, firstPlugIn);
}

// The list is required as well as the bus, because the chooser works over the envelopes the caller
// passes in.
HRESULT FxView_ShowBusFxAutomationChooser(HWND owner, MixerChannel* bus, EnvelopeList* list, int32_t firstPlugIn) {
  if (!bus || !list) return E_POINTER;
  return g_fxWindowsService->ShowBusFxAutomationChooser(owner, bus, list, firstPlugIn);
}

HRESULT FxView_ShowEventFxMenu(HWND owner, POINT screen, QZEVENT* event) {
  if (!event) return E_POINTER;
  return g_fxWindowsService->ShowEventFxMenu(owner, screen, event);
}

HRESULT VideoFxChain_ShowContextMenu(HWND owner, POINT screen, const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  return g_fxWindowsService->ShowVideoFxChainMenu(owner, screen, target);
}

HRESULT VideoFxChain_RemoveAll(const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  return g_fxWindowsService->RemoveVideoFxChain(target);
}

// A null owner is dropped silently, since there is no result through which to report it.
void VideoFxWindow_ReleaseOwner(void* owner) {
  if (owner) g_fxWindowsService->ReleaseVideoFxOwner(owner);
}

HRESULT VideoFxWindow_OpenTarget(const VideoFxTarget* target, int64_t time) {
  if (!target) return E_POINTER;
  return g_fxWindowsService->OpenVideoFx(target, time);
}

// Nothing is checked here: both the kind and the target pointer reach the service as given.
BOOL VideoFxWindow_GetOpenTarget(int32_t kind, VideoFxTarget* target) {
  return g_fxWindowsService->GetOpenVideoFx(kind, target);
}

HRESULT VideoFxWindow_SetOpenTarget(const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  return g_fxWindowsService->RetargetVideoFx(target);
}

HRESULT VideoFxWindow_ShowTransitionEdgeAgain(int32_t kind, QZEVENT* event) {
  if (!event) return E_POINTER;
  return g_fxWindowsService->ShowTransitionEdgeAgain(kind, event);
}

// Time counts from the start of the effect, so 0 is the earliest valid position and -1 is refused
// before the service sees it.
HRESULT VideoFxPanes_GotoTime(int64_t time) {
  if (time < 0) return E_INVALIDARG;
  return g_fxWindowsService->MoveVideoFxCursor(time);
}

BOOL CompositorChooser_IsAvailable() { return g_fxWindowsService->HasCompositorChooser(); }

// FALSE has several causes: no track, no chooser or a cancelled one. Ask
// CompositorChooser_IsAvailable first to tell them apart.
BOOL CompositorChooser_Run(QZTRACK* track, HWND owner, BOOL child) {
  return track ? g_fxWindowsService->RunCompositorChooser(track, owner, child) : FALSE;
}
