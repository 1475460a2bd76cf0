/*
 * Frees what an event owns and deletes events from their track, singly or all together. The
 * deletions by event and of the whole track both go through the deletion by index, which empties
 * the event, takes it off the list and then frees its record. Playback segments are rebuilt after
 * a single deletion but only once after a full one. The work on project data is done under the
 * modify lock.
 */
#include "model/lifecycle/eventfree.h"

#include <cstdlib>

#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/core/motiondata.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/services/audioengine.h"
#include "model/services/fxwindows.h"
#include "model/services/undorecorder.h"
#include "model/services/videocache.h"
#include "model/services/videoengine.h"

HRESULT Event_Free(QZPROJECT* project, QZTRACK* track, QZEVENT* event) {
  if (!event) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // While undo applies its records the groups are restored from them.
  if (event->groupCount && project && !Undo_ProgramState) Event_RemoveFromAllGroups(project, event, TRUE);
  // Cleared in both cases; while undo runs, this is the only change made to the grouping.
  event->groupCount = 0;
  if (event->callbackRecord.notify) event->callbackRecord.notify(event);
  if (event->type == 3) {
    VideoEvent_ReleaseCachedSource(event);
    VideoFxWindow_ReleaseOwner(event);  // a window showing one of its chains lets go of it
  }
  // Every take, the last first; each releases its media reference.
  for (;;) {
    // When the list is empty or absent, the active take is tried instead. The loop ends when no
    // take is left, or on E_FAIL, which would otherwise repeat forever on the same take.
    QZTAKE* take = event->takes && event->takes->count > 0
                       ? *QzList_Item<QZTAKE*>(event->takes, event->takes->count - 1)
                       : event->activeTake;
    if (!take || Event_DeleteTake(project, event, take) == E_FAIL) break;
  }
  if (event->takes) {
    QzList_Destroy(event->takes);
    event->takes = nullptr;
  }
  Event_FreeSavedGraph(event);
  GenericMetadataContainer_Free(event->metadata);
  event->metadata = nullptr;
  EnvelopeList_Clear(&event->envelopes);
  if (event->type == 3)
    for (EnvelopeList& list : event->video.transitionEnvelopes) EnvelopeList_Clear(&list);
  if (event->type == 2 && track) {
    // The hold spans both steps: converters are flushed first, then the graph is released, and
    // only then is the track let go.
    AudioEngine_HoldTrack(track, 1);
    for (auto* converter : track->converters)
      if (converter) converter->Flush();
    AudioGraph_Release(event->audio.fxGraph);
    event->audio.fxGraph = nullptr;
    AudioEngine_HoldTrack(track, 0);
  } else if (event->type == 3) {
    delete event->video.fxChain;
    delete event->video.fadeInChain;
    delete event->video.fadeOutChain;
    event->video.fxChain = event->video.fadeInChain = event->video.fadeOutChain = nullptr;
    VideoMotion_FreeData(&event->video.motion, FALSE);
    EventPanCrop_FreeData(&event->video.panCrop);
  }
  std::free(event->name);
  event->name = nullptr;
  return S_OK;
}

HRESULT Track_DeleteEventAt(QZPROJECT* project, QZTRACK* track, int index, DWORD listFlag, BOOL rebuildSegments) {
  if (!track || !track->events) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (index < 0 || index >= track->events->count) return E_INVALIDARG;
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, index);
  if (!event) return E_FAIL;
  HRESULT hr = Event_Free(project, track, event);
  // The entry goes before the record is freed, and both happen even if freeing the contents
  // failed; that result is still returned.
  QzList_DeleteList(track->events, index, 1, listFlag);
  Event_FreeRecord(event);
  Track_MarkEventsChanged(track);
  if (rebuildSegments) Track_RebuildPlaybackSegments(track, FALSE, FALSE);
  Project_SetChanged(project, QZCHANGE_EVENTS_ADDED);
  return hr;
}

HRESULT Track_DeleteEvent(QZPROJECT* project, QZEVENT* event, DWORD listFlag) {
  if (!event || !event->track) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  int index = Track_IndexOfEvent(event->track, event);
  if (index < 0) return E_FAIL;
  return Track_DeleteEventAt(project, event->track, index, listFlag, TRUE);
}

HRESULT Track_DeleteAllEvents(QZPROJECT* project, QZTRACK* track) {
  if (!track || !track->events) return E_POINTER;
  // The cache is paused before the lock is taken and resumed after the inner block has released
  // it. A detached project does not touch the cache.
  const bool pause = !Project_IsDetached(project);
  if (pause) VideoCache_Pause();
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Going from the last event down keeps the remaining indexes valid. Passing FALSE puts off the
    // rebuild, so 50 events cost one rebuild instead of 50.
    for (int i = track->events->count - 1; i >= 0; --i) Track_DeleteEventAt(project, track, i, 0, FALSE);
    if (track->project == project) Track_RebuildPlaybackSegments(track, FALSE, FALSE);
  }
  if (pause) VideoCache_Resume();
  return S_OK;
}

void Event_FreeSavedGraph(QZEVENT* event) {
  if (!event) return;
  if (event->savedGraphStream) event->savedGraphStream->Release();
  event->savedGraphStream = nullptr;
  event->savedGraphSize = 0;
}
