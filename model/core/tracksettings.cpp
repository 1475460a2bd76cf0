/*
 * Applies edits to a track's flags, phase, video switches and colours, and answers questions about
 * its pan mode and record device. The setters share one shape: check the pointer and track type,
 * return S_FALSE when the stored value already matches, then store the value and mark what depends
 * on it as changed. Track_SetFlags and Track_SetPhaseInvert write under the project's modify lock
 * and notify the control surface after releasing it. The two video setters take no lock here. The
 * meter client counts stand apart from both and rely on interlocked operations.
 */
#include "model/core/tracksettings.h"

#include "model/core/ganggeneration.h"
#include "model/services/audioengine.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/services/recordinputs.h"
#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/midithru.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/timelineview.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/undorecordkinds.h"

namespace {

// Only these flags are announced as a state change; a change to other flags still sends a
// notification, with an empty mask.
constexpr uint32_t kReportedFlags =
    QZTRACK_F_SOLO | QZTRACK_F_MUTE | QZTRACK_F_LOCKED | QZTRACK_F_ARMED | QZTRACK_F_SELECTED;
// Indexed by switch kind. The bits do not follow the kind order: kind 2 is 0x1 and kind 6 is
// 0x100.
constexpr uint32_t kVideoSwitchBits[7] = {0x2, 0x4, 0x1, 0x8, 0x10, 0x20, 0x100};

bool IsAudio(const QZTRACK* track) { return track && track->type == QZTRACK_AUDIO; }
bool IsVideo(const QZTRACK* track) { return track && track->type == QZTRACK_VIDEO; }

// The track is read only when no project is passed, so it must not be null then.
QZPROJECT* ProjectOf(QZPROJECT* project, const QZTRACK* track) { return project ? project : track->project; }

// Turns the sparse colour kinds into indexes of video.colors; kind 2 has no slot and gives -1.
int ColourSlot(int kind) {
  switch (kind) {
    case 1: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return -1;
  }
}

float ClampUnit(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

// Counts never fall below 0, so an unbalanced release cannot switch readings on forever.
void StepCount(volatile LONG& count, bool add) {
  if (add) {
    InterlockedIncrement(&count);
    return;
  }
  // A plain decrement could take 0 to -1 if another thread released in between. If the count goes
  // from 2 to 3 after the read, the exchange fails, returns 3, and the next pass tries 3 to 2.
  LONG seen = count;
  while (seen > 0) {
    LONG before = InterlockedCompareExchange(&count, seen - 1, seen);
    if (before == seen) return;
    seen = before;
  }
}

}  // namespace

// -2 means no audio track, which keeps it apart from the stored -1 that selects the default port.
int Track_GetRecordDevice(const QZTRACK* track) {
  if (!IsAudio(track)) return -2;
  int device = track->audio.recordInput;
  return device == -1 ? g_appPrefs.defaultRecordPort : device;
}

HRESULT Track_SetFlags(QZTRACK* track, uint32_t values, uint32_t mask) {
  if (!track) return E_POINTER;
  // Switching solo on switches mute off, even when the caller names mute as well.
  if (values & mask & QZTRACK_F_SOLO) {
    values &= ~QZTRACK_F_MUTE;
    mask |= QZTRACK_F_MUTE;
  }
  // Tested after the mute adjustment, so asking for solo on a track that is already soloed but
  // also muted still goes on and clears mute.
  if ((values & mask) == (track->flags & mask)) return S_FALSE;
  QZPROJECT* project = track->project;
  uint32_t changed;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Read again under the lock, so the changed bits come from the value this write really
    // replaces.
    uint32_t before = track->flags;
    track->flags = (before & ~mask) | (values & mask);
    changed = before ^ track->flags;
    Automation_BumpGangGeneration();  // group gestures take new references
    uint32_t bits = QZCHANGE_TRACK_FLAGS;
    if (track->type == QZTRACK_VIDEO) bits |= QZCHANGE_TRACK_SWITCHES;
    if (changed & (QZTRACK_F_SOLO | QZTRACK_F_MUTE)) bits |= QZCHANGE_MUTE_SOLO;
    // Renumbering runs after the new flags are stored and still under the lock, and only for a
    // project that has a track list.
    if (changed & QZTRACK_F_UNNUMBERED) {
      if (project && project->tracks) Project_RenumberTracks(project);
      bits |= QZCHANGE_TRACK_LIST;
    }
    Project_SetChanged(project, bits);
  }
  if (changed & QZTRACK_F_SELECTED) {
    InterlockedIncrement(&App_SelectionCounter);
    RefreshFlags_Or(REFRESH_WORD_UI, 0x1000);
  }
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, (changed & kReportedFlags) ? kChangeMaskState : kChangeMaskNone, track);
  return S_OK;
}

HRESULT Track_SetPhaseInvert(QZTRACK* track, BOOL on) {
  if (!track) return E_POINTER;
  if (!IsAudio(track)) return S_FALSE;
  // A BOOL may hold any non-zero value, so it is reduced to one bit before the compare and the
  // merge; the word's other bits are kept.
  uint32_t bit = on ? 1u : 0u;
  if ((track->audio.monitorPhase & 1u) == bit) return S_FALSE;
  {
    ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
    track->audio.monitorPhase = (track->audio.monitorPhase & ~1u) | bit;
    track->flags |= QZTRACK_F_DIRTY;
    Project_SetChanged(track->project, QZCHANGE_EVENT_PLAYBACK | QZCHANGE_TRACK_FLAGS | QZCHANGE_TRACK_EVENTS);
  }
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, track);
  return S_OK;
}

HRESULT Track_SetVideoSwitch(QZPROJECT* project, QZTRACK* track, int kind, BOOL on) {
  // The kind is checked first because it indexes the bit table below.
  if (kind < 0 || kind > 6) return E_NOTIMPL;
  if (!track) return E_POINTER;
  if (!IsVideo(track)) return S_FALSE;
  uint32_t bit = kVideoSwitchBits[kind];
  uint32_t switches = on ? track->video.switches | bit : track->video.switches & ~bit;
  if (switches == track->video.switches) return S_FALSE;
  track->video.switches = switches;
  Project_SetChanged(ProjectOf(project, track), QZCHANGE_TRACK_SWITCHES | QZCHANGE_TRACK_FLAGS);
  if (kind == 5) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskInput, track);
  if (kind == 6) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, track);
  return S_OK;
}

HRESULT Track_SetVideoColour(QZPROJECT* project, QZTRACK* track, int kind, const float colour[4]) {
  if (!track || !colour) return E_POINTER;
  if (!IsVideo(track)) return E_FAIL;
  int slot = ColourSlot(kind);
  if (slot < 0) return E_NOTIMPL;
  float value[4];
  // Clamping comes before the compare, so 1.5 sent over a stored 1.0 counts as unchanged.
  for (int i = 0; i < 4; ++i) value[i] = ClampUnit(colour[i]);
  QZCOLOR4& stored = track->video.colors[slot];
  bool equal = true;
  for (int i = 0; i < 4; ++i) equal = equal && stored.c[i] == value[i];
  if (equal) return S_FALSE;
  // Equal colours have returned by now, so prerendered video is invalidated only for a real
  // change.
  Revision_Bump(track->video.videoRevision);
  PrerenderedVideo_Invalidate(ProjectOf(project, track), track, 0);
  for (int i = 0; i < 4; ++i) stored.c[i] = value[i];
  return S_OK;
}

BOOL Track_IsSurroundPanned(const QZTRACK* track) { return IsAudio(track) && track->audio.panMode == QZPAN_SURROUND; }

// Not the opposite of Track_IsSurroundPanned: mode 4, a null track and a non-audio track answer
// false to both.
BOOL Track_IsPlainPanMode(const QZTRACK* track) {
  return IsAudio(track) && track->audio.panMode != QZPAN_SURROUND && track->audio.panMode != QZPAN_MODE_4;
}

void Track_AddRemoveMeterClient(QZTRACK* track, BOOL add) {
  if (IsAudio(track)) StepCount(track->audio.meterClients[0], add != FALSE);
}

void Track_AddRemovePeakClient(QZTRACK* track, BOOL add) {
  if (IsAudio(track)) StepCount(track->audio.meterClients[1], add != FALSE);
}

void Track_ReleaseMidiThru(QZTRACK* track) {
  if (!track || track->type != QZTRACK_MIDI || !track->engineObject) return;
  MIDIEngine_ReleaseThru();
  MIDIEngine_RemoveThruObject(track->engineObject);
}

HRESULT Project_UndoRecordTrackHeaderAt(QZPROJECT* project, int index) {
  if (!project || !project->tracks) return E_POINTER;
  if (index < 0 || index >= project->tracks->count) return S_FALSE;
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, index);
  int first = -1, last = -1;
  if (!TrackGroup_IsInGroup(TrackView_Current, track, index, &first, &last)) return S_FALSE;
  QZTRACK* header = TrackGroup_GetHeader(TrackView_Current, track, index);
  // A grouped track that is not the header gives S_FALSE, as does a track outside a group or an
  // index outside the list.
  if (!header || header != track) return S_FALSE;
  return UndoRecordTrack(project, header, kUndoKindTrackHeader, 0);
}
