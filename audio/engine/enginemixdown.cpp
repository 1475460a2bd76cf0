#include "audio/engine/enginemixdown.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "audio/engine/enginereadersettings.h"
#include "audio/engine/graph/diskreader.h"
#include "audio/engine/enginemixer.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/mixing/mixsettings.h"
#include "audio/engine/mixing/mixsettingsexchange.h"
#include "audio/engine/projectmixplan.h"
#include "audio/engine/graph/trackgraph.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/mixer/audioproperties.h"

namespace {

constexpr uint32_t kFallbackRate = 48000;

struct MixdownSession {
  QZPROJECT* project = nullptr;
  ProjectMixPlan plan;
  DiskReader* reader = nullptr;
  EngineMixer* mixer = nullptr;
  int64_t start = 0;    // the first frame of the render
  int64_t next = -1;    // the frame the last block ended at
  bool live = false;    // played, not rendered to a file
};

std::mutex g_lock;
MixdownSession g_session;

// The hand-over of new settings to the play in hand, and what the thread
// that reads them from the project knows of that play without taking the
// session's lock (which the output's thread holds while it mixes).
MixSettingsExchange g_settings;
std::atomic<QZPROJECT*> g_playedProject{nullptr};
std::atomic<uint64_t> g_playSession{0};
uint64_t g_sessionCount = 0;  // under g_lock
// The reader's side: the play its last hand-over was for and what it held.
std::mutex g_publishLock;
struct PublishedPlan {
  uint64_t session;
  MixPlan plan;
};
PublishedPlan g_published = {0, {}};
int32_t g_workers = 0;
// The thread that holds the session's lock now: a stream closed while its plan
// is built (the build opens the streams) must not wait for the lock it holds.
thread_local bool t_holdsSession = false;
struct SessionHold {
  std::lock_guard<std::mutex> guard{g_lock};
  SessionHold() { t_holdsSession = true; }
  ~SessionHold() { t_holdsSession = false; }
};

// Playback or a render starts or ends: the tracks' graphs are prepared or
// stopped, and their meters, readers and play positions start afresh.
void PrepareTracks(QZPROJECT* project, const WAVEFORMATEX* format, bool live, bool start) {
  TrackGraphTiming timing = TrackGraphTiming_Playback();
  timing.renderToFile = !live;
  // A graph that fails to prepare leaves the tracks after it unprepared; the mix goes on.
  TrackGraph_PrepareAll(project, format, timing, start);
  TrackMeters_Reset(project);
  MixMeters_ClearAll(project);
  TrackReaders_Reset(project);
  TrackRender_ResetState(project);
}

void EndSession() {
  g_playedProject.store(nullptr, std::memory_order_release);
  if (g_session.project) PrepareTracks(g_session.project, nullptr, g_session.live, false);
  delete g_session.mixer;
  g_session.mixer = nullptr;
  g_session.plan.Clear();
  DiskReader_Destroy(&g_session.reader);
  g_session.project = nullptr;
  g_session.next = -1;
}

HRESULT BeginSession(QZPROJECT* project, int64_t frame, bool live) {
  EndSession();
  const DiskReaderSettings settings = EngineReader_Settings();
  HRESULT hr = DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &g_session.reader);
  if (SUCCEEDED(hr)) hr = g_session.plan.Build(project, EngineMixdown_ProjectRate(project), live);
  if (SUCCEEDED(hr)) hr = EngineMixer::Create(&g_session.plan.Plan(), g_session.reader, g_workers, &g_session.mixer);
  if (FAILED(hr)) {
    EndSession();
    return hr;
  }
  PrepareTracks(project, &g_session.plan.Plan().format, live, true);
  g_session.project = project;
  g_session.start = frame;
  g_session.next = frame;
  g_session.live = live;
  if (live) {
    // From now on the play takes the settings read for it while it plays.
    const uint64_t session = ++g_sessionCount;
    g_session.mixer->SetSettingsExchange(&g_settings, session);
    g_playSession.store(session, std::memory_order_release);
    g_playedProject.store(project, std::memory_order_release);
  }
  return S_OK;
}

// A block continues the render when it starts within the frames mixed so far
// (a multi-stream render asks for each bus at the same frame).
// A play continues where its mixer says it goes on (after a loop's end, its
// start), and always at a speed other than 1 (a wind's blocks lie apart); a
// locate elsewhere starts a new mix from the project as it is now.
bool Continues(QZPROJECT* project, int64_t frame, bool live, double speed) {
  if (!g_session.mixer || g_session.project != project || g_session.live != live) return false;
  // Settings of another shape came (a track routed elsewhere, a send or an
  // envelope added): the play's mix is made again where it stands.
  if (g_session.mixer->Reshaped()) return false;
  if (live && (speed != 1.0 || frame == g_session.mixer->PlayPosition())) return true;
  return frame >= g_session.start && frame <= g_session.next;
}

bool SessionContinues(QZPROJECT* project, int64_t frame, bool live, double speed) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Continues(project, frame, live, speed);
}

HRESULT RenderBlock(QZPROJECT* p, int32_t busId, int64_t frame, float* buffer, int32_t frames, int32_t channels,
                    bool live, double speed = 1.0) {
  if (!p || !buffer) return E_POINTER;
  // A new session reads the project: its read lock is taken before the
  // session's lock, in the order an edit takes them (an edit that closes a
  // stream, an audio proxy attached, holds the project while the stream's
  // flush waits for the session). The other way round each would wait for the
  // other until the read gave up, the render stopped that long.
  std::optional<ProjectLockGuard> read;
  if (!SessionContinues(p, frame, live, speed)) read.emplace(p, QZLOCK_READ);
  std::optional<SessionHold> hold(std::in_place);
  if (!read && !Continues(p, frame, live, speed)) {
    // The session went (a flush) since the look: the project's read lock first.
    hold.reset();
    read.emplace(p, QZLOCK_READ);
    hold.emplace();
  }
  if (!Continues(p, frame, live, speed)) {
    const HRESULT hr = BeginSession(p, frame, live);
    if (FAILED(hr)) return hr;
  }
  // Bus ids count from 1; 0 and -1 are the master.
  const int32_t destination = busId <= 0 ? MIXPLAN_MASTER : busId - 1;
  if (destination != MIXPLAN_MASTER && size_t(destination) >= g_session.plan.Plan().buses.size())
    return S_OK;  // a bus the plan does not have is silent
  const HRESULT hr = speed == 1.0 ? g_session.mixer->Render(destination, frame, buffer, frames, channels)
                                  : g_session.mixer->RenderAtSpeed(destination, frame, speed, buffer, frames, channels);
  if (FAILED(hr)) {
    EndSession();
    return hr;
  }
  if (frame + frames > g_session.next) g_session.next = frame + frames;
  return S_OK;
}

HRESULT Render(void*, void* project, int32_t busId, int64_t frame, float* buffer, int32_t frames,
               int32_t channels) {
  return RenderBlock(static_cast<QZPROJECT*>(project), busId, frame, buffer, frames, channels, false);
}

// A render's end, or the project going (a project is freed with the mix of it
// let go). A project freed inside the session's own build (a nested project's
// media let go as the plan opens its streams) is not the session's: the
// session was ended before the build.
void Finished(void* project) {
  if (t_holdsSession) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_session.project == project) EndSession();
}

const AudioEngine_RenderCallbacks kCallbacks = {&Render, &Render, nullptr, &Finished};

}  // namespace

const AudioEngine_RenderCallbacks* EngineMixdown_Callbacks() { return &kCallbacks; }

HRESULT EngineMixdown_RenderLive(QZPROJECT* project, int64_t frame, float* buffer, int32_t frames, int32_t channels,
                                 double speed) {
  return RenderBlock(project, MIXPLAN_MASTER, frame, buffer, frames, channels, true, speed);
}

HRESULT EngineMixdown_PublishLiveSettings(QZPROJECT* project) {
  if (!project || g_playedProject.load(std::memory_order_acquire) != project) return S_FALSE;
  std::lock_guard<std::mutex> hold(g_publishLock);
  const uint64_t session = g_playSession.load(std::memory_order_acquire);
  ProjectMixPlan read;
  HRESULT hr = read.Build(project, EngineMixdown_ProjectRate(project), true, MixPlanEvents::kLeftOut);
  if (FAILED(hr)) return hr;
  std::unique_ptr<MixSettings> settings(new (std::nothrow) MixSettings);
  if (!settings) return E_OUTOFMEMORY;
  settings->session = session;
  hr = MixSettings_CopyPlan(read.Plan(), &settings->plan);
  if (SUCCEEDED(hr)) hr = MixSettings_Hearing(settings->plan, &settings->hearing);
  if (FAILED(hr)) return hr;
  // Nothing changed since the last hand-over to this play: nothing to hand over.
  if (session == g_published.session && MixSettings_SameShape(settings->plan, g_published.plan) &&
      MixSettings_SameValues(settings->plan, g_published.plan))
    return S_FALSE;
  hr = MixSettings_CopyPlan(settings->plan, &g_published.plan);
  if (FAILED(hr)) return hr;
  g_published.session = session;
  g_settings.Publish(settings.release());
  return S_OK;
}

void EngineMixdown_SetWorkerCount(int32_t workers) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_workers = workers;
}

void EngineMixdown_FlushStream(IQzReadAudioStream* stream) {
  // Called from the session's own build (a stream closed as another opens): the plan
  // keeps a reference on every reader it took, and the next session reads the new ones.
  if (t_holdsSession) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_session.mixer) return;
  bool reads = stream == nullptr;
  for (const MixPlanTrack& track : g_session.plan.Plan().tracks)
    for (const MixPlanEvent& event : track.events) reads = reads || event.stream == stream;
  if (!reads) return;
  // Its read-ahead lets go of the stream's blocks after what it was sent
  // before, so no load of the stream queued there runs once this returns.
  if (EnginePreroll* preroll = g_session.mixer->GetPreroll()) preroll->ReleaseMediaStream(stream);
  EndSession();
}

void EngineMixdown_ClearMeters() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_session.project) MixMeters_ClearAll(g_session.project);
}

uint32_t EngineMixdown_ProjectRate(const QZPROJECT* project) {
  const QZAUDIOPROPS* props = project ? project->audioProps : nullptr;
  return props && props->sampleRate > 0 ? uint32_t(props->sampleRate) : kFallbackRate;
}

void EngineMixdown_Reset() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    EndSession();
  }
  // No play is left to take what was handed over (the hand-over's two
  // sides never wait on each other, so this needs no lock of the reader's).
  g_settings.Drain();
}

bool EngineMixdown_InHand() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_session.mixer != nullptr;
}

void EngineMixdown_SetOutputLatency(int64_t latency) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_session.mixer && g_session.live) g_session.mixer->SetOutputLatency(latency);
}

bool EngineMixdown_GetPlayLoopRecord(QzTransportLoop* loop) {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_session.mixer && g_session.live && g_session.mixer->GetLoopRecord(loop);
}
