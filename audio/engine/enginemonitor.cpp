#include "audio/engine/enginemonitor.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "audio/engine/enginereadersettings.h"
#include "audio/engine/graph/diskreader.h"
#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/monitorrun.h"
#include "audio/engine/graph/recordmonitor.h"
#include "kernel/audio/qzaudioinput.h"

namespace {

constexpr uint32_t kEngineMonitorStereo = 2;

using InputKey = MonitorRun::InputKey;

// What the GUI thread keeps of the monitoring (under g_control).
struct Session {
  QZPROJECT* project = nullptr;
  DiskReader* reader = nullptr;      // every run's chains read through it
  MonitorRun* published = nullptr;   // the run handed over last (waiting or in force)
  std::vector<InputKey> registered;  // the inputs the monitoring registered with the record monitor
};
std::mutex g_control;
Session g_session;

// The hand-over to the clock's thread. The GUI thread puts a new run in
// g_pending; the clock's thread takes it at its next block, makes it the run
// in force (g_current, its own) and pushes the run it replaces onto
// g_retired, which only the GUI thread empties and frees. No side waits on
// the other; only the end of monitoring takes g_gate, to take the run in
// force away, and a block that meets it then leaves the output as it is.
std::atomic<MonitorRun*> g_pending{nullptr};
std::atomic<MonitorRun*> g_retired{nullptr};
MonitorRun* g_current = nullptr;
SRWLOCK g_gate = SRWLOCK_INIT;

void Retire(MonitorRun* run) {
  run->retiredNext = g_retired.load(std::memory_order_relaxed);
  while (!g_retired.compare_exchange_weak(run->retiredNext, run, std::memory_order_release,
                                          std::memory_order_relaxed)) {
  }
}

// Under g_control.
void FreeRetired() {
  MonitorRun* run = g_retired.exchange(nullptr, std::memory_order_acquire);
  while (run) {
    MonitorRun* next = run->retiredNext;
    delete run;
    run = next;
  }
}

bool Registered(const InputKey& key) {
  return std::find(g_session.registered.begin(), g_session.registered.end(), key) != g_session.registered.end();
}

// The run's inputs are registered with the record monitor unless someone (a
// recording) already did; an input that does not exist is left out (its
// tracks hear silence).
HRESULT RegisterInputs(const MonitorRun& run) {
  for (const InputKey& key : run.Inputs()) {
    if (Registered(key)) continue;
    if (CQzRecordMonitorBuffer* held = RecordMonitor_FindInput(key.first, key.second)) {
      held->Release();
      continue;
    }
    QzAudioInputInfo info;
    if (FAILED(QzAudioInput_GetInfo(key.first, &info))) continue;
    try {
      g_session.registered.reserve(g_session.registered.size() + 1);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const HRESULT hr = RecordMonitor_RegisterInput(key.first, key.second, &info.format, QZTRANSPORT_BLOCK);
    if (FAILED(hr)) return hr;
    g_session.registered.push_back(key);
  }
  return S_OK;
}

// The inputs no run needs any more are let go (null: all). A run still in
// force over one keeps its buffer through its chain's reference; what it
// writes to a released input is dropped.
void UnregisterUnneeded(const MonitorRun* run) {
  auto& keys = g_session.registered;
  for (auto it = keys.begin(); it != keys.end();) {
    const bool needed = run && std::find(run->Inputs().begin(), run->Inputs().end(), *it) != run->Inputs().end();
    if (needed) {
      ++it;
      continue;
    }
    RecordMonitor_UnregisterInput(it->first);
    it = keys.erase(it);
  }
}

// Hands the run to the clock's thread (under g_control): its devices are read
// from the next block on, and a run handed over before that the clock never
// took up is freed.
void Publish(MonitorRun* run) {
  const std::vector<int32_t>& devices = run->Devices();
  Transport_SetMonitorInputs(devices.data(), uint32_t(devices.size()));
  delete g_pending.exchange(run, std::memory_order_acq_rel);
  g_session.published = run;
  FreeRetired();
}

// A run planned from the project, made ready over the session's reader.
HRESULT MakeRun(QZPROJECT* project, int64_t position, const MonitorRun* compared, MonitorRun** out) {
  *out = nullptr;
  auto* run = new (std::nothrow) MonitorRun;
  if (!run) return E_OUTOFMEMORY;
  HRESULT hr = run->Plan(project, position);
  if (SUCCEEDED(hr) && compared && !run->Differs(compared)) hr = S_FALSE;
  if (hr == S_OK) hr = run->Prepare(g_session.reader);
  if (hr == S_OK) hr = RegisterInputs(*run);
  if (hr != S_OK) {
    delete run;
    return hr;
  }
  *out = run;
  return S_OK;
}

// Under g_control: the sink goes, the run in force is taken from the clock's
// thread, and everything is freed.
void StopLocked() {
  if (!g_session.project) return;
  Transport_InstallMonitorSink(nullptr);
  Transport_SetMonitorInputs(nullptr, 0);
  AcquireSRWLockExclusive(&g_gate);  // waits for the block in hand, if any
  MonitorRun* current = g_current;
  g_current = nullptr;
  MonitorRun* pending = g_pending.exchange(nullptr, std::memory_order_acq_rel);
  ReleaseSRWLockExclusive(&g_gate);
  delete current;
  delete pending;
  FreeRetired();
  RecordMonitor_EndFeeds();  // a recording's own copies reach its buffers again
  // Nothing feeds the meters now; a play that runs feeds them itself.
  if (!Transport_IsRunning()) {
    MixMeters_ClearAll(g_session.project);
    InputMeters_ClearAll();
  }
  UnregisterUnneeded(nullptr);
  DiskReader_Destroy(&g_session.reader);
  g_session.project = nullptr;
  g_session.published = nullptr;
}

// The clock's thread, under g_gate: a run handed over becomes the run in force.
void TakeUpPending() {
  MonitorRun* next = g_pending.exchange(nullptr, std::memory_order_acq_rel);
  if (!next) return;
  if (g_current) {
    g_current->Leave(next);
    Retire(g_current);
  }
  g_current = next;
}

}  // namespace

void EngineMonitor_Hook(void*, float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                        const QzTransportMonitorInput* inputs, uint32_t inputCount) {
  if (!TryAcquireSRWLockExclusive(&g_gate)) return;  // monitoring ends now
  TakeUpPending();
  if (g_current && buffer && channels == kEngineMonitorStereo) g_current->MixBlock(buffer, frames, sample, inputs, inputCount);
  ReleaseSRWLockExclusive(&g_gate);
}

void EngineMonitor_PlayInputHook(uint32_t frames, int64_t, int64_t stream, const QzTransportMonitorInput* inputs,
                                 uint32_t inputCount) {
  if (!TryAcquireSRWLockExclusive(&g_gate)) return;  // monitoring ends now
  TakeUpPending();
  if (g_current) g_current->FeedPlayBlock(frames, stream, inputs, inputCount);
  ReleaseSRWLockExclusive(&g_gate);
}

namespace {
// Monitoring's sink on the clock: the hooks above.
class MonitorSink final : public IQzTransportMonitorSink {
 public:
  void MonitorBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                    const QzTransportMonitorInput* inputs, uint32_t inputCount) override {
    EngineMonitor_Hook(nullptr, buffer, frames, channels, sample, inputs, inputCount);
  }
  void PlayInputBlock(uint32_t frames, int64_t position, int64_t stream, const QzTransportMonitorInput* inputs,
                      uint32_t inputCount) override {
    EngineMonitor_PlayInputHook(frames, position, stream, inputs, inputCount);
  }
};
MonitorSink g_monitorSink;
}  // namespace

HRESULT EngineMonitor_Start(QZPROJECT* project, int64_t position) {
  if (!project) return E_POINTER;
  std::lock_guard<std::mutex> control(g_control);
  StopLocked();
  const DiskReaderSettings settings = EngineReader_Settings();
  HRESULT hr = DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &g_session.reader);
  MonitorRun* run = nullptr;
  if (SUCCEEDED(hr)) {
    g_session.project = project;
    hr = MakeRun(project, position, nullptr, &run);
  }
  if (FAILED(hr)) {
    if (!g_session.project) return hr;
    StopLocked();
    return hr;
  }
  Publish(run);
  Transport_InstallMonitorSink(&g_monitorSink);
  return S_OK;
}

void EngineMonitor_Stop() {
  std::lock_guard<std::mutex> control(g_control);
  StopLocked();
}

HRESULT EngineMonitor_Refresh(int64_t position) {
  std::lock_guard<std::mutex> control(g_control);
  if (!g_session.project) return S_FALSE;
  FreeRetired();
  MonitorRun* run = nullptr;
  const HRESULT hr = MakeRun(g_session.project, position, g_session.published, &run);
  if (hr != S_OK) return hr;
  Publish(run);
  UnregisterUnneeded(run);
  return S_OK;
}

bool EngineMonitor_IsRunning() {
  std::lock_guard<std::mutex> control(g_control);
  return g_session.project != nullptr;
}

int32_t EngineMonitor_TrackCount() {
  std::lock_guard<std::mutex> control(g_control);
  return g_session.published ? g_session.published->TrackCount() : 0;
}

int32_t EngineMonitor_GetInputDevices(int32_t* devices, int32_t capacity) {
  std::lock_guard<std::mutex> control(g_control);
  if (!g_session.published) return 0;
  const std::vector<int32_t>& read = g_session.published->Devices();
  for (int32_t i = 0; devices && i < capacity && i < int32_t(read.size()); ++i) devices[i] = read[size_t(i)];
  return int32_t(read.size());
}

int32_t EngineMonitor_PoolState(bool* started) {
  std::lock_guard<std::mutex> control(g_control);
  if (started) *started = false;
  StreamWorkerPool* pool = g_session.published ? g_session.published->Pool() : nullptr;
  return pool ? StreamWorkerPool_GetState(pool, started, nullptr) : STREAMWORKERS_STOPPED;
}
