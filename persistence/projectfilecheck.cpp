/*
 * Tests event records by their own values and, for a whole project, removes those that fail. The
 * project pass works in three stages whose order matters: deleting events can leave group entries
 * naming nothing, and dropping entries changes how many groups hold an event, so the counts are
 * settled last. The single-event test is the one the project pass uses, so both give the same
 * verdict on an event. The start-order test stands apart: it reads the tracks and changes nothing.
 */
#include "persistence/projectfilecheck.h"

#include <cstdint>
#include <unordered_map>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/lifecycle/eventfree.h"

namespace {

// The latest time an event may end: far beyond any production, short of overflow.
constexpr int64_t kLatestEnd = INT64_MAX / 4;

int TrackCount(const QZPROJECT* project) { return project->tracks ? project->tracks->count : 0; }
QZTRACK* TrackAt(const QZPROJECT* project, int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
int EventCount(const QZTRACK* track) { return track->events ? track->events->count : 0; }
QZEVENT* EventAt(const QZTRACK* track, int i) { return *QzList_Item<QZEVENT*>(track->events, i); }

// Point times run from 0 to the event's length, both ends included, and may repeat but not go
// back. With a length of 100, times 0, 40, 40, 100 pass, while 0, 60, 40 fails at the third point.
bool PointsFit(const QZEVENT* e) {
  for (int k = 0; k < EnvelopeList_Count(&e->envelopes); ++k) {
    const Envelope* envelope = EnvelopeList_At(&e->envelopes, k);
    if (!envelope) continue;
    const tQZENVELOPE_PT* points = Envelope_Points(envelope);
    for (int p = 0; p < Envelope_PointCount(envelope); ++p)
      if (points[p].time < 0 || points[p].time > e->length || (p > 0 && points[p].time < points[p - 1].time))
        return false;
  }
  return true;
}

bool TakesFit(const QZEVENT* e) {
  // The model keeps a take list only for two takes or more, or for one beside no active take.
  if (e->takes && !(e->takes->count >= 2 || (e->takes->count == 1 && !e->activeTake))) return false;
  for (int k = 0; k < Event_GetTakeCount(e); ++k) {
    const QZTAKE* take = Event_GetTake(e, k);
    // A take must point back at the event that lists it; an offset or length of zero is accepted.
    if (!take || take->event != e || take->offset < 0 || take->length < 0) return false;
  }
  return true;
}

// Whether an event could have been made by the model.
bool Possible(const QZEVENT* e) {
  // The bound is subtracted rather than added, so huge stored values cannot overflow. A length
  // above kLatestEnd makes the right side negative, and every start of 0 or more is then refused.
  if (e->length <= 0 || e->start < 0 || e->start > kLatestEnd - e->length) return false;
  // The fades may meet but not overlap: with a length of 100 and a fade-out of 30, a fade-in of 70
  // passes and 71 fails.
  if (e->fade.fadeIn < 0 || e->fade.fadeOut < 0 || e->fade.fadeIn > e->length - e->fade.fadeOut) return false;
  // An event's envelopes span the event.
  if (EnvelopeList_Count(&e->envelopes) > 0 && (e->envelopes.start != e->start || e->envelopes.length != e->length))
    return false;
  return PointsFit(e) && TakesFit(e);
}

QZEVENT* FindEvent(const QZPROJECT* project, int64_t identity) {
  return Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
}

}  // namespace

bool ProjectFile_IsPossibleEvent(const QZEVENT* event) { return event && Possible(event); }

namespace {

bool InStartOrder(const QZTRACK* track) {
  if (!track) return true;
  // Equal starts count as ordered, and a track with fewer than two events passes at once.
  for (int i = 1; i < EventCount(track); ++i)
    if (EventAt(track, i - 1)->start > EventAt(track, i)->start) return false;
  return true;
}

}  // namespace

bool ProjectFile_EventsInStartOrder(const QZPROJECT* project) {
  if (!project) return true;
  for (int t = 0; t < TrackCount(project); ++t)
    if (!InStartOrder(TrackAt(project, t))) return false;
  return InStartOrder(project->videoBusTrack);
}

HRESULT ProjectFile_LeaveOutImpossibleRecords(QZPROJECT* project, BOOL trackDropped, ProjectFileLeftOut* leftOut) {
  if (!project || !leftOut) return E_POINTER;
  *leftOut = ProjectFileLeftOut{};
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int t = 0; t < TrackCount(project); ++t) {
    QZTRACK* track = TrackAt(project, t);
    // Walks from the end, so a deletion does not shift the events still to be looked at.
    for (int i = EventCount(track) - 1; i >= 0; --i) {
      if (Possible(EventAt(track, i))) continue;
      HRESULT hr = Track_DeleteEventAt(project, track, i, 0, FALSE);
      if (FAILED(hr)) return hr;
      ++leftOut->events;
    }
  }
  // Group entries: each names an event of the project; a group left empty goes.
  for (int g = Project_CountEventGroups(project) - 1; g >= 0; --g) {
    QZEVENTGROUP* group = Project_GetEventGroup(project, g);
    // A group without a member list starts at -1, skips the loop and is deleted below.
    for (int m = group->members ? group->members->count - 1 : -1; m >= 0; --m) {
      if (FindEvent(project, *QzList_Item<int64_t>(group->members, m))) continue;
      QzList_DeleteList(group->members, m, 1, 0);
      // The entry is removed either way; a dropped track only keeps it out of the damage count.
      if (!trackDropped) ++leftOut->groupMembers;
    }
    if (!group->members || group->members->count == 0) Project_DeleteEventGroup(project, group);
  }
  // An event counts the groups that hold it.
  std::unordered_map<int64_t, int> held;
  try {
    for (int g = 0; g < Project_CountEventGroups(project); ++g) {
      const QZEVENTGROUP* group = Project_GetEventGroup(project, g);
      for (int m = 0; group->members && m < group->members->count; ++m) ++held[*QzList_Item<int64_t>(group->members, m)];
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (int t = 0; t < TrackCount(project); ++t) {
    QZTRACK* track = TrackAt(project, t);
    for (int i = 0; i < EventCount(track); ++i) {
      QZEVENT* event = EventAt(track, i);
      // An event missing from the map is in no group, so its count becomes 0. A stored 3 with two
      // entries found becomes 2 and adds one to groupCounts.
      const auto found = held.find(event->identity);
      const int count = found == held.end() ? 0 : found->second;
      if (event->groupCount == count) continue;
      event->groupCount = count;
      ++leftOut->groupCounts;
    }
  }
  return S_OK;
}
