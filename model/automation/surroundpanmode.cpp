#include "model/automation/surroundpanmode.h"

#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/transport.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// The undo step of a track's pan routing (the pan menu's step).
constexpr int kUndoOpTrackPanRouting = 105;
constexpr int32_t kMaskLfeOnly = 0x8;
constexpr float kCentre = 0.0f;

bool IsAudio(const QZTRACK* track) { return track && track->type == QZTRACK_AUDIO; }

// The speakers a track pans over when it names none of its own.
int32_t DefaultMask() { return g_appPrefs.defaultPanMode; }

// Gives the track `mask` and the pan position at the centre in one undo
// step; S_FALSE when nothing changed (the step closes unchanged).
HRESULT SetRouting(QZTRACK* track, int32_t mask) {
  QZPROJECT* project = track->project;
  const bool step = project && UndoBegin(project, kUndoOpTrackPanRouting, nullptr) == S_OK;
  if (step) UndoRecordTrack(project, track, kUndoKindAudioTrackData, 0);
  bool changed = false;
  if (track->audio.panMode != mask) {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    track->audio.panMode = mask;
    changed = true;
  }
  if (track->automation) {
    SurroundPanState pan{};
    if (SUCCEEDED(Track_GetPanAt(track, &pan, TransportClient_GetPosition(0))) &&
        (pan.x != kCentre || pan.y != kCentre) && Track_SetSurroundPanPosition(track, kCentre, kCentre) == S_OK)
      changed = true;
  }
  if (changed) {
    if (project) Project_SetChanged(project, QZCHANGE_ENVELOPES | QZCHANGE_NAMES);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, track);
    if (step) UndoMarkModified(project);
  }
  if (step) UndoEnd(project, FALSE);
  return changed ? S_OK : S_FALSE;
}

}  // namespace

BOOL Track_GetSurroundPanMode(const QZTRACK* track, UINT* command) {
  if (!IsAudio(track)) return FALSE;
  const UINT mode = track->audio.panMode == kMaskLfeOnly ? CMD_TRACK_LFE_ONLY : CMD_TRACK_SURROUND_PAN;
  if (command) *command = mode;
  return mode != CMD_TRACK_SURROUND_PAN ? TRUE : FALSE;
}

BOOL Track_IsSurroundPanDefault(const QZTRACK* track) { return Track_GetSurroundPanMode(track, nullptr) ? FALSE : TRUE; }

HRESULT Track_SetSurroundPanMode(QZTRACK* track, UINT command) {
  if (!IsAudio(track)) return E_INVALIDARG;
  return SetRouting(track, command == CMD_TRACK_LFE_ONLY ? kMaskLfeOnly : DefaultMask());
}
