/*
 * Turns the graph streams kept on tracks and events into live audio graphs and then frees the
 * stored form. Both project walks visit audio tracks only, restoring event graphs before the
 * track's own chain. After an open, the chunk GUID decides how the track's data is read; after an
 * undo, a stored track graph is enough. A failure does not stop a walk, and the result is the last
 * one recorded, so S_OK does not prove that every graph was built.
 */
#include "model/storage/graphrestore.h"

#include <ole2.h>

#include "model/services/hostmixer.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/mixer/audiographstream.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/trackfx.h"
#include "kernel/vocabulary/changecodes.h"

// The extern declarations in the header give these constants external linkage; a const object at
// namespace scope would otherwise be private to this file.
const GUID QZCHUNK_AUDIO_FX_CHAIN_OLD = {0x69D46C25, 0x7F0B, 0x11D2, {0x87, 0x17, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A}};
const GUID QZCHUNK_PLUGIN_GRAPH = {0xF79298F4, 0x5695, 0x4B17, {0x9D, 0xDB, 0x19, 0xA0, 0x91, 0x2D, 0x39, 0xF3}};

namespace {

constexpr uint32_t kLegacyNameChars = 260;

// Moves to the start, so a read does not depend on where the stream position was left.
HRESULT Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  return stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Reads a stored graph from its start.
HRESULT ReadGraph(IStream* stream, CQzAudioGraph** graph) {
  *graph = nullptr;
  HRESULT hr = Rewind(stream);
  return FAILED(hr) ? hr : AudioGraphStream_Load(stream, graph);
}

// Null counts as not audio, which lets the walks skip empty list entries.
bool IsAudio(const QZTRACK* track) { return track && track->type == QZTRACK_AUDIO; }

void AddTrackDetail(UINT id, const wchar_t* name, int trackNumber, HRESULT code) {
  const wchar_t* format = QzGetString(nullptr, id);
  // Without a format string the bare plug-in name is reported, so the detail is not lost.
  std::wstring text = format && format[0] ? QzFormat(format, name, trackNumber) : std::wstring(name);
  QzErrorHandler_DetailsAddString(code, text.c_str());
}

// Loads the oldest chain form: one plug-in record per stream; failures are reported and skipped.
HRESULT LoadLegacyChain(QZTRACK* track, int trackNumber) {
  HRESULT last = S_OK;
  tQZLIST* streams = track->savedFxStreams;
  for (int i = 0; i < streams->count; ++i) {
    IStream* stream = *QzList_Item<IStream*>(streams, i);
    if (!stream) continue;
    AudioFxLegacyRecord record{};
    wchar_t name[kLegacyNameChars] = {};
    AudioFxLegacyReadArgs args{stream, 0, &record, name, static_cast<int>(kLegacyNameChars)};
    HRESULT hr = Rewind(stream);
    if (SUCCEEDED(hr)) hr = AudioFx_ReadLegacyRecord(&args);
    if (SUCCEEDED(hr) && record.filter) {
      // The result goes to a separate variable: hr keeps the reader's code, such as
      // QZ_S_FXPRESETFAILED, for the report below unless the add itself fails.
      HRESULT added = Track_AddLegacyAudioFx(track, &record);
      if (FAILED(added)) hr = added;
    }
    // Released whether or not the add worked, so a track that keeps the filter must hold its own
    // reference.
    if (record.filter) record.filter->Release();
    if (hr == QZ_S_FXPRESETFAILED) AddTrackDetail(IDS_FX_PRESET_FAILED_ON_TRACK, name, trackNumber, hr);
    // Both codes are reported as QZ_E_FXNOTCREATED, while the returned value keeps the original
    // one.
    if (hr == QZ_E_FXNOTCREATED || hr == REGDB_E_CLASSNOTREG)
      AddTrackDetail(IDS_FX_NOT_FOUND_ON_TRACK, name, trackNumber, QZ_E_FXNOTCREATED);
    last = hr;
  }
  return last;
}

// Builds the track's stored graph and binds it, replacing the chain. On failure the chain stays.
HRESULT RestoreTrackGraph(QZTRACK* track) {
  CQzAudioGraph* graph = nullptr;
  HRESULT hr = ReadGraph(track->savedGraphStream, &graph);
  if (FAILED(hr)) return hr;
  hr = Track_SetAudioFxGraph(track, graph);
  // Drops the loader's reference on success and failure alike; the track has to hold its own.
  graph->Release();
  return hr;
}

}  // namespace

// The modify lock is held for the whole loop. Events without stored data leave the result alone,
// so a failing event followed by one that loads gives S_OK.
HRESULT Track_RestoreEventGraphs(tQZLIST* events, QZPROJECT* project) {
  if (!events) return S_OK;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT last = S_OK;
  for (int i = 0; i < events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(events, i);
    if (!event || !event->savedGraphStream || !event->savedGraphSize) continue;
    CQzAudioGraph* graph = nullptr;
    last = ReadGraph(event->savedGraphStream, &graph);
    if (SUCCEEDED(last) && event->type == 2) {
      // The stored graph replaces the current one (after an undo the event still has its own).
      AudioGraph_Release(event->audio.fxGraph);
      // The loader's reference passes to the event, hence no release in this branch. For other
      // event types the graph is released instead.
      event->audio.fxGraph = graph;
    } else if (graph) {
      graph->Release();
    }
    // Freed even after a failed read, so each stored graph is tried once.
    Event_FreeSavedGraph(event);
  }
  return last;
}

HRESULT Project_RestoreGraphsAfterOpen(QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (!project->tracks) return S_OK;
  HRESULT last = S_OK;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (!IsAudio(track)) continue;
    HRESULT hr = Track_RestoreEventGraphs(track->events, project);
    // Recorded only when not S_OK, so a track whose events went well does not hide an earlier
    // track's result.
    if (hr != S_OK) last = hr;
    if (IsEqualGUID(track->savedGraphChunk, QZCHUNK_AUDIO_FX_CHAIN_OLD) && track->savedFxStreams) {
      // The reported number counts all tracks from 1: an audio track at index 2 is track 3,
      // whatever the types before it.
      last = LoadLegacyChain(track, i + 1);
    } else if (IsEqualGUID(track->savedGraphChunk, QZCHUNK_PLUGIN_GRAPH) && track->savedGraphStream &&
               track->savedGraphSize) {
      last = RestoreTrackGraph(track);
      if (FAILED(last)) {
        wchar_t number[16];
        QzCchPrintF(number, 16, 0, L"%d", i + 1);
        QzErrorHandler_DetailsAddString(last, number);
      }
    }
    Track_FreeSavedGraph(track);
    // Runs for every audio track, including those with nothing stored or a failed restore.
    Track_CommitAudioFxChain(track);
  }
  return last;
}

HRESULT Project_RestoreGraphsAfterUndo(QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (!project->tracks) return S_OK;
  HRESULT last = S_OK;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (!IsAudio(track)) continue;
    HRESULT hr = Track_RestoreEventGraphs(track->events, project);
    if (hr != S_OK) last = hr;
    if (track->savedGraphStream && track->savedGraphSize) {
      hr = RestoreTrackGraph(track);
      // Sent only once the new graph is bound; after a failure the old chain is still in place and
      // there is no change to announce.
      if (SUCCEEDED(hr)) ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeFxChain, kChangeObjectAudioTrack, track);
      last = hr;
    }
    Track_FreeSavedGraph(track);
  }
  return last;
}

