#include "shell/jobs/undojobwindows.h"

#include "audio/inputmonitors.h"
#include "audio/transportoperations.h"
#include "audio/transportview.h"
#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewundo.h"
#include "effectsui/videofx/videofxwindow.h"
#include "effectsui/videofxpanes/videofxuipane.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "model/services/transport.h"
#include "motion/modelview/modelview.h"
#include "motion/pancropwindow/pancropwindow.h"
#include "preview/previewwindow/previewcalls.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/trackviewwindow.h"

namespace {

TrackViewContext* MainTimeline() { return static_cast<TrackViewContext*>(TrackView_Current); }

class Windows final : public IUndoJobWindows {
 public:
  int32_t FocusTrackIndex() override {
    TrackViewContext* ctx = MainTimeline();
    return ctx ? TrackView_GetFocusTrack(ctx) : -1;
  }
  // The update ends on the timeline it began on, even when another became current meanwhile.
  void BeginTimelineUpdate() override {
    updating_ = MainTimeline();
    TrackView_BeginOffscreenUpdate(updating_);
  }
  void EndTimelineUpdate() override {
    if (updating_ && updating_ == MainTimeline()) TrackView_EndOffscreenUpdate(updating_);
    updating_ = nullptr;
  }
  void SyncSelectedEvents() override {
    if (TrackViewContext* ctx = MainTimeline()) TrackView_SyncSelectedEvents(ctx);
  }
  void ClampFocusTrack(int32_t rememberedFocus, int32_t newLast) override {
    TrackViewContext* ctx = MainTimeline();
    if (ctx && rememberedFocus >= 0) TrackView_ClampTrackIndex(ctx, rememberedFocus, newLast >= 0 ? newLast : rememberedFocus);
  }
  void InvalidateTimeline() override {
    if (TrackViewContext* ctx = MainTimeline()) TrackView_InvalidateAll(ctx, 0);
  }
  HRESULT StopTransport() override {
    HRESULT hr = TransportClient_StopAll(TRUE, FALSE, TRUE);
    if (FAILED(hr)) return hr;
    if (TransportClient_IsPreviewPlaying()) TransportClient_StopPreview();
    return TransportClient_IsRecording() || TransportClient_IsPreviewPlaying() ? S_FALSE : S_OK;
  }
  void HoldPreviewOutputs() override { VideoPreview_HoldOutputs(); }
  void ReleasePreviewOutputs() override { VideoPreview_ReleaseOutputs(); }
  void ShowProjectInPreview(QZPROJECT* project) override { VideoPreview_SetProject(project, 0); }
  void RebuildMarkerBars() override {
    if (TrackViewContext* ctx = MainTimeline()) TrackView_RebuildMarkerLists(ctx);
  }
  void ShowTimeFormat(QZPROJECT* project) override {
    TrackViewContext* ctx = MainTimeline();
    if (ctx && ctx->project == project) TimeRuler_FollowProject(ctx);
    TransportView_RefreshTimeDisplay(TRUE);
  }
  // As a change of a chain's settings: a window whose chooser is up reads it once that closes.
  void RefreshChainWindow() override { FxView_OnProjectChange(QZCHANGE_BUS_SETTING, 0, 0, 0); }
  // The open editing windows finish what they hold before the history is
  // read: the chain window's changed plug-in, a drag in progress (a track
  // motion view ends it as letting go would, the pan/crop workspace as its
  // step when it loses the mouse), the video FX window's, the panes' and the
  // Event Pan/Crop window's open steps.
  void CommitPendingEdits() override {
    FxView_CommitChainUndo();
    if (HWND held = GetCapture(); held && ModelView_FinishDrag(held) != S_OK) ReleaseCapture();
    VideoFxView_EndUndo(FALSE);
    VideoFxView_ForgetMerge();
    VideoFxUIPane_FinishAllEdits();
    if (EventPanCropWindow* w = EventPanCrop_GetWindow(); w && w->undo.open) EventPanCropWnd_EndUndo(w, w->undo.changed);
  }
  // The Event Pan/Crop window and the video FX window let go of their owners
  // while the steps run and take them up again by their identity at the
  // refresh after the job (the pan/crop window closes when its event is gone;
  // the video FX window stays empty).
  void ReleaseTargets() override {
    EventPanCrop_ReleaseTargetOf(EventPanCrop_GetWindow());
    VideoFxView_ReleaseForJob();
  }
  // An armed track with its input monitoring on is heard; any other is not.
  void ReapplyMonitorModes(QZPROJECT* project) override {
    for (int32_t i = 0; project && project->tracks && i < project->tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (track->type != QZTRACK_AUDIO) continue;
      if (InputMonitors_StartTrack(project, track) == E_INVALIDARG) InputMonitors_StopTrack(project, track);
    }
  }

 private:
  TrackViewContext* updating_ = nullptr;
};

Windows g_windows;

}  // namespace

IUndoJobWindows* UndoJob_Windows() { return &g_windows; }
