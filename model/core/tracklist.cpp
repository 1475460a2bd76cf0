/*
 * Walks a project's tracks and events to answer questions about them or to bring their flags up to
 * date, and handles the record input of a single track. Solo works in two stages: the exclusive
 * filter is one program-wide value, and Project_UpdateEffectiveMute combines it with each track's
 * own solo and mute flags. Keyframe rows also go in two steps, as Track_GetMotionState counts them
 * by group and Track_GetMotionRowIndex turns a group and an index into a row number. Some walks
 * take the project lock themselves, while others leave that to the caller.
 */
#include "model/core/tracklist.h"

#include <cmath>
#include <new>
#include <vector>

#include "model/core/modelsettings.h"
#include "model/services/recordinputs.h"
#include "model/services/transport.h"
#include "kernel/vocabulary/results.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/services/trackmotion.h"
#include "model/core/videoeffectchain.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/keyframehost.h"
#include "model/services/undorecordkinds.h"

namespace {


QZTRACK* TrackListTrackAt(const tQZLIST* list, int i) { return *QzList_Item<QZTRACK*>(list, i); }
QZEVENT* EventAt(const tQZLIST* list, int i) { return *QzList_Item<QZEVENT*>(list, i); }

// A stored kind of 0 means the device input, so kinds are passed through here before they are
// compared or handed to the audio input calls.
int32_t ReadKind(int32_t kind) { return kind == 0 ? QZINPUT_DEVICE : kind; }

// The input an index names: -1 is the default device input.
int32_t ResolveInput(int32_t index, int32_t kind) {
  // With a default port of 2, index -1 gives 2 for kind 0 or 8. For a bus or synth kind, -1 stays
  // as it is.
  return index == QZINPUT_DEFAULT && ReadKind(kind) == QZINPUT_DEVICE ? g_appPrefs.defaultRecordPort : index;
}

bool ValidInputKind(int32_t kind) {
  return kind == 0 || kind == QZINPUT_BUS || kind == QZINPUT_INPUT_BUS || kind == QZINPUT_DEVICE ||
         kind == QZINPUT_SOFT_SYNTH;
}

bool PlaysMedia(const QZEVENT* event, const QZMEDIA* media) {
  // A take list with entries decides alone, and any of its takes may match, not just the active
  // one. The active take counts only when the list is missing or empty.
  if (event->takes && event->takes->count > 0) {
    for (int i = 0; i < event->takes->count; ++i)
      if ((*QzList_Item<QZTAKE*>(event->takes, i))->media == media) return true;
    return false;
  }
  return event->activeTake && event->activeTake->media == media;
}

// Keyframed plug-ins of a chain, and whether one takes no keyframes.
int KeyframedRows(const CVideoEffectChain* chain, int32_t* flag) {
  // The flag is only ever set here, never cleared, so the caller must start it at 0. A null chain
  // gives no rows.
  int rows = 0;
  for (int i = 0; chain && i < chain->Count(); ++i) {
    if (chain->GetAt(i)->GetFlagBit5())
      *flag = 1;
    else
      ++rows;
  }
  return rows;
}

// The bit of the shown-keyframes mask (metric 10562) that View > Track
// Keyframes (command 40194) toggles: video tracks show their keyframe rows.
constexpr uint32_t kTrackKeyframesShown = 0x2;

int MotionRows(const QZCOMPOSITINGBLOCK& block) {
  if (!TrackMotion_HasMotion(block.motion, QZMOTION_ANY)) return 0;
  return block.mode == QZCOMPMODE_3D_SOURCE_ALPHA ? 1 : 3;
}

}  // namespace

int32_t Track_GetRecordInputKind(const QZTRACK* track) {
  return track && track->type == QZTRACK_AUDIO ? ReadKind(track->audio.recordInputKind) : 0;
}

int32_t Track_GetRecordChannelMode(const QZTRACK* track) {
  return track && track->type == QZTRACK_AUDIO ? track->audio.recordChannelMode : 0;
}

// Stores the new choice and moves the hold on the input with it, giving back the old input before
// acquiring the new one. A track holds at most one input, and recordInputAcquired tells whether it
// does.
HRESULT Track_SetRecordInput(QZTRACK* track, int32_t index, int32_t kind, int32_t channels) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO || index < QZINPUT_NONE || !ValidInputKind(kind) || channels < 0 || channels > 3)
    return E_INVALIDARG;
  QZAUDIOTRACKSETTINGS& audio = track->audio;
  if (audio.recordInput == index && audio.recordInputKind == kind && audio.recordChannelMode == channels)
    return QZ_S_NOTRUN;
  // The old kind and input are worked out before the fields are overwritten, because the release
  // needs them. Changing the stored kind from 0 to 8 at the same index gives 8 on both sides, so
  // the hold is kept. Going from -1 to the very port it stands for counts as a change, and that
  // port is released and acquired again.
  int32_t oldKind = ReadKind(audio.recordInputKind);
  int32_t newKind = ReadKind(kind);
  int32_t oldInput = ResolveInput(audio.recordInput, audio.recordInputKind);
  int32_t newInput = ResolveInput(index, kind);
  bool inputChanges = audio.recordInput != index || oldKind != newKind;
  bool held = audio.recordInputAcquired != 0;
  bool released = false;
  // Only an input this track holds is given back.
  if (audio.recordInput != QZINPUT_NONE && inputChanges && held) {
    AudioInput_Release(oldKind, oldInput);
    released = true;
  }
  // The same input stays held when only the channel layout or the way it is
  // named changes.
  bool keep = !released && held && oldInput == newInput && oldKind == newKind;
  audio.recordInput = index;
  audio.recordChannelMode = channels;
  audio.recordInputKind = kind;
  if (keep) return S_OK;
  // Reached when the old input was released or none was held, so the mark is cleared first and
  // choosing no input ends here. A track without a hold tries to acquire even if only its channel
  // mode changed.
  audio.recordInputAcquired = 0;
  if (index == QZINPUT_NONE) return S_OK;
  int acquired = AudioInput_Acquire(newKind, newInput);
  audio.recordInputAcquired = acquired ? 1 : 0;
  return acquired;
}

BOOL Project_IsInputUsedByTrack(const QZPROJECT* project, int type, int32_t index, BOOL recordSide) {
  if (!project || !project->tracks || type < 2 || type > 5 || type == QZTRACK_MIDI) return FALSE;
  for (int i = 0; i < project->tracks->count; ++i) {
    const QZTRACK* track = TrackListTrackAt(project->tracks, i);
    if (track->type != type) continue;
    int32_t used;
    if (type == QZTRACK_AUDIO)
      used = recordSide ? ResolveInput(track->audio.recordInput, track->audio.recordInputKind)
                        : track->audio.outputSelection;
    else
      used = track->video.unused[recordSide ? 0 : 1];  // the device index fields
    if (used == index) return TRUE;
  }
  return FALSE;
}

// Swapping 0 for 0 never alters the value; it is a way to read it atomically, matching the
// InterlockedExchange that writes it.
int32_t Project_GetExclusiveSolo() { return InterlockedCompareExchange(&g_modelSettings.exclusiveSolo, 0, 0); }

HRESULT Project_SetExclusiveSolo(QZPROJECT* project, int type) {
  if (!project) return E_POINTER;
  int32_t current = Project_GetExclusiveSolo();
  int32_t filter = type == QZSOLO_FILTER_AUDIO || type == QZSOLO_FILTER_VIDEO ? type : QZSOLO_FILTER_OFF;
  // Asking for the filter already in force turns it off, so the call works as a toggle: 2 while
  // the filter is 2 gives 0. Any type other than audio or video also means off.
  if (filter == current) filter = QZSOLO_FILTER_OFF;
  if (filter == QZSOLO_FILTER_OFF && current == QZSOLO_FILTER_OFF) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Only the filter changes here. The tracks' effective mute flags follow when
  // Project_UpdateEffectiveMute next runs.
  InterlockedExchange(&g_modelSettings.exclusiveSolo, filter);
  Project_SetChanged(project, QZCHANGE_MUTE_SOLO);
  return S_OK;
}

HRESULT Project_UpdateEffectiveMute(QZPROJECT* project) {
  if (!project || !project->tracks) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  const tQZLIST* list = project->tracks;
  // Solos are gathered in a pass of their own, since a soloed track far down the list can silence
  // one above it. The type is checked against the array size before it is used as an index.
  bool soloedType[8] = {};
  for (int i = 0; i < list->count; ++i) {
    const QZTRACK* track = TrackListTrackAt(list, i);
    if ((track->flags & QZTRACK_F_SOLO) && track->type >= 0 && track->type < 8) soloedType[track->type] = true;
  }
  int32_t filter = Project_GetExclusiveSolo();
  bool changed = false;
  for (int i = 0; i < list->count; ++i) {
    QZTRACK* track = TrackListTrackAt(list, i);
    bool soloed = (track->flags & QZTRACK_F_SOLO) != 0;
    bool muted = (track->flags & QZTRACK_F_MUTE) != 0;
    if (track->type == QZTRACK_VIDEO) {
      // Video tracks obey the track hierarchy: a soloed sibling silences a track that isn't soloed
      // itself, and a parent can mute it whatever its own solo says.
      muted = muted || (filter != QZSOLO_FILTER_OFF && filter != QZSOLO_FILTER_VIDEO) ||
              (Track_IsSiblingSoloed(list, i) && !soloed) || Track_IsMutedByParent(list, i);
    } else {
      bool typeSoloed = track->type >= 0 && track->type < 8 && soloedType[track->type];
      // With one audio track soloed and the filter off, the other audio tracks fall silent and
      // video is untouched. Filter 3 mutes audio tracks even when soloed, and a track's own mute
      // wins over its solo.
      muted = muted || (filter != QZSOLO_FILTER_OFF && filter != track->type) || (typeSoloed && !soloed);
    }
    bool was = (track->flags & QZTRACK_F_EFFECTIVE_MUTE) != 0;
    if (was == muted) continue;
    // Flipping the bit is right only because tracks whose state already matches were skipped just
    // above.
    track->flags ^= QZTRACK_F_EFFECTIVE_MUTE;
    changed = true;
  }
  return changed ? 1 : 0;
}

BOOL Project_HasMonitoredArmedTrack(const QZPROJECT* project) {
  if (!AudioEngine_IsInputMonitoringEnabled() || !project || !project->tracks) return FALSE;
  for (int i = 0; i < project->tracks->count; ++i) {
    const QZTRACK* track = TrackListTrackAt(project->tracks, i);
    if (track->type == QZTRACK_AUDIO && (track->flags & QZTRACK_F_ARMED) && (track->audio.monitorPhase & 0x2))
      return TRUE;
  }
  return FALSE;
}

BOOL Project_IsIdleForEditing(const QZPROJECT* project) {
  // A null project has no armed tracks, so the answer then rests on the transport alone.
  return !TransportClient_IsRecording() && !Project_HasMonitoredArmedTrack(project);
}

HRESULT Project_ClearEventMarks(QZPROJECT* project, BOOL all) {
  if (!project || !project->tracks) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Track_ClearEventMarks takes the modify lock again for each track while this function holds it,
  // so the project lock has to nest.
  for (int i = 0; i < project->tracks->count; ++i) Track_ClearEventMarks(TrackListTrackAt(project->tracks, i), all);
  return 1;
}

HRESULT Project_ForEachEvent(QZPROJECT* project, ProjectEventVisit callback, int lockMode) {
  if (!project || !project->tracks || !callback) return E_POINTER;
  bool locked = lockMode != 2;
  if (locked) Project_Lock(project, lockMode);
  HRESULT result = 0;
  // Any nonzero answer from the callback, S_FALSE included, ends both loops and is returned.
  // Counts are read afresh at every step, but a callback that deletes the current event makes the
  // walk pass over the one that moves into its place.
  for (int i = 0; i < project->tracks->count && result == 0; ++i) {
    QZTRACK* track = TrackListTrackAt(project->tracks, i);
    for (int j = 0; track->events && j < track->events->count && result == 0; ++j)
      result = callback(track->events, project, EventAt(track->events, j));
  }
  if (locked) Project_Unlock(project, lockMode);
  return result;
}

HRESULT Project_CollectEventsByFlags(QZPROJECT* project, tQZLIST* list, uint32_t mask, uint32_t value,
                                     BOOL skipVideo) {
  if (!list) return E_POINTER;
  // Emptied before the project is checked, so a null project leaves an empty list rather than old
  // results. No lock is taken in this function.
  HRESULT hr = QzList_DeleteList(list, 0, list->count, 0);
  if (FAILED(hr)) return hr;
  if (!project) return E_INVALIDARG;
  if (list->itemSize != static_cast<int32_t>(sizeof(void*))) return E_INVALIDARG;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = TrackListTrackAt(project->tracks, i);
    if ((track->flags & QZTRACK_F_REMOVED) || (skipVideo && track->type == QZTRACK_VIDEO)) continue;
    for (int j = 0; track->events && j < track->events->count; ++j) {
      QZEVENT* event = EventAt(track->events, j);
      // Only bits in the mask matter. Mask 0x30 with value 0x10 picks events that have 0x10 set
      // and 0x20 clear; mask 0 picks every event on the tracks visited.
      if ((mask & value) != (mask & event->flags)) continue;
      hr = QzList_InsertList(list, -1, &event, 1);
      if (FAILED(hr)) {
        QzList_DeleteList(list, 0, list->count, 0);  // no partial answer
        return hr;
      }
    }
  }
  return 0;
}

HRESULT Project_MarkTracksUsingMedia(QZPROJECT* project, const QZMEDIA* media) {
  if (!project || !project->tracks || !media) return E_POINTER;
  bool marked = false;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = TrackListTrackAt(project->tracks, i);
    for (int j = 0; track->events && j < track->events->count; ++j) {
      if (!PlaysMedia(EventAt(track->events, j), media)) continue;
      track->flags |= QZTRACK_F_DIRTY;
      marked = true;
      // One match is enough to mark the track, so its remaining events needn't be searched. The
      // project change is reported once, after all tracks are done.
      break;
    }
  }
  if (!marked) return S_FALSE;
  Project_SetChanged(project, QZCHANGE_TRACK_EVENTS);
  return S_OK;
}

// Rewrites the pitch settings of audio events from the mode bits in their flags into the stretch
// and pitch fields, then sets all the mode bits.
HRESULT Project_UpgradeEventPitchModes(QZPROJECT* project) {
  if (!project || !project->tracks) return E_POINTER;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = TrackListTrackAt(project->tracks, i);
    if (track->type != QZTRACK_AUDIO) continue;
    for (int j = 0; track->events && j < track->events->count; ++j) {
      QZEVENT* event = EventAt(track->events, j);
      if (event->type != QZTRACK_AUDIO) continue;
      QZAUDIOEVENTREC& audio = event->audio;
      switch ((event->flags & QZEVENT_F_PITCH_MODE) >> 28) {
        case 0:
          // Clears bits 1 to 3 and leaves the rest: 0xF becomes 0x1.
          audio.stretch &= ~0xEu;
          audio.pitch = 0.0;
          break;
        case 1:
          // Turns the rate into a pitch shift of 12 per doubling: 2.0 gives 12 and 0.5 gives -12.
          // The pitch must be taken before the rate is reset to 1.0, and a rate of 0 or less gives
          // 0 because it has no logarithm.
          audio.pitch = event->rate > 0 ? 12.0 * std::log2(event->rate) : 0.0;
          event->rate = 1.0;
          audio.stretch &= ~0xEu;
          break;
        case 2:
          // Clears bits 2 and 3 and sets bit 1, so 0xC becomes 0x2.
          audio.stretch = (audio.stretch & ~0xCu) | 0x2u;
          audio.pitch = 0.0;
          break;
        default:
          break;
      }
      // With all mode bits set, the event falls to the default case on a second run. Otherwise a
      // mode 1 event would be converted again from its new rate of 1.0 and lose its pitch.
      event->flags |= QZEVENT_F_PITCH_MODE;
    }
  }
  return S_OK;
}

// Counts the keyframe rows by group and returns their total; the summary is optional. With
// forDisplay set, groups the preferences hide count as 0. A null track gives zero rows.
int Track_GetMotionState(QZTRACK* track, BOOL forDisplay, TrackMotionSummary* summary) {
  TrackMotionSummary s{};
  s.end = -1;
  if (track) {
    ProjectLockGuard lock(track->project, QZLOCK_READ);
    if (track->type == QZTRACK_AUDIO) {
      if (!forDisplay || (g_appPrefs.audioKeyframeDisplay & 0x2)) s.audioRows = KeyframeHost_GetRowCount(track->keyframeHost);
    } else if (track->type == QZTRACK_VIDEO && track->video.kind == 34 &&
               (!forDisplay || (g_appPrefs.shownKeyframeMask & kTrackKeyframesShown))) {
      const QZVIDEOTRACKSETTINGS& video = track->video;
      const QZCOMPOSITINGBLOCK& own = video.blocks[QZCOMPOSITE_OWN];
      const QZCOMPOSITINGBLOCK& parent = video.blocks[QZCOMPOSITE_PARENT];
      s.fxRows = KeyframedRows(video.fxChain, &s.fxFlag);
      s.motionRows = MotionRows(own);
      if (own.mode == QZCOMPMODE_CUSTOM) s.compositorRows = KeyframedRows(own.chain, &s.compositorFlag);
      if (video.switches & QZVIDEOTRACK_F_PARENT) {
        s.parentMotionRows = MotionRows(parent);
        if (own.mode == QZCOMPMODE_CUSTOM)
          s.parentCompositorRows = KeyframedRows(parent.chain, &s.parentCompositorFlag);
      }
    }
  }
  if (summary) *summary = s;
  return s.fxRows + s.motionRows + s.compositorRows + s.parentMotionRows + s.parentCompositorRows + s.audioRows;
}

BOOL Track_GetMotionRowIndex(int kind, int index, const TrackMotionSummary* summary, int* out) {
  int row = -1;
  if (summary && kind >= 1 && kind <= 6) {
    // The order of the counts fixes the row order and must agree with the kinds 1 to 6. With 2
    // effect rows and 3 motion rows, kind 3 at index 0 lands on row 0 + 2 + 3 = 5.
    const int32_t counts[6] = {summary->fxRows,          summary->motionRows,           summary->compositorRows,
                               summary->parentMotionRows, summary->parentCompositorRows, summary->audioRows};
    if (index >= 0 && index < counts[kind - 1]) {
      row = index;
      for (int k = 0; k < kind - 1; ++k) row += counts[k];
    }
  }
  if (out) *out = row;
  return row >= 0;
}

BOOL Project_IsTimeRangeOverlapped(int64_t start, int64_t end, const int64_t* spans, int count) {
  for (int i = 0; spans && i < count; ++i) {
    // Spans are pairs of start and length, and count is the number of pairs. Ends are exclusive:
    // the range 10 to 20 doesn't overlap a span starting at 20, though a span of length 0 at 15
    // does count.
    int64_t spanStart = spans[2 * i];
    int64_t spanEnd = spanStart + spans[2 * i + 1];
    if (spanStart < end && spanEnd > start) return TRUE;
  }
  return FALSE;
}

// Saves the video track's data for undo, so it has to run before the keyframes are altered. It
// opens no undo step itself.
HRESULT Track_RecordKeyframeUndo(QZTRACK* track) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_VIDEO) return S_FALSE;
  return UndoRecordTrack(track->project, track, kUndoKindVideoTrackData, 0);
}

HRESULT Track_EndKeyframeEdit(QZTRACK* track, BOOL changed) {
  if (!track) return E_POINTER;
  // Returns before UndoEnd, so for a track that isn't video no undo step is closed here.
  if (track->type != QZTRACK_VIDEO) return S_FALSE;
  QZPROJECT* project = track->project;
  if (changed) {
    UndoMarkModified(project);
    Revision_Bump(track->revision);
  }
  HRESULT hr = UndoEnd(project, !changed);
  // Done even when nothing changed, and after the undo step has ended; the result returned is
  // still that of UndoEnd.
  PrerenderedVideo_Invalidate(project, track, 0);
  return hr;
}
