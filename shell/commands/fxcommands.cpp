// The effect commands of the menus: the plug-in chain window of the main
// timeline's focus track when it is an audio track, the video FX window on
// the focus track's chain when it is a video track or on the project's video
// output chain, the Track Motion window on the focus video track's own motion
// (without such a focus track nothing is done), and
// inserting and removing assignable FX sends.
#include "effectsui/listchooser.h"
#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/fxwindows.h"
#include "model/services/timelineview.h"
#include "model/services/toolwindows.h"
#include "model/services/trackmotion.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/frame/mixerpane.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

// The main timeline's focus track when it is of that type and belongs to the
// current project.
QZTRACK* FocusTrackOfType(const QZPROJECT* project, int type) {
  const auto* timeline = static_cast<const TrackViewContext*>(TrackView_Current);
  if (!project || !timeline || timeline->project != project) return nullptr;
  QZTRACK* track = TrackView_TrackAt(timeline, timeline->focusTrack);
  return track && track->type == type ? track : nullptr;
}

// The window's own answers: cancelled or nothing to show is no error.
HRESULT FxCommandsOutcome(HRESULT hr) { return hr == S_FALSE || hr == E_NOTIMPL ? 1 : hr; }

}  // namespace

HRESULT FxCommand_AudioTrackFx(CommandCall*) {
  QZTRACK* track = FocusTrackOfType(App_CurrentProject, QZTRACK_AUDIO);
  if (!track) return 1;
  return FxCommandsOutcome(FxView_ShowTrackFx(nullptr, track, nullptr, 0, 0, 1, 0, -1));
}

HRESULT FxCommand_VideoTrackFx(CommandCall*) {
  QZTRACK* track = FocusTrackOfType(App_CurrentProject, QZTRACK_VIDEO);
  if (!track) return 1;
  const VideoFxTarget target{kVideoFxTrackChain, track, -1};
  return FxCommandsOutcome(VideoFxWindow_OpenTarget(&target, 0));
}

HRESULT FxCommand_TrackMotion(CommandCall*) {
  QZTRACK* track = FocusTrackOfType(App_CurrentProject, QZTRACK_VIDEO);
  if (!track) return 1;
  const auto* timeline = static_cast<const TrackViewContext*>(TrackView_Current);
  const int64_t cursor = timeline && timeline->project == App_CurrentProject ? timeline->cursor : 0;
  return FxCommandsOutcome(TrackMotionWindow_Open(track, FALSE, cursor));
}

HRESULT FxCommand_VideoOutputFx(CommandCall*) {
  if (!App_CurrentProject) return 1;
  const VideoFxTarget target{kVideoFxOutputChain, App_CurrentProject, -1};
  return FxCommandsOutcome(VideoFxWindow_OpenTarget(&target, 0));
}

namespace {

// The mixer, opened when it is not open (its View command would close an open one).
HRESULT ShowMixer() {
  if (ViewCommand_IsToolWindowOpen(CMD_VIEW_MIXER)) return S_OK;
  CommandCall open{nullptr, CMD_VIEW_MIXER, nullptr, 0, 0, nullptr};
  return MixerPane_Toggle(&open);
}

}  // namespace

HRESULT FxCommand_InsertAssignableFx(CommandCall*) {
  if (!App_CurrentProject) return 1;
  return FxCommandsOutcome(FxView_InsertAssignableFx(&ShowMixer));
}

HRESULT FxCommand_RemoveAssignableFx(CommandCall*) {
  if (!App_CurrentProject) return 1;
  return FxView_RemoveAssignableFxDialog(ToolWindows_GetMainFrame()) ? S_OK : 1;
}
