/*
 * Tells scripts how far an event is out of step with its partner and brings it back.
 * ScriptEventSync_Call answers the reads; those of the offset and partner first go through
 * RefreshSync, so a read can run the project's length update. SyncWithGroupedMedia refreshes in
 * the same way, filters the candidates with TakesSync, then opens one change over all the tracks
 * concerned, edits the events and marks those tracks. It alone sets *changed.
 */
#include "scripting/objects/eventsync.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "kernel/vocabulary/refreshflags.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/takeedit.h"
#include "scripting/objectkeys.h"

namespace {

// Kept without gaps and in step with the member table, whose size gives ScriptEventSync_Owns its
// range.
enum : DISPID {
  kInnerOffset = kScriptEventSyncFirstId,
  kSyncOffset,
  kSyncPartner,
  kSyncPartnerTrack,
  kSyncWithGroupedMedia,
};

constexpr ScriptMember kSyncMembers[] = {
    {L"InnerOffset", kInnerOffset},         {L"SyncOffset", kSyncOffset},
    {L"SyncPartner", kSyncPartner},         {L"SyncPartnerTrack", kSyncPartnerTrack},
    {L"SyncWithGroupedMedia", kSyncWithGroupedMedia},
};

// An event the sync pass left out of its offsets.
constexpr uint32_t kSyncExcludedBit = 0x8;

// The two flag words are combined first, so a lock bit in either one counts.
bool SyncLocked(const QZEVENT* e) { return ((e->flags | e->flags2) & QZEVENT_F_LOCKED) != 0; }
// Also guards the code that follows: once this holds, TakesSync and the media shift can use
// activeTake and its media without a null test.
bool SyncOnline(const QZEVENT* e) {
  return e->activeTake && e->activeTake->media && !(e->activeTake->media->flags & QZMEDIA_F_OFFLINE);
}

// The sync data are those of the last pass: a changed track's are brought up to date first.
void RefreshSync(QZPROJECT* project, const QZTRACK* track) {
  // On a track that is not dirty the stored offsets are used as they are, with no new pass.
  if (track->flags & QZTRACK_F_DIRTY) Project_UpdateLength(project, FALSE, FALSE);
}

// The partner event the sync pass named (of either type), searched in every track.
QZEVENT* FindPartner(const QZPROJECT* project, const QZEVENT* event) {
  // A partner identity of 0 means the event has none.
  if (!event->syncPartner || !project->tracks) return nullptr;
  for (int t = 0; t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; track && track->events && i < track->events->count; ++i) {
      QZEVENT* other = *QzList_Item<QZEVENT*>(track->events, i);
      if (other && other != event && other->identity == event->syncPartner) return other;
    }
  }
  return nullptr;
}

// The selected events of every track.
std::vector<QZEVENT*> SelectedEvents(const QZPROJECT* project) {
  // Holds pointers to events the tracks' lists keep, in track order; nothing here is owned.
  std::vector<QZEVENT*> selected;
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; track && track->events && i < track->events->count; ++i) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (event && (event->flags & QZEVENT_F_SELECTED)) selected.push_back(event);
    }
  }
  return selected;
}

// An event takes the sync when it is out of step and may move; one of
// another type than the named event stays when its partner moves with it.
bool TakesSync(const QZEVENT* event, const std::vector<QZEVENT*>& events, int targetType) {
  // Locked, not computed, excluded, already in step, or without online media: any one of these
  // keeps the event where it is.
  if (SyncLocked(event) || !(event->flags2 & QZEVENT_F2_SYNC_COMPUTED) || (event->flags2 & kSyncExcludedBit) ||
      event->syncOffset == 0 || !SyncOnline(event))
    return false;
  if (event->type == targetType) return true;
  // Only one of a pair should move, as each offset alone closes the gap. Take a video event at 100
  // with offset 10 and its audio partner at 90 with offset -10: moving both gives 90 and 100,
  // still 10 apart. The link is checked both ways, since either event may name the other.
  for (const QZEVENT* other : events) {
    if (other == event) continue;
    if (event->syncPartner && other->identity == event->syncPartner) return false;
    if (other->type != event->type && other->activeTake && other->activeTake->media == event->activeTake->media &&
        other->syncPartner == event->identity)
      return false;
  }
  return true;
}

// SyncWithGroupedMedia(track, event, useSelection, shiftMedia): the event
// (or the selected events) moved back by its sync offset, or the media
// inside it shifted by it; S_FALSE when none was out of step.
HRESULT SyncWithGroupedMedia(const ScriptEventKey& key, const ScriptArgs& args, bool* changed) {
  // With both arguments left out, the named event alone is moved.
  bool useSelection = false, shiftMedia = false;
  HRESULT hr = S_OK;
  if (args.Has(2)) hr = args.Bool(2, &useSelection);
  if (SUCCEEDED(hr) && args.Has(3)) hr = args.Bool(3, &shiftMedia);
  if (FAILED(hr)) return hr;
  // Must come before the filtering, because TakesSync reads the computed bit and the offsets this
  // updates.
  RefreshSync(key.project, key.track);
  std::vector<QZEVENT*> events = useSelection ? SelectedEvents(key.project) : std::vector<QZEVENT*>{key.event};
  std::vector<QZEVENT*> moving;
  // An event that would land before 0 is left out: start 300 with offset 500 gives -200. Shifting
  // the media leaves the start alone, so that limit does not apply there.
  for (QZEVENT* event : events)
    if (TakesSync(event, events, key.event->type) && (shiftMedia || event->start - event->syncOffset >= 0))
      moving.push_back(event);
  // Returns before a change is opened, so *changed stays false.
  if (moving.empty()) return S_FALSE;
  ScriptEventsChange change(moving.front()->track);
  if (FAILED(change.Result())) return change.Result();
  std::vector<QZTRACK*> tracks;
  for (QZEVENT* event : moving)
    if (std::find(tracks.begin(), tracks.end(), event->track) == tracks.end()) tracks.push_back(event->track);
  // Starts at 1 because tracks[0] is the first moving event's track, on which the change was
  // opened.
  for (size_t i = 1; i < tracks.size(); ++i) change.Also(tracks[i]);
  for (QZEVENT* event : moving) {
    if (shiftMedia) {
      // The event stays in place and its take starts elsewhere in the media with the same length:
      // take offset 2000 and sync offset 500 give 2500.
      int64_t offset = event->activeTake->offset + event->syncOffset;
      int64_t length = event->activeTake->length;
      hr = Event_SetTakeRange(event, event->activeTake, &offset, &length);
    } else {
      hr = Event_Move(change.Project(), event, event->start - event->syncOffset, nullptr, FALSE);
    }
    if (FAILED(hr)) break;
    *changed = true;
  }
  // Runs after a failure too, since events before the failing one have already been edited. The
  // error is then returned with *changed true.
  for (QZTRACK* track : tracks) ScriptKey_MarkEventsChanged(change.Project(), track, QZCHANGE_EVENT_CONTENT);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

const ScriptMember* ScriptEventSync_Members(int* count) {
  *count = static_cast<int>(std::size(kSyncMembers));
  return kSyncMembers;
}

bool ScriptEventSync_Owns(DISPID id) {
  return id >= kScriptEventSyncFirstId && id < kScriptEventSyncFirstId + static_cast<DISPID>(std::size(kSyncMembers));
}

HRESULT ScriptEventSync_Call(const ScriptEventKey& key, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result,
                             bool* changed) {
  *changed = false;
  const bool put = flags == DISPATCH_PROPERTYPUT;
  // The inner offset is the only one of these members a script can assign.
  if (put && id != kInnerOffset) return DISP_E_MEMBERNOTFOUND;
  QZEVENT* event = key.event;
  switch (id) {
    case kInnerOffset: {
      if (!put) return ScriptResult_Int64(result, event->snapOffset);
      // With an event length of 1000, a given 1500 is stored as 1000 and -5 as 0.
      int64_t offset = 0;
      const HRESULT hr = args.Int64(2, &offset);
      if (FAILED(hr)) return hr;
      ScriptEventsChange change(key.track);
      if (FAILED(change.Result())) return change.Result();
      // Kept within the event; the place marks nothing changed (nothing plays differently).
      event->snapOffset = std::clamp<int64_t>(offset, 0, event->length);
      return S_OK;
    }
    case kSyncOffset:
      RefreshSync(key.project, key.track);
      return ScriptResult_Int64(result, event->syncOffset);
    case kSyncPartner:
    case kSyncPartnerTrack: {
      RefreshSync(key.project, key.track);
      const QZEVENT* partner = FindPartner(key.project, event);
      // Without a partner the track reads as -1 and the event as kScriptNoEvent, not as an error.
      if (id == kSyncPartnerTrack) return ScriptResult_Long(result, partner ? partner->track->id : -1);
      return ScriptResult_EventId(result, partner ? partner->identity : kScriptNoEvent);
    }
    case kSyncWithGroupedMedia:
      return SyncWithGroupedMedia(key, args, changed);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
