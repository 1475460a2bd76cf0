/*
 * Disarms every armed audio and MIDI track, or makes one new audio track ready for recording when
 * no audio track is armed. Both functions change the project through the RecordArm calls and
 * finish with Relayout, so the track list shows the new arm states.
 */
#include "timeline/headers/recordarmview.h"

#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/recordarm.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr int kUndoOpAddTrack = 23;

void Relayout(TrackViewContext* ctx) {
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  TrackView_Invalidate(ctx, kBandTrackList);
}

}  // namespace

HRESULT TrackView_DisarmAll(TrackViewContext* ctx) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project || !project->tracks) return E_POINTER;
  bool disarmed = false;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    // Tracks of other types are left alone even if they carry the armed flag.
    if (!(track->flags & QZTRACK_F_ARMED) || (track->type != QZTRACK_AUDIO && track->type != QZTRACK_MIDI)) continue;
    if (RecordArm_SetTrack(project, track, FALSE) == S_OK) disarmed = true;
  }
  // The inputs are refreshed once after the loop instead of per track, and also when nothing was
  // disarmed. A failure here is returned only after Relayout, since tracks may already have
  // changed.
  const HRESULT routing = RecordArm_RefreshInputs(project, ctx);
  Relayout(ctx);
  if (FAILED(routing)) return routing;
  return disarmed ? S_OK : S_FALSE;
}

HRESULT TrackView_ArmNewTrackIfNoneArmed(TrackViewContext* ctx) {
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!project) return E_POINTER;
  // An armed track had its folder checked when it was armed.
  if (RecordArm_AnyAudioArmed(project)) return S_OK;
  // The folder is settled before anything is added, so a cancel or failure leaves the project
  // without a stray track.
  const HRESULT folder = RecordArm_EnsureFolder(project);
  if (folder == QZ_E_CANCELLED) return E_ABORT;
  if (FAILED(folder)) return folder;
  QZTRACK* made = nullptr;
  UndoBegin(project, kUndoOpAddTrack, nullptr);
  HRESULT hr = Project_AddTrack(&made, project, QZTRACK_AUDIO, -1, nullptr, FALSE);
  if (SUCCEEDED(hr) && made) {
    UndoRecordTrack(project, made, kUndoKindTrackAdded, 0);
    UndoMarkModified(project);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded, kChangeMaskNone, made);
  }
  // The undo block is closed before the failure checks, so no return path leaves it open.
  UndoEnd(project, FALSE);
  if (FAILED(hr)) return hr;
  if (!made) return E_FAIL;
  TrackView_SetFocusTrack(ctx, Project_FindTrackIndex(project, made), kFocusSelectAlone, TRUE);
  // Arming comes after UndoEnd and so lies outside the block that adds the track. If it fails, the
  // new track stays, focused and selected, and the error is returned.
  hr = RecordArm_Toggle(project, made, TRUE);
  Relayout(ctx);
  return FAILED(hr) ? hr : S_OK;
}
