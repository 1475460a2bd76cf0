/*
 * Starts and stops the tracks' effect graphs, takes tracks away from the mixer and back through
 * counted holds, and clears what a past play left behind. Graph work runs inside one critical
 * section in g_graphs, which also keeps the last start's format and timing for restarts. Holds and
 * engine passes meet through interlocked counters instead: a pass raises the stream's busyCount, a
 * hold raises the track's engineHoldCount, and each then looks at the other's.
 */
#include "audio/engine/graph/trackgraph.h"

#include <float.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "audio/engine/graph/trackenginestream.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"

namespace {

constexpr uint32_t kStateBits = QZMIXERGRAPH_STATE_RUNNING | QZMIXERGRAPH_STATE_ACTIVE;
constexpr DWORD kIdlePollMs = 1;

// The engine-wide section of the graph operations, and what the last start
// prepared the graphs with (for the restarts after holds).
struct GraphSection {
  GraphSection() { InitializeCriticalSection(&section); }
  ~GraphSection() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
  bool haveFormat = false;
  WAVEFORMATEX format{};
  TrackGraphTiming timing;
};
GraphSection g_graphs;

// A critical section may be entered again by the thread that owns it. TrackGraph_PrepareAll and
// TrackGraph_ResumeAfterHold rely on that, as they call TrackGraph_Prepare with the section
// already taken.
struct SectionGuard {
  SectionGuard() { EnterCriticalSection(&g_graphs.section); }
  ~SectionGuard() { LeaveCriticalSection(&g_graphs.section); }
  SectionGuard(const SectionGuard&) = delete;
  SectionGuard& operator=(const SectionGuard&) = delete;
};

bool IsAudio(const QZTRACK* track) { return track && track->type == QZTRACK_AUDIO; }

// Null for a track that is not audio as well as for one without a stream, so callers need just one
// test.
AudioEngineStream* StreamOf(const QZTRACK* track) { return IsAudio(track) ? track->audio.engineStream : nullptr; }

void ClearPlayPositions(QZTRACK* track) {
  if (AudioEngineStream* stream = StreamOf(track)) {
    stream->playPosition = 0;
    stream->renderedEnd = 0;
    stream->playWord = 0;
  }
}

// Interlocked because TrackHold_Change reads the flag outside the section.
void SetGraphActive(QZTRACK* track, bool active) {
  if (AudioEngineStream* stream = StreamOf(track)) InterlockedExchange(&stream->graphActive, active ? 1 : 0);
}

void ResetFpuWhenAsked() {
  if (g_appPrefs.resetFpuParanoia) _fpreset();
}

// Halts and un-prepares a graph; the un-prepare's result.
HRESULT StopGraph(CQzMixerTrackGraph* graph) {
  graph->Halt();
  return graph->Unprepare();
}

HRESULT StartGraph(QZTRACK* track, CQzMixerTrackGraph* graph, const WAVEFORMATEX* format,
                   const TrackGraphTiming& timing) {
  if (!format) return E_POINTER;
  ResetFpuWhenAsked();
  HRESULT hr = graph->Prepare(format, TrackGraph_BlockTime(timing), 0, nullptr);
  if (FAILED(hr)) {
    graph->Unprepare();
    return hr;
  }
  // Set before Start, so that state messages sent while the graph starts already have their track.
  graph->SetStateCallback(&TrackGraph_StateCallback, track);
  CQzMixerTrackProcessor* processor = nullptr;
  hr = graph->GetProcessor(&processor);
  if (SUCCEEDED(hr) && processor) {
    hr = processor->SetSwitch(g_enginePrefs.trackGraphSwitchOff ? 0 : 1);
    if (SUCCEEDED(hr)) {
      if (AudioEngineStream* stream = StreamOf(track)) stream->graphInline = processor->IsInline() ? 1 : 0;
    }
    processor->Release();
  }
  if (SUCCEEDED(hr)) {
    ResetFpuWhenAsked();
    hr = graph->Start(0);
  }
  if (FAILED(hr)) graph->Unprepare();
  return hr;
}

// Runs inside the section, so a thread must enter the section before it marks a track busy, as
// TrackGraph_PrepareAll does. One that marked the track first and then waited for the section
// would keep this loop from ending.
bool WaitUntilIdle(QZTRACK* track) {
  AudioEngineStream* stream = StreamOf(track);
  if (!stream) return true;
  // Raised before busyCount is read: a pass that ends later then sees a waiter and sets the event.
  InterlockedIncrement(&stream->idleWaiters);
  for (;;) {
    // Reset before looking: a pass that ends after the look sets it again.
    if (track->audio.idleEvent) ResetEvent(track->audio.idleEvent);
    if (InterlockedCompareExchange(&stream->busyCount, 0, 0) == 0) break;
    if (track->audio.idleEvent) WaitForSingleObject(track->audio.idleEvent, kIdlePollMs);
    else Sleep(kIdlePollMs);
  }
  InterlockedDecrement(&stream->idleWaiters);
  // The loop reset the event, so it is set again to show the track idle.
  if (track->audio.idleEvent) SetEvent(track->audio.idleEvent);
  return true;
}

}  // namespace

TrackGraphTiming TrackGraphTiming_Playback() {
  TrackGraphTiming timing;
  timing.latency = g_enginePrefs.engineTime;
  timing.bufferCount = g_enginePrefs.circbufMultiplier;
  return timing;
}

int64_t TrackGraph_BlockTime(const TrackGraphTiming& timing) {
  if (timing.renderToFile) return TRACKGRAPH_RENDER_BLOCK_TIME;
  // A latency of 1000000 (100 ms) over 4 buffers gives blocks of 250000 (25 ms).
  return timing.bufferCount > 0 ? timing.latency / timing.bufferCount : timing.latency;
}

int64_t TrackGraph_LatencyFrames(const TrackGraphTiming& timing, uint32_t rate) {
  // A negative latency counts as 0. For example, 1000 units (0.1 ms) at 44100 Hz are 4.41 frames,
  // which gives 4.
  return std::llround(double(std::max<int64_t>(0, timing.latency)) * 1e-7 * double(rate));
}

HRESULT TrackGraph_Prepare(QZPROJECT*, QZTRACK* track, const WAVEFORMATEX* format, const TrackGraphTiming& timing,
                           bool start) {
  if (!track) return E_POINTER;
  if (!IsAudio(track)) return S_FALSE;
  SectionGuard section;
  ClearPlayPositions(track);
  HRESULT hr = S_OK;
  if (CQzMixerTrackGraph* graph = Track_GetFxChainObject(track))
    hr = start ? StartGraph(track, graph, format, timing) : StopGraph(graph);
  // Follows `start` even when the graph failed, so a first hold still waits for the mixer and the
  // last release tries the start again.
  SetGraphActive(track, start);
  return hr;
}

HRESULT TrackGraph_PrepareAll(QZPROJECT* project, const WAVEFORMATEX* format, const TrackGraphTiming& timing,
                              bool start) {
  if (!project) return E_POINTER;
  if (start && !format) return E_POINTER;
  SectionGuard section;
  if (start) {
    // Stored before the loop, so the values are there for later restarts even if a track fails.
    // The copy has no room for extra format bytes, hence the cbSize of 0.
    g_graphs.format = *format;
    g_graphs.format.cbSize = 0;
    g_graphs.timing = timing;
    g_graphs.haveFormat = true;
  }
  const tQZLIST* list = Project_GetTrackList(project);
  for (int32_t i = 0; list && i < list->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(list, i);
    if (!IsAudio(track)) continue;
    // Busy is raised before the hold count is read, while a hold raises its count before it reads
    // busy. Whichever comes second sees the other; with the two steps swapped, both could miss.
    TrackIdleGuard idle(track);
    if (TrackHold_IsHeld(track)) continue;
    const HRESULT hr = TrackGraph_Prepare(project, track, format, timing, start);
    if (FAILED(hr)) return hr;
  }
  if (start || !project->removedTracks) return S_OK;
  for (int32_t i = 0; i < project->removedTracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->removedTracks, i);
    if (!IsAudio(track) || TrackHold_IsHeld(track)) continue;
    CQzMixerTrackGraph* graph = Track_GetFxChainObject(track);
    if (!graph) continue;
    StopGraph(graph);
    ClearPlayPositions(track);
    SetGraphActive(track, false);
  }
  return S_OK;
}

void TrackGraph_Stop(QZPROJECT*, QZTRACK* track) {
  if (!IsAudio(track)) return;
  {
    SectionGuard section;
    ClearPlayPositions(track);
    if (CQzMixerTrackGraph* graph = Track_GetFxChainObject(track)) StopGraph(graph);
  }
  SetGraphActive(track, false);
}

HRESULT TrackGraph_ResumeAfterHold(QZPROJECT* project, QZTRACK* track) {
  // Held until the graph is prepared, since the timing is passed on by reference and a new start
  // could otherwise change it midway.
  SectionGuard section;
  if (!g_graphs.haveFormat) return E_UNEXPECTED;
  const WAVEFORMATEX format = g_graphs.format;
  return TrackGraph_Prepare(project, track, &format, g_graphs.timing, true);
}

int32_t TrackGraph_StateCallback(CQzMixerTrackGraph*, int32_t message, void* context, uint32_t flags) {
  auto* track = static_cast<QZTRACK*>(context);
  AudioEngineStream* stream = StreamOf(track);
  if (message != QZMIXERGRAPH_MSG_STATE || !stream) return 0;
  const uint32_t bits = flags & kStateBits;
  // Messages that repeat the same two bits, or differ only in others, do not mark the project
  // changed.
  if (bits != stream->graphStateFlags) {
    stream->graphStateFlags = bits;
    if (track->project) Project_SetChanged(track->project, QZCHANGE_TRACK_FLAGS);
  }
  return 0;
}

void TrackMeters_Reset(QZPROJECT* project) {
  const tQZLIST* list = project ? Project_GetTrackList(project) : nullptr;
  for (int32_t i = 0; list && i < list->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(list, i);
    AudioEngineStream* stream = StreamOf(track);
    if (!stream) continue;
    // The mix's readings go whatever the track's state: nothing writes them now.
    stream->meter.Clear();
    // A held track loses its mix readings above but keeps a reading posted from outside.
    if (TrackHold_IsHeld(track)) continue;
    if (track->audio.meterClients[0] > 0 || track->audio.meterClients[1] > 0) {
      InterlockedExchange(&stream->hasReading, 0);
      for (int c = 0; c < 2; ++c) stream->levels[c] = stream->peaks[c] = 0.0f, stream->levelValues[c] = 0;
    }
  }
}

// Takes no notice of holds: a held track's converters are flushed too.
void TrackReaders_ResetOne(QZTRACK* track) {
  if (!IsAudio(track)) return;
  for (CQzReaderDataConverter* converter : track->converters)
    if (converter) converter->Flush();
}

void TrackReaders_Reset(QZPROJECT* project) {
  const tQZLIST* list = project ? Project_GetTrackList(project) : nullptr;
  for (int32_t i = 0; list && i < list->count; ++i) TrackReaders_ResetOne(*QzList_Item<QZTRACK*>(list, i));
}

void TrackRender_ResetState(QZPROJECT* project) {
  const tQZLIST* list = project ? Project_GetTrackList(project) : nullptr;
  for (int32_t i = 0; list && i < list->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(list, i);
    if (IsAudio(track) && !TrackHold_IsHeld(track)) ClearPlayPositions(track);
  }
}

bool TrackHold_IsHeld(const QZTRACK* track) {
  // Exchanging 0 for 0 leaves the count as it is, so this is just an atomic read; the cast is
  // there because the call wants a pointer it may write through.
  return InterlockedCompareExchange(const_cast<volatile LONG*>(&track->engineHoldCount), 0, 0) > 0;
}

LONG TrackHold_Change(QZTRACK* track, int hold) {
  if (!track) return 0;
  AudioEngineStream* stream = StreamOf(track);
  if (!hold) {
    if (InterlockedCompareExchange(&track->engineHoldCount, 0, 0) <= 0) return 0;
    // The restart comes before the count drops, so the mixer goes on skipping the track until its
    // graph is ready. With two holds, the first release only takes the count from 2 to 1; the
    // second restarts the graph and then reaches 0.
    if (stream && stream->graphPausedByHold && InterlockedCompareExchange(&track->engineHoldCount, 0, 0) == 1) {
      TrackGraph_ResumeAfterHold(track->project, track);
      InterlockedExchange(&stream->graphPausedByHold, 0);
    }
    return InterlockedDecrement(&track->engineHoldCount);
  }
  const LONG count = InterlockedIncrement(&track->engineHoldCount);
  // Later holds return at once, as does a first hold on a track that is not playing; neither
  // leaves a restart to the release.
  if (count != 1 || !stream || !InterlockedCompareExchange(&stream->graphActive, 0, 0)) return count;
  {
    SectionGuard section;
    WaitUntilIdle(track);
  }
  TrackGraph_Stop(track->project, track);
  // TrackGraph_Stop has cleared graphActive, so this flag is what tells the last release that
  // there is a graph to start again.
  InterlockedExchange(&stream->graphPausedByHold, 1);
  return count;
}

TrackIdleGuard::TrackIdleGuard(QZTRACK* track) : stream_(StreamOf(track)), track_(track) {
  if (!stream_) return;
  InterlockedIncrement(&stream_->busyCount);
}

TrackIdleGuard::~TrackIdleGuard() {
  // Lowers busyCount first and looks for waiters second, the reverse of WaitUntilIdle, so a hold
  // that starts waiting meanwhile either finds the count at 0 or gets the event.
  if (stream_ && InterlockedDecrement(&stream_->busyCount) == 0 && track_->audio.idleEvent &&
      InterlockedCompareExchange(&stream_->idleWaiters, 0, 0) > 0)
    SetEvent(track_->audio.idleEvent);
}

HRESULT TrackEngineStream_Create(QZTRACK* track, AudioEngineStream** stream) {
  if (!track || !stream) return E_POINTER;
  *stream = new (std::nothrow) AudioEngineStream{};
  // On failure the caller's pointer has already been set to null.
  if (!*stream) return E_OUTOFMEMORY;
  (*stream)->track = track;
  return S_OK;
}

void TrackEngineStream_Destroy(AudioEngineStream* stream) { delete stream; }
