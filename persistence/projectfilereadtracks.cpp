// Reading the tracks of a project file with their events, takes, envelopes,
// type data and effect chains.
#include "framework/recordrepairs.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/envelope.h"
#include "model/core/motiondata.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/mixer/trackfx.h"
#include "model/services/trackmotion.h"
#include "model/storage/subrecordstream.h"
#include "persistence/chunkio.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfilechunks.h"
#include "persistence/projectfilereader.h"

namespace {

// ReadEvent saves this bit before it reads a take and puts it back afterwards, so the value set by
// the event's own chunk stands.
constexpr uint32_t kEventKeepFlag = 0x20000;
// Handed down from the track: ReadTrack sets it on the events of a track that has
// QZTRACK_F_EVENT_EXTENTS.
constexpr uint32_t kEventExtentsFlag = 0x400;
constexpr int kEventTypeAudio = 2, kEventTypeVideo = 3;
// The value given to AttachToOwner tells an instance which chain slot of its owner it sits in: 1
// is the event's fxChain, 2 the track's fxChain, 3 its secondChain, 9 the chain in blocks[0] and
// 11 the one in blocks[1].
constexpr int kContextEvent = 1, kContextTrack = 2, kContextOldTrack = 3, kContextTrack9 = 9, kContextTrack11 = 11;

// Walks a list, handing each entry to `visit`; skips what `visit` leaves.
template <typename Visit>
HRESULT WalkList(ProjectFileReadContext& c, int64_t bytes, HRESULT badHeader, Visit&& visit) {
  // Lists nest by recursion through this function, so the depth limit keeps a file with endless
  // nesting from using up the stack. The counter goes back down on both ways out, because the same
  // context serves the lists that follow.
  if (++c.depth > kChunkIOMaxDepth) {
    --c.depth;
    return QZ_E_NOTPROJECTFILE;
  }
  ChunkIOListWalker walker(c.file, bytes, badHeader, QZ_E_NOTPROJECTFILE);
  ChunkIOEntry entry{};
  HRESULT hr = S_OK;
  // A success code other than S_OK from Next ends the loop as the normal end of the list, and the
  // return below turns it into S_OK. A failure from Next, the visitor or Skip is returned as it
  // is.
  while ((hr = walker.Next(&entry)) == S_OK) {
    hr = visit(entry);
    if (FAILED(hr)) break;
    // Skip runs after a visitor that read the entry as well as after one that ignored it. That is
    // why a visitor can return S_OK for an unknown entry, or for a damaged record it gave up
    // halfway, and the walk still goes on at the next entry.
    hr = walker.Skip(entry);
    if (FAILED(hr)) break;
  }
  --c.depth;
  return FAILED(hr) ? hr : S_OK;
}

HRESULT ReadChunk(ProjectFileReadContext& c, const ChunkIOEntry& entry, void* object, void* extra) {
  // The chunk reader gets a copy of the size to work on, so the entry still holds its own size
  // when WalkList skips it. Success codes are folded into S_OK, so callers need to tell apart
  // failures alone.
  int64_t size = entry.size;
  HRESULT hr = ProjectFile_ReadChunk(c.file, c.stream, &size, entry.guid, object, extra);
  return FAILED(hr) ? hr : S_OK;
}

bool IsList(const ChunkIOEntry& e, const GUID& type) { return e.isList && e.type == type; }
bool IsChunk(const ChunkIOEntry& e, const GUID& guid) { return !e.isList && e.guid == guid; }

// A list that holds one chunk of the GUID, read into the object.
HRESULT ReadSingleChunkList(ProjectFileReadContext& c, int64_t bytes, const GUID& guid, void* object, void* extra) {
  return WalkList(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) {
    return IsChunk(e, guid) ? ReadChunk(c, e, object, extra) : S_OK;
  });
}

// Works in two phases. Until an event chunk has produced an event, other entries are passed over;
// after that, entries are read into that event by its type. A take, envelope or effect list that
// stands before the event chunk is therefore lost.
HRESULT ReadEvent(ProjectFileReadContext& c, int64_t bytes, QZTRACK* track) {
  QZEVENT* event = nullptr;
  int activeTake = -1, takeIndex = 0;
  int32_t storedRevision = 0;
  HRESULT hr = WalkList(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) -> HRESULT {
    if (!event) {
      if (!IsChunk(e, kChunkEvent)) return S_OK;  // nothing before the event can be placed
      // The active take starts as -1, which no take index equals, so no take is marked active
      // unless the event chunk names one.
      ChunkEventArgs args{c.project, nullptr, -1};
      HRESULT hr = ReadChunk(c, e, track, &args);
      event = args.event;
      activeTake = args.activeTake;
      // Taken before any take or envelope is added, as this is the revision the event gets back at
      // the end.
      if (event) storedRevision = event->revision;
      return hr;
    }
    if (IsChunk(e, kChunkTake)) {
      const uint32_t kept = event->flags & kEventKeepFlag;
      // The active take is found by its place in the file. With activeTake 1 and three takes, the
      // comparison gives false, true, false, so the order of the take chunks carries meaning.
      ChunkTakeArgs args{c.project, takeIndex == activeTake};
      ++takeIndex;
      HRESULT hr = ReadChunk(c, e, event, &args);
      event->flags = (event->flags & ~kEventKeepFlag) | kept;
      return hr;
    }
    if (IsList(e, kListEventEnvelopes)) return ProjectFileReader_ReadEnvelopeBlock(c, e.size, &event->envelopes);
    // An audio event looks at its two audio lists and passes over the rest. The return below keeps
    // the video fields from being touched for such an event.
    if (event->type == kEventTypeAudio) {
      // The same GUID serves as the type of the list and as the id of the chunk inside it; IsList
      // and IsChunk tell the two apart by isList.
      if (IsList(e, kListAudioEventData)) return ReadSingleChunkList(c, e.size, kListAudioEventData, event, nullptr);
      if (IsList(e, kListEventAudioGraph)) return ReadSingleChunkList(c, e.size, kListEventAudioGraph, event, nullptr);
      return S_OK;
    }
    if (event->type != kEventTypeVideo) return S_OK;
    QZVIDEOEVENTREC& video = event->video;
    if (IsChunk(e, kChunkPanCrop)) return ProjectFileReader_LeaveOutIfDamaged(ReadChunk(c, e, &video.panCrop, event));
    if (IsList(e, kListEventFxChain)) return ProjectFileReader_ReadChain(c, e.size, &video.fxChain, event, kContextEvent);
    if (IsList(e, kListVideoMotion)) return ReadSingleChunkList(c, e.size, kChunkVideoMotion, &video.motion, event);
    if (IsList(e, kListVideoEventData))
      return WalkList(c, e.size, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& d) -> HRESULT {
        if (IsChunk(d, kChunkVideoEventData)) return ReadChunk(c, d, event, c.project);
        if (IsList(d, kListVideoEventEnvelopes1))
          return ProjectFileReader_ReadEnvelopeBlock(c, d.size, &video.transitionEnvelopes[0]);
        if (IsList(d, kListVideoEventEnvelopes2))
          return ProjectFileReader_ReadEnvelopeBlock(c, d.size, &video.transitionEnvelopes[1]);
        return S_OK;
      });
    return S_OK;
  });
  // A pan/crop the file left out (a default one) starts again from the
  // event's media, now that its takes are read; older video-motion keyframes
  // become pan/crop keyframes while that is default.
  if (SUCCEEDED(hr) && event && event->type == kEventTypeVideo && !PanCropData_NeedsSaving(&event->video.panCrop)) {
    // The old data is freed before the struct is overwritten, since the assignment would lose any
    // pointers it holds.
    EventPanCrop_FreeData(&event->video.panCrop);
    event->video.panCrop = PanCropData{};
    PanCropData_Init(&event->video.panCrop, event, FALSE);
  }
  if (SUCCEEDED(hr) && event) Event_ConvertVideoMotion(event);
  // Taking in the takes counts as changes; the event is as it was saved.
  if (event) event->revision = storedRevision;
  return hr;
}

// Takes what follows the track chunk. It matches lists alone, so a second track chunk in the same
// track is passed over and does not start another track.
HRESULT ReadTrackItem(ProjectFileReadContext& c, const ChunkIOEntry& e, QZTRACK* track) {
  // The list of events carries the GUID of the track chunk as its type.
  if (IsList(e, kChunkTrack))
    return WalkList(c, e.size, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& item) {
      return IsList(item, kListEvent) ? ReadEvent(c, item.size, track) : S_OK;
    });
  if (IsList(e, kListTrackEnvelopes)) {
    const HRESULT hr = ProjectFileReader_ReadEnvelopeBlock(c, e.size, &track->envelopes);
    // A track has no end: files written while new tracks' lists kept length
    // 0 would draw every later point at the track's start.
    if (SUCCEEDED(hr) && track->envelopes.length <= 0) track->envelopes.length = kEnvelopeEndless;
    return hr;
  }
  if (track->type == QZTRACK_AUDIO) {
    if (IsList(e, kListAudioTrackData)) return ReadSingleChunkList(c, e.size, kChunkAudioTrackData, track, nullptr);
    if (IsList(e, kListTrackAudioGraph)) {
      HRESULT hr = ReadSingleChunkList(c, e.size, kListTrackAudioGraph, track, nullptr);
      // An audio effect that cannot be made must not stop the project from opening, so this one
      // failure is dropped; others still end the read.
      return hr == QZ_E_FXINSTANCE ? S_OK : hr;
    }
    if (IsList(e, kListOldAudioFx))
      return WalkList(c, e.size, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& item) -> HRESULT {
        if (!IsChunk(item, kChunkOldAudioFx)) return S_OK;
        HRESULT hr = ChunkIO_ReadChunk(c.file, c.stream, item.size, nullptr,
                                       [&] { return Track_LoadLegacyAudioFx(track, nullptr, c.stream, 0); });
        // A plug-in that is missing or lost its preset is reported; reading goes on.
        if (hr == QZ_E_FXINSTANCE || hr == QZ_S_NOUSERPRESET) QzErrorHandler_DetailsAddString(hr, track->name);
        return FAILED(hr) && hr != QZ_E_FXINSTANCE ? hr : S_OK;
      });
    return S_OK;
  }
  // From here on the track is handled as video, whatever its type is, as long as it is not
  // QZTRACK_AUDIO.
  QZVIDEOTRACKSETTINGS& video = track->video;
  if (IsList(e, kListVideoTrackData)) return ReadSingleChunkList(c, e.size, kChunkVideoTrackData, track, nullptr);
  if (IsList(e, kListTrackFxChain)) return ProjectFileReader_ReadChain(c, e.size, &video.fxChain, track, kContextTrack);
  if (IsList(e, kListTrackFxChain9))
    return ProjectFileReader_ReadChain(c, e.size, &video.blocks[0].chain, track, kContextTrack9);
  if (IsList(e, kListTrackFxChain11))
    return ProjectFileReader_ReadChain(c, e.size, &video.blocks[1].chain, track, kContextTrack11);
  if (IsList(e, kListTrackOldFxChain))
    return ProjectFileReader_ReadChain(c, e.size, &video.secondChain, track, kContextOldTrack);
  if (IsList(e, kListTrackOldMotion)) {
    // Older files kept the track's motion as a video-motion record; it
    // becomes the track's own motion unless that was read already.
    VideoMotionRecord record{};
    HRESULT hr = ReadSingleChunkList(c, e.size, kChunkVideoMotion, &record, track);
    if (SUCCEEDED(hr)) {
      HRESULT made = TrackMotion_FromVideoMotion(track, &record);
      if (FAILED(made)) hr = made;
    }
    // The record is a local stand-by for the conversion, so its data is freed here whether reading
    // and converting worked or not.
    VideoMotion_FreeData(&record, FALSE);
    return hr;
  }
  // A failure inside the list leaves the inner walk early. Once it is turned into S_OK, the outer
  // walk skips the rest of this list and the track keeps its default motion.
  if (IsList(e, kListTrackMotion1))
    return ProjectFileReader_LeaveOutIfDamaged(
        ReadSingleChunkList(c, e.size, kChunkTrackMotion, &video.blocks[0].motion, track));
  if (IsList(e, kListTrackMotion2))
    return ProjectFileReader_LeaveOutIfDamaged(
        ReadSingleChunkList(c, e.size, kChunkTrackMotion, &video.blocks[1].motion, track));
  return S_OK;
}

HRESULT ReadTrack(ProjectFileReadContext& c, int64_t bytes) {
  QZTRACK* track = nullptr;
  bool seen = false, dropped = false;
  HRESULT hr = WalkList(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) -> HRESULT {
    // A track over the limit has no object to read into. Its remaining entries are still walked,
    // unread, so the next track is found at its proper place.
    if (dropped) return S_OK;
    if (!seen) {
      if (!IsChunk(e, kChunkTrack)) return S_OK;
      // Set before the read, so that a dropped track is told apart from a list without a track
      // chunk, which is refused below.
      seen = true;
      ChunkTrackArgs args{nullptr};
      HRESULT read = ReadChunk(c, e, c.project, &args);
      if (read == QZ_E_TRACKLIMIT) {
        dropped = true;
        c.droppedTrack = TRUE;
        return S_OK;
      }
      track = args.track;
      // A read that succeeds without giving a track is refused too, because ReadTrackItem uses the
      // pointer without a test.
      return FAILED(read) ? read : (track ? S_OK : QZ_E_NOTPROJECTFILE);
    }
    return ReadTrackItem(c, e, track);
  });
  if (FAILED(hr)) return hr;
  if (!seen) return QZ_E_NOTPROJECTFILE;
  // Done after the walk, when the track's events exist. A dropped track has a null pointer here
  // and is left alone.
  if (track && (track->flags & QZTRACK_F_EVENT_EXTENTS) && track->events)
    for (int i = 0; i < track->events->count; ++i) (*QzList_Item<QZEVENT*>(track->events, i))->flags |= kEventExtentsFlag;
  return S_OK;
}

}  // namespace

// Entry point for the track list: ReadTrack takes one track, ReadTrackItem its lists and ReadEvent
// one event. The first failure that is not forgiven on the way ends the whole read, and tracks
// already read stay in the project.
HRESULT ProjectFileReader_ReadTracks(ProjectFileReadContext& c, int64_t bytes) {
  return WalkList(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) {
    return IsList(e, kListTrack) ? ReadTrack(c, e.size) : S_OK;
  });
}

HRESULT ProjectFileReader_ReadEnvelopeBlock(ProjectFileReadContext& c, int64_t bytes, void* listObject) {
  auto* list = static_cast<EnvelopeList*>(listObject);
  ChunkEnvelopeArgs args{c.project, list->ownerRecord};
  // Starts from the present state, so a block without a list chunk leaves it as it was. With one,
  // the value just read replaces it before later envelopes can change it.
  int32_t storedState = list->state;
  HRESULT hr = WalkList(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) -> HRESULT {
    if (IsChunk(e, kChunkEnvelopeList)) {
      HRESULT read = ReadChunk(c, e, list, &args);
      storedState = list->state;
      return read;
    }
    return IsChunk(e, kChunkEnvelope) ? ReadChunk(c, e, list, &args) : S_OK;
  });
  // Adding the envelopes counts as changes; the list is as it was saved.
  list->state = storedState;
  return hr;
}

HRESULT ProjectFileReader_ReadChain(ProjectFileReadContext& c, int64_t bytes, void* chainSlot, void* owner,
                                    int ownerContext) {
  auto** slot = static_cast<CVideoEffectChain**>(chainSlot);
  // The list stands for the chain object, also when it holds no effect (the
  // writer writes it for every chain object), so such a chain opens as it was saved.
  if (!*slot) {
    *slot = new (std::nothrow) CVideoEffectChain();
    if (!*slot || !(*slot)->IsValid()) {
      // The slot belongs to the event or track, so it is cleared after the delete and no half-made
      // chain stays reachable.
      delete *slot;
      *slot = nullptr;
      return E_OUTOFMEMORY;
    }
  }
  return WalkList(c, bytes, QZ_E_NOTPROJECTFILE, [&](const ChunkIOEntry& e) -> HRESULT {
    if (!IsChunk(e, kChunkFxInstance)) return S_OK;
    wchar_t name[MAX_PATH] = {};
    CVideoPluginInstance* instance = nullptr;
    HRESULT hr = ChunkIO_ReadChunk(c.file, c.stream, e.size, nullptr, [&] {
      HRESULT loaded = S_OK;
      instance = (*slot)->LoadInstance(c.stream, 0, &loaded, name, MAX_PATH, TRUE);
      return loaded;
    });
    // A load can also succeed without giving an instance; both cases are reported alike. The name
    // buffer starts empty, so it is a valid string even when the load fails before filling it.
    if (FAILED(hr) || !instance) {
      // The instance is left out; its chunk is skipped and the chain goes on.
      QzErrorHandler_DetailsAddString(QZ_E_FXINSTANCE, name);
      return S_OK;
    }
    // Done after the load has succeeded, so an instance that failed is not tied to the owner.
    instance->AttachToOwner(owner, ownerContext, 0);
    return S_OK;
  });
}

// Forgives four codes and counts the record with RecordRepairs_Note. Running out of memory or a
// failing disk are not among them, so those still end the read.
HRESULT ProjectFileReader_LeaveOutIfDamaged(HRESULT hr) {
  if (hr == QZ_E_SHORTRECORD || hr == QZ_E_MALFORMED || hr == QZ_E_NOTPROJECTFILE || hr == E_UNEXPECTED) {
    RecordRepairs_Note();
    return S_OK;
  }
  return hr;
}
