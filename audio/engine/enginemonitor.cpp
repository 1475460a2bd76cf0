#include "audio/engine/enginemonitor.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "audio/engine/diskreader.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/projectmixplan.h"
#include "audio/engine/recordmonitor.h"
#include "audio/engine/streamworkers.h"
#include "audio/engine/trackmix.h"
#include "audio/engine/trackrender.h"
#include "kernel/qzaudioinput.h"
#include "kernel/qztransportclock.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"

namespace {

constexpr int32_t kStereo = 2;

using InputKey = std::pair<int32_t, int32_t>;  // (device, kind)

struct MonitorRun {
  SRWLOCK lock = SRWLOCK_INIT;  // the clock's thread against start and stop
  QZPROJECT* project = nullptr;
  ProjectMixPlan plan;
  DiskReader* reader = nullptr;
  StreamWorkerPool* pool = nullptr;
  std::vector<std::unique_ptr<TrackRenderer>> renderers;
  std::vector<const MixPlanTrack*> tracks;
  std::vector<InputKey> inputs;      // the monitored tracks' inputs
  std::vector<InputKey> registered;  // those this run registered
  std::vector<float> track, scratch;
  int64_t cursor = 0;  // where the transport stands: the envelopes are read there
  int64_t next = -1;   // the clock's count the next block should start at
  bool anySolo = false;
};
MonitorRun g_run;

// Under the run's lock.
void FreeRun() {
  if (g_run.pool) StreamWorkerPool_EndMonitoring(g_run.pool);
  g_run.renderers.clear();  // their chains give their blocks back to the reader
  g_run.tracks.clear();
  StreamWorkerPool_Destroy(&g_run.pool);
  DiskReader_Destroy(&g_run.reader);
  g_run.plan.Clear();
  for (const InputKey& key : g_run.registered) RecordMonitor_UnregisterInput(key.first);
  g_run.registered.clear();
  g_run.inputs.clear();
  g_run.project = nullptr;
  g_run.next = -1;
}


// The inputs the tracks hear, registered with the record monitor unless
// someone (a recording) already did.
HRESULT RegisterInputs() {
  for (const MixPlanTrack* t : g_run.tracks) {
    const InputKey key(t->monitor.inputDevice, t->monitor.inputKind);
    if (std::find(g_run.inputs.begin(), g_run.inputs.end(), key) != g_run.inputs.end()) continue;
    g_run.inputs.push_back(key);
    if (CQzRecordMonitorBuffer* held = RecordMonitor_FindInput(key.first, key.second)) {
      held->Release();
      continue;
    }
    QzAudioInputInfo info;
    if (FAILED(QzAudioInput_GetInfo(key.first, &info))) continue;  // no such input: the track hears silence
    const HRESULT hr = RecordMonitor_RegisterInput(key.first, key.second, &info.format, QZTRANSPORT_BLOCK);
    if (FAILED(hr)) return hr;
    g_run.registered.push_back(key);
  }
  return S_OK;
}

HRESULT BuildRun(QZPROJECT* project, int64_t position) {
  DiskReaderSettings settings;
  HRESULT hr = DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &g_run.reader);
  if (SUCCEEDED(hr)) hr = g_run.plan.Build(project, EngineMixdown_ProjectRate(project), true);
  if (SUCCEEDED(hr)) hr = StreamWorkerPool_Create(1, &g_run.pool);
  if (FAILED(hr)) return hr;
  const MixPlan& plan = g_run.plan.Plan();
  for (const MixPlanTrack& t : plan.tracks) {
    g_run.anySolo = g_run.anySolo || t.solo;
    if (!t.monitor.active) continue;
    auto renderer = std::unique_ptr<TrackRenderer>(new (std::nothrow) TrackRenderer(&t, g_run.reader, plan.format));
    if (!renderer) return E_OUTOFMEMORY;
    g_run.renderers.push_back(std::move(renderer));
    g_run.tracks.push_back(&t);
  }
  hr = RegisterInputs();
  if (FAILED(hr)) return hr;
  RecordMonitor_ResetAll();
  g_run.track.assign(size_t(QZTRANSPORT_BLOCK) * kStereo, 0.0f);
  g_run.scratch.assign(size_t(QZTRANSPORT_BLOCK) * kStereo, 0.0f);
  g_run.cursor = position;
  g_run.project = project;
  return StreamWorkerPool_StartMonitoring(g_run.pool, position);
}

// Under the run's lock, on the clock's thread.
void MixBlock(float* buffer, uint32_t frames, int64_t sample, int32_t device, const void* input) {
  // A block that does not follow the last (the timeline ran in between): the
  // monitor buffers start again at the input that comes now.
  if (sample != g_run.next) RecordMonitor_ResetAll();
  g_run.next = sample + frames;
  if (input)
    for (const InputKey& key : g_run.inputs)
      if (key.first == device) RecordMonitor_WriteInput(key.first, key.second, input, frames);
  const size_t values = size_t(frames) * kStereo;
  if (g_run.track.size() < values) g_run.track.resize(values);
  if (g_run.scratch.size() < values) g_run.scratch.resize(values);
  const WAVEFORMATEX& format = g_run.plan.Plan().format;
  for (size_t i = 0; i < g_run.renderers.size(); ++i) {
    const HRESULT hr = StreamWorkerPool_PullMonitorTrack(g_run.pool, g_run.renderers[i].get(), sample,
                                                         int32_t(frames), g_run.track.data());
    if (hr != S_OK) continue;  // a track that cannot be heard now stays silent
    const MixPlanTrack& t = *g_run.tracks[i];
    TrackMix_MixOutput(t, format, g_run.track.data(), g_run.cursor, frames, buffer, g_run.scratch.data(),
                       TrackMix_IsAudible(t, g_run.anySolo), g_run.cursor);
  }
}

}  // namespace

void EngineMonitor_Hook(void*, float* buffer, uint32_t frames, uint32_t channels, int64_t sample, int32_t device,
                        const WAVEFORMATEX*, const void* input) {
  AcquireSRWLockExclusive(&g_run.lock);
  if (g_run.project && buffer && channels == kStereo) MixBlock(buffer, frames, sample, device, input);
  ReleaseSRWLockExclusive(&g_run.lock);
}

int32_t EngineMonitor_InputDevice() {
  AcquireSRWLockShared(&g_run.lock);
  const int32_t device = g_run.inputs.empty() ? -1 : g_run.inputs.front().first;
  ReleaseSRWLockShared(&g_run.lock);
  return device;
}

HRESULT EngineMonitor_Start(QZPROJECT* project, int64_t position) {
  if (!project) return E_POINTER;
  Transport_SetMonitorHook(nullptr, nullptr, -1);
  AcquireSRWLockExclusive(&g_run.lock);
  FreeRun();
  g_run.anySolo = false;
  const HRESULT hr = BuildRun(project, position);
  if (FAILED(hr)) FreeRun();
  ReleaseSRWLockExclusive(&g_run.lock);
  if (SUCCEEDED(hr)) Transport_SetMonitorHook(&EngineMonitor_Hook, nullptr, EngineMonitor_InputDevice());
  return hr;
}

void EngineMonitor_Stop() {
  Transport_SetMonitorHook(nullptr, nullptr, -1);
  AcquireSRWLockExclusive(&g_run.lock);
  FreeRun();
  ReleaseSRWLockExclusive(&g_run.lock);
}

bool EngineMonitor_IsRunning() {
  AcquireSRWLockShared(&g_run.lock);
  const bool running = g_run.project != nullptr;
  ReleaseSRWLockShared(&g_run.lock);
  return running;
}

int32_t EngineMonitor_TrackCount() {
  AcquireSRWLockShared(&g_run.lock);
  const int32_t count = int32_t(g_run.renderers.size());
  ReleaseSRWLockShared(&g_run.lock);
  return count;
}

int32_t EngineMonitor_PoolState(bool* started) {
  AcquireSRWLockShared(&g_run.lock);
  if (started) *started = false;
  const int32_t state = g_run.pool ? StreamWorkerPool_GetState(g_run.pool, started, nullptr) : STREAMWORKERS_STOPPED;
  ReleaseSRWLockShared(&g_run.lock);
  return state;
}
