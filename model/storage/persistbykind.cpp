/*
 * Stores and loads the parts of a project through two entry points that take a kind number and
 * untyped pointers. Model_PersistObject and Model_LoadObject check the stream, call PersistByKind
 * or LoadByKind and report how far the stream moved. Those two switch to the function for the
 * object and pass the mixer kinds on to PersistMixerObject and LoadMixerObject. Where an owner can
 * be of several types, its first word is read as a tag before it is cast. A form must be read in
 * the order it was written, so a change to one direction needs the same change in the other.
 */
#include "model/storage/persistbykind.h"

#include "model/mixer/channellist.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"

#include <cstdint>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "model/storage/envelopestream.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/eventsubrecords.h"
#include "model/storage/eventstream.h"
#include "model/core/project.h"
#include "model/storage/projectstream.h"
#include "model/storage/subrecordstream.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/storage/trackstream.h"
#include "model/core/motiondata.h"
#include "framework/streampeek.h"
#include "model/core/videoeffectchain.h"
#include "model/storage/chainids.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/foldersummary.h"
#include "model/services/markerstreams.h"
#include "model/services/trackmotion.h"
#include "model/storage/audiopropsrecord.h"
#include "model/storage/mixerbusrecord.h"
#include "model/storage/objectstate.h"
#include "model/storage/recordstreamio.h"
#include "model/storage/eventsubrecordstream.h"
#include "model/storage/audiopropsapply.h"

namespace {

constexpr UINT IDS_LABEL_FILTER = 1552;
constexpr UINT IDS_LABEL_TRACK_MASK_FILTER = 1553;
constexpr int kChainTrackFx = 2, kChainEventFx = 1, kChainOutputFx = 4, kChainSecond = 3;
constexpr int32_t kOwnerKindBus = kEnvelopeOwnerBus;

// Reads the first 32 bits of the object, so the pointer must not be null and must lead to
// something that starts with its tag. HasTag adds the null test, which makes a null owner match no
// tag.
uint32_t Tag(const void* owner) { return *static_cast<const uint32_t*>(owner); }
bool HasTag(const void* owner, uint32_t tag) { return owner && Tag(owner) == tag; }

// A string that cannot be found becomes an empty label, so the chain loader is not handed a null
// pointer.
const wchar_t* PersistByKindLabel(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

// The mixer objects. Kind 2: the audio properties (`object`, or the owner
// project's when null), with the bus records when `deep`; the owner is the
// project. Kind 5: a MixerBusRecord in its undo form (the owner the project).
// Kind 6: an optional graph. Kind 7: a bus plug-in's class-tagged state.
HRESULT PersistMixerObject(int kind, const void* object = nullptr, const void* owner = nullptr,
                           IStream* stream = nullptr, BOOL deep = FALSE) {
  switch (kind) {
    case kModelMixerReserved: return E_UNEXPECTED;
    case kModelMixerNothing: return S_OK;
    case kModelMixerState: {
      const auto* project = static_cast<const QZPROJECT*>(owner);
      const auto* props = object ? static_cast<const QZAUDIOPROPS*>(object) : project ? project->audioProps : nullptr;
      // The deep form needs the project even when the properties are passed in by themselves; the
      // shallow form does without it.
      if (!props || (deep && !project)) return E_INVALIDARG;
      return AudioProperties_Persist(props, stream, deep, project);
    }
    case kModelMixerBus:
      if (!object || !owner) return E_INVALIDARG;
      // Passing the project selects the record's undo form; AppendPendingBusRecord passes null to
      // the same method and gets the project-file form.
      return static_cast<const MixerBusRecord*>(object)->Persist(stream, FALSE, static_cast<const QZPROJECT*>(owner));
    case kModelMixerGraph: return Graph_PersistOptional(stream, const_cast<void*>(object));
    case kModelMixerComObject:
      if (!object) return E_INVALIDARG;
      return ObjectState_Save(stream, deep, static_cast<IQzAudioFilter*>(const_cast<void*>(object)));
    default: return E_INVALIDARG;
  }
}

// The audio properties of an undo record applied to the project.
HRESULT LoadAudioProperties(QZPROJECT* project, IStream* stream, BOOL deep) {
  if (!project->audioProps) return E_INVALIDARG;
  // The copy shares its pointers with the live properties. The six cleared below must not stay
  // shared: the release loop at the end would drop streams that the project still holds.
  QZAUDIOPROPS block = *project->audioProps;
  block.channels = block.inputPorts = block.outputPorts = nullptr;
  block.savedMixerStream = block.savedBusTrackOrderStream = block.pendingBusRecords = nullptr;
  HRESULT hr = Project_InitAudioProperties(&block);
  if (SUCCEEDED(hr)) hr = AudioProperties_Load(stream, deep, &block);
  if (SUCCEEDED(hr)) hr = Project_ApplyAudioPropertiesRecord(project, &block);
  // What the project did not take goes with the block.
  if (SUCCEEDED(hr) && block.pendingBusRecords) {
    // The reference moves from the block to the project. The old stream is released first, and the
    // block's pointer is cleared so that the loop below does not release the stream just handed
    // over.
    if (project->audioProps->pendingBusRecords) project->audioProps->pendingBusRecords->Release();
    project->audioProps->pendingBusRecords = block.pendingBusRecords;
    block.pendingBusRecords = nullptr;
  }
  // Runs after a failure too, when the block may hold streams from a load that got only part of
  // the way.
  for (IStream* left : {block.savedMixerStream, block.savedBusTrackOrderStream, block.pendingBusRecords})
    if (left) left->Release();
  return hr;
}

// Appends a record to the project's pending bus records (made on first use).
HRESULT AppendPendingBusRecord(QZPROJECT* project, const MixerBusRecord& record) {
  // The pending stream is a u32 count followed by that many records. Appending to a stream of two
  // reads the 2, writes the third record at the end and then puts 3 over the count at the start.
  // The position is left just after the count, so a reader has to seek first.
  QZAUDIOPROPS* props = project->audioProps;
  if (!props) return E_INVALIDARG;
  IStream* pending = props->pendingBusRecords;
  uint32_t count = 0;
  HRESULT hr = S_OK;
  if (!pending) {
    hr = RecordStream_New(&pending);
    if (SUCCEEDED(hr)) hr = RecordStream_PutU32(pending, 0);
    if (FAILED(hr)) {
      if (pending) pending->Release();
      return hr;
    }
    // The project gets the new stream only once it holds a count of 0, so a failure before this
    // point leaves the project without a pending stream.
    props->pendingBusRecords = pending;
  }
  hr = RecordStream_SeekTo(pending, 0);
  if (SUCCEEDED(hr)) hr = RecordStream_ReadExact(pending, &count, sizeof count);
  LARGE_INTEGER zero{};
  if (SUCCEEDED(hr)) hr = pending->Seek(zero, STREAM_SEEK_END, nullptr);
  if (SUCCEEDED(hr)) hr = record.Persist(pending, FALSE, nullptr);
  // The count goes up in memory only; it reaches the stream after the record was written without
  // error, so a failed write leaves the stored count as it was.
  ++count;
  if (SUCCEEDED(hr)) hr = RecordStream_SeekTo(pending, 0);
  if (SUCCEEDED(hr)) hr = RecordStream_PutU32(pending, count);
  return hr;
}

// Kind 5: with parts bit 2 the record's plug-in states apply at once; else
// the record waits with the pending bus records for the GUI side of the job.
HRESULT LoadBusRecord(QZPROJECT* project, int parts, IStream* stream) {
  // The parts value is the index argument of Model_LoadObject, and only its bit 2 matters here. A
  // value of 3 applies the plug-in contexts and does not pass the levels bit on; a value of 1 has
  // no bit 2, so the whole record is queued. The local record releases its streams on return,
  // which is why queuing writes a stored copy.
  MixerBusRecord record;
  HRESULT hr = record.Load(stream, FALSE);
  if (FAILED(hr)) return hr;
  if (parts & kBusPartPluginContexts) return record.ApplyParts(project, kBusPartPluginContexts);
  return AppendPendingBusRecord(project, record);
}

HRESULT LoadMixerObject(int kind, QZPROJECT* project = nullptr, void* owner = nullptr, int value = 0,
                        IStream* stream = nullptr, BOOL deep = FALSE) {
  switch (kind) {
    case kModelMixerReserved: return E_NOTIMPL;
    case kModelMixerNothing: return S_OK;
    case kModelMixerState: return LoadAudioProperties(project, stream, deep);
    case kModelMixerBus: return LoadBusRecord(project, value, stream);
    case kModelMixerGraph: {
      // The owner is the slot the graph goes to; the graph it held is released.
      if (!owner) return E_INVALIDARG;
      // The graph is read before the slot is touched, so a failed read keeps the old one. A stored
      // presence word of 0 succeeds with a null graph, and the slot then ends up empty. The
      // reference from the load passes to the slot.
      void* graph = nullptr;
      HRESULT hr = Graph_LoadOptional(stream, &graph);
      if (FAILED(hr)) return hr;
      void** slot = static_cast<void**>(owner);
      if (*slot) AudioGraph_Release(*slot);
      *slot = graph;
      return S_OK;
    }
    case kModelMixerComObject:
      if (!owner) return E_INVALIDARG;
      return ObjectState_Load(stream, deep, static_cast<IQzAudioFilter*>(owner));
    default: return E_INVALIDARG;
  }
}

// The chain slot of kinds 67 and 68, chosen by the owner's tag.
CVideoEffectChain** ChainSlot(void* owner, int kind, QZPROJECT* project, int* chainKind) {
  // Returns the address of the chain pointer and not the chain, so that LoadChain can replace a
  // chain or fill a slot that holds none. Null means that the owner cannot have such a chain, for
  // example an audio track.
  if (kind == kModelSecondTrackChain) {
    *chainKind = kChainSecond;
    return HasTag(owner, QZTRACK_TAG) && static_cast<QZTRACK*>(owner)->type == QZTRACK_VIDEO
               ? &static_cast<QZTRACK*>(owner)->video.secondChain
               : nullptr;
  }
  if (HasTag(owner, QZTRACK_TAG)) {
    *chainKind = kChainTrackFx;
    QZTRACK* track = static_cast<QZTRACK*>(owner);
    return track->type == QZTRACK_VIDEO ? &track->video.fxChain : nullptr;
  }
  if (HasTag(owner, QZEVENT_TAG)) {
    *chainKind = kChainEventFx;
    QZEVENT* event = static_cast<QZEVENT*>(owner);
    return event->type == 3 ? &event->video.fxChain : nullptr;
  }
  *chainKind = kChainOutputFx;
  // An owner with neither tag, a null one included, stands for the project's video output chain.
  return project ? &project->videoOutputFx : nullptr;
}

// The read-only counterpart of ChainSlot, which returns the chain itself. Null can mean an owner
// of the wrong type or an owner without a chain; the caller does not tell them apart.
const CVideoEffectChain* PersistedChain(const void* owner, int kind) {
  if (!owner) return nullptr;
  if (kind == kModelSecondTrackChain) {
    const auto* track = static_cast<const QZTRACK*>(owner);
    return HasTag(owner, QZTRACK_TAG) && track->type == QZTRACK_VIDEO ? track->video.secondChain : nullptr;
  }
  if (HasTag(owner, QZTRACK_TAG)) {
    const auto* track = static_cast<const QZTRACK*>(owner);
    return track->type == QZTRACK_VIDEO ? track->video.fxChain : nullptr;
  }
  if (HasTag(owner, QZEVENT_TAG)) {
    const auto* event = static_cast<const QZEVENT*>(owner);
    return event->type == 3 ? event->video.fxChain : nullptr;
  }
  // Without a track or event tag the pointer is taken to be the project itself. Storing therefore
  // needs the project as the object, whereas loading finds it in its own argument.
  return static_cast<const QZPROJECT*>(owner)->videoOutputFx;
}

HRESULT PersistChain(const void* owner, int kind, IStream* stream) {
  if (!owner) return E_INVALIDARG;
  if (kind == kModelSecondTrackChain && !HasTag(owner, QZTRACK_TAG)) return E_INVALIDARG;
  const CVideoEffectChain* chain = PersistedChain(owner, kind);
  // A null chain is stored with a count of 0 and is not an error. An audio track asked for its
  // effect chain takes this path, although LoadChain refuses the same track as an owner.
  const uint32_t count = chain ? static_cast<uint32_t>(chain->Count()) : 0;
  HRESULT hr = Stream_WriteAll(stream, &count, sizeof(count));
  if (SUCCEEDED(hr)) hr = VideoFxChain_PersistInstances(chain, stream);
  // Then their ids, so that the chain read back names each effect as before.
  if (SUCCEEDED(hr)) hr = VideoFxChainIds_Write(chain, stream);
  return hr;
}

// Reads the chain aside; it replaces the old one only when it was read whole.
HRESULT LoadChain(int kind, QZPROJECT* project, void* owner, IStream* stream) {
  // This test comes before ChainSlot for the second chain, which exists on tracks only; the
  // track's type is then checked in ChainSlot.
  if (kind == kModelSecondTrackChain && !HasTag(owner, QZTRACK_TAG)) return E_INVALIDARG;
  int chainKind = 0;
  CVideoEffectChain** slot = ChainSlot(owner, kind, project, &chainKind);
  if (!slot) return E_INVALIDARG;
  uint32_t count = 0;
  HRESULT hr = Stream_ReadExact(stream, &count, sizeof(count), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  CVideoEffectChain* loaded = nullptr;
  // The output chain is attached to the project because its owner may be null or of no known tag;
  // the other chains are attached to the track or event that owns them.
  void* attachTo = chainKind == kChainOutputFx ? static_cast<void*>(project) : owner;
  hr = VideoFxChain_LoadInstances(stream, static_cast<int>(count), 0, &loaded, attachTo, chainKind, -1, 0,
                                  PersistByKindLabel(kind == kModelSecondTrackChain ? IDS_LABEL_TRACK_MASK_FILTER : IDS_LABEL_FILTER));
  // The ids follow when every instance was read (a walk that stopped at an
  // instance it could not read leaves the stream inside the instances).
  // A block of other ids is refused with nothing changed.
  if (SUCCEEDED(hr) && static_cast<uint32_t>(VideoEffectChain_Count(loaded)) == count) {
    VideoFxChainIds ids;
    hr = VideoFxChainIds_Read(stream, &ids);
    if (SUCCEEDED(hr) && ids.count != count) hr = QZ_E_MALFORMED;
    if (SUCCEEDED(hr)) hr = VideoFxChainIds_Apply(loaded, ids, attachTo, chainKind);
  }
  if (FAILED(hr)) {
    delete loaded;
    return hr;
  }
  // The old chain is deleted only here, after all reads and checks. If the load succeeded without
  // making a chain object, an existing chain is emptied but its object stays, and an empty slot
  // stays empty.
  if (loaded) {
    delete *slot;
    *slot = loaded;
  } else if (*slot) {
    (*slot)->RemoveAll();
  }
  // The video output's chain read back (an undo or redo) is the channel
  // list's anchor's change to the control surfaces.
  if (chainKind == kChainOutputFx)
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectVideoOutput,
                                ControlSurface_GetChannelListAnchor());
  return S_OK;
}

// The envelope list of a bus (an owner of kind 5): the bus the owner names,
// when the project still has it, takes the list into its bus track row.
HRESULT LoadBusEnvelopeList(QZPROJECT* project, const BusEnvelopeOwner* owner, IStream* stream, BOOL deep) {
  // The owner record carries a bus pointer that may be older than the present bus list, so the bus
  // must be found in that list, or be the video bus, before its row is looked up.
  MixerChannel* bus = owner->bus;
  if (!bus || (!Project_IsChannelInBusList(project, bus) && bus != Project_GetVideoBus(project))) return E_INVALIDARG;
  ChannelComponentFindArgs args{project, bus, kContextBusTrack, FALSE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&args));
  if (!row) return E_INVALIDARG;
  // The row's old envelopes are dropped before the stream is read; they are not kept aside until
  // the end as LoadChain does with the old chain.
  EnvelopeList_Clear(&row->envelopes);
  return EnvelopeList_Load(stream, deep, project, &row->envelopes, &row->envelopeOwner);
}

HRESULT LoadEnvelopeList(QZPROJECT* project, void* owner, IStream* stream, BOOL deep) {
  if (HasTag(owner, QZTRACK_TAG))
    return EnvelopeList_Load(stream, deep, project, &static_cast<QZTRACK*>(owner)->envelopes, owner);
  if (HasTag(owner, QZEVENT_TAG))
    return EnvelopeList_Load(stream, deep, project, &static_cast<QZEVENT*>(owner)->envelopes, owner);
  // This tag only says that the project's own list is meant. The list and its owner tag come from
  // the project argument, not from the owner pointer.
  if (HasTag(owner, kEnvelopeListKind))
    return EnvelopeList_Load(stream, deep, project, &project->envelopes, &project->envelopeOwnerTag);
  if (HasTag(owner, kOwnerKindBus))
    return LoadBusEnvelopeList(project, static_cast<const BusEnvelopeOwner*>(owner), stream, deep);
  return E_INVALIDARG;
}

HRESULT LoadGroup(QZPROJECT* project, IStream* stream) {
  QZEVENTGROUP group{};
  HRESULT hr = EventGroup_Load(stream, &group);
  if (FAILED(hr)) return hr;
  // The form keeps no flags: a group read back has the default ones.
  group.flags = QZEVENTGROUP_DEFAULT_FLAGS;
  // The member list belongs to the local group until the append takes it over; a failed load
  // returns before there is anything to append.
  hr = Project_AppendEventGroup(project, &group);
  EventGroup_FreeMembers(&group);  // left only when the append failed
  return hr;
}

HRESULT LoadVideoMotion(void* owner, IStream* stream) {
  if (HasTag(owner, QZEVENT_TAG)) {
    QZEVENT* event = static_cast<QZEVENT*>(owner);
    if (event->type != 3) return E_INVALIDARG;
    VideoMotionRecord record{};
    // The record replaces the event's motion as a whole, so it starts with the event's present
    // kind.
    record.kind = event->video.motion.kind;
    HRESULT hr = VideoMotionData_Load(stream, &record, event);
    if (FAILED(hr)) {
      VideoMotion_FreeData(&record, FALSE);
      return hr;
    }
    // The old data is freed only after the new was read. The assignment then hands the record's
    // data to the event, so the record must not be freed on this path. The conversion comes last
    // because it works on the motion already in the event.
    VideoMotion_FreeData(&event->video.motion, FALSE);
    event->video.motion = record;
    Event_ConvertVideoMotion(event);
    return hr;
  }
  if (HasTag(owner, QZTRACK_TAG)) {
    // An older track's motion: rebuilt into its own track motion.
    VideoMotionRecord record{};
    HRESULT hr = VideoMotionData_Load(stream, &record, owner);
    if (SUCCEEDED(hr)) {
      // The track takes no data over from the record, which is why the record is freed on success
      // and failure alike. A result of the rebuild replaces the result of the load only when it is
      // a failure.
      HRESULT made = TrackMotion_FromVideoMotion(static_cast<QZTRACK*>(owner), &record);
      if (FAILED(made)) hr = made;
    }
    VideoMotion_FreeData(&record, FALSE);
    return hr;
  }
  return E_INVALIDARG;
}

HRESULT LoadEventGraph(void* owner, IStream* stream) {
  if (!HasTag(owner, QZEVENT_TAG) || static_cast<QZEVENT*>(owner)->type != 2) return E_INVALIDARG;
  void* graph = nullptr;
  HRESULT hr = AudioGraph_Load(stream, &graph);
  if (FAILED(hr)) return hr;
  QZAUDIOEVENTREC& audio = static_cast<QZEVENT*>(owner)->audio;
  // The loaded reference moves into the event, so it is not released here. The comparison avoids
  // releasing a graph that is the very one about to be stored.
  if (audio.fxGraph && audio.fxGraph != graph) AudioGraph_Release(audio.fxGraph);
  audio.fxGraph = graph;
  return S_OK;
}

HRESULT LoadTrackGraph(void* owner, IStream* stream) {
  if (!HasTag(owner, QZTRACK_TAG) || static_cast<QZTRACK*>(owner)->type != QZTRACK_AUDIO) return E_INVALIDARG;
  void* graph = nullptr;
  HRESULT hr = AudioGraph_Load(stream, &graph);
  if (FAILED(hr)) return hr;
  hr = Track_SetAudioFxGraph(static_cast<QZTRACK*>(owner), static_cast<CQzAudioGraph*>(graph));
  // The local reference is dropped whether or not the track accepted the graph, so the track has
  // to hold its own. LoadEventGraph differs: there the event takes over the loaded reference.
  AudioGraph_Release(graph);
  return hr;
}

HRESULT PersistFolderSummary(const QZPROJECT* project, IStream* stream) {
  // The summary is built for this one write and is not kept in the project. It is destroyed on
  // failure as well, so both paths share the last two lines.
  HQZSUMMARY summary = nullptr;
  HRESULT hr = ProjectFolders_BuildSummary(&summary, const_cast<QZPROJECT*>(project));
  if (SUCCEEDED(hr)) hr = QzSummary_Persist(summary, stream);
  QzSummary_Destroy(summary);
  return hr;
}

HRESULT LoadFolderSummary(QZPROJECT* project, IStream* stream) {
  HQZSUMMARY summary = nullptr;
  HRESULT hr = QzSummary_Load(stream, &summary);
  if (FAILED(hr)) return hr;
  hr = ProjectFolders_ApplySummary(project, summary);
  QzSummary_Destroy(summary);
  return hr;
}

HRESULT PersistByKind(const void* object, int kind, const void* owner, IStream* stream, BOOL deep) {
  // Two switches stand around the null test. The first takes the kinds that write nothing or judge
  // a null object themselves: a null object for kModelMixerState means the owner project's
  // properties, while a null marker ends at the test below with E_POINTER.
  switch (kind) {
    case kModelTrackMarker35:
    case kModelTrackMarker36:
    case kModelEventMarker40:
    case kModelEventMarker41: return S_OK;
    case kModelLegacyAudioFx: return E_UNEXPECTED;
    case kModelMixerState:
    case kModelMixerReserved:
    case kModelMixerBus:
    case kModelMixerGraph:
    case kModelMixerComObject:
    case kModelMixerNothing: return PersistMixerObject(kind, object, owner, stream, deep);
    // For these two kinds the object is the track, event or project that owns the chain, not the
    // chain itself.
    case kModelEffectChain:
    case kModelSecondTrackChain: return PersistChain(object, kind, stream);
    default: break;
  }
  if (!object) return E_POINTER;
  switch (kind) {
    case kModelProject: return Project_PersistRecord(const_cast<QZPROJECT*>(static_cast<const QZPROJECT*>(object)), stream);
    case kModelMarker: return MarkerStreams_Persist(static_cast<const _qzmarker*>(object), stream);
    case kModelTake: return Take_PersistForUndo(static_cast<const QZTAKE*>(object), stream);
    case kModelTrack: return Track_PersistRecord(static_cast<const QZTRACK*>(object), stream, QZTRACK_PLACE_AT_INDEX, deep);
    case kModelAudioTrackSettings:
      if (!HasTag(owner, QZTRACK_TAG)) return E_INVALIDARG;
      return Track_PersistAudioSettings(static_cast<const QZAUDIOTRACKSETTINGS*>(object), stream, deep,
                                        static_cast<const QZTRACK*>(owner));
    case kModelVideoTrackSettings:
      if (!HasTag(owner, QZTRACK_TAG)) return E_INVALIDARG;
      return VideoTrack_PersistSettings(static_cast<const QZVIDEOTRACKSETTINGS*>(object), stream, deep,
                                        static_cast<const QZTRACK*>(owner));
    case kModelEvent: return Event_PersistRecord(static_cast<const QZEVENT*>(object), stream, deep);
    case kModelAudioEventSettings:
      return Event_PersistAudioRecord(static_cast<const QZAUDIOEVENTREC*>(object), stream, deep);
    case kModelVideoEventSettings:
      return VideoEvent_PersistSettings(static_cast<const QZVIDEOEVENTREC*>(object), stream, deep);
    case kModelEventGroup: return EventGroup_Persist(static_cast<const QZEVENTGROUP*>(object), stream);
    case kModelEnvelope: return Envelope_Persist(static_cast<const Envelope*>(object), stream);
    case kModelEnvelopeList: {
      // A bus's list (its owner of kind 5) is written deep.
      const auto* list = static_cast<const EnvelopeList*>(object);
      // The owner record is tested first because Tag itself has no null check.
      const bool ofBus = list->ownerRecord && Tag(list->ownerRecord) == static_cast<uint32_t>(kOwnerKindBus);
      return EnvelopeList_Persist(list, stream, ofBus ? TRUE : deep);
    }
    case kModelVideoMotion: return VideoMotionData_Persist(static_cast<const VideoMotionRecord*>(object), stream);
    case kModelSummary: return QzSummary_Persist(static_cast<HQZSUMMARY>(const_cast<void*>(object)), stream);
    case kModelFolderSummary: return PersistFolderSummary(static_cast<const QZPROJECT*>(object), stream);
    case kModelBusTrackOrder:
      return Project_WriteBusTrackOrder(const_cast<QZPROJECT*>(static_cast<const QZPROJECT*>(object)), stream);
    case kModelPrerenderedFile: return PrerenderedFile_Persist(static_cast<const PrerenderedSegment*>(object), stream);
    case kModelRippleState: return RippleState_Persist(static_cast<const QZRIPPLESTATE*>(object), stream);
    case kModelPanCrop: return PanCropData_Persist(static_cast<const PanCropData*>(object), stream, -1);
    case kModelTrackAudioGraph:
    case kModelEventAudioGraph: return AudioGraph_Save(const_cast<void*>(object), stream);
    case kModelAudioFxState:
    case kModelAudioFxState80:
      return AudioFx_SaveState(static_cast<IQzAudioFilter*>(const_cast<void*>(object)), stream);
    // The mixer kinds have returned from the first switch, so only an unknown kind arrives here
    // and it ends as E_INVALIDARG.
    default: return PersistMixerObject(kind);
  }
}

// What the owner and the index mean depends on the kind. The owner is a list for markers and
// tracks, a graph slot for kModelMixerGraph and a tagged object for kinds such as takes and
// events. Lists and slots are cast after no more than a null test, so the caller must match the
// owner to the kind.
HRESULT LoadByKind(int kind, QZPROJECT* project, void* owner, int index, IStream* stream, BOOL deep) {
  auto track = [&]() { return HasTag(owner, QZTRACK_TAG) ? static_cast<QZTRACK*>(owner) : nullptr; };
  auto event = [&]() { return HasTag(owner, QZEVENT_TAG) ? static_cast<QZEVENT*>(owner) : nullptr; };
  switch (kind) {
    case kModelProject: return Project_LoadRecord(stream, project, nullptr);
    case kModelMarker:
      if (!owner) return E_INVALIDARG;
      return MarkerStreams_Load(stream, static_cast<tQZLIST*>(owner), index);
    case kModelTake: {
      QZEVENT* e = event();
      if (!e) return E_INVALIDARG;
      const BOOL global = Event_GetMediaList(e) == MediaList_GetGlobal();
      // The last argument tells whether this take has the place of the active one: with active
      // take 1, loading at index 1 passes true and at index 0 false. The index must be read before
      // the load changes the event.
      return Event_LoadTake(stream, deep, project, e, global, index == Event_GetActiveTakeIndex(e));
    }
    case kModelTrack:
      if (!owner) return E_INVALIDARG;
      return Track_LoadRecord(stream, deep, project, nullptr, index, static_cast<tQZLIST*>(owner));
    case kModelAudioTrackSettings: {
      QZTRACK* t = track();
      if (!t || t->type != QZTRACK_AUDIO) return E_INVALIDARG;
      return AudioTrack_LoadSettings(stream, deep, &t->audio, t);
    }
    case kModelVideoTrackSettings: {
      QZTRACK* t = track();
      if (!t || t->type != QZTRACK_VIDEO) return E_INVALIDARG;
      return VideoTrack_LoadSettings(stream, deep, &t->video, t);
    }
    case kModelTrackMarker35:
    // These kinds have no data to read, but the owner must still be a track; the event markers
    // below follow the same rule.
    case kModelTrackMarker36: return track() ? S_OK : E_INVALIDARG;
    case kModelEvent: {
      QZTRACK* t = track();
      if (!t) return E_INVALIDARG;
      return Event_LoadRecord(stream, deep, project, t, index, nullptr, nullptr);
    }
    case kModelAudioEventSettings: {
      QZEVENT* e = event();
      // The type decides which part of the event is in use: 2 goes with the audio settings and 3
      // with the video ones.
      if (!e || e->type != 2) return E_INVALIDARG;
      return Event_LoadAudioRecord(stream, deep, &e->audio);
    }
    case kModelVideoEventSettings: {
      QZEVENT* e = event();
      if (!e || e->type != 3) return E_INVALIDARG;
      return VideoEvent_LoadSettings(stream, deep, project, &e->video, e);
    }
    case kModelEventMarker40:
    case kModelEventMarker41: return event() ? S_OK : E_INVALIDARG;
    case kModelEventGroup: return LoadGroup(project, stream);
    case kModelLegacyAudioFx: {
      QZTRACK* t = track();
      if (!t || t->type != QZTRACK_AUDIO) return E_INVALIDARG;
      return Track_LoadLegacyAudioFx(t, nullptr, stream, 0);
    }
    case kModelEnvelope:
      // Here the owner is the envelope list that receives the envelope, whereas LoadEnvelopeList
      // takes the same tag as a sign for the project's own list.
      if (!HasTag(owner, kEnvelopeListKind)) return E_INVALIDARG;
      return Envelope_Load(stream, deep, project, static_cast<EnvelopeList*>(owner));
    case kModelEnvelopeList: return LoadEnvelopeList(project, owner, stream, deep);
    case kModelVideoMotion: return LoadVideoMotion(owner, stream);
    case kModelEffectChain:
    case kModelSecondTrackChain: return LoadChain(kind, project, owner, stream);
    case kModelSummary: {
      if (!project) return E_INVALIDARG;
      HQZSUMMARY loaded = nullptr;
      HRESULT hr = QzSummary_Load(stream, &loaded);
      if (FAILED(hr)) return hr;
      // The new summary was read in full by now, so a failed read leaves the project with its old
      // one.
      QzSummary_Destroy(project->summary);
      project->summary = loaded;
      return S_OK;
    }
    case kModelFolderSummary: return LoadFolderSummary(project, stream);
    case kModelBusTrackOrder: return Project_ApplyBusTrackOrder(project, stream);
    case kModelPrerenderedFile: return PrerenderedFile_Load(stream, static_cast<DWORD>(index), project, 0, FALSE);
    case kModelRippleState:
      if (!owner) return E_INVALIDARG;
      return RippleState_Load(stream, static_cast<QZRIPPLESTATE*>(owner));
    case kModelPanCrop: {
      QZEVENT* e = event();
      if (!e || e->type != 3) return E_INVALIDARG;
      return PanCropData_Load(&e->video.panCrop, stream, e);
    }
    case kModelTrackAudioGraph: return LoadTrackGraph(owner, stream);
    case kModelEventAudioGraph: return LoadEventGraph(owner, stream);
    case kModelAudioFxState:
    case kModelAudioFxState80:
      if (!owner) return E_INVALIDARG;
      return AudioFx_LoadState(static_cast<IQzAudioFilter*>(owner), stream);
    // For a mixer bus the index goes on as the parts flags. Kinds unknown to both switches end
    // there as E_INVALIDARG.
    default: return LoadMixerObject(kind, project, owner, index, stream, deep);
  }
}

}  // namespace

HRESULT Model_PersistObject(const void* object, int kind, const void* ownerOrValue, IStream* stream, BOOL deep,
                            DWORD* bytes) {
  // Set to 0 first, so that a caller who ignores the result reads 0 after any failure.
  if (bytes) *bytes = 0;
  if (!stream) return E_POINTER;
  DWORD before = 0, after = 0;
  HRESULT hr = Stream_GetPosition(stream, &before);
  if (FAILED(hr)) return hr;
  hr = PersistByKind(object, kind, ownerOrValue, stream, deep);
  // The stream is not moved back after a failure and may already hold part of the object; a caller
  // that wants to go on with it has to restore the position.
  if (FAILED(hr)) return hr;
  // The position gets a result of its own, so a success code other than S_OK from the handler
  // still reaches the caller. A start at 100 and an end at 148 report 48 bytes.
  HRESULT position = Stream_GetPosition(stream, &after);
  if (FAILED(position)) return position;
  if (bytes) *bytes = after - before;
  return hr;
}

HRESULT Model_LoadObject(int kind, QZPROJECT* project, void* owner, int indexOrValue, IStream* stream, BOOL deep,
                         DWORD* bytes) {
  if (bytes) *bytes = 0;
  // Handlers such as LoadAudioProperties and LoadEnvelopeList use the project without testing it
  // and rely on this check, even for kinds whose data goes only to the owner.
  if (!project) return E_INVALIDARG;
  if (!stream) return E_POINTER;
  DWORD before = 0, after = 0;
  HRESULT hr = Stream_GetPosition(stream, &before);
  if (FAILED(hr)) return hr;
  hr = LoadByKind(kind, project, owner, indexOrValue, stream, deep);
  if (FAILED(hr)) return hr;
  HRESULT position = Stream_GetPosition(stream, &after);
  if (FAILED(position)) return position;
  // Counts what the handler consumed, as far as it left the stream behind its data. A chain whose
  // instances were not all read ends inside them and reports fewer bytes than were stored.
  if (bytes) *bytes = after - before;
  return hr;
}
