// What the model asks of the FX windows: opening the plug-in chain window of a
// track or bus, and opening or pointing the video FX window at an effect of a
// chain. The effects user interface implements it; start-up installs it.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct QZEVENT;
struct EnvelopeList;
class MixerChannel;

// Target kinds of the model's chains.
enum : int32_t {
  kVideoFxEventChain = 1,
  kVideoFxTrackChain = 2,
  kVideoFxMaskChain = 3,
  kVideoFxOutputChain = 4,   // owner: the project
  kVideoFxGeneratorChain = 5,  // owner: a video event playing a generated medium (its generator's chain)
  kVideoFxMediaChain = 6,    // owner: the media record
  kVideoFxTransitionIn = 7,
  kVideoFxTransitionOut = 8,
  kVideoFxCompositorChain = 9,
  kVideoFxParentCompositorChain = 11,
};

struct VideoFxTarget {
  int32_t kind;
  void* owner;               // the event, track, media or project of the kind
  int32_t chainIndex;        // the effect's index in the chain
};

struct IModelFxWindows {
  virtual HRESULT ShowTrackFx(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                              int32_t flag1, int32_t flag2, int32_t pluginIndex) = 0;
  virtual HRESULT ShowBusFx(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1, int32_t flag2,
                            int32_t pluginIndex) = 0;
  // The plug-in chain window of an audio event.
  virtual HRESULT ShowEventFx(void* /*view*/, QZEVENT* /*event*/, const RECT* /*screen*/, int32_t /*size*/,
                              int32_t /*forceChooser*/, int32_t /*activate*/, int32_t /*ignoreShift*/,
                              int32_t /*pluginIndex*/) {
    return S_FALSE;
  }
  virtual HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t time) = 0;
  virtual BOOL GetOpenVideoFx(int32_t kind, VideoFxTarget* target) = 0;
  virtual HRESULT RetargetVideoFx(const VideoFxTarget* target) = 0;
  // The compositor chooser of the custom compositing mode: whether the
  // windows offer one, and running it for the track's own compositing (or,
  // with `child`, its children's); FALSE when cancelled.
  virtual BOOL HasCompositorChooser() { return FALSE; }
  virtual BOOL RunCompositorChooser(QZTRACK* /*track*/, HWND /*owner*/, BOOL /*child*/) { return FALSE; }
  // The FX automation chooser of a track's chain: 0 applied, 1 cancelled, negative on failure.
  virtual HRESULT ShowFxAutomationChooser(HWND /*owner*/, QZTRACK* /*track*/, int32_t /*firstPlugIn*/) {
    return E_NOTIMPL;
  }
  // The FX automation chooser of a bus's chain over the bus's envelope list:
  // 0 applied, 1 cancelled, negative on failure.
  virtual HRESULT ShowBusFxAutomationChooser(HWND /*owner*/, MixerChannel* /*bus*/, EnvelopeList* /*list*/,
                                             int32_t /*firstPlugIn*/) {
    return E_NOTIMPL;
  }
  // The menu of an audio event's FX badge at the screen point.
  virtual HRESULT ShowEventFxMenu(HWND /*owner*/, POINT /*screen*/, QZEVENT* /*event*/) { return E_NOTIMPL; }
  // The FX-button menu of a video chain at the screen point (bypass, enable or
  // remove every plug-in, or the plug-in chooser in the video FX window).
  virtual HRESULT ShowVideoFxChainMenu(HWND /*owner*/, POINT /*screen*/, const VideoFxTarget* /*target*/) {
    return E_NOTIMPL;
  }
  // Removes every plug-in of a video chain as one undo step of its owner
  // (the video FX window showing it closes); S_FALSE when it was empty.
  virtual HRESULT RemoveVideoFxChain(const VideoFxTarget* /*target*/) { return E_NOTIMPL; }
  // The owner (a track or an event) leaves the project: the video FX window
  // that shows its chain lets go of it.
  virtual void ReleaseVideoFxOwner(void* /*owner*/) {}
  // The transition of an event's edge (kind 7 or 8) was replaced or
  // removed: the video FX window showing that edge shows it again, the
  // keyboard focus staying where it was. S_FALSE when no window shows it.
  virtual HRESULT ShowTransitionEdgeAgain(int32_t /*kind*/, QZEVENT* /*event*/) { return S_FALSE; }
  // A plug-in asks from its own parameter window to go to a time of its
  // effect (100-ns units from the effect's start): the video FX window moves
  // its keyframe cursor there. S_FALSE when no window shows an effect.
  virtual HRESULT MoveVideoFxCursor(int64_t /*time*/) { return S_FALSE; }

 protected:
  ~IModelFxWindows() = default;
};

// Installs the implementation (null takes it back). Without one, the model's
// calls below give the quiet answer stated beside each.
void ModelServices_SetFxWindows(IModelFxWindows* service);
IModelFxWindows* ModelServices_GetFxWindows();

// Opens the plug-in chain window of a track; E_POINTER without a track, S_FALSE
// without FX windows.
HRESULT FxView_ShowTrackFx(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                           int32_t flag1, int32_t flag2, int32_t pluginIndex);
// Opens the plug-in chain window of a bus; E_POINTER without a bus, S_FALSE
// without FX windows.
HRESULT FxView_ShowBusFx(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1, int32_t flag2,
                         int32_t pluginIndex);
// Opens the plug-in chain window of an audio event; E_POINTER without an
// event, S_FALSE without FX windows.
HRESULT FxView_ShowEventFx(void* view, QZEVENT* event, const RECT* screen, int32_t size, int32_t forceChooser,
                           int32_t activate, int32_t ignoreShift, int32_t pluginIndex);
// Opens the video FX window on the target at the time; E_POINTER without a
// target, E_NOTIMPL without FX windows.
HRESULT VideoFxWindow_OpenTarget(const VideoFxTarget* target, int64_t time);
// The target of the open video FX window of the kind; FALSE when none is open.
BOOL VideoFxWindow_GetOpenTarget(int32_t kind, VideoFxTarget* target);
// Points the open video FX window of the target's kind at the target; S_FALSE
// when none is open.
HRESULT VideoFxWindow_SetOpenTarget(const VideoFxTarget* target);
// The FX automation chooser of the track's chain; E_POINTER without a track,
// E_NOTIMPL without FX windows.
HRESULT FxView_ShowFxAutomationChooser(HWND owner, QZTRACK* track, int32_t firstPlugIn);
// The FX automation chooser of the bus's chain over `list` (the bus row's
// envelopes); E_POINTER without a bus or list, E_NOTIMPL without FX windows.
HRESULT FxView_ShowBusFxAutomationChooser(HWND owner, MixerChannel* bus, EnvelopeList* list, int32_t firstPlugIn);
// The FX badge menu of an audio event; E_POINTER without an event, E_NOTIMPL without FX windows.
HRESULT FxView_ShowEventFxMenu(HWND owner, POINT screen, QZEVENT* event);
// The FX-button menu of the target's video chain; E_POINTER without a target,
// E_NOTIMPL without FX windows, S_FALSE when nothing was chosen.
HRESULT VideoFxChain_ShowContextMenu(HWND owner, POINT screen, const VideoFxTarget* target);
// Removes every plug-in of the target's video chain as one undo step;
// E_POINTER without a target, E_NOTIMPL without FX windows, S_FALSE when the
// chain was empty.
HRESULT VideoFxChain_RemoveAll(const VideoFxTarget* target);
// Makes the video FX window let go of the owner when it shows its chain (nothing without FX windows).
void VideoFxWindow_ReleaseOwner(void* owner);
// After the transition of the event's edge (kind 7 or 8) was replaced or
// removed: the video FX window showing that edge shows it again. S_FALSE
// when no window shows it (and without FX windows); E_POINTER without an event.
HRESULT VideoFxWindow_ShowTransitionEdgeAgain(int32_t kind, QZEVENT* event);
// The effect windows' keyframe cursor to a time of the shown effect (100-ns
// units from its start); S_FALSE when no window shows one (and without FX
// windows), E_INVALIDARG for a negative time.
HRESULT VideoFxPanes_GotoTime(int64_t time);
// Whether a compositor chooser exists; FALSE without FX windows.
BOOL CompositorChooser_IsAvailable();
// Runs the compositor chooser for the track; FALSE when cancelled, without a
// track and without a chooser.
BOOL CompositorChooser_Run(QZTRACK* track, HWND owner, BOOL child);
