// Undo records of the project's lists and of event parts: the marker lists
// whole ("mkls", "cmls", "kmls", and "dmls" for the audio-CD layout) or one
// marker of them ("mark", "cmrk", "kmrk", "dmrk"), the event groups ("egls"), one media record ("med "), an
// event's video effect chain ("evfx") and video motion ("evvm"), and parts of its pan/crop ("evpc").
#include <cstdint>
#include <unordered_map>

#include "framework/streampeek.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/subclipmedia.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "model/core/motiondata.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/markerstreams.h"
#include "model/services/mediabins.h"
#include "model/storage/persistbykind.h"
#include "model/storage/subrecordstream.h"
#include "persistence/undochainids.h"
#include "persistence/undomediahold.h"
#include "persistence/undobuffer.h"
#include "persistence/undorecords.h"
#include "persistence/undoresults.h"

namespace {

QZPROJECT* UndoRecordsListsProjectOf(UndoStore* store) { return store->project; }

// ---- markers ----

tQZLIST* MarkerListOf(QZPROJECT* project, uint32_t tag) {
  switch (tag) {
    case kTagMarkers:
    case kTagMarker: return project->markers;
    case kTagCommandMarkers:
    case kTagCommandMarker: return project->commandMarkers;
    case kTagKeyframeMarkers:
    case kTagKeyframeMarker: return project->keyframeMarkers;
    case kTagCdMarkers:
    case kTagCdMarker: return project->cdTracks;
    default: return nullptr;
  }
}

_qzmarker* MarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }

HRESULT WriteMarkerList(UndoStore* store, UndoItemHeader* item, IStream* out) {
  const tQZLIST* list = MarkerListOf(UndoRecordsListsProjectOf(store), item->tag);
  item->key[0] = list ? static_cast<uint32_t>(list->count) : 0;
  HRESULT hr = S_OK;
  for (int i = 0; list && i < list->count && SUCCEEDED(hr); ++i)
    hr = MarkerStreams_Persist(MarkerAt(list, i), out);
  return hr;
}

HRESULT RestoreMarkerList(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = UndoRecordsListsProjectOf(store);
  tQZLIST* list = MarkerListOf(project, item.tag);
  if (!list) return item.key[0] == 0 ? S_OK : E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = _qzmarker::MarkerListDeleteAll(list);
  for (uint32_t i = 0; i < item.key[0] && SUCCEEDED(hr); ++i) hr = MarkerStreams_Load(in, list, -1);
  return FAILED(hr) ? hr : S_OK;
}

// One marker by its position; nothing for a position outside the list.
HRESULT WriteMarker(UndoStore* store, UndoItemHeader* item, IStream* out) {
  const tQZLIST* list = MarkerListOf(UndoRecordsListsProjectOf(store), item->tag);
  if (!list || item->key[0] >= static_cast<uint32_t>(list->count)) return S_FALSE;
  return MarkerStreams_Persist(MarkerAt(list, static_cast<int>(item->key[0])), out);
}

HRESULT RestoreMarker(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  QZPROJECT* project = UndoRecordsListsProjectOf(store);
  tQZLIST* list = MarkerListOf(project, item.tag);
  if (!list) return E_INVALIDARG;
  if (payloadBytes == 0) return S_OK;
  // Replaces the marker there, or appends past the end.
  if (item.key[0] > static_cast<uint32_t>(list->count)) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  return MarkerStreams_Load(in, list, static_cast<int>(item.key[0]));
}

// ---- "egls": every event group, each with its flags ----

HRESULT WriteGroups(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZPROJECT* project = UndoRecordsListsProjectOf(store);
  const int count = Project_CountEventGroups(project);
  item->key[0] = static_cast<uint32_t>(count);
  HRESULT hr = S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    const QZEVENTGROUP* group = Project_GetEventGroup(project, i);
    hr = EventGroup_Persist(group, out);
    if (SUCCEEDED(hr)) hr = Stream_WriteAll(out, &group->flags, sizeof(group->flags));
  }
  return hr;
}

HRESULT RestoreGroups(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZPROJECT* project = UndoRecordsListsProjectOf(store);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  Project_FreeEventGroups(project);
  HRESULT hr = Project_CreateEventGroupList(project);
  for (uint32_t i = 0; i < item.key[0] && SUCCEEDED(hr); ++i) {
    QZEVENTGROUP group{};
    hr = EventGroup_Load(in, &group);
    if (SUCCEEDED(hr)) hr = Stream_ReadExact(in, &group.flags, sizeof(group.flags), QZ_E_SHORTRECORD);
    const int32_t id = group.id;
    if (SUCCEEDED(hr)) hr = Project_AppendEventGroup(project, &group);
    // The group keeps the id it was recorded with: edits find groups by id.
    if (SUCCEEDED(hr)) Project_GetEventGroup(project, Project_CountEventGroups(project) - 1)->id = id;
    EventGroup_FreeMembers(&group);
  }
  // Freeing the groups counted their events out; the events count the groups
  // put back (events restored later bring their own counts along).
  std::unordered_map<int64_t, int32_t> entries;
  for (int g = 0; g < Project_CountEventGroups(project); ++g) {
    const QZEVENTGROUP* restored = Project_GetEventGroup(project, g);
    for (int i = 0; restored->members && i < restored->members->count; ++i)
      ++entries[QzList_Item<QZEVENTGROUPMEMBER>(restored->members, i)->identity];
  }
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      const auto it = entries.find(event->identity);
      event->groupCount = it == entries.end() ? 0 : it->second;
    }
  }
  return FAILED(hr) ? hr : S_OK;
}

// ---- "med ": one media record of the project's list, by id ----

// A removed record's second key: the uses the project's list gave it when it
// was recorded, with this bit set. The takes and sub-clips that used it were
// recorded before it and bring their own uses back after it; what is left is
// the list's own use of an imported file, which a sub-clip made in the pool
// never had. A key without the bit gives one use.
constexpr uint32_t kMediaUsesRecorded = 0x80000000u;
constexpr int kMediaUsesWithoutRecord = 1;

int RecordedUses(const UndoItemHeader& item) {
  if (!(item.key[1] & kMediaUsesRecorded)) return kMediaUsesWithoutRecord;
  return static_cast<int>(item.key[1] & ~kMediaUsesRecorded);
}

HRESULT WriteMedia(UndoStore* store, UndoItemHeader* item, IStream* out) {
  if (item->subKind == kUndoAdded) return S_FALSE;
  QZMEDIA* media = nullptr;
  const MediaList& list = UndoRecordsListsProjectOf(store)->mediaList;
  HRESULT hr = list.FindById(static_cast<int32_t>(item->key[0]), &media);
  if (FAILED(hr)) return hr;
  if (item->subKind == kUndoRemoved) {
    const int uses = list.GetRefCount(media);
    item->key[1] = kMediaUsesRecorded | static_cast<uint32_t>(uses > 0 ? uses : 0);
  }
  // The ids of its effects first, given back once the record is read.
  hr = UndoChainIds_WriteMedia(media, out);
  return FAILED(hr) ? hr : Media_Persist(media, out, nullptr, FALSE);
}

HRESULT RestoreMedia(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  QZPROJECT* project = UndoRecordsListsProjectOf(store);
  MediaList& list = project->mediaList;
  if (item.subKind == kUndoAdded) {
    QZMEDIA* media = nullptr;
    if (FAILED(list.FindById(static_cast<int32_t>(item.key[0]), &media))) return S_OK;  // already gone
    // A sub-clip gives back the use it holds on its source, so that a source
    // nothing else uses goes with the records added beside it.
    HRESULT hr = Media_ReleaseSubclipSource(media, &list);
    if (FAILED(hr) && hr != QZ_E_MEDIANOTFOUND) return hr;  // a source already gone holds nothing
    return list.ReleaseEntry(media);
  }
  if (payloadBytes == 0) return E_INVALIDARG;
  UndoOwnerChainIds ids;
  HRESULT hr = UndoChainIds_ReadMedia(in, &ids);
  if (FAILED(hr)) return hr;
  // The record is read back into the one the project holds: a record the
  // program-wide list does not share (a generated medium of a project opened
  // from its file) is the project's own, and a read into the program-wide
  // list would make another record beside it, leaving the project's as it was.
  MediaList* into = MediaList_GetGlobal();
  QZMEDIA* own = nullptr;
  if (SUCCEEDED(list.FindById(static_cast<int32_t>(item.key[0]), &own)) && own) {
    QZMEDIA* shared = nullptr;
    if (!into || FAILED(into->FindByPath(own->path, &shared)) || shared != own) into = &list;
  }
  QZMEDIA* media = nullptr;
  hr = Media_LoadFromStream(in, into, &media, TRUE, FALSE, 0);
  if (FAILED(hr)) return hr;
  UndoChainIds_ApplyMedia(media, ids);
  // What depends on the record's values (its rotation, alpha type, pixel
  // aspect) is made again from them: the pool's thumbnail, the events' pictures.
  if (media) media->flags |= QZMEDIA_F_REFRESH | QZMEDIA_F_CHANGED;
  QZMEDIA* listed = nullptr;
  if (media && FAILED(list.FindByPath(media->path, &listed))) {
    hr = list.Add(media);
    if (SUCCEEDED(hr)) hr = list.AddRef(media, RecordedUses(item));
    // A sub-clip listed again holds its source once more, as when it was made.
    if (SUCCEEDED(hr)) hr = UndoMediaHold_Take(media, &list);
    if (FAILED(hr)) list.ReleaseEntry(media);
  }
  return FAILED(hr) ? hr : S_OK;
}

// ---- "medp": the project's bins with their media references ----

HRESULT WriteMediaPool(UndoStore* store, UndoItemHeader*, IStream* out) {
  const MediaBinEntry* root = UndoRecordsListsProjectOf(store)->mediaBins;
  if (!root) return S_FALSE;
  return MediaBins_WriteTree(root, out);
}

HRESULT RestoreMediaPool(UndoStore* store, const UndoItemHeader&, IStream* in, uint32_t payloadBytes) {
  QZPROJECT* project = UndoRecordsListsProjectOf(store);
  if (!project->mediaBins || payloadBytes == 0) return S_OK;
  HRESULT hr = MediaBins_ReadTree(in, project, project->mediaBins);
  return FAILED(hr) ? hr : S_OK;
}

// ---- "evfx", "evvm": an event's video effect chain and motion ----

QZEVENT* EventOf(UndoStore* store, const UndoItemHeader& item) {
  return UndoRecords_EventOf(UndoRecords_TrackAt(UndoRecordsListsProjectOf(store), item.key[0]), item, nullptr);
}

HRESULT WriteEventFx(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZEVENT* event = EventOf(store, *item);
  if (!event) return E_INVALIDARG;
  return Model_PersistObject(event, kModelEffectChain, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreEventFx(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t) {
  QZEVENT* event = EventOf(store, item);
  if (!event) return E_INVALIDARG;
  HRESULT hr = Model_LoadObject(kModelEffectChain, UndoRecordsListsProjectOf(store), event, 0, in, TRUE, nullptr);
  if (SUCCEEDED(hr)) Track_MarkEventsChanged(event->track);
  return hr;
}

HRESULT WriteEventMotion(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZEVENT* event = EventOf(store, *item);
  if (!event) return E_INVALIDARG;
  if (event->type != 3) return S_FALSE;
  return Model_PersistObject(&event->video.motion, kModelVideoMotion, nullptr, out, TRUE, nullptr);
}

HRESULT RestoreEventMotion(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  QZEVENT* event = EventOf(store, item);
  if (!event) return E_INVALIDARG;
  if (payloadBytes == 0) return S_OK;
  HRESULT hr = Model_LoadObject(kModelVideoMotion, UndoRecordsListsProjectOf(store), event, 0, in, TRUE, nullptr);
  if (SUCCEEDED(hr)) Track_MarkEventsChanged(event->track);
  return hr;
}

// ---- "evpc": parts of an event's pan/crop record ----

// Keys: track index, event index, parts, the low word of the event's identity.
QZEVENT* PanCropEventOf(UndoStore* store, const UndoItemHeader& item) {
  QZTRACK* track = UndoRecords_TrackAt(UndoRecordsListsProjectOf(store), item.key[0]);
  if (!track || !track->events) return nullptr;
  const tQZLIST* events = track->events;
  auto matches = [&](int i) {
    const QZEVENT* e = *QzList_Item<QZEVENT*>(events, i);
    return static_cast<uint32_t>(static_cast<uint64_t>(e->identity)) == item.key[3];
  };
  const int hint = static_cast<int>(item.key[1]);
  if (hint >= 0 && hint < events->count && matches(hint)) return *QzList_Item<QZEVENT*>(events, hint);
  for (int i = 0; i < events->count; ++i)
    if (matches(i)) return *QzList_Item<QZEVENT*>(events, i);
  return nullptr;
}

HRESULT WriteEventPanCrop(UndoStore* store, UndoItemHeader* item, IStream* out) {
  QZEVENT* event = PanCropEventOf(store, *item);
  if (!event) return E_INVALIDARG;
  if (event->type != 3) return S_FALSE;
  return MotionData_PersistPanCrop(&event->video.panCrop, out, static_cast<int>(item->key[2]));
}

HRESULT RestoreEventPanCrop(UndoStore* store, const UndoItemHeader& item, IStream* in, uint32_t payloadBytes) {
  QZEVENT* event = PanCropEventOf(store, item);
  if (!event || event->type != 3) return E_INVALIDARG;
  if (payloadBytes == 0) return S_OK;
  // The reader takes in the parts the record holds and keeps the others.
  HRESULT hr = Model_LoadObject(kModelPanCrop, UndoRecordsListsProjectOf(store), event, 0, in, TRUE, nullptr);
  if (SUCCEEDED(hr)) Track_MarkEventsChanged(event->track);
  return hr;
}

}  // namespace

const UndoRecordTag kUndoListRecordKinds[] = {
    {kTagMarkers, WriteMarkerList, RestoreMarkerList, 0x1, FALSE},
    {kTagCommandMarkers, WriteMarkerList, RestoreMarkerList, 0x1, FALSE},
    {kTagKeyframeMarkers, WriteMarkerList, RestoreMarkerList, 0x1, FALSE},
    {kTagCdMarkers, WriteMarkerList, RestoreMarkerList, 0x1, FALSE},
    {kTagMarker, WriteMarker, RestoreMarker, 0x1, FALSE},
    {kTagCommandMarker, WriteMarker, RestoreMarker, 0x1, FALSE},
    {kTagKeyframeMarker, WriteMarker, RestoreMarker, 0x1, FALSE},
    {kTagCdMarker, WriteMarker, RestoreMarker, 0x1, FALSE},
    {kTagEventGroups, WriteGroups, RestoreGroups, 0x20, FALSE},
    {kTagMedia, WriteMedia, RestoreMedia, 0x4000, TRUE},
    {kTagMediaPool, WriteMediaPool, RestoreMediaPool, 0x40000, FALSE},
    {kTagEventVideoFx, WriteEventFx, RestoreEventFx, 0x2, FALSE},
    {kTagEventMotion, WriteEventMotion, RestoreEventMotion, 0x2, FALSE},
    {kTagEventPanCrop, WriteEventPanCrop, RestoreEventPanCrop, 0x2, FALSE},
};
const int kUndoListRecordKindCount = sizeof(kUndoListRecordKinds) / sizeof(kUndoListRecordKinds[0]);
