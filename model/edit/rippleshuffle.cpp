// Shuffling: moving an event into the place of another, the events between
// following, by a ripple that moves only events.
#include "kernel/text/qzlang.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/eventgroups.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/edit/ripple.h"
#include "model/core/track.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// The segment that covers the time: the last one starting at or before it.
const PlaybackSegment* SegmentAt(const QZTRACK* track, int64_t time) {
  const tQZLIST* segments = track->playbackSegments;
  if (!segments) return nullptr;
  const PlaybackSegment* found = nullptr;
  for (int i = 0; i < segments->count; ++i) {
    const auto* segment = QzList_Item<PlaybackSegment>(segments, i);
    if (segment->start > time) break;
    found = segment;
  }
  return found;
}

int64_t EndOf(const QZEVENT* event) { return event->start + event->length; }

// The other members of the event's first group, on tracks of the project.
std::vector<QZEVENT*> GroupPartners(QZPROJECT* project, const QZEVENT* event) {
  std::vector<QZEVENT*> partners;
  if (!event->groupCount) return partners;
  int position = 0;
  QZEVENTGROUP* group = Project_FindGroupOfEvent(project, &position, event);
  if (!group || !group->members) return partners;
  for (int m = 0; m < group->members->count; ++m) {
    const int64_t identity = *QzList_Item<int64_t>(group->members, m);
    if (identity == event->identity) continue;
    QZEVENT* partner = Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
    if (partner && partner->track && partner != event &&
        std::find(partners.begin(), partners.end(), partner) == partners.end())
      partners.push_back(partner);
  }
  return partners;
}

void ClearProjectEventMarks(QZPROJECT* project) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i)
    Track_ClearRippleEventMarks(*QzList_Item<QZTRACK*>(project->tracks, i));
}

}  // namespace

HRESULT Project_ShuffleEvent(QZPROJECT* project, QZEVENT* event, int64_t time, BOOL undo) {
  if (!project || !event) return E_POINTER;
  QZTRACK* track = event->track;
  if (!track || track->project != project || Track_IndexOfEvent(track, event) < 0) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  Track_UpdatePlaybackSegments(track, FALSE);
  const PlaybackSegment* at = SegmentAt(track, time);
  if (!at || !at->eventA || at->eventA == event) return 0;
  QZEVENT* target = at->eventA;

  // The body of the event: without the parts it shares with its neighbours.
  int64_t b0 = event->start, b1 = EndOf(event);
  if (const PlaybackSegment* head = SegmentAt(track, event->start + 1);
      head && head->eventA == event && head->eventB)
    b0 = EndOf(head->eventB);
  if (const PlaybackSegment* tail = SegmentAt(track, EndOf(event) - 1);
      tail && ((tail->eventB == event && tail->eventA) || (tail->eventA && tail->eventA != event && !tail->eventB)))
    b1 = tail->start;

  // Overlaps deeper than one crossfade can leave no body at all.
  if (b1 < b0) b1 = b0;

  int64_t newStart, rangeStart, delta, endLimit;
  if (target->start > event->start) {
    // A target that ends inside the event has no place after it to take.
    if (EndOf(target) <= EndOf(event)) return 0;
    newStart = EndOf(target) - event->length;
    // What follows the body closes the gap. Events that start inside the body
    // lie under the moved event, not after it: they stay where they are (moved
    // by the body's length they would land before it, or before 0 and be lost).
    rangeStart = b1;
    delta = -(b1 - b0);
    endLimit = target->start + 1;
  } else {
    newStart = target->start;
    rangeStart = target->start;
    delta = b1 - b0;
    endLimit = b1;
  }

  if (undo) UndoBegin(project, QZUNDO_OP_POST_EDIT_RIPPLE, QzGetString(nullptr, IDS_POST_EDIT_RIPPLE));
  ClearProjectEventMarks(project);
  HRESULT hr = Project_RecordRippleEdit(project, track, rangeStart, rangeStart, delta, FALSE, 0, TRUE);
  if (SUCCEEDED(hr)) hr = Project_AddRippleEvent(project, event);
  if (SUCCEEDED(hr)) {
    UndoRecordTrack(project, track, kUndoKindEventList, 0);
    const std::vector<QZEVENT*> partners = GroupPartners(project, event);
    event->flags2 |= QZEVENT_F2_RIPPLE_MOVES;
    for (QZEVENT* partner : partners) {
      UndoRecordTrack(project, partner->track, kUndoKindEventList, 0);
      partner->flags2 |= QZEVENT_F2_RIPPLE_MARKS;
    }
    Track_UpdatePlaybackSegments(track, FALSE);
    for (QZEVENT* partner : partners) Track_UpdatePlaybackSegments(partner->track, FALSE);

    const int64_t offset = newStart - event->start;
    Event_Move(project, event, newStart, nullptr, FALSE);
    for (QZEVENT* partner : partners) {
      if (FAILED(hr)) break;
      const int64_t start = partner->start + offset;
      Event_Move(project, partner, start < 0 ? 0 : start, nullptr, FALSE);
      hr = Project_AddRippleEvent(project, partner);
    }
  }
  if (SUCCEEDED(hr)) {
    Project_UpdateLength(project, FALSE, FALSE);
    ClearProjectEventMarks(project);
    RippleRunArgs args{project, -1,
                       QZRIPPLE_MODE_AFFECTED | QZRIPPLE_GROUPS | QZRIPPLE_FINISH | QZRIPPLE_EVENTS_ONLY, endLimit, 0};
    hr = Project_RunRipple(&args);
  }
  if (undo) {
    if (SUCCEEDED(hr)) UndoMarkModified(project);
    UndoEnd(project, FAILED(hr));
  }
  return FAILED(hr) ? hr : kEventShuffled;
}
