/*
 * Puts events on tracks and takes them off again, keeping each event list sorted.
 * Event_MoveToTrack detaches the event from its old list, attaches it to the new one, and puts it
 * back if that fails. Event_Duplicate copies first and then lets Event_Move bring the copy to its
 * place. A null event->track marks an event that is on no list, so the pointer changes only after
 * the list operation has succeeded.
 */
#include "model/edit/eventplacement.h"

#include <unordered_set>

#include "model/services/audioengine.h"
#include "model/services/controlsurfacefeed.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/trackremoval.h"
#include "model/services/videocache.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/trackcopy.h"

namespace {

// The track's reader caches let go of their readers while the engine stream is held.
void FlushTrackReaders(QZTRACK* track) {
  AudioEngine_HoldTrack(track, 1);
  for (CQzReaderDataConverter* converter : track->converters)
    if (converter) converter->Flush();
  AudioEngine_HoldTrack(track, 0);
}

// The sorted insertion place of the event on the track, -1 when the search fails.
int SortedInsertIndex(const QZTRACK* track, QZEVENT* event) {
  // The list holds event pointers, so the search key is the address of one.
  return QzList_FindSortedInsertIndexRange(track->events, &event, 0, -1, Event_CompareOrder);
}

// Puts a detached event back on a track at its sorted place.
HRESULT AttachEvent(QZTRACK* track, QZEVENT* event) {
  int index = SortedInsertIndex(track, event);
  if (index < 0) return E_FAIL;
  // The track pointer is set after this succeeds, so a failed insert leaves the event detached.
  HRESULT hr = QzList_InsertList(track->events, index, &event, 1);
  if (FAILED(hr)) return hr;
  event->track = track;
  Track_MarkEventsChanged(track);
  return hr;
}

bool IsExempt(const QZEVENT* event) { return (event->flags & QZEVENT_F_LOCKED) || (event->flags2 & 0x8); }

}  // namespace

HRESULT Track_DetachEvent(QZPROJECT* project, QZEVENT* event, DWORD listFlag) {
  if (!event) return E_POINTER;
  QZTRACK* track = event->track;
  if (!track) return S_FALSE;
  if (!track->events) return E_FAIL;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // This result stands when the event names a track whose list does not hold it.
  HRESULT hr = E_FAIL;
  int index = Track_IndexOfEvent(track, event);
  if (index >= 0) {
    // The readers are flushed while the event is still in the list and has its track.
    if (event->type == 2 && event->audio.fxGraph) FlushTrackReaders(track);
    Track_MarkEventsChanged(track);
    hr = QzList_DeleteList(track->events, index, 1, listFlag);
    if (SUCCEEDED(hr)) event->track = nullptr;
  }
  Project_SetChanged(project, QZCHANGE_EVENTS_ADDED);
  return hr;
}

HRESULT Event_MoveToTrack(QZPROJECT* project, QZTRACK* track, QZEVENT* event, int64_t start, DWORD listFlag) {
  if (!track || !event || !track->events) return E_POINTER;
  if (event->track == track) return S_FALSE;
  if (event->type != track->type) return E_FAIL;
  // Takes hold media uses in their project's list: events stay in their project.
  if (event->track && event->track->project != track->project) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTRACK* from = event->track;
  const int64_t oldStart = event->start;
  if (from) {
    Track_MarkEventsChanged(from);
    HRESULT hr = Track_DetachEvent(project, event, listFlag);
    if (FAILED(hr)) return hr;
  }
  // Set before attaching, because the sorted search reads the start.
  event->start = start < 0 ? 0 : start;
  HRESULT hr = AttachEvent(track, event);
  if (FAILED(hr) && from) {
    // The event goes back where it was rather than being left detached.
    event->start = oldStart;
    // The old start has to be back before this search, or the event would land in the wrong place.
    // If this fails too, the event stays on no track with the requested start, and the caller gets
    // the error of the first attempt.
    if (FAILED(AttachEvent(from, event))) event->start = start < 0 ? 0 : start;
  }
  Project_SetChanged(project, QZCHANGE_EVENT_ORDER | QZCHANGE_EVENT_POSITION);
  if (event->flags & QZEVENT_F_EXTENTS) Project_SetChanged(project, QZCHANGE_EVENT_EXTENTS);
  return hr;
}

HRESULT Event_Duplicate(QZEVENT* event, QZEVENT** newEvent, QZTRACK* track, int64_t start) {
  if (newEvent) *newEvent = nullptr;
  if (!event || !newEvent || !track) return E_POINTER;
  QZPROJECT* project = track->project;
  // The source may belong to another project, so both are locked. Within one project the same lock
  // is taken twice, which needs a lock that allows nesting.
  ProjectLockGuard sourceLock(Event_GetProject(event), QZLOCK_MODIFY);
  ProjectLockGuard targetLock(project, QZLOCK_MODIFY);
  QZEVENT* copy = nullptr;
  HRESULT hr = Event_CopyToTrack(project, track, event, &copy);
  if (FAILED(hr)) {
    // A failed copy can still have handed back an event, which is deleted so that none is left on
    // the track.
    if (copy) Track_DeleteEvent(project, copy, 0);
    return hr;
  }
  Event_Move(project, copy, start, nullptr, FALSE);
  // The identity comes from the target project, so the copy is not taken for its source.
  copy->identity = Project_NewEventIdentity(project, copy->type);
  copy->groupCount = 0;
  copy->revision = 1;  // a new event, also after the move
  *newEvent = copy;
  return hr;
}

HRESULT Project_DeleteObjects(QZPROJECT* project, const tQZLIST* objects) {
  if (!project || !objects) return E_POINTER;
  const bool pause = !Project_IsDetached(project);
  // The pause encloses the whole locked block, and the cache resumes only after the lock is
  // released.
  if (pause) VideoCache_Pause();
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    std::unordered_set<void*> seen;  // an object listed twice is handled once
    for (int i = 0; i < objects->count; ++i) {
      void* object = *QzList_Item<void*>(objects, i);
      if (!object || !seen.insert(object).second) continue;
      // Tracks and events both begin with a 32-bit tag, which is read before the pointer is cast.
      // Objects with another tag are passed over.
      const uint32_t tag = *static_cast<uint32_t*>(object);
      if (tag == QZTRACK_TAG) {
        auto* track = static_cast<QZTRACK*>(object);
        if (!(track->flags & QZTRACK_F_LOCKED)) Project_RemoveTrack(project, track, 0);
      } else if (tag == QZEVENT_TAG) {
        auto* event = static_cast<QZEVENT*>(object);
        // An event that is on no track is left alone.
        if (!IsExempt(event) && event->track) Track_DeleteEvent(project, event, 0);
      }
    }
  }
  if (pause) VideoCache_Resume();
  return S_OK;
}
