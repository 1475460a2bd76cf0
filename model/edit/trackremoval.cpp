#include "model/edit/trackremoval.h"

#include "model/automation/trackautomation.h"

#include "model/services/audioengine.h"
#include "model/services/mixerwindow.h"
#include "model/services/controlsurfacefeed.h"
#include "media/medialist.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/eventgroups.h"
#include "model/mixer/graphrestore.h"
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
#include "model/services/controlsurfacechanges.h"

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

uint32_t ControlSurfaceMask(const QZTRACK* track) {
  if (track->type == QZTRACK_AUDIO) return kChangeObjectAudioTrack;
  if (track->type == QZTRACK_VIDEO) return kChangeObjectVideoTrack;
  return kChangeObjectMidiTrack;
}

void DestroyAudioState(QZTRACK* track) {
  QZAUDIOTRACKSETTINGS& audio = track->audio;
  if (audio.engineStream) {
    AudioEngineHost_ReleaseTrackStream(audio.engineStream);
    audio.engineStream = nullptr;
  }
  Track_CommitAudioFxChain(track);
  if (audio.engineList) {
    QzList_SetThreadOwner(audio.engineList, GetCurrentThreadId());
    QzList_Destroy(audio.engineList);
    audio.engineList = nullptr;
  }
  if (audio.idleEvent) {
    CloseHandle(audio.idleEvent);
    audio.idleEvent = nullptr;
  }
  DeleteCriticalSection(&audio.section);
  track->hasEngineState = 0;
}

void DestroyVideoObjects(QZTRACK* track) {
  QZVIDEOTRACKSETTINGS& video = track->video;
  CVideoEffectChain** chains[4] = {&video.secondChain, &video.blocks[0].chain, &video.blocks[1].chain,
                                   &video.fxChain};
  for (CVideoEffectChain** chain : chains) {
    delete *chain;
    *chain = nullptr;
  }
  if (video.motion) {
    VideoMotion_FreeData(video.motion, FALSE);
    video.motion = nullptr;
  }
  for (QZCOMPOSITINGBLOCK& block : video.blocks) {
    TrackMotion_FreeData(block.motion);
    block.motion = nullptr;
  }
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

HRESULT Track_Destroy(QZPROJECT* project, QZTRACK* track) {
  if (!track) return E_POINTER;
  if (!project) project = track->project;
  if (track->flags & QZTRACK_F_ARMED) {
    {
      ProjectLockGuard lock(project, QZLOCK_READ);
      if (project && track->type == QZTRACK_AUDIO) Track_SetRecordArm(project, track, FALSE);
      track->flags &= ~QZTRACK_F_ARMED;  // a track of another type only loses the flag
    }
    if (project) Project_RefreshArmedInputs(project, TrackView_Current);
  }
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (track->callbacks) {
    if (track->callbacks->destroy[0]) track->callbacks->destroy[0](track);
    if (track->callbacks->destroy[1]) track->callbacks->destroy[1](track);
  }
  if (track->events) Track_DeleteAllEvents(project, track);

  for (CQzReaderDataConverter*& converter : track->converters) {
    ReaderDataConverter_Destroy(converter);
    converter = nullptr;
  }
  if (track->events) {
    QzList_Destroy(track->events);
    track->events = nullptr;
  }
  EnvelopeList_Clear(&track->envelopes);
  KeyframeHost_Destroy(track->keyframeHost);
  track->keyframeHost = nullptr;
  if (track->playbackSegments) {
    QzList_Destroy(track->playbackSegments);
    track->playbackSegments = nullptr;
  }
  if (track->fxAutomationEntries) {
    QzList_Destroy(track->fxAutomationEntries);
    track->fxAutomationEntries = nullptr;
  }
  if (track->type == QZTRACK_AUDIO && track->hasEngineState) DestroyAudioState(track);
  if (track->type == QZTRACK_AUDIO) Track_SetAudioFxGraph(track, nullptr);  // the chain goes after its last commit
  Track_FreeSavedGraph(track);
  if (track->type == QZTRACK_VIDEO && track->video.kind == 34) DestroyVideoObjects(track);

  // The texts go without a change report: nothing may refer to the track afterwards.
  std::free(track->name);
  std::free(track->groupName);
  track->name = track->groupName = nullptr;
  Track_FreeAutomationInterface(track);
  GenericMetadataContainer_Free(track->metadata);
  track->metadata = nullptr;
  Track_FreeRecord(track);
  return S_OK;
}
