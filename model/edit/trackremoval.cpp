#include "model/edit/trackremoval.h"

#include "model/automation/trackautomation.h"

#include "model/services/audioengine.h"
#include "model/services/eventmotion.h"
#include "model/services/fxwindows.h"
#include "model/services/mixerwindow.h"
#include "model/services/controlsurfacefeed.h"
#include "media/medialist.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/core/tracksettings.h"
#include "model/core/motiondata.h"
#include "model/services/trackmotion.h"
#include "model/core/videoeffectchain.h"
#include "model/services/keyframehost.h"
#include "model/services/recordarm.h"
#include "model/services/timelineview.h"
#include "kernel/vocabulary/changecodes.h"

namespace {

// Events leave their groups (only the counts while undo applies its records),
// and the media of their takes moves from the project's list to the global one.
void ReleaseEventTies(QZPROJECT* project, QZTRACK* track) {
  MediaList* global = MediaList_GetGlobal();
  for (int i = 0; track->events && i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (event->groupCount) {
      if (Undo_ProgramState)
        event->groupCount = 0;
      else
        Event_RemoveFromAllGroups(project, event, TRUE);
    }
    for (int k = 0; k < Event_GetTakeCount(event); ++k) {
      QZTAKE* take = Event_GetTake(event, k);
      if (!take || !take->media) continue;
      global->AddRef(take->media, 1);
      project->mediaList.Release(take->media);
    }
  }
}

// The later video tracks under the removed one in the compositing tree move up one level.
void LiftCompositingChildren(QZPROJECT* project, QZTRACK* track, int index) {
  tQZLIST* list = project->tracks;
  for (int i = list->count - 1; i > index; --i) {
    QZTRACK* later = *QzList_Item<QZTRACK*>(list, i);
    if (later->type != QZTRACK_VIDEO || !Track_IsCompositingDescendant(later, track, list)) continue;
    if (later->video.compositingLevel > 0) --later->video.compositingLevel;
  }
}

// The windows that show the track or one of its events as their target let go
// of it: the video FX window (the track's chains and its events'), the event
// pan/crop and video motion windows.
void ReleaseTrackWindows(QZTRACK* track) {
  VideoFxWindow_ReleaseOwner(track);
  for (int i = 0; track->events && i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    if (!event) continue;
    VideoFxWindow_ReleaseOwner(event);
    EventPanCrop_ReleaseTarget(event);
    VideoMotion_ReleaseTarget(event);
  }
}

uint32_t ControlSurfaceMask(const QZTRACK* track) {
  if (track->type == QZTRACK_AUDIO) return kChangeObjectAudioTrack;
  if (track->type == QZTRACK_VIDEO) return kChangeObjectVideoTrack;
  return kChangeObjectMidiTrack;
}

}  // namespace

HRESULT Project_RemoveTrack(QZPROJECT* project, QZTRACK* track, DWORD listFlag) {
  if (!project || !track) return E_POINTER;
  if (!project->tracks) return E_UNEXPECTED;
  if (!project->removedTracks) return QZ_E_NOLIST;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    const int index = QzList_FindSpecificItemRange(project->tracks, 0, -1, track);
    if (index < 0) return E_UNEXPECTED;
    if (track->type == QZTRACK_AUDIO) SurroundPanner_ReleaseTrack(track);
    if (track->type == QZTRACK_VIDEO) TrackMotion_ReleaseTrack(track);
    ReleaseTrackWindows(track);
    // The removed-tracks list takes the track first: a failure there changes nothing.
    HRESULT hr = QzList_InsertList(project->removedTracks, -1, &track, 1);
    if (FAILED(hr)) return hr;
    if (track->type == QZTRACK_VIDEO) LiftCompositingChildren(project, track, index);
    ReleaseEventTies(project, track);
    QzList_DeleteList(project->tracks, index, 1, listFlag);
    track->flags |= QZTRACK_F_REMOVED;
    Project_SetChanged(project, QZCHANGE_TRACK_REMOVED);
    Project_RenumberTracks(project);
    Project_SetChanged(project, QZCHANGE_TRACK_LIST);
    Project_UpdateCompositingHierarchy(project);
  }
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeRemoved, ControlSurfaceMask(track), track);
  return S_OK;
}
