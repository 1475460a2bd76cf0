/*
 * Pairs each chunk GUID with the functions that write and read its payload, so that callers need
 * only a GUID and an object. The two entry points look the GUID up in one table and run the
 * function found there inside the chunk framing of ChunkIO. Objects travel as untyped pointers, so
 * the GUID alone decides what the object and the extra argument must point to. The two directions
 * often differ: a track is written from the track itself, but read with the project as the object,
 * and the new track comes back through the extra argument.
 */
#include "persistence/projectfile.h"
#include <cstdlib>

#include "kernel/fileio/qzsummary.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/markers.h"
#include "model/core/motiondata.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/channellist.h"
#include "model/mixer/trackfx.h"
#include "model/storage/envelopestream.h"
#include "model/storage/eventstream.h"
#include "model/storage/projectstream.h"
#include "model/storage/subrecordstream.h"
#include "model/services/trackmotion.h"
#include "model/storage/trackstream.h"
#include "persistence/chunkio.h"
#include "persistence/markerpersist.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfilechunks.h"
#include "model/storage/eventsubrecordstream.h"
#include "model/mixersync/channellistrestore.h"

namespace {

using Writer = HRESULT (*)(IStream* stream, const void* object, const void* extra);
using Reader = HRESULT (*)(IStream* stream, void* object, void* extra);

// The cast is unchecked: passing the wrong kind of object for a GUID still compiles, and the
// routine then works on memory of another type.
template <typename T>
const T* As(const void* p) {
  return static_cast<const T*>(p);
}
template <typename T>
T* AsMutable(void* p) {
  return static_cast<T*>(p);
}

// One row of the dispatch table. The GUID is held by address but compared by value.
struct ChunkRoutine {
  const GUID* guid;
  Writer write;
  // Null for a chunk that is written but not read through this table; ProjectFile_ReadChunk then
  // returns E_UNEXPECTED.
  Reader read;
};

// Loads into the project record; the version goes to the args.
HRESULT ReadProject(IStream* s, void* o, void* x) {
  DWORD version = 0;
  HRESULT hr = Project_LoadRecord(s, AsMutable<QZPROJECT>(o), &version);
  // Handed over even when the load failed: the project reader tests the version before it looks at
  // the result, so a file from a newer format is reported as such and not as a plain read error.
  if (x) AsMutable<ChunkProjectArgs>(x)->version = version;
  return hr;
}

// The object is the project that receives the track. The extra argument is required here, and its
// track is null after a failure.
HRESULT ReadTrack(IStream* s, void* o, void* x) {
  QZTRACK* track = nullptr;
  HRESULT hr = Track_LoadRecord(s, FALSE, AsMutable<QZPROJECT>(o), nullptr, -1, nullptr, &track);
  AsMutable<ChunkTrackArgs>(x)->track = SUCCEEDED(hr) ? track : nullptr;
  return hr;
}

HRESULT ReadEvent(IStream* s, void* o, void* x) {
  auto* args = AsMutable<ChunkEventArgs>(x);
  // Both results are reset before the load, so values from an earlier read through the same args
  // are not mistaken for this one's.
  args->event = nullptr;
  args->activeTake = -1;
  return Event_LoadRecord(s, FALSE, args->project, AsMutable<QZTRACK>(o), -1, &args->event, &args->activeTake);
}

// The object is the event that receives the take; whether it becomes the active one comes from the
// args, since the caller learned the index when it read the event.
HRESULT ReadTake(IStream* s, void* o, void* x) {
  auto* args = AsMutable<ChunkTakeArgs>(x);
  return Event_LoadTake(s, FALSE, args->project, AsMutable<QZEVENT>(o), FALSE, args->active);
}

HRESULT ReadEnvelopeList(IStream* s, void* o, void* x) {
  auto* args = AsMutable<ChunkEnvelopeArgs>(x);
  return EnvelopeList_Load(s, FALSE, args->project, AsMutable<EnvelopeList>(o), args->owner);
}

// The object is the list that receives the envelope, not an envelope. Only the project is used
// from the args.
HRESULT ReadEnvelope(IStream* s, void* o, void* x) {
  HRESULT hr = Envelope_Load(s, FALSE, AsMutable<ChunkEnvelopeArgs>(x)->project, AsMutable<EnvelopeList>(o));
  // Folds other success codes into S_OK, so callers see either a failure or S_OK.
  return FAILED(hr) ? hr : S_OK;
}

// The object is the address of a summary handle, whereas writing takes the handle itself. The slot
// must hold null or a live summary, because its old value is destroyed.
HRESULT ReadSummary(IStream* s, void* o, void*) {
  auto* slot = AsMutable<HQZSUMMARY>(o);
  HQZSUMMARY loaded = nullptr;
  HRESULT hr = QzSummary_Load(s, &loaded);
  if (FAILED(hr)) return hr;
  // The old summary goes only once the new one has loaded, so a failed read leaves the slot as it
  // was. With several such chunks in a list, the last one stays.
  QzSummary_Destroy(*slot);
  *slot = loaded;
  return S_OK;
}

HRESULT ReadTrackGraph(IStream* s, void* o, void*) {
  void* graph = nullptr;
  HRESULT hr = AudioGraph_Load(s, &graph);
  if (FAILED(hr)) return hr;
  hr = Track_SetAudioFxGraph(AsMutable<QZTRACK>(o), static_cast<CQzAudioGraph*>(graph));
  // The reference from the load is given back whether or not the track accepted the graph.
  // ReadEventGraph differs: it stores that reference in the event and so must not release it.
  AudioGraph_Release(graph);
  return hr;
}

HRESULT ReadEventGraph(IStream* s, void* o, void*) {
  void* graph = nullptr;
  HRESULT hr = AudioGraph_Load(s, &graph);
  if (FAILED(hr)) return hr;
  QZAUDIOEVENTREC& audio = AsMutable<QZEVENT>(o)->audio;
  // The event's former graph is released before its pointer is overwritten. The comparison keeps a
  // graph that is already in place from being released and then stored.
  if (audio.fxGraph && audio.fxGraph != graph) AudioGraph_Release(audio.fxGraph);
  audio.fxGraph = graph;
  return S_OK;
}

// x is the track that holds the slot.
HRESULT ReadTrackMotion(IStream* s, void* o, void* x) {
  auto* slot = AsMutable<void*>(o);
  void* block = nullptr;
  HRESULT hr = TrackMotionData_Load(s, &block, static_cast<QZTRACK*>(x));
  if (FAILED(hr)) return hr;
  // As with the summary, the old block is freed only after a successful load, and a failure leaves
  // the slot untouched.
  TrackMotion_FreeData(*slot);
  *slot = block;
  return S_OK;
}

// The lambdas capture nothing, which is what lets them convert to plain function pointers;
// whatever a routine needs must come through its object and extra arguments. To add a chunk, add a
// row here, and make sure both casts match what the callers pass for that GUID.
const ChunkRoutine kRoutines[] = {
    {&kChunkProject, [](IStream* s, const void* o, const void*) {
       // The cast is there because the project's writer takes a non-const pointer.
       return Project_PersistRecord(const_cast<QZPROJECT*>(As<QZPROJECT>(o)), s); }, ReadProject},
    {&kChunkCamera, [](IStream* s, const void* o, const void*) { return CameraSettings_Persist(As<QZCAMERASETTINGS>(o), s); },
     [](IStream* s, void* o, void*) { return CameraSettings_Load(s, AsMutable<QZCAMERASETTINGS>(o)); }},
    {&kChunkCameraEye, [](IStream* s, const void* o, const void*) { return CameraEye_Persist(As<QZCAMERASETTINGS>(o), s); },
     [](IStream* s, void* o, void*) { return CameraEye_Load(s, AsMutable<QZCAMERASETTINGS>(o)); }},
    {&kChunkEnvelopeList, [](IStream* s, const void* o, const void*) { return EnvelopeList_Persist(As<EnvelopeList>(o), s, FALSE); },
     ReadEnvelopeList},
    {&kChunkEnvelope, [](IStream* s, const void* o, const void*) { return Envelope_Persist(As<Envelope>(o), s); }, ReadEnvelope},
    {&kChunkEventGroup, [](IStream* s, const void* o, const void*) { return EventGroup_Persist(As<QZEVENTGROUP>(o), s); },
     [](IStream* s, void* o, void*) { return EventGroup_Load(s, AsMutable<QZEVENTGROUP>(o)); }},
    {&kChunkTrack, [](IStream* s, const void* o, const void*) {
       return Track_PersistRecord(As<QZTRACK>(o), s, QZTRACK_PLACE_APPEND, FALSE); }, ReadTrack},
    {&kChunkAudioTrackData, [](IStream* s, const void* o, const void*) {
       // The object is the whole track, not its audio part, because the settings routine needs
       // both.
       const QZTRACK* t = As<QZTRACK>(o);
       return Track_PersistAudioSettings(&t->audio, s, FALSE, t); },
     [](IStream* s, void* o, void*) {
       QZTRACK* t = AsMutable<QZTRACK>(o);
       return AudioTrack_LoadSettings(s, FALSE, &t->audio, t); }},
    {&kChunkVideoTrackData, [](IStream* s, const void* o, const void*) {
       const QZTRACK* t = As<QZTRACK>(o);
       return VideoTrack_PersistSettings(&t->video, s, FALSE, t); },
     [](IStream* s, void* o, void*) {
       QZTRACK* t = AsMutable<QZTRACK>(o);
       return VideoTrack_LoadSettings(s, FALSE, &t->video, t); }},
    {&kListTrackAudioGraph, [](IStream* s, const void* o, const void*) { return AudioGraph_Save(const_cast<void*>(o), s); },
     ReadTrackGraph},
    {&kChunkTrackMotion, [](IStream* s, const void* o, const void*) { return TrackMotionData_Persist(o, s); }, ReadTrackMotion},
    {&kChunkEvent, [](IStream* s, const void* o, const void*) { return Event_PersistRecord(As<QZEVENT>(o), s, FALSE); }, ReadEvent},
    {&kChunkTake, [](IStream* s, const void* o, const void*) { return Take_PersistForFile(As<QZTAKE>(o), s); }, ReadTake},
    {&kListAudioEventData, [](IStream* s, const void* o, const void*) {
       // Pass the event here, not its audio record: the address of the record is taken inside the
       // row.
       return Event_PersistAudioRecord(&As<QZEVENT>(o)->audio, s, FALSE); },
     [](IStream* s, void* o, void*) { return Event_LoadAudioRecord(s, FALSE, &AsMutable<QZEVENT>(o)->audio); }},
    {&kListEventAudioGraph, [](IStream* s, const void* o, const void*) { return AudioGraph_Save(const_cast<void*>(o), s); },
     ReadEventGraph},
    {&kChunkVideoEventData, [](IStream* s, const void* o, const void*) {
       return VideoEvent_PersistSettings(&As<QZEVENT>(o)->video, s, FALSE); },
     [](IStream* s, void* o, void* x) {
       // The extra argument is the project itself in this row, not an args struct as for events
       // and takes.
       QZEVENT* e = AsMutable<QZEVENT>(o);
       return VideoEvent_LoadSettings(s, FALSE, AsMutable<QZPROJECT>(x), &e->video, e); }},
    {&kChunkVideoMotion, [](IStream* s, const void* o, const void*) { return VideoMotionData_Persist(As<VideoMotionRecord>(o), s); },
     [](IStream* s, void* o, void* x) { return VideoMotionData_Load(s, AsMutable<VideoMotionRecord>(o), x); }},
    {&kChunkPanCrop, [](IStream* s, const void* o, const void*) { return PanCropData_Persist(As<PanCropData>(o), s, -1); },
     [](IStream* s, void* o, void* x) { return PanCropData_Load(AsMutable<PanCropData>(o), s, AsMutable<QZEVENT>(x)); }},
    {&kChunkSummary, [](IStream* s, const void* o, const void*) {
       return QzSummary_Persist(static_cast<HQZSUMMARY>(const_cast<void*>(o)), s); }, ReadSummary},
    {&kListMediaSummary, [](IStream* s, const void* o, const void*) {
       // Same routines as the kChunkSummary row; only the GUID differs.
       return QzSummary_Persist(static_cast<HQZSUMMARY>(const_cast<void*>(o)), s); }, ReadSummary},
    {&kChunkMarker, [](IStream* s, const void* o, const void*) { return Marker_PersistToStream(As<_qzmarker>(o), s, 0); },
     [](IStream* s, void* o, void*) { return Marker_CreateFromStream(s, 0, AsMutable<tQZLIST>(o), -1, FALSE); }},
    {&kChunkPrerendered, [](IStream* s, const void* o, const void*) {
       return PrerenderedFile_Persist(As<PrerenderedSegment>(o), s); },
     [](IStream* s, void* o, void* x) {
       // The object is the project, and the index says which segment this is. The caller advances
       // that index after each chunk, including one that failed.
       return PrerenderedFile_Load(s, AsMutable<ChunkPrerenderedArgs>(x)->index, AsMutable<QZPROJECT>(o), 0, FALSE); }},
    {&kChunkOldMixerProps, [](IStream* s, const void* o, const void*) { return Project_WriteMixerStream(As<QZPROJECT>(o), s); },
     nullptr},
};

// A linear search that returns the first match, so a second row with the same GUID would never be
// reached.
const ChunkRoutine* Find(const GUID& guid) {
  for (const ChunkRoutine& r : kRoutines)
    if (*r.guid == guid) return &r;
  return nullptr;
}

}  // namespace

HRESULT ProjectFile_WriteChunk(HANDLE file, IQzFileStream* stream, const GUID& guid, const void* object,
                               const void* extra) {
  const ChunkRoutine* routine = Find(guid);
  // An unknown GUID is reported before the pointers are checked, so it gives E_UNEXPECTED even
  // with a null stream. The extra argument reaches the writer, but no row of the table uses it on
  // writing.
  if (!routine || !routine->write) return E_UNEXPECTED;
  if (!stream || !object) return E_POINTER;
  return ChunkIO_WriteChunk(file, guid, [&] {
    HRESULT hr = routine->write(stream, object, extra);
    return FAILED(hr) ? hr : S_OK;
  });
}

HRESULT ProjectFile_ReadChunk(HANDLE file, IQzFileStream* stream, int64_t* size, const GUID& guid, void* object,
                              void* extra) {
  if (!size || !stream) return E_POINTER;
  const ChunkRoutine* routine = Find(guid);
  if (!routine || !routine->read) return E_UNEXPECTED;
  // The payload size is copied first because the same variable is then passed on as the output
  // pointer.
  const int64_t payload = *size;
  // The reader's result is passed on unchanged, success codes included, unlike in the write above.
  return ChunkIO_ReadChunk(file, stream, payload, size, [&] { return routine->read(stream, object, extra); });
}
