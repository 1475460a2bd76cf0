// Undo records of tracks and their events: the whole track ("trak"), its
// header, type data, envelopes and audio FX graph, one event ("tkev"), every
// event of a track ("tkls") and every track ("tkli").
#include <cstring>
#include <vector>

#include "framework/streampeek.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "model/edit/trackremoval.h"
#include "model/storage/graphrestore.h"
#include "model/mixer/trackfx.h"
#include "model/storage/envelopestream.h"
#include "model/storage/eventstream.h"
#include "model/storage/persistbykind.h"
#include "model/storage/trackstream.h"
#include "persistence/undobuffer.h"
#include "persistence/undochainids.h"
#include "persistence/projectfilecheck.h"
#include "persistence/undorecords.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"

// Turns a record's track key into a track. The video bus key is tested before the range check
// because it is a marker and not a position in the list. With three tracks, indexes 0 to 2 are
// found and 3 gives nullptr. The project keeps ownership of the result.
QZTRACK* UndoRecords_TrackAt(QZPROJECT* project, uint32_t index) {
  if (!project) return nullptr;
  if (index == kUndoVideoBusTrackKey) return project->videoBusTrack;
  if (!project->tracks || index >= static_cast<uint32_t>(project->tracks->count)) return nullptr;
  return *QzList_Item<QZTRACK*>(project->tracks, static_cast<int>(index));
}

// The reverse of UndoRecords_TrackAt: the result, cast to uint32_t, can serve as key[0]. The video
// bus track comes back as its marker key, and a null project or track gives -1.
int32_t UndoRecords_TrackIndex(QZPROJECT* project, const QZTRACK* track) {
  if (!project || !track) return -1;
  if (track == project->videoBusTrack) return static_cast<int32_t>(kUndoVideoBusTrackKey);
  if (!project->tracks) return -1;
  return QzList_FindSpecificItemRange(project->tracks, 0, -1, track);
}

// Looks up an event by the keys of its record: key[1] is the position it was last known at, key[2]
// and key[3] the halves of its identity. The position is tried first and the whole list is scanned
// only if that fails. When nothing matches, *index is -1 and the result nullptr.
QZEVENT* UndoRecords_EventOf(QZTRACK* track, const UndoItemHeader& item, int* index) {
  if (index) *index = -1;
  if (!track || !track->events) return nullptr;
  const tQZLIST* events = track->events;
  // key[3] is the high half and key[2] the low one: key[3] = 1 and key[2] = 5 give 0x100000005.
  // The shift is done unsigned and in 64 bits so the high half is not lost.
  const int64_t identity = static_cast<int64_t>(static_cast<uint64_t>(item.key[3]) << 32 | item.key[2]);
  const int hint = static_cast<int>(item.key[1]);
  auto at = [&](int i) { return *QzList_Item<QZEVENT*>(events, i); };
  // The position counts only if the event there has the wanted identity, or if the record has none
  // (0). For identities 7, 9, 4 and a search for 9 with position 2, the event found there is 4, so
  // the scan below answers with index 1.
  if (hint >= 0 && hint < events->count && (identity == 0 || at(hint)->identity == identity)) {
    if (index) *index = hint;
    return at(hint);
  }
  // Without an identity the position was the only clue. Scanning for 0 would pick the first event
  // that happens to have no identity.
  if (identity == 0) return nullptr;
  for (int i = 0; i < events->count; ++i)
    if (at(i)->identity == identity) {
      if (index) *index = i;
      return at(i);
    }
  return nullptr;
}

namespace {

QZPROJECT* ProjectOf(UndoStore* store) { return store->project; }

QZTRACK* TrackOf(UndoStore* store, const UndoItemHeader& item) { return UndoRecords_TrackAt(ProjectOf(store), item.key[0]); }

// Takes a track out of the project and frees it: undoing its creation.
HRESULT RemoveAndDestroyTrack(QZPROJECT* project, QZTRACK* track) {
  // A successful removal may leave the track in removedTracks. It is destroyed only if it is found
  // there, and its entry is deleted first so that the list never holds a pointer to a freed track.
  HRESULT hr = Project_RemoveTrack(project, track, 0);
  if (FAILED(hr)) return hr;
  const int kept = project->removedTracks ? QzList_FindSpecificItemRange(project->removedTracks, 0, -1, track) : -1;
  if (kept >= 0) {
    QzList_DeleteList(project->removedTracks, kept, 1, 0);
    Track_Destroy(project, track);
  }
  return S_OK;
}

// ---- "trak": the whole track when it is about to be removed (after its chains' ids) ----

HRESULT WriteTrack(UndoStore* store, UndoItemHeader* item, IStream* out) {
  // Only a removal needs the track's contents. Undoing a creation needs just the index in key[0],
  // so that record carries no payload.
  if (item->subKind != kUndoRemoved) return S_FALSE;
  QZTRACK* track = TrackOf(store, *item);
  if (!track) return E_INVALIDARG;
  // The chain ids come before the track record because RestoreTrack has to read them in that
  // order.
  HRESULT hr = UndoChainIds_WriteWholeTrack(track, out);
  return FAILED(hr) ? hr : Track_PersistRecord(track, out, QZTRACK_PLACE_AT_INDEX, TRUE);
}

// The subkind decides the direction: an added track is removed and destroyed, a removed one is
// read back in at its old index, and any other subkind changes nothing and succeeds.
HRESULT RestoreTrack(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = ProjectOf(store);
  if (item.subKind == kUndoAdded) {
    QZTRACK* track = TrackOf(store, item);
    if (!track || item.key[0] == kUndoVideoBusTrackKey) return E_INVALIDARG;
    return RemoveAndDestroyTrack(project, track);
  }
  if (item.subKind != kUndoRemoved) return S_OK;
  // An index equal to the count is allowed, since the removed track may have been the last. With
  // two tracks left, key[0] = 2 puts it at the end, while 3 is refused.
  if (!project->tracks || item.key[0] > static_cast<uint32_t>(project->tracks->count)) return E_INVALIDARG;
  UndoTrackChainIds ids;
  HRESULT hr = UndoChainIds_ReadWholeTrack(in, &ids);
  QZTRACK* track = nullptr;
  if (SUCCEEDED(hr)) hr = Track_LoadRecord(in, TRUE, project, nullptr, static_cast<int>(item.key[0]), nullptr, &track);
  // The ids can only be given back now, because the track they belong to does not exist until the
  // load has made it.
  if (SUCCEEDED(hr)) UndoChainIds_ApplyWholeTrack(track, ids);
  return hr;
}

// ---- "tkhd": the track without its events ----

HRESULT WriteTrackHeader(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZTRACK* track = TrackOf(store, *item);
  if (!track) return E_INVALIDARG;
  return Track_PersistRecord(track, out, QZTRACK_PLACE_AT_INDEX, FALSE);
}

HRESULT RestoreTrackHeader(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = ProjectOf(store);
  // The header is loaded over an existing track, so one has to stand at this index. Passing this
  // test also proves that project->tracks is not null, which the next call relies on.
  if (!TrackOf(store, item) || item.key[0] == kUndoVideoBusTrackKey) return E_INVALIDARG;
  return Track_LoadRecord(in, FALSE, project, nullptr, static_cast<int>(item.key[0]), project->tracks);
}

// ---- "tkev": one event, found by its identity, put back at its position ----
// (its chains' ids before the record, given back once it is read)

HRESULT WriteEvent(UndoStore* store, UndoItemHeader* item, IStream* out) {
  int index = -1;
  QZEVENT* event = UndoRecords_EventOf(TrackOf(store, *item), *item, &index);
  if (!event) return E_INVALIDARG;
  // The position is stored as it is now, in case the event was found by its identity away from the
  // old hint. RestoreEvent uses this value as the place to move the event back to.
  item->key[1] = static_cast<uint32_t>(index);
  HRESULT hr = UndoChainIds_WriteEvent(event, out);
  return FAILED(hr) ? hr : Event_PersistRecord(event, out, TRUE);
}

HRESULT RestoreEvent(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = ProjectOf(store);
  QZTRACK* track = TrackOf(store, item);
  int index = -1;
  // The event has to be in the track already: this restores its contents and place and does not
  // bring back a deleted event. The index found here is where the record is loaded.
  if (!UndoRecords_EventOf(track, item, &index)) return E_INVALIDARG;
  UndoOwnerChainIds ids;
  HRESULT hr = UndoChainIds_ReadEvent(in, &ids);
  if (FAILED(hr)) return hr;
  QZEVENT* event = nullptr;
  hr = Event_LoadRecord(in, TRUE, project, track, index, &event, nullptr);
  if (FAILED(hr)) return hr;
  // The record is of the event its keys name (its writer stored the same
  // identity twice): a damaged copy in the payload does not hide the event.
  const int64_t identity = static_cast<int64_t>(static_cast<uint64_t>(item.key[3]) << 32 | item.key[2]);
  if (event && identity != 0) event->identity = identity;
  // An event no edit could have made is damage (the step is then put back).
  if (!ProjectFile_IsPossibleEvent(event)) return QZ_E_SHORTRECORD;
  UndoChainIds_ApplyEvent(event, ids);
  // Back to the place it had when it was recorded: applying a step's records
  // in reverse passes through the same list orders the edit made.
  const int count = track->events->count;
  // The track may have fewer events now than when the record was made, so the place is limited to
  // the last one: a recorded position of 5 in a list of four becomes 3.
  const int target = static_cast<int>(item.key[1]) < count ? static_cast<int>(item.key[1]) : count - 1;
  if (target != index) {
    // The guard's scope covers the move alone, so it has ended before the event graphs are
    // restored below.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    QzList_MoveRange(track->events, index, target, 1);
  }
  if (track->type == QZTRACK_AUDIO) Track_RestoreEventGraphs(track->events, project);
  Track_MarkEventsChanged(track);
  return S_OK;
}

// ---- "tkls": every event of a track, each after its chains' ids ----

HRESULT WriteEventList(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZTRACK* track = TrackOf(store, *item);
  if (!track || !track->events) return E_INVALIDARG;
  // The payload has no count of its own. RestoreEventList reads exactly key[1] events, so this
  // must match what the loop writes.
  item->key[1] = static_cast<uint32_t>(track->events->count);
  HRESULT hr = S_OK;
  for (int i = 0; i < track->events->count && SUCCEEDED(hr); ++i) {
    const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    hr = UndoChainIds_WriteEvent(event, out);
    if (SUCCEEDED(hr)) hr = Event_PersistRecord(event, out, TRUE);
  }
  return hr;
}

// Replaces the whole event list: deletes what the track has, then reads the recorded events one by
// one. The first failure stops the reading and skips the later steps, with the old events already
// deleted.
HRESULT RestoreEventList(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = ProjectOf(store);
  QZTRACK* track = TrackOf(store, item);
  if (!track || !track->events) return E_INVALIDARG;
  HRESULT hr = Track_DeleteAllEvents(project, track);
  std::vector<QZEVENT*> recorded;
  for (uint32_t i = 0; i < item.key[1] && SUCCEEDED(hr); ++i) {
    UndoOwnerChainIds ids;
    hr = UndoChainIds_ReadEvent(in, &ids);
    QZEVENT* event = nullptr;
    // The index -1 asks for no particular place, so the order of reading is kept separately in
    // recorded.
    if (SUCCEEDED(hr)) hr = Event_LoadRecord(in, TRUE, project, track, -1, &event, nullptr);
    if (SUCCEEDED(hr) && event) recorded.push_back(event);
    if (SUCCEEDED(hr) && !ProjectFile_IsPossibleEvent(event)) hr = QZ_E_SHORTRECORD;
    if (SUCCEEDED(hr)) UndoChainIds_ApplyEvent(event, ids);
  }
  // Puts the events in the order they were read, but only if those read account for the whole
  // list. If the counts differ, the order left by the loads stays and the restore goes on.
  if (SUCCEEDED(hr) && recorded.size() == static_cast<size_t>(track->events->count))
    hr = Track_PlaceEventsAsRead(track, recorded.data(), static_cast<int>(recorded.size()));
  if (SUCCEEDED(hr) && track->type == QZTRACK_AUDIO) Track_RestoreEventGraphs(track->events, project);
  if (SUCCEEDED(hr)) Track_MarkEventsChanged(track);
  // Folds other success codes, such as S_FALSE, into S_OK.
  return FAILED(hr) ? hr : S_OK;
}

// ---- "tkau", "tkvh": the type data of a track (after the track's change counter
// and, for a video track, its chains' ids) ----

int TypeDataKind(const QZTRACK* track) {
  // Every type other than video counts as audio. Writer and restorer both choose through this
  // function, so they agree as long as the track's type is the same.
  return track->type == QZTRACK_VIDEO ? kModelVideoTrackSettings : kModelAudioTrackSettings;
}

HRESULT WriteTypeData(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZTRACK* track = TrackOf(store, *item);
  if (!track) return E_INVALIDARG;
  const bool video = track->type == QZTRACK_VIDEO;
  const void* settings = video ? static_cast<const void*>(&track->video) : static_cast<const void*>(&track->audio);
  // The payload is the 4-byte change counter, the chain ids for a video track only, then the
  // settings. RestoreTypeData reads in the same order.
  HRESULT hr = Stream_WriteAll(out, &track->revision, sizeof(track->revision));
  if (SUCCEEDED(hr) && video) hr = UndoChainIds_WriteTrack(track, out);
  return FAILED(hr) ? hr : Model_PersistObject(settings, TypeDataKind(track), track, out, TRUE, nullptr);
}

HRESULT RestoreTypeData(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZTRACK* track = TrackOf(store, item);
  if (!track) return E_INVALIDARG;
  // The payload does not say whether chain ids are in it; the present type of the track decides.
  // If the type differed from the time of writing, the reading would go out of step.
  const bool video = track->type == QZTRACK_VIDEO;
  int32_t revision = 0;
  HRESULT hr = Stream_ReadExact(in, &revision, sizeof(revision), QZ_E_SHORTRECORD);
  UndoOwnerChainIds ids;
  if (SUCCEEDED(hr) && video) hr = UndoChainIds_ReadTrack(in, &ids);
  if (SUCCEEDED(hr)) hr = Model_LoadObject(TypeDataKind(track), ProjectOf(store), track, 0, in, TRUE, nullptr);
  if (SUCCEEDED(hr) && video) UndoChainIds_ApplyTrack(track, ids);
  // The change counter goes back with the settings it counted (a stored 0 reads as 1).
  if (SUCCEEDED(hr)) track->revision = revision > 0 ? revision : 1;
  return hr;
}

// ---- "tkes": the track's envelopes ----

HRESULT WriteEnvelopes(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZTRACK* track = TrackOf(store, *item);
  if (!track) return E_INVALIDARG;
  return EnvelopeList_Persist(&track->envelopes, out, TRUE);
}

HRESULT RestoreEnvelopes(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZTRACK* track = TrackOf(store, item);
  if (!track) return E_INVALIDARG;
  // Emptied first so that the recorded envelopes replace the present ones. A load that fails
  // afterwards leaves the former envelopes cleared.
  EnvelopeList_Clear(&track->envelopes);
  return EnvelopeList_Load(in, TRUE, ProjectOf(store), &track->envelopes, track);
}

// ---- "tkfl": the audio FX graph of a track ----

HRESULT WriteFxGraph(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZTRACK* track = TrackOf(store, *item);
  if (!track) return E_INVALIDARG;
  // The track is asked whether it has a chain before the chain is fetched. Without one the payload
  // stays empty, which RestoreFxGraph takes to mean that there was no graph.
  if (track->type != QZTRACK_AUDIO || !Track_HasAudioFxChain(track)) return S_FALSE;
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  if (!graph) return S_FALSE;
  item->key[1] = static_cast<uint32_t>(Track_GetAudioFxCount(track));
  HRESULT hr = Model_PersistObject(graph, kModelTrackAudioGraph, track, out, TRUE, nullptr);
  // Gives up the reference taken above. It comes before the return and does not depend on hr, so a
  // failed write does not leak the graph.
  graph->Release();
  return hr;
}

HRESULT RestoreFxGraph(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  QZTRACK* track = TrackOf(store, item);
  if (!track) return E_INVALIDARG;
  if (track->type != QZTRACK_AUDIO) return S_OK;
  // Nothing was recorded because the track had no graph, so undoing has to take away one added
  // since. Loading from an empty stream could not do that.
  if (payloadBytes == 0) return Track_SetAudioFxGraph(track, nullptr);
  return Model_LoadObject(kModelTrackAudioGraph, ProjectOf(store), track, 0, in, TRUE, nullptr);
}

// ---- "tkli": every track, each after its chains' ids ----

HRESULT WriteTrackList(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZPROJECT* project = ProjectOf(store);
  if (!project->tracks) return E_INVALIDARG;
  // In this record key[0] holds the number of tracks and not an index, so it must not be passed to
  // TrackOf.
  item->key[0] = static_cast<uint32_t>(project->tracks->count);
  HRESULT hr = S_OK;
  for (int i = 0; i < project->tracks->count && SUCCEEDED(hr); ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    hr = UndoChainIds_WriteWholeTrack(track, out);
    if (SUCCEEDED(hr)) hr = Track_PersistRecord(track, out, QZTRACK_PLACE_AT_INDEX, TRUE);
  }
  return hr;
}

HRESULT RestoreTrackList(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = ProjectOf(store);
  if (!project->tracks) return E_INVALIDARG;
  HRESULT hr = S_OK;
  // Takes tracks off the end, so those before them keep their positions. The loop relies on each
  // successful removal shortening the list, and a failure ends it.
  while (project->tracks->count > 0 && SUCCEEDED(hr))
    hr = RemoveAndDestroyTrack(project, *QzList_Item<QZTRACK*>(project->tracks, project->tracks->count - 1));
  for (uint32_t i = 0; i < item.key[0] && SUCCEEDED(hr); ++i) {
    UndoTrackChainIds ids;
    hr = UndoChainIds_ReadWholeTrack(in, &ids);
    QZTRACK* track = nullptr;
    // Each track is loaded at its own loop index, so the rebuilt list has the order in which it
    // was written: 0, 1, 2 and so on.
    if (SUCCEEDED(hr)) hr = Track_LoadRecord(in, TRUE, project, nullptr, static_cast<int>(i), nullptr, &track);
    if (SUCCEEDED(hr)) UndoChainIds_ApplyWholeTrack(track, ids);
  }
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

// kTagTrackAudio and kTagTrackVideo share one pair of functions, which tell the two apart by the
// track's type and not by the tag. kTagTrack is the only row here whose last value is TRUE.
const UndoRecordTag kUndoTrackRecordKinds[] = {
    {kTagTrack, WriteTrack, RestoreTrack, 0x8006, TRUE},
    {kTagTrackHeader, WriteTrackHeader, RestoreTrackHeader, 0x4, FALSE},
    {kTagTrackEvent, WriteEvent, RestoreEvent, 0x100002, FALSE},
    {kTagTrackEvents, WriteEventList, RestoreEventList, 0x2, FALSE},
    {kTagTrackFxGraph, WriteFxGraph, RestoreFxGraph, 0x800, FALSE},
    {kTagTrackAudio, WriteTypeData, RestoreTypeData, 0x10004, FALSE},
    {kTagTrackEnvelopes, WriteEnvelopes, RestoreEnvelopes, 0x11000, FALSE},
    {kTagTrackVideo, WriteTypeData, RestoreTypeData, 0x8004, FALSE},
    {kTagTrackList, WriteTrackList, RestoreTrackList, 0x8006, FALSE},
};
const int kUndoTrackRecordKindCount = sizeof(kUndoTrackRecordKinds) / sizeof(kUndoTrackRecordKinds[0]);
