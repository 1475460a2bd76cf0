/*
 * Implements IModelFxWindows as a thin layer that forwards to the free functions of the chain
 * windows, the video FX window, the choosers and the menus, and returns their results unchanged.
 * The object has no data of its own, so whatever lasts between calls is kept behind those
 * functions.
 */
#include "effectsui/fxwindowsmodelservice.h"

#include "effectsui/chainwindow/eventfxmenu.h"
#include "effectsui/chainwindow/fxautomationchooser.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/compositorchooser.h"
#include "effectsui/videofx/videofxchainmenu.h"
#include "effectsui/videofx/videofxwindow.h"
#include "model/core/track.h"
#include "model/mixer/fxenvelopes.h"
#include "effectsui/videofxtarget.h"

namespace {

class FxWindowsModelService final : public IModelFxWindows {
 public:
  HRESULT ShowTrackFx(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument, int32_t flag1,
                      int32_t flag2, int32_t pluginIndex) override {
    return FxChainWindows_ShowTrack(view, track, screen, size, argument, flag1, flag2, pluginIndex);
  }
  HRESULT ShowBusFx(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1, int32_t flag2,
                    int32_t pluginIndex) override {
    return FxChainWindows_ShowBus(bus, screen, argument, flag1, flag2, pluginIndex);
  }
  // The names show what the flags mean: ShowTrackFx and ShowBusFx pass theirs in the same order as
  // argument, flag1 and flag2, and all of them end up as force, activate and ignoreShift in
  // FxViewOpenFlags.
  HRESULT ShowEventFx(void* view, QZEVENT* event, const RECT* screen, int32_t size, int32_t forceChooser,
                      int32_t activate, int32_t ignoreShift, int32_t pluginIndex) override {
    return FxChainWindows_ShowEvent(view, event, screen, size, forceChooser, activate, ignoreShift, pluginIndex);
  }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t time) override { return VideoFxWindow_Open(target, time); }
  BOOL GetOpenVideoFx(int32_t kind, VideoFxTarget* target) override { return VideoFxWindow_FindOpen(kind, target); }
  HRESULT RetargetVideoFx(const VideoFxTarget* target) override { return VideoFxWindow_Retarget(target); }
  HRESULT ShowFxAutomationChooser(HWND owner, QZTRACK* track, int32_t firstPlugIn) override {
    // The track must be valid here, because the address of its own envelope list is formed from
    // it.
    return FxAutomationChooser_ShowForTrack(owner, track, &track->envelopes, firstPlugIn);
  }
  HRESULT ShowBusFxAutomationChooser(HWND owner, MixerChannel* bus, EnvelopeList* list, int32_t firstPlugIn) override {
    // Unlike the track version, the envelope list comes from the caller; only the chain is looked
    // up from the bus.
    return FxAutomationChooser_ShowForBus(owner, Bus_GetFxChain(bus), list, firstPlugIn, bus);
  }
  HRESULT ShowEventFxMenu(HWND owner, POINT screen, QZEVENT* event) override {
    return AudioEvent_FxMenu(owner, screen, event);
  }
  void ReleaseVideoFxOwner(void* owner) override { VideoFxView_OwnerDeleted(owner); }
  HRESULT ShowTransitionEdgeAgain(int32_t kind, QZEVENT* event) override {
    return VideoFxView_ShowTransitionEdgeAgain(kind, event);
  }
  HRESULT MoveVideoFxCursor(int64_t time) override { return VideoFxView_MoveCursorTo(time); }
  HRESULT ShowVideoFxChainMenu(HWND owner, POINT screen, const VideoFxTarget* target) override {
    return VideoFxChainMenu_Show(owner, screen, target);
  }
  HRESULT RemoveVideoFxChain(const VideoFxTarget* target) override {
    // Removal is the chain menu's remove-all command run on the target, not a separate routine.
    return VideoFxChainMenu_Run(target, kCmdEventFxRemoveAll);
  }
  BOOL HasCompositorChooser() override { return CompositorChooser_HasCompositors(); }
  BOOL RunCompositorChooser(QZTRACK* track, HWND owner, BOOL child) override {
    return CompositorChooser_Choose(track, owner, child);
  }
};

FxWindowsModelService g_fxWindowsModelServiceService;

}  // namespace

// The instance has static storage, so the pointer must not be deleted.
IModelFxWindows* FxWindows_ModelService() { return &g_fxWindowsModelServiceService; }
