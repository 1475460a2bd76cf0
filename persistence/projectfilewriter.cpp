// The project file writer: the chunk tree, in its fixed order.
#include "persistence/projectfile.h"
#include "model/core/cdlayout.h"

#include <algorithm>
#include <new>
#include <vector>

#include "kernel/fileio/qzfilehandle.h"
#include "kernel/fileio/qzsummary.h"
#include "media/mediapersist.h"
#include "media/readers/metamediapath.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/trackfx.h"
#include "model/services/mediabins.h"
#include "model/storage/subrecordstream.h"
#include "persistence/chunkio.h"
#include "model/services/trimmerhistorystore.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfilemixer.h"
#include "persistence/projectfolders.h"

namespace {

// Progress after each step of the tree.
enum : int {
  // Percentages reported after the steps of WriteTree, rising in the order of the tree. The gap
  // between 46 and 80 is filled by the four marker lists.
  kProgressHeader = 6, kProgressOutputs = 13, kProgressMedia = 20, kProgressGroups = 26, kProgressRecapture = 33,
  kProgressTracks = 40, kProgressSummary = 46, kProgressMixer = 80, kProgressPrerendered = 86,
  kProgressMediaSummary = 93, kProgressDone = 100,
};
// One value per list in WriteMarkers, in the same order as its arrays.
const int kMarkerProgress[4] = {53, 60, 66, 73};
constexpr int kProjectFileWriterEventTypeAudio = 2, kProjectFileWriterEventTypeVideo = 3;
constexpr int kMetaKindSubclip = 3;

// What one save hands from step to step. It borrows the handle, stream, project and job and frees
// none of them; job may be null.
struct ProjectWriteState {
  HANDLE file;
  IQzFileStream* stream;
  QZPROJECT* project;
  ProjectFileJob* job;

  // Reports the percentage first and then asks for cancellation. Cancelling is noticed at these
  // calls alone, so a step such as the track list is finished before the save stops. Without a
  // job, or without a callback in it, that part is left out. QZ_E_CANCELLED is a failure like any
  // other to the callers and ends the tree.
  HRESULT Progress(int percent) {
    if (!job) return S_OK;
    if (job->setValue) job->setValue(job->context, percent);
    return job->cancelled && job->cancelled(job->context) ? QZ_E_CANCELLED : S_OK;
  }
  HRESULT Chunk(const GUID& guid, const void* object, const void* extra = nullptr) {
    return ProjectFile_WriteChunk(file, stream, guid, object, extra);
  }
  template <typename Items>
  HRESULT List(const GUID& type, Items&& items) {
    // The callback writes the contents between the start and the end of the list, and its result
    // decides the result of the list. Nested lists are made by calling List again inside the
    // callback.
    return ChunkIO_WriteList(file, type, items);
  }
};

HRESULT WriteEnvelopeBlock(ProjectWriteState& w, const GUID& type, const EnvelopeList* list) {
  // Without envelope storage there is no list at all. Storage that holds no envelope still gives a
  // list with its list chunk, so the list's own fields are kept.
  if (!list || !list->envelopes) return S_OK;
  return w.List(type, [&] {
    // Goes first, so the reader has the saved state in hand before it adds envelopes.
    HRESULT hr = w.Chunk(kChunkEnvelopeList, list);
    for (int32_t i = 0; i < EnvelopeList_Count(list) && SUCCEEDED(hr); ++i) {
      const Envelope* envelope = EnvelopeList_At(list, i);
      // Envelopes without points are left out: three envelopes with 4, 0 and 2 points give two
      // envelope chunks.
      if (envelope && Envelope_PointCount(envelope) > 0) hr = w.Chunk(kChunkEnvelope, envelope);
    }
    return hr;
  });
}

// One chunk per instance, in chain order.
HRESULT WriteChain(ProjectWriteState& w, const GUID& type, const CVideoEffectChain* chain) {
  // A null chain writes nothing, while a chain with no instances writes an empty list. The reader
  // makes a chain object for such a list, so the two cases stay different after a reload.
  if (!chain) return S_OK;
  return w.List(type, [&] {
    HRESULT hr = S_OK;
    for (int i = 0; i < chain->Count() && SUCCEEDED(hr); ++i)
      hr = ChunkIO_WriteChunk(w.file, kChunkFxInstance, [&] { return chain->GetAt(i)->Persist(w.stream, 0); });
    return hr;
  });
}

// The path is tested before it is parsed. A path that looks like meta media but cannot be parsed
// counts as plain media, so the medium is still written.
bool IsSubclip(const QZMEDIA* media) {
  if (!IsMetaMediaPath(media->path)) return false;
  MetaMediaDescriptor descriptor{};
  return SUCCEEDED(MetaMediaPath_Parse(media->path, &descriptor)) && descriptor.kind == kMetaKindSubclip;
}

// Pointers into the project's media list, in list order within each group; nothing here owns them.
struct MediaOrder {
  std::vector<QZMEDIA*> plain, subclips;
};

// Writes plain media first and subclips after them, each group in list order. A list of A, subclip
// S, B goes out as A, B, S, so a reader meets the plain media before the first subclip.
HRESULT WriteMedia(ProjectWriteState& w) {
  if (w.project->mediaList.GetCount() == 0) return S_OK;
  MediaOrder order;
  w.project->mediaList.ForEach(
      [](QZMEDIA* media, void* context) {
        auto* o = static_cast<MediaOrder*>(context);
        (IsSubclip(media) ? o->subclips : o->plain).push_back(media);
      },
      &order);
  return w.List(kListMedia, [&] {
    HRESULT hr = S_OK;
    for (const auto* group : {&order.plain, &order.subclips})
      for (size_t i = 0; i < group->size() && SUCCEEDED(hr); ++i)
        hr = ChunkIO_WriteChunk(w.file, kChunkMedia, [&] { return Media_Persist((*group)[i], w.stream, nullptr, FALSE); });
    return hr;
  });
}

// Group ids are never kept: each group is written with its place in the list.
HRESULT WriteGroups(ProjectWriteState& w) {
  const int count = Project_CountEventGroups(w.project);
  if (count == 0) return S_OK;
  return w.List(kListEventGroups, [&] {
    HRESULT hr = S_OK;
    for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
      // The id is changed in a copy, so saving leaves the project's own groups alone. Groups with
      // ids 7 and 12 are written as 1 and 2.
      QZEVENTGROUP stored = *Project_GetEventGroup(w.project, i);
      stored.id = i + 1;
      hr = w.Chunk(kChunkEventGroup, &stored);
    }
    return hr;
  });
}

// The kept bytes of a list the reader could not interpret, written back unchanged.
HRESULT WriteRecapture(ProjectWriteState& w) {
  QZPROJECT* p = w.project;
  // Both the block and its size are needed; with either missing no list is written.
  if (!p->recaptureBlock || !p->recaptureSize) return S_OK;
  return w.List(kListRecapture, [&] {
    // The bytes go straight into the list without a chunk header of their own. Any failure to
    // write them is reported as QZ_E_RECAPTURESHORT, whatever its cause.
    HRESULT hr = QzFileHandle_Write(w.file, p->recaptureBlock, p->recaptureSize);
    return FAILED(hr) ? QZ_E_RECAPTURESHORT : S_OK;
  });
}

// The event chunk comes first because ReadEvent passes over what stands before it. The audio or
// video parts then follow by type, and an event of another type ends with its envelopes.
HRESULT WriteEvent(ProjectWriteState& w, const QZEVENT* event) {
  return w.List(kListEvent, [&] {
    HRESULT hr = w.Chunk(kChunkEvent, event);
    // Takes go out by index, and the reader counts them to find the active one, so leaving one out
    // or reordering them would activate the wrong take.
    for (int i = 0; i < Event_GetTakeCount(event) && SUCCEEDED(hr); ++i) hr = w.Chunk(kChunkTake, Event_GetTake(event, i));
    if (SUCCEEDED(hr)) hr = WriteEnvelopeBlock(w, kListEventEnvelopes, &event->envelopes);
    if (SUCCEEDED(hr) && event->type == kProjectFileWriterEventTypeAudio) {
      hr = w.List(kListAudioEventData, [&] { return w.Chunk(kListAudioEventData, event); });
      if (SUCCEEDED(hr) && event->audio.fxGraph)
        hr = w.List(kListEventAudioGraph, [&] { return w.Chunk(kListEventAudioGraph, event->audio.fxGraph); });
    }
    if (SUCCEEDED(hr) && event->type == kProjectFileWriterEventTypeVideo) {
      const QZVIDEOEVENTREC& video = event->video;
      // The two transition envelope blocks lie inside this list, next to the event data chunk,
      // which is where the reader looks for them.
      hr = w.List(kListVideoEventData, [&] {
        HRESULT inner = w.Chunk(kChunkVideoEventData, event);
        if (SUCCEEDED(inner)) inner = WriteEnvelopeBlock(w, kListVideoEventEnvelopes1, &video.transitionEnvelopes[0]);
        if (SUCCEEDED(inner)) inner = WriteEnvelopeBlock(w, kListVideoEventEnvelopes2, &video.transitionEnvelopes[1]);
        return inner;
      });
      if (SUCCEEDED(hr)) hr = WriteChain(w, kListEventFxChain, video.fxChain);
      if (SUCCEEDED(hr) && video.motion.rows)
        hr = w.List(kListVideoMotion, [&] { return w.Chunk(kChunkVideoMotion, &video.motion); });
      // The pan/crop is a bare chunk in the event's list, not a list of its own. A default one is
      // not written, and the reader then sets it up again from the event's media.
      if (SUCCEEDED(hr) && PanCropData_NeedsSaving(&video.panCrop)) hr = w.Chunk(kChunkPanCrop, &video.panCrop);
    }
    return hr;
  });
}

// A track's events in the order the reader places them: by start, longer
// first, equal ones as the list holds them. The list itself may stand out
// of that order (an Undo gives back the order its records hold), and a file
// in another order would open to other bytes than it was saved from.
HRESULT EventsInReadOrder(const QZTRACK* track, std::vector<const QZEVENT*>* out) {
  // The steps here report by HRESULT, so running out of memory is turned into a code and does not
  // pass as an exception through the list being written. The track's list must exist; WriteTrack
  // checks that.
  try {
    out->clear();
    out->reserve(static_cast<size_t>(track->events->count));
    for (int i = 0; i < track->events->count; ++i) out->push_back(*QzList_Item<QZEVENT*>(track->events, i));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Pointers are sorted in a copy, so the track's own list keeps its order. The comparison
  // function takes pointers to the list's elements, hence the addresses. Equal events compare as
  // 0, which is false both ways round, and the stable sort leaves them as the list has them.
  std::stable_sort(out->begin(), out->end(), [](const QZEVENT* a, const QZEVENT* b) {
    return Event_CompareOrder(nullptr, &a, &b) < 0;
  });
  return S_OK;
}

// The track chunk must come first, because the reader needs a track before it can place anything
// else. The other lists are recognised by type.
HRESULT WriteTrack(ProjectWriteState& w, const QZTRACK* track) {
  return w.List(kListTrack, [&] {
    HRESULT hr = w.Chunk(kChunkTrack, track);
    // A track without events gets no event list. The list takes the track chunk's GUID as its
    // type, matching the test in ReadTrackItem.
    if (SUCCEEDED(hr) && track->events && track->events->count)
      hr = w.List(kChunkTrack, [&] {
        std::vector<const QZEVENT*> events;
        HRESULT inner = EventsInReadOrder(track, &events);
        for (size_t i = 0; i < events.size() && SUCCEEDED(inner); ++i) inner = WriteEvent(w, events[i]);
        return inner;
      });
    if (SUCCEEDED(hr)) hr = WriteEnvelopeBlock(w, kListTrackEnvelopes, &track->envelopes);
    if (track->type == QZTRACK_VIDEO) {
      // The own and the parent motion, each only when the track holds it.
      const GUID* lists[2] = {&kListTrackMotion1, &kListTrackMotion2};
      // Block 0 goes under kListTrackMotion1 and block 1 under kListTrackMotion2, the same pairing
      // the reader uses.
      for (int i = 0; i < 2 && SUCCEEDED(hr); ++i)
        if (const void* motion = track->video.blocks[i].motion)
          hr = w.List(*lists[i], [&] { return w.Chunk(kChunkTrackMotion, motion); });
    }
    if (SUCCEEDED(hr) && track->type == QZTRACK_AUDIO) {
      hr = w.List(kListAudioTrackData, [&] { return w.Chunk(kChunkAudioTrackData, track); });
      CQzMixerTrackGraph* holder = Track_GetFxChainObject(track);
      CQzAudioGraph* graph = nullptr;
      // The graph is asked for when the track has audio effects. If no graph comes back, the
      // effect list is left out and the save goes on.
      if (SUCCEEDED(hr) && Track_HasAudioFx(track) && holder && SUCCEEDED(holder->GetGraph(&graph)) && graph) {
        hr = w.List(kListTrackAudioGraph, [&] { return w.Chunk(kListTrackAudioGraph, graph); });
        // The plain E_FAIL is replaced with a code that names the effect as the cause; other
        // failures keep their own code.
        if (hr == E_FAIL) hr = QZ_E_FXPLACEHOLDER;
        // GetGraph gave a reference, which is released after a failed write as well, since nothing
        // returns in between.
        graph->Release();
      }
    }
    if (SUCCEEDED(hr) && track->type == QZTRACK_VIDEO) {
      const QZVIDEOTRACKSETTINGS& video = track->video;
      hr = w.List(kListVideoTrackData, [&] { return w.Chunk(kChunkVideoTrackData, track); });
      if (SUCCEEDED(hr)) hr = WriteChain(w, kListTrackFxChain, video.fxChain);
      // The chains of blocks 0 and 1 have list types of their own, by which the reader knows the
      // slot and the owner context, 9 or 11.
      if (SUCCEEDED(hr)) hr = WriteChain(w, kListTrackFxChain9, video.blocks[0].chain);
      if (SUCCEEDED(hr)) hr = WriteChain(w, kListTrackFxChain11, video.blocks[1].chain);
    }
    return hr;
  });
}

HRESULT WriteTracks(ProjectWriteState& w) {
  const tQZLIST* tracks = w.project->tracks;
  const bool busHasEvents = w.project->videoBusTrack && w.project->videoBusTrack->events &&
                            w.project->videoBusTrack->events->count > 0;
  // With no tracks but events on the video bus track, an empty track list is still written. That
  // is why the loop below tests the pointer again.
  if ((!tracks || tracks->count == 0) && !busHasEvents) return S_OK;
  return w.List(kListTracks, [&] {
    HRESULT hr = S_OK;
    for (int i = 0; tracks && i < tracks->count && SUCCEEDED(hr); ++i) hr = WriteTrack(w, *QzList_Item<QZTRACK*>(tracks, i));
    return hr;
  });
}

HRESULT WriteMarkers(ProjectWriteState& w) {
  // The CD list goes out on sector boundaries, as a disc takes it.
  CdLayout_CheckSectorAlignment(w.project->cdTracks, true, false);
  // The two arrays here and kMarkerProgress share one index. For index 2 these are the keyframe
  // markers, kListKeyframeMarkers and 66 percent.
  const tQZLIST* lists[4] = {w.project->markers, w.project->commandMarkers, w.project->keyframeMarkers,
                             w.project->cdTracks};
  const GUID* types[4] = {&kListMarkers, &kListCommandMarkers, &kListKeyframeMarkers, &kListCDTracks};
  for (int l = 0; l < 4; ++l) {
    const tQZLIST* list = lists[l];
    if (list && list->count) {
      HRESULT hr = w.List(*types[l], [&] {
        HRESULT inner = S_OK;
        for (int i = 0; i < list->count && SUCCEEDED(inner); ++i)
          inner = w.Chunk(kChunkMarker, *QzList_Item<_qzmarker*>(list, i));
        return inner;
      });
      if (FAILED(hr)) return hr;
    }
    // Progress is reported for an empty list too, so the percentage moves on and cancelling is
    // noticed after each of the four.
    HRESULT hr = w.Progress(kMarkerProgress[l]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT WritePrerendered(ProjectWriteState& w) {
  const tQZLIST* list = w.project->prerendered[0];
  if (!list || list->count == 0) return S_OK;
  return w.List(kListPrerendered, [&] {
    HRESULT hr = S_OK;
    for (int i = 0; i < list->count && SUCCEEDED(hr); ++i) {
      const auto* segment = *QzList_Item<PrerenderedSegment*>(list, i);
      int64_t start = 0;
      // Kept beside the chunk writer's own result, because S_FALSE from the segment is a success
      // and has to be seen here to take the chunk back.
      HRESULT written = S_OK;
      // The place is noted before the chunk header is written, so going back to it removes header
      // and all. The next chunk then starts there; after the last segment, leftover bytes can lie
      // past the end until Project_WriteFile cuts the file.
      hr = riff64_SaveLocation(w.file, &start);
      if (SUCCEEDED(hr)) hr = ChunkIO_WriteChunk(w.file, kChunkPrerendered, [&] {
        written = PrerenderedFile_Persist(segment, w.stream);
        return written;
      });
      // A segment that was never rendered writes nothing: its empty chunk goes.
      if (SUCCEEDED(hr) && written == S_FALSE) hr = riff64_RestoreLocation(w.file, start);
    }
    return hr;
  });
}

// The entries of one bin, each as an entry list: its record, then for a bin
// with entries its own list of them. Entries are numbered in writing order.
HRESULT WriteBinEntries(ProjectWriteState& w, const MediaBinEntry* bin, uint32_t* ordinal) {
  // Calls itself for a bin inside a bin, with the same list type at each level.
  return w.List(kListMediaBins, [&] {
    HRESULT hr = S_OK;
    for (int i = 0; i < MediaBins_ChildCount(bin) && SUCCEEDED(hr); ++i) {
      const MediaBinEntry* entry = MediaBins_ChildAt(bin, i);
      // An unknown kind makes the whole save fail; the entry is not silently dropped.
      if (entry->kind != kMediaBinKindBin && entry->kind != kMediaBinKindRef) return E_FAIL;
      // The counter is shared through the recursion and raised before the children are written. A
      // bin holding one reference, followed by a second reference, gives 1 for the bin, 2 for the
      // inner and 3 for the last one.
      const uint32_t storedId = ++*ordinal;
      hr = w.List(kListMediaBinEntry, [&] {
        HRESULT inner = ChunkIO_WriteChunk(w.file, kChunkMediaBinEntry,
                                           [&] { return MediaBins_WriteEntry(entry, storedId, w.stream); });
        // An empty bin is written as its record alone, without a list of entries.
        if (SUCCEEDED(inner) && entry->kind == kMediaBinKindBin && MediaBins_ChildCount(entry) > 0)
          inner = WriteBinEntries(w, entry, ordinal);
        return inner;
      });
    }
    return hr;
  });
}

HRESULT WriteMediaBins(ProjectWriteState& w) {
  const MediaBinEntry* root = w.project->mediaBins;
  // The root itself has no record in the file; its children form the top list, and the first of
  // them gets id 1.
  if (MediaBins_ChildCount(root) == 0) return S_OK;
  uint32_t ordinal = 0;
  return WriteBinEntries(w, root, &ordinal);
}

// Failures here are ignored: the summary is written whole or not at all.
void WriteMediaSummary(ProjectWriteState& w) {
  // The summary is built for this call and destroyed below, also when it has no entries and no
  // list is written.
  HQZSUMMARY summary = nullptr;
  if (FAILED(ProjectFolders_BuildFolderSummary(w.project, &summary))) return;
  if (QzSummary_GetCount(summary) > 0)
    ChunkIO_WriteListOrNothing(w.file, kListMediaSummary, [&] { return w.Chunk(kListMediaSummary, summary); });
  QzSummary_Destroy(summary);
}

// The trimmer's history as its store packs it; failures here are ignored
// like the media summary's: the list is written whole or not at all.
void WriteTrimmerHistory(ProjectWriteState& w) {
  TrimmerHistoryRecords records;
  // Anything but S_OK means there is nothing to write, other success codes included.
  if (TrimmerHistory_Pack(w.project, &records) != S_OK || records.empty()) return;
  ChunkIO_WriteListOrNothing(w.file, kListTrimmerHistory, [&] {
    for (const std::vector<uint8_t>& record : records) {
      // The records are packed bytes already, so they are written directly and do not pass through
      // the stream.
      const HRESULT hr = riff64_WriteChunk(w.file, kChunkTrimmerHistoryEntry, record.data(), int64_t(record.size()), nullptr);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

// Writes the form header, then the steps in fixed order, then closes the form. Once a step fails,
// the tests on hr pass over the rest and the first failure is returned, which leaves an unfinished
// file for the caller to deal with.
HRESULT WriteTree(ProjectWriteState& w) {
  QZPROJECT* p = w.project;
  HRESULT hr = riff64_WriteFileID(w.file, kProjectFileForm, 0, 0);
  if (SUCCEEDED(hr)) hr = w.Chunk(kChunkProject, p);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressHeader);
  // Both camera chunks are written for every project that gets this far, the settings before the
  // eye, from the same camera record.
  if (SUCCEEDED(hr)) hr = w.List(kListCamera, [&] {
    const HRESULT settings = w.Chunk(kChunkCamera, &p->camera);
    return FAILED(settings) ? settings : w.Chunk(kChunkCameraEye, &p->camera);
  });
  if (SUCCEEDED(hr)) hr = WriteChain(w, kListOutputFx, p->videoOutputFx);
  if (SUCCEEDED(hr)) hr = WriteEnvelopeBlock(w, kListProjectEnvelopes, &p->envelopes);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressOutputs);
  if (SUCCEEDED(hr)) hr = WriteMedia(w);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressMedia);
  if (SUCCEEDED(hr)) hr = WriteGroups(w);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressGroups);
  if (SUCCEEDED(hr)) hr = WriteRecapture(w);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressRecapture);
  if (SUCCEEDED(hr)) hr = WriteTracks(w);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressTracks);
  if (SUCCEEDED(hr) && p->summary && QzSummary_GetCount(p->summary) > 0)
    hr = w.List(kListSummary, [&] { return w.Chunk(kChunkSummary, p->summary); });
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressSummary);
  if (SUCCEEDED(hr)) hr = WriteMarkers(w);
  if (SUCCEEDED(hr)) hr = ProjectFileMixer_Write(w.file, w.stream, p);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressMixer);
  if (SUCCEEDED(hr)) hr = WritePrerendered(w);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressPrerendered);
  if (SUCCEEDED(hr)) hr = WriteMediaBins(w);
  // These two return nothing, so a missing media summary or trimmer history cannot fail the save.
  if (SUCCEEDED(hr)) WriteMediaSummary(w);
  if (SUCCEEDED(hr)) WriteTrimmerHistory(w);
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressMediaSummary);
  // Closes the form opened by riff64_WriteFileID. It comes after the last list, because the form's
  // size covers everything written before it.
  if (SUCCEEDED(hr)) hr = riff64_CompleteChunk(w.file, 0);
  // Cancelling still counts here: a request seen at 100 percent makes a fully written tree return
  // QZ_E_CANCELLED.
  if (SUCCEEDED(hr)) hr = w.Progress(kProgressDone);
  return hr;
}

}  // namespace

// Checks its arguments, then writes the tree from the file's start. The three save modes accepted
// below give the same tree. The caller keeps the handle open and closes it.
HRESULT Project_WriteFile(HANDLE file, IQzFileStream* stream, QZPROJECT* project, int saveMode, ProjectFileJob* job) {
  if (!stream || !project) return E_POINTER;
  if (!file || file == INVALID_HANDLE_VALUE) return E_INVALIDARG;
  ProjectWriteState w{file, stream, project, job};
  HRESULT hr = w.Progress(0);
  if (FAILED(hr)) return hr;
  if (saveMode != kProjectSaveNormal && saveMode != kProjectSaveAs && saveMode != kProjectSaveAutosave)
    return E_INVALIDARG;
  // Buffering is a matter of speed. If it cannot be started, the tree is written without it, and
  // EndBuffered is then not called.
  const bool buffered = QzFileHandle_BeginBuffered(file, 0) == S_OK;
  hr = WriteTree(w);
  if (buffered) {
    // Runs after a failed tree as well, so that buffering does not stay on. Its error is taken
    // over when the tree succeeded; otherwise the earlier failure is the one reported. It must
    // come before SetEndOfFile, which cuts at the current file position.
    HRESULT flushed = QzFileHandle_EndBuffered(file);
    if (SUCCEEDED(hr)) hr = flushed;
  }
  // What a dropped optional part left beyond the end goes.
  if (SUCCEEDED(hr) && !SetEndOfFile(file)) hr = HRESULT_FROM_WIN32(GetLastError());
  return hr;
}
