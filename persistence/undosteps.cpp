// The undo step bracket and the recorders the model calls: UndoBegin opens a
// step in the undo file, each recorder writes the prior state of one object
// once per step, UndoEnd keeps a modified step (and clears the redo file),
// drops an empty one, or rolls a cancelled one back. Any failure of the undo
// machinery clears the edit history; the edit itself goes on.
#include <algorithm>
#include <new>

#include "kernel/mixer/qzmixer.h"
#include "kernel/base/qzservice.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/undorecordkinds.h"
#include "persistence/undobuffer.h"
#include "persistence/undochannel.h"
#include "persistence/undomixerbus.h"
#include "persistence/undorecords.h"

namespace {

constexpr int kCompactTextOps[] = {1105, 1107};
constexpr int kKindShift = 24;
constexpr int kIdentityKindShift = 56;
// Set in the kind half of a channel part's key: the bus recorder's kinds share numbers with the parts.
constexpr uint64_t kChannelPartKeyBit = 0x100;

// Project parts by kind.
enum : int {
  kPartProject = 23,
  kPartSummary = 24,
  kPartMixer = 25,
  kPartMixerLevels = 26,
  kPartProjectVideo = 27,
  kPartVideoOutputFx = 28,
  kPartProjectEnvelopes = 30,
  kPartFolderSummary = 31,
};

// Record kinds of the mixer bus recorder.
enum : int {
  kUndoBusChanged = 32,
  kUndoBusLevels = 33,
  kUndoBusRouting = 34,
  kUndoBusInputRouting = 35,
  kUndoBusAdded = 36,
  kUndoBusRemoved = 37,
  kUndoBusNotified = 40,
  kUndoBusEnvelopes = 41,
  kUndoBusTexts = 42,
  kUndoBusDevice = 43,
  kUndoFxSendAdded = 45,
  kUndoFxSendRemoved = 46,
  kUndoInputBusAdded = 47,
  kUndoInputBusRemoved = 48,
};

// Without an installed observer: nobody hears the record calls.
struct NoRecordObserver final : IUndoRecordObserver {
  void OnRecord(QZPROJECT*, int, const void*, int) override {}
};
QzService<IUndoRecordObserver, NoRecordObserver> g_recordObserver;

bool UndoOff() { return Undo_ProgramState != 0; }

// The store of a project with an open step, or null with the answer in `hr`.
UndoStore* OpenStore(QZPROJECT* project, HRESULT* hr) {
  if (!project || !project->undoBuffer || !project->undoBuffer->store) {
    *hr = E_POINTER;
    return nullptr;
  }
  if (UndoOff()) {
    *hr = S_FALSE;
    return nullptr;
  }
  if (project->undoBuffer->depth <= 0 || !project->undoBuffer->store->undo.stepOpen) {
    *hr = E_UNEXPECTED;
    return nullptr;
  }
  *hr = S_OK;
  return project->undoBuffer->store;
}

// True when the key was new to the family's list (and is now in it).
bool TakeKey(UndoStore* store, int family, uint64_t key, bool force, HRESULT* hr) {
  std::vector<uint64_t>& list = store->keys[family];
  *hr = S_OK;
  if (std::find(list.begin(), list.end(), key) != list.end()) return force;
  try {
    list.push_back(key);
  } catch (const std::bad_alloc&) {
    *hr = E_OUTOFMEMORY;
    return false;
  }
  return true;
}

// A failure of the undo machinery: the history goes, the edit goes on.
HRESULT Fail(QZPROJECT* project, HRESULT hr) {
  UndoStore* store = UndoBuffer_Store(project);
  if (store) UndoStepFile_AbandonStep(&store->undo);
  UndoBuffer_ClearHistory(project);
  return hr;
}

HRESULT Add(UndoStore* store, uint32_t tag, uint32_t subKind, uint32_t key1, uint32_t key2 = 0, uint32_t key3 = 0,
            uint32_t key4 = 0) {
  UndoItemHeader item{};
  item.tag = tag;
  item.subKind = subKind;
  item.key[0] = key1;
  item.key[1] = key2;
  item.key[2] = key3;
  item.key[3] = key4;
  HRESULT hr = UndoBuffer_AddRecord(store, item);
  return FAILED(hr) ? Fail(store->project, hr) : S_OK;
}

// The records a track kind makes, in order; false for a kind the track recorder does not take.
bool TrackTags(int kind, const QZTRACK* track, uint32_t tags[3], uint32_t* subKind, int* count) {
  const uint32_t typeData = track->type == QZTRACK_VIDEO ? kTagTrackVideo : kTagTrackAudio;
  *subKind = kUndoChanged;
  *count = 1;
  switch (kind) {
    case kUndoKindEventList: tags[0] = kTagTrackEvents; return true;
    case kUndoKindTrackAdded: tags[0] = kTagTrack, *subKind = kUndoAdded; return true;
    case kUndoKindTrackRemoved: tags[0] = kTagTrack, *subKind = kUndoRemoved; return true;
    case kUndoKindTrackHeader: tags[0] = kTagTrackHeader; return true;
    case kUndoKindAudioTrackData:
    case kUndoKindTrackSettings:
    case kUndoKindMidiTrack: tags[0] = typeData; return true;
    case kUndoKindEnvelopes: tags[0] = kTagTrackEnvelopes; return true;
    case kUndoKindTrackFx: tags[0] = kTagTrackFxGraph; return true;
    case kUndoKindVideoTrackData:
      tags[0] = typeData, tags[1] = kTagTrackEnvelopes, tags[2] = kTagTrackFxGraph, *count = 3;
      return true;
    case kUndoKindTrackUnnamedPart:
      tags[0] = kTagTrackHeader, tags[1] = typeData, tags[2] = kTagTrackEnvelopes, *count = 3;
      return true;
    default: return false;
  }
}

// The record a mixer bus kind makes; false for a kind the bus recorder does not take.
bool BusTag(int kind, uint32_t* tag, uint32_t* subKind) {
  *subKind = kUndoChanged;
  switch (kind) {
    case kUndoBusChanged: *tag = kTagBus; return true;
    case kUndoBusLevels:
    case kUndoBusRouting:
    case kUndoBusInputRouting: *tag = kTagBusRouting; return true;
    case kUndoBusAdded:
    case kUndoFxSendAdded:
    case kUndoInputBusAdded: *tag = kTagBus, *subKind = kUndoAdded; return true;
    case kUndoBusRemoved:
    case kUndoFxSendRemoved:
    case kUndoInputBusRemoved: *tag = kTagBus, *subKind = kUndoRemoved; return true;
    case kUndoBusNotified: *tag = kTagBusNotified; return true;
    case kUndoBusEnvelopes: *tag = kTagBusEnvelopes; return true;
    case kUndoBusTexts: *tag = kTagBusTexts; return true;
    case kUndoBusDevice: *tag = kTagBusDevice; return true;
    default: return false;
  }
}

}  // namespace

IUndoRecordObserver* UndoBuffer_InstallRecordObserver(IUndoRecordObserver* observer) {
  return g_recordObserver.Install(observer);
}

HRESULT UndoBuffer_CountRecord(QZPROJECT* project, int what, const void* object, int kind) {
  if (!project || !project->undoBuffer) return E_POINTER;
  if (UndoOff()) return S_FALSE;
  if (project->undoBuffer->depth <= 0) return E_UNEXPECTED;
  ++project->undoBuffer->recordCount;
  g_recordObserver->OnRecord(project, what, object, kind);
  return S_OK;
}

HRESULT UndoStore_Begin(QZPROJECT* project, int opCode, const wchar_t* stepText) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  if (UndoOff()) return S_FALSE;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth++ > 0) return S_OK;
  buffer->opCode = opCode;
  buffer->modified = 0;
  buffer->recordCount = 0;
  if (store->undo.stepOpen) return Fail(project, E_FAIL);
  UndoBuffer_ResetStepKeys(store);
  ++store->stepCounter;
  const BOOL compact = std::find(std::begin(kCompactTextOps), std::end(kCompactTextOps), opCode) !=
                       std::end(kCompactTextOps);
  HRESULT hr = UndoBuffer_BeginStep(store, opCode, store->stepCounter, stepText, compact);
  if (FAILED(hr)) return Fail(project, hr);
  // Not an object of the edit: a step holding only this record is dropped.
  return Add(store, kTagCounters, kUndoChanged, 0);
}

HRESULT UndoStore_End(QZPROJECT* project, BOOL cancel) {
  UndoStore* store = UndoBuffer_Store(project);
  if (!store) return E_POINTER;
  if (UndoOff()) return S_FALSE;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth <= 0) return E_UNEXPECTED;
  if (--buffer->depth > 0) return S_OK;
  bool recorded = store->allBusesRecorded || store->mediaPoolRecorded || store->otherListsRecorded;
  for (const auto& list : store->keys) recorded = recorded || !list.empty();
  const bool modified = store->stepModified != FALSE;
  if (!store->undo.stepOpen) {
    UndoBuffer_ResetStepKeys(store);
    return Fail(project, E_FAIL);
  }
  const bool keep = !cancel && modified && recorded;
  UndoBuffer_ResetStepKeys(store);
  HRESULT hr = UndoBuffer_EndStep(store);
  if (FAILED(hr)) return Fail(project, hr);
  if (keep) {
    hr = UndoStepFile_Clear(&store->redo);
    // The edit may have changed the picture of a prerendered range.
    PrerenderedVideo_Invalidate(project, nullptr, 0);
    ++store->changesSinceSave;
    store->changed = TRUE;
    buffer->modifiedFlag = 1;
    buffer->autosaveFlag = 1;
  } else if (cancel && recorded) {
    // A cancelled edit may have changed part of what it recorded before it
    // failed: every recorded object goes back, marked modified or not.
    hr = UndoBuffer_RollbackTopStep(store);
  } else {
    hr = UndoBuffer_DropTopStep(store);
  }
  return FAILED(hr) ? Fail(project, hr) : S_OK;
}

HRESULT UndoStore_MarkModified(QZPROJECT* project) {
  if (!project || !project->undoBuffer) return E_POINTER;
  UndoBuffer* buffer = project->undoBuffer;
  if (buffer->depth > 0) {
    buffer->modified = 1;
    if (buffer->store) buffer->store->stepModified = TRUE;
  }
  return S_OK;
}

HRESULT UndoStore_RecordTrack(QZPROJECT* project, QZTRACK* track, int kind, int force) {
  if (!track) return E_POINTER;
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordTrack, track, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  uint32_t tags[3];
  uint32_t subKind = 0;
  int count = 0;
  if (!TrackTags(kind, track, tags, &subKind, &count)) return E_FAIL;
  const int32_t index = UndoRecords_TrackIndex(project, track);
  // The video bus track's key has the sign bit.
  if (index < 0 && static_cast<uint32_t>(index) != kUndoVideoBusTrackKey) return E_INVALIDARG;
  const uint64_t key = static_cast<uint32_t>(index) | static_cast<uint64_t>(static_cast<uint32_t>(kind)) << 32;
  // Tracks are keyed by their index, which a track added before them in the
  // same step moves: every added track is recorded, so that undoing the step
  // (last record first) takes each away where it then lies.
  const bool again = force == 1 || kind == kUndoKindTrackAdded;
  if (!TakeKey(store, kUndoKeysTrack, key, again, &hr)) return FAILED(hr) ? Fail(project, hr) : S_OK;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) hr = Add(store, tags[i], subKind, static_cast<uint32_t>(index));
  return hr;
}

HRESULT UndoStore_RecordEvent(QZPROJECT* project, QZEVENT* event, int kind, int force) {
  if (!event) return E_POINTER;
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordEvent, event, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  uint32_t tag = 0;
  switch (kind) {
    case kUndoKindEvent: tag = kTagTrackEvent; break;
    case kUndoKindEventVideoFx: tag = kTagEventVideoFx; break;
    case kUndoKindEventMotion: tag = kTagEventMotion; break;
    default: return E_FAIL;
  }
  const int32_t trackIndex = UndoRecords_TrackIndex(project, event->track);
  const int eventIndex =
      trackIndex < 0 || !event->track->events ? -1 : QzList_FindSpecificItemRange(event->track->events, 0, -1, event);
  if (eventIndex < 0) return E_INVALIDARG;
  // Events are keyed by identity: their positions change within a step.
  const uint64_t id = event->identity ? static_cast<uint64_t>(event->identity) : reinterpret_cast<uintptr_t>(event);
  const uint64_t key = id ^ static_cast<uint64_t>(kind) << kIdentityKindShift;
  if (!TakeKey(store, kUndoKeysEvent, key, force == 1, &hr)) return FAILED(hr) ? Fail(project, hr) : S_OK;
  const uint64_t identity = static_cast<uint64_t>(event->identity);
  return Add(store, tag, kUndoChanged, static_cast<uint32_t>(trackIndex), static_cast<uint32_t>(eventIndex),
             static_cast<uint32_t>(identity), static_cast<uint32_t>(identity >> 32));
}

HRESULT UndoStore_RecordEventPanCrop(QZPROJECT* project, QZEVENT* event, int kind, int parts, int force) {
  if (!event) return E_POINTER;
  if (kind != kUndoKindEventPanCrop || event->type != 3) return E_FAIL;
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordEvent, event, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  const int32_t trackIndex = UndoRecords_TrackIndex(project, event->track);
  const int eventIndex =
      trackIndex < 0 || !event->track->events ? -1 : QzList_FindSpecificItemRange(event->track->events, 0, -1, event);
  if (eventIndex < 0) return E_INVALIDARG;
  // Once per step for the event and the parts: the first record holds the state before the edit.
  const uint64_t id = event->identity ? static_cast<uint64_t>(event->identity) : reinterpret_cast<uintptr_t>(event);
  const uint64_t key = (id ^ static_cast<uint64_t>(kind) << kIdentityKindShift) + (static_cast<uint64_t>(static_cast<uint32_t>(parts)) << 24);
  if (!TakeKey(store, kUndoKeysEvent, key, force == 1, &hr)) return FAILED(hr) ? Fail(project, hr) : S_OK;
  return Add(store, kTagEventPanCrop, kUndoChanged, static_cast<uint32_t>(trackIndex), static_cast<uint32_t>(eventIndex),
             static_cast<uint32_t>(parts), static_cast<uint32_t>(static_cast<uint64_t>(event->identity)));
}

HRESULT UndoStore_RecordMedia(QZPROJECT* project, int kind, QZMEDIA* media) {
  if (kind == kUndoKindMediaPool || kind == kUndoKindMediaBins) {
    // The bins are recorded whole, once per step, whichever kind asks.
    HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordMedia, project, kind);
    if (hr != S_OK) return hr;
    UndoStore* store = OpenStore(project, &hr);
    if (!store) return hr;
    if (!TakeKey(store, kUndoKeysProjectPart, static_cast<uint64_t>(kUndoKindMediaPool), false, &hr))
      return FAILED(hr) ? Fail(project, hr) : S_OK;
    store->otherListsRecorded = TRUE;
    return Add(store, kTagMediaPool, kUndoChanged, 0);
  }
  if (!media) return E_POINTER;
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordMedia, media, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  // No key test: a media record may be recorded again in a step.
  store->otherListsRecorded = TRUE;
  uint32_t subKind = kUndoChanged;
  switch (kind) {
    case kUndoKindMedia: break;
    case kUndoKindMediaAdded: subKind = kUndoAdded; break;
    case kUndoKindMediaRemoved: subKind = kUndoRemoved; break;
    default: return E_FAIL;
  }
  return Add(store, kTagMedia, subKind, static_cast<uint32_t>(media->id));
}

HRESULT UndoStore_RecordRipplePart(QZPROJECT* project, int kind) {
  if (!project) return E_POINTER;
  if (kind != kUndoKindRipplePart) return E_FAIL;
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordProjectPart, &project->ripple, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  if (!TakeKey(store, kUndoKeysProjectPart, static_cast<uint64_t>(kind), true, &hr)) return Fail(project, hr);
  return Add(store, kTagRipple, kUndoChanged, 0);
}

HRESULT UndoStore_RecordProjectPart(QZPROJECT* project, int kind, BOOL force) {
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordProjectPart, project, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  uint32_t tag = 0;
  switch (kind) {
    case kPartProject: tag = kTagProject; break;
    case kPartSummary: tag = kTagSummary; break;
    case kPartProjectVideo: tag = kTagProjectVideo; break;
    case kPartProjectEnvelopes: tag = kTagProjectEnvelopes; break;
    case kPartFolderSummary: tag = kTagFolderSummary; break;
    case kPartMixer: tag = kTagMixer; break;
    case kPartMixerLevels: tag = kTagMixerLevels; break;
    case kPartVideoOutputFx: tag = kTagOutputFx; break;
    case kUndoKindCamera: tag = kTagCamera; break;
    default: return E_FAIL;
  }
  if (!TakeKey(store, kUndoKeysProjectPart, static_cast<uint64_t>(kind), force == 1, &hr))
    return FAILED(hr) ? Fail(project, hr) : S_OK;
  return Add(store, tag, kUndoChanged, 0);
}

HRESULT UndoStore_RecordMixerBus(QZPROJECT* project, int32_t channelKind, int32_t channelIndex, int recordKind) {
  const UndoMixerBusKey key{channelKind, channelIndex};
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordMixerBus, &key, recordKind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  uint32_t tag = 0, subKind = kUndoChanged;
  if (!BusTag(recordKind, &tag, &subKind)) return E_FAIL;
  const uint64_t busKey = static_cast<uint32_t>(channelIndex) | static_cast<uint64_t>(recordKind) << kKindShift |
                          static_cast<uint64_t>(static_cast<uint32_t>(channelKind)) << 32;
  if (!TakeKey(store, kUndoKeysBus, busKey, false, &hr)) return FAILED(hr) ? Fail(project, hr) : S_OK;
  return Add(store, tag, subKind, static_cast<uint32_t>(channelIndex), static_cast<uint32_t>(channelKind));
}

HRESULT UndoStore_RecordMixerChannel(QZPROJECT* project, MixerChannel* channel, int32_t part) {
  if (!project || !channel) return E_POINTER;
  switch (part) {
    case kUndoChannelSurroundPan:
    case kUndoChannelFxChain:
    case kUndoChannelLevelPan:
    case kUndoChannelSends: break;
    default: return E_INVALIDARG;
  }
  const UndoMixerBusKey busKey{channel->GetKind(), channel->GetIndex()};
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordMixerBus, &busKey, part);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  // The record names the channel by kind and index: it must be the project's.
  if (Project_FindChannel(project, busKey.channelKind, busKey.channelIndex) != channel) return E_INVALIDARG;
  const uint64_t key = static_cast<uint32_t>(busKey.channelIndex) | static_cast<uint64_t>(part) << kKindShift |
                       (static_cast<uint64_t>(static_cast<uint32_t>(busKey.channelKind)) | kChannelPartKeyBit) << 32;
  if (!TakeKey(store, kUndoKeysBus, key, false, &hr)) return FAILED(hr) ? Fail(project, hr) : S_OK;
  return Add(store, kTagMixerChannel, kUndoChanged, static_cast<uint32_t>(busKey.channelIndex),
             static_cast<uint32_t>(busKey.channelKind), static_cast<uint32_t>(part));
}

HRESULT UndoStore_RecordMarker(QZPROJECT* project, const _qzmarker* marker, int kind) {
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordMarker, marker, kind);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  uint32_t tag = 0;
  tQZLIST* list = nullptr;
  switch (kind) {
    case kUndoKindMarkers: tag = kTagMarkers; break;
    case kUndoKindMarker: tag = kTagMarker, list = project->markers; break;
    case kUndoKindCommandMarkers: tag = kTagCommandMarkers; break;
    case kUndoKindCommandMarker: tag = kTagCommandMarker, list = project->commandMarkers; break;
    case kUndoKindKeyframeMarkers: tag = kTagKeyframeMarkers; break;
    case kUndoKindKeyframeMarker: tag = kTagKeyframeMarker, list = project->keyframeMarkers; break;
    case kUndoKindCdMarkers: tag = kTagCdMarkers; break;
    case kUndoKindCdMarker: tag = kTagCdMarker, list = project->cdTracks; break;
    default: return E_FAIL;
  }
  uint32_t position = 0;
  if (tag == kTagMarker || tag == kTagCommandMarker || tag == kTagKeyframeMarker || tag == kTagCdMarker) {
    const int at = marker && list ? QzList_FindSpecificItemRange(list, 0, -1, marker) : -1;
    if (at < 0) return E_INVALIDARG;
    position = static_cast<uint32_t>(at);
  }
  // One record of each kind per step: a list recorded whole holds its markers.
  if (!TakeKey(store, kUndoKeysMarkerList, static_cast<uint64_t>(kind), false, &hr))
    return FAILED(hr) ? Fail(project, hr) : S_OK;
  return Add(store, tag, kUndoChanged, position);
}

HRESULT UndoStore_RecordTimeSelection(QZPROJECT* project) {
  HRESULT hr = S_OK;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  return Add(store, kTagTimeSelection, kUndoChanged, 0);
}

HRESULT UndoStore_RecordEventGroups(QZPROJECT* project) {
  HRESULT hr = UndoBuffer_CountRecord(project, kUndoRecordEventGroups, project, 0);
  if (hr != S_OK) return hr;
  UndoStore* store = OpenStore(project, &hr);
  if (!store) return hr;
  if (store->eventGroupsRecorded) return S_OK;
  store->eventGroupsRecorded = TRUE;
  store->otherListsRecorded = TRUE;
  return Add(store, kTagEventGroups, kUndoChanged, 0);
}
