// The ripple record, recording edits into it and running the ripple.
#include "model/edit/ripple.h"

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/core/chainkeyframes.h"
#include "model/services/undorecorder.h"
#include "model/services/timelineview.h"

namespace {

// InRange in rippletrack.cpp tests the same two flags for events taken by position; the two checks
// have to agree.
constexpr uint32_t kUnrippleable = QZEVENT_F_LOCKED | QZEVENT_F_POSITION_LOCK;

// Linear search giving the index of the first match, or -1; a null list counts as empty.
template <typename T>
int FindValue(const tQZLIST* list, T value) {
  for (int i = 0; list && i < list->count; ++i)
    if (*QzList_Item<T>(list, i) == value) return i;
  return -1;
}

bool TrackIsInProject(const QZPROJECT* project, const QZTRACK* track) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i)
    if (*QzList_Item<QZTRACK*>(project->tracks, i) == track) return true;
  return false;
}

// Adds the track id once; 1 when it was new.
HRESULT AddAffectedTrack(RippleState& state, QZTRACK* track) {
  // The result has three outcomes: 1 for a new id, 0 for one already listed, and a failure code.
  // Track_ExtendRippleThroughGroups relies on the exact 1 to tell that the list grew.
  if (!state.affectedTracks) return QZ_E_NOLIST;
  if (FindValue<int32_t>(state.affectedTracks, track->id) >= 0) return 0;
  HRESULT hr = QzList_InsertList(state.affectedTracks, -1, &track->id, 1);
  if (FAILED(hr)) return hr;
  // Marks left by an earlier ripple would hold envelope points in place during this one, so they
  // go when the track joins the list. A track that is already listed returns earlier and keeps the
  // marks set since it joined.
  Track_ClearRippleMarks(track);
  return 1;
}

HRESULT AddIdentity(tQZLIST* list, const QZEVENT* event) {
  if (!list) return QZ_E_NOLIST;
  // A duplicate gives S_FALSE, which is a success code, so a batch in AddEvents carries on past
  // it.
  if (FindValue<int64_t>(list, event->identity) >= 0) return S_FALSE;
  return QzList_InsertList(list, -1, &event->identity, 1);
}

bool ExcludedFromInclusion(const QZEVENT* event) {
  return (event->flags & kUnrippleable) || (event->flags2 & 0x8);
}

template <typename Add>
HRESULT AddEvents(QZPROJECT* project, const tQZLIST* events, Add add) {
  // Runs one of the single-event adders over a list, skipping null entries. The first failure ends
  // the batch, and the events added before it stay in the record. Each adder takes the project
  // lock again inside this one, so the lock has to nest.
  if (!project || !events) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = 0; i < events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(events, i);
    if (!event) continue;
    HRESULT hr = add(project, event);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

uint32_t Mode(uint32_t flags) { return flags & QZRIPPLE_MODE_MASK; }

// Markers and regions, the video output FX keyframes and the bus envelopes after the pivot.
HRESULT RippleProjectMetadata(QZPROJECT* project, int64_t pivot, int64_t delta) {
  // The marker and bus calls take a size and a direction, while the keyframe call takes the signed
  // delta: a delta of -500 becomes amount 500 with direction 0.
  const int64_t amount = delta < 0 ? -delta : delta;
  const int direction = delta > 0 ? 1 : 0;
  HRESULT hr = Timeline_ShiftMarkers(TrackView_Current, pivot, amount, direction, TRUE, TRUE);
  if (FAILED(hr)) return hr;
  hr = VideoEffectChain_EditKeyframes(project->videoOutputFx, pivot, delta, 3, TRUE);
  if (FAILED(hr)) return hr;
  hr = BusTracks_ShiftEnvelopes(project, pivot, amount, direction, TRUE, TRUE);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

int64_t RippleState_Pivot(const RippleState* state) {
  // A recorded source pivot wins over the preference. Otherwise the centre applies only when the
  // ripple start lies after the source start: with 1000 and 3000 the pivot is 2000, but with 3000
  // and 1000 it is the ripple start, 1000.
  if (state->flags & QZRIPPLE_F_PIVOT_SOURCE) return state->sourceStart;
  if (g_appPrefs.eventCenterRipple && state->rippleStart > state->sourceStart)
    return (state->sourceStart + state->rippleStart) / 2;
  return state->rippleStart;
}

HRESULT Project_RecordRippleEdit(QZPROJECT* project, QZTRACK* track, int64_t x, int64_t y, int64_t d,
                                 BOOL addAllFlagged, int editType, BOOL pivotOnSource) {
  if (!project) return E_POINTER;
  // All checks come before the undo record and the first write, so a rejected call leaves the
  // earlier record as it was.
  if (track && track->project != project) return E_INVALIDARG;
  if (track && !TrackIsInProject(project, track)) return E_INVALIDARG;
  RippleState& state = project->ripple;
  if (!state.affectedTracks || !state.movedEvents || !state.includedEvents) return QZ_E_NOLIST;
  UndoRecordRipplePart(project, QZUNDO_KIND_RIPPLE_PART);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Types 1 to 3 build on the values of the previous record, so without one they fall to the other
  // branch and are stored as type 0.
  const bool extends = editType >= 1 && editType <= 3 && (state.flags & QZRIPPLE_F_RECORDED);
  if (extends) {
    state.lastEditX = x;
    state.lastEditY = y;
    switch (editType) {
      case 1:
        // With a recorded source start of 1000, x = 400 and d = 100 the delta becomes 500. The
        // source start itself stays.
        state.delta = state.sourceStart - x - d;
        state.rippleStart = y;
        break;
      case 2:
        // This needs the source start and ripple start of the earlier record: with a ripple start
        // of 2000, y = 2300 and d = 100 the delta is 400. Only the source start is replaced
        // afterwards.
        state.delta = d + y - state.rippleStart;
        state.sourceStart = x;
        break;
      default:
        state.delta = d + x - state.sourceStart;
        break;
    }
  } else {
    RippleState_Clear(&state);
    state.sourceStart = x;
    state.rippleStart = y;
    state.delta = d;
    editType = 0;
  }
  state.editType = editType;
  // The flags are assigned, not merged: a suspended state ends here, and the pivot choice of this
  // call replaces the earlier one.
  state.flags = QZRIPPLE_F_RECORDED | (pivotOnSource ? QZRIPPLE_F_PIVOT_SOURCE : 0u);
  HRESULT hr = S_OK;
  if (addAllFlagged) {
    for (int i = 0; project->tracks && i < project->tracks->count && SUCCEEDED(hr); ++i) {
      QZTRACK* candidate = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (candidate->flags & QZTRACK_F_RIPPLE_CANDIDATE) hr = AddAffectedTrack(state, candidate);
    }
  }
  // The given track may already have been taken by the loop above; the second add then returns 0
  // and changes nothing.
  if (track && SUCCEEDED(hr)) hr = AddAffectedTrack(state, track);
  RefreshFlags_Or(REFRESH_WORD_UI, QZREFRESH_RIPPLE);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Project_UpdateRippleRange(QZPROJECT* project, int64_t x, int64_t d) {
  if (!project) return E_POINTER;
  RippleState& state = project->ripple;
  // While suspended, the record keeps its values and no refresh is raised.
  if (state.flags & QZRIPPLE_F_SUSPENDED) return S_FALSE;
  switch (state.editType) {
    case 0:
      if (x != -1) state.rippleStart = x;
      state.delta = d;
      break;
    case 1:
      if (x != -1) state.rippleStart = x;
      // With a source start of 1000, d = 300 and a last y of 800 the delta is 500. The new ripple
      // start plays no part in it.
      state.delta = state.sourceStart + d - state.lastEditY;
      break;
    case 2:
      // The ripple start has to be stored first because the delta is measured from it: with a last
      // y of 2000, x = 1800 and d = 100 the delta is 300.
      if (x != -1) state.rippleStart = x;
      state.delta = state.lastEditY + d - state.rippleStart;
      break;
    default:
      break;
  }
  RefreshFlags_Or(REFRESH_WORD_UI, QZREFRESH_RIPPLE);
  return S_OK;
}

int Project_GetRippleRange(const QZPROJECT* project, int64_t* rippleStart, int64_t* delta) {
  if (!project || !(project->ripple.flags & QZRIPPLE_F_RECORDED)) return 0;
  // Either output may be null, and both are left untouched when nothing is recorded.
  if (rippleStart) *rippleStart = project->ripple.rippleStart;
  if (delta) *delta = project->ripple.delta;
  return 1;
}

HRESULT Project_AddRippleTrack(QZPROJECT* project, QZTRACK* track) {
  if (!project || !track) return E_POINTER;
  if (track->project != project || !TrackIsInProject(project, track)) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  return AddAffectedTrack(project->ripple, track);
}

HRESULT Project_AddRippleEvent(QZPROJECT* project, QZEVENT* event) {
  if (!project || !event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  return AddIdentity(project->ripple.movedEvents, event);
}

HRESULT Project_AddRippleEvents(QZPROJECT* project, const tQZLIST* events) {
  return AddEvents(project, events, Project_AddRippleEvent);
}

HRESULT Project_AddRippleIncludedEvent(QZPROJECT* project, QZEVENT* event) {
  if (!project || !event) return E_POINTER;
  // S_FALSE stands for an excluded event as well as for one already listed. Track_Ripple does not
  // test the locks of included events again, so this is where they are kept out.
  if (ExcludedFromInclusion(event)) return S_FALSE;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  return AddIdentity(project->ripple.includedEvents, event);
}

HRESULT Project_AddRippleIncludedEvents(QZPROJECT* project, const tQZLIST* events) {
  return AddEvents(project, events, Project_AddRippleIncludedEvent);
}

HRESULT Project_RunRipple(RippleRunArgs* args) {
  if (!args || !args->project) return E_POINTER;
  QZPROJECT* project = args->project;
  args->tracksRippled = 0;
  RippleState& state = project->ripple;
  if (!(state.flags & QZRIPPLE_F_RECORDED)) return S_FALSE;
  const uint32_t flags = args->flags;
  const uint32_t mode = Mode(flags);
  const bool known = mode >= QZRIPPLE_MODE_TRACK && mode <= QZRIPPLE_MODE_AFFECTED_ALL;
  // The track id is checked before the undo step opens, so a wrong id leaves no step behind.
  if (known && mode == QZRIPPLE_MODE_TRACK && !Project_FindTrackById(project, args->trackId)) return QZ_E_NOTFOUND;

  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The pivot is taken once, so each track, the markers and the metadata shift around the same
  // point.
  const int64_t pivot = RippleState_Pivot(&state);
  const bool ownStep = (flags & QZRIPPLE_OWN_STEP) != 0;
  if (ownStep) UndoBegin(project, QZUNDO_OP_POST_EDIT_RIPPLE, QzGetString(nullptr, IDS_POST_EDIT_RIPPLE));
  HRESULT hr = S_OK;
  const BOOL shift = (flags & QZRIPPLE_EVENTS_ONLY) ? FALSE : TRUE;
  if (!known) {
    hr = E_NOTIMPL;
  } else if (mode == QZRIPPLE_MODE_AFFECTED || mode == QZRIPPLE_MODE_AFFECTED_ALL) {
    // The extension has to come before the walk, which reads the affected list to choose its
    // tracks.
    if (flags & QZRIPPLE_GROUPS) Project_ExtendRippleThroughGroups(project, args->endLimit);
    // The walk goes over the project's tracks and not over the id list, so an id without a track
    // in the project is passed over.
    for (int i = 0; project->tracks && i < project->tracks->count && SUCCEEDED(hr); ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      if (FindValue<int32_t>(state.affectedTracks, track->id) < 0) continue;
      hr = Track_Ripple(track, state.sourceStart, pivot, state.delta, args->endLimit, state.movedEvents,
                        state.includedEvents, shift, TRUE);
      if (SUCCEEDED(hr)) ++args->tracksRippled;
    }
  } else {
    hr = Project_RippleTracks(args, pivot);
  }
  // The metadata moves after the tracks and only if all of them succeeded; an events-only run
  // leaves it alone in these modes too.
  if (SUCCEEDED(hr) && shift && (mode == QZRIPPLE_MODE_ALL || mode == QZRIPPLE_MODE_AFFECTED_ALL))
    hr = RippleProjectMetadata(project, pivot, state.delta);
  // The length follows the moved events (a failure here fails the run, so that its step rolls back).
  if (SUCCEEDED(hr) && args->tracksRippled > 0) {
    const HRESULT length = Project_UpdateLength(project, FALSE, FALSE);
    if (FAILED(length)) hr = length;
  }
  if (SUCCEEDED(hr) && (flags & QZRIPPLE_FINISH)) {
    // The undo record has to hold the ripple record as it was before the clear. After a failure
    // neither happens, and the recorded edit stays available.
    UndoRecordRipplePart(project, QZUNDO_KIND_RIPPLE_PART);
    RippleState_Clear(&state);
    RefreshFlags_Or(REFRESH_WORD_UI, QZREFRESH_RIPPLE);
  }
  if (ownStep) {
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FAILED(hr));
  }
  // Tracks that moved before a failure, or that the rollback restored, are measured anew.
  if (FAILED(hr) && known) Project_UpdateLength(project, TRUE, FALSE);
  return hr;
}

HRESULT Project_RippleByCommand(QZPROJECT* project, int command, BOOL ownStep) {
  if (!project) return E_POINTER;
  uint32_t flags;
  switch (command) {
    case QZCMD_RIPPLE_ALL:
      flags = QZRIPPLE_FINISH | QZRIPPLE_MODE_ALL;
      break;
    case QZCMD_RIPPLE_AFFECTED_ALL:
      flags = QZRIPPLE_FINISH | QZRIPPLE_MODE_AFFECTED_ALL;
      break;
    case QZCMD_RIPPLE_AFFECTED:
      flags = QZRIPPLE_FINISH | QZRIPPLE_MODE_AFFECTED;
      break;
    default:
      return command - QZCMD_RIPPLE_AFFECTED;
  }
  if (ownStep) flags |= QZRIPPLE_OWN_STEP;
  // The all-tracks command takes every track anyway, so extending the affected list would add
  // nothing to it.
  if (command != QZCMD_RIPPLE_ALL && !g_appPrefs.editing.ignoreEventGrouping) flags |= QZRIPPLE_GROUPS;
  // The track id 0 is not read, since none of the three commands uses the single-track mode; the
  // end limit of -1 means no limit.
  RippleRunArgs args{project, 0, flags, -1, 0};
  return Project_RunRipple(&args);
}

HRESULT Project_PostEditRipple(QZPROJECT* project, BOOL ownStep) {
  if (!project) return E_POINTER;
  if (!g_appPrefs.autoPostEditRipple) return 0;
  return Project_RippleByCommand(project, g_appPrefs.autoPostEditRippleCommand, ownStep);
}
