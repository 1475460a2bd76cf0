#include "audio/hostmixerlive.h"

#include "audio/hostmixer.h"
#include "audio/hostmixerengine.h"
#include "audio/hostmixermidiports.h"
#include "audio/hostmixersink.h"
#include "audio/engine/audiomixer.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/enginemonitor.h"
#include "audio/mixerhold.h"
#include "audio/mixerwindownotify.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/transport/qztransportclock.h"

namespace {

constexpr HRESULT kNotDone = 1;

// GUI-thread state of the live graph.
int32_t g_suspendLevel = 0;
QZPROJECT* g_monitoredProject = nullptr;
BOOL g_monitoringAtTakeDown = FALSE;
QZPROJECT* g_projectAtTakeDown = nullptr;  // the project monitored when the live graph went down
BOOL g_openAtTakeDown = FALSE;             // the kernel mixer was open for the host then

QzMixerEngine* Engine() { return HostMixer_GetEngine(); }

// The kernel mixer opened for the host again, with a sink of its own.
HRESULT ReopenMixer(QzMixerEngine* engine) {
  if (QzMixer_IsOpen(engine)) return S_OK;
  IMixerHostSink* sink = nullptr;
  HRESULT hr = HostMixerSink_Create(&sink);
  if (FAILED(hr)) return hr;
  hr = QzMixer_Open(engine, sink);
  sink->Release();
  return FAILED(hr) ? hr : S_OK;
}

void ClearSavedDriverModel() {
  g_appPrefs.mixerDriverModel = kDriverModelDefault;
  g_appPrefs.mixerDriverModelName[0] = L'\0';
  g_appPrefs.defaultMasterPort = 0;
}

// The engine's mixer hears record monitoring start and end as the playback
// graph's messages, at the place the transport stands.
void TellEngineMixer(int32_t message, QZPROJECT* project) {
  AudioMixer* mixer = AudioMixer_Current();
  if (!mixer || !project) return;
  AudioMixerNode node;
  node.position = Transport_GetTimelineSample();
  AudioMixer_Dispatch(mixer, project, message, node, nullptr, 0);
}

}  // namespace

BOOL HostMixer_IsMonitoringLive() {
  QzMixerEngine* engine = Engine();
  return engine && engine->IsMonitoring();
}

HRESULT HostMixer_StartMonitoring(QZPROJECT* project) {
  QzMixerEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  if (engine->IsMonitoring()) return S_OK;
  // The inputs are read at the clock's rate: the project's, where the output can run at it.
  if (project) Transport_SetSampleRate(EngineMixdown_ProjectRate(project));
  g_monitoredProject = project;
  const HRESULT hr = engine->SetMonitoring(TRUE);
  if (FAILED(hr)) g_monitoredProject = nullptr;
  else TellEngineMixer(AUDIOMIXER_MSG_START_MONITORING, project);
  return hr;
}

HRESULT HostMixer_StopMonitoring() {
  QzMixerEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  const bool wasLive = engine->IsMonitoring() != FALSE;
  const HRESULT hr = engine->SetMonitoring(FALSE);
  if (SUCCEEDED(hr)) {
    if (wasLive) TellEngineMixer(AUDIOMIXER_MSG_STOP_MONITORING, g_monitoredProject);
    g_monitoredProject = nullptr;
  }
  return hr;
}

QZPROJECT* HostMixer_GetMonitoringProject() { return HostMixer_IsMonitoringLive() ? g_monitoredProject : nullptr; }

HRESULT HostMixer_RefreshMonitoring() {
  if (!Engine()) return E_UNEXPECTED;
  return EngineMonitor_Refresh(Transport_GetTimelineSample());
}

HRESULT HostMixer_PauseGraph() {
  QzMixerEngine* engine = Engine();
  return engine ? engine->SetGraphPaused(TRUE) : E_UNEXPECTED;
}

HRESULT HostMixer_ResumeGraph() {
  QzMixerEngine* engine = Engine();
  return engine ? engine->SetGraphPaused(FALSE) : E_UNEXPECTED;
}

HRESULT HostMixer_StartStreams() {
  QzMixerEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  engine->SetRunning(TRUE);
  return S_OK;
}

HRESULT HostMixer_StopStreams() {
  QzMixerEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  engine->SetRunning(FALSE);
  // No meter holds a reading of the streams that stopped.
  MixerWindow_FlushMeters();
  return S_OK;
}

HRESULT HostMixer_AddSuspendLevel() {
  if (!Engine()) return E_UNEXPECTED;
  if (g_suspendLevel++ > 0) return S_FALSE;
  HostMixer_StopStreams();
  return HostMixer_PauseGraph();
}

HRESULT HostMixer_RemoveSuspendLevel() {
  if (!Engine()) return E_UNEXPECTED;
  if (g_suspendLevel == 0) return kNotDone;
  if (--g_suspendLevel > 0) return S_FALSE;
  const HRESULT hr = HostMixer_ResumeGraph();
  HostMixer_StartStreams();
  return hr;
}

int32_t HostMixer_GetSuspendLevel() { return g_suspendLevel; }

HRESULT HostMixer_TakeLiveDown() {
  if (!Engine()) return E_UNEXPECTED;
  g_monitoringAtTakeDown = HostMixer_IsMonitoringLive();
  g_projectAtTakeDown = HostMixer_GetMonitoringProject();
  HostMixer_StopMonitoring();
  HostMixer_StopStreams();
  const HRESULT hr = HostMixer_PauseGraph();
  // The kernel mixer is closed with its graph down, and opened again with it.
  g_openAtTakeDown = QzMixer_IsOpen(Engine());
  if (g_openAtTakeDown) {
    HostMixer_SilenceMIDIOutputs();
    QzMixer_Close(Engine());
  }
  return hr;
}

HRESULT HostMixer_BringLiveUp() {
  QzMixerEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  // The engine stays held while the graph comes back.
  HostMixer_SetEngineHold(1);
  HRESULT hr = g_openAtTakeDown ? ReopenMixer(engine) : S_OK;
  g_openAtTakeDown = FALSE;
  if (SUCCEEDED(hr)) hr = HostMixer_ResumeGraph();
  if (SUCCEEDED(hr)) hr = HostMixer_StartStreams();
  if (SUCCEEDED(hr) && g_monitoringAtTakeDown) hr = HostMixer_StartMonitoring(g_projectAtTakeDown);
  g_monitoringAtTakeDown = FALSE;
  g_projectAtTakeDown = nullptr;
  HostMixer_SetEngineHold(0);
  return hr;
}

HRESULT HostMixer_ResetMixer() {
  QzMixerEngine* engine = Engine();
  return engine ? engine->Reset() : E_UNEXPECTED;
}

BOOL HostMixer_IsRealTimeRendering() {
  QzMixerEngine* engine = Engine();
  return engine && engine->IsRealTimeRendering();
}

HRESULT HostMixer_SelectDriverModel() {
  QzMixerEngine* engine = Engine();
  if (!engine) return E_UNEXPECTED;
  if (g_appPrefs.mixerDriverModel == kDriverModelSpecial) ClearSavedDriverModel();
  if (engine->CountDrivers() == 0) return kNotDone;
  const int32_t wanted = g_appPrefs.mixerDriverModel;
  const wchar_t* savedName = g_appPrefs.mixerDriverModelName;
  for (int32_t i = 0; i < engine->CountDrivers(); ++i) {
    int32_t model = 0;
    const wchar_t* name = nullptr;
    if (FAILED(engine->GetDriver(i, &model, &name)) || model != wanted) continue;
    if (savedName[0] && lstrcmpW(savedName, name) != 0) continue;
    lstrcpynW(g_appPrefs.mixerDriverModelName, name, ARRAYSIZE(g_appPrefs.mixerDriverModelName));
    // Model 12 stays the saved choice, but the mixer runs on the default.
    if (model == kDriverModelResetToDefault) return engine->SelectDriver(kDriverModelDefault, L"");
    return engine->SelectDriver(model, name);
  }
  // The saved model is gone: the default takes its place.
  ClearSavedDriverModel();
  return engine->SelectDriver(kDriverModelDefault, L"");
}

HRESULT HostMixer_SetDriverModel(int32_t model, const wchar_t* name) {
  const HRESULT hr = HostMixerEngine_SetDriver(model, name, ARRAYSIZE(g_appPrefs.mixerDriverModelName));
  if (hr != S_OK) return hr;
  g_appPrefs.mixerDriverModel = model;
  lstrcpynW(g_appPrefs.mixerDriverModelName, name ? name : L"", ARRAYSIZE(g_appPrefs.mixerDriverModelName));
  // The transport's output is opened again on the new driver (a play hears of its latency).
  const HRESULT reopened = Transport_ReopenOutput();
  return FAILED(reopened) ? reopened : S_OK;
}

HRESULT HostMixer_OnInitComplete() {
  if (!Engine()) return S_OK;
  // From now on the kernel's calls into the host are handled.
  HostMixerSink_SetRunning(TRUE);
  const HRESULT hr = HostMixer_ResumeGraph();
  if (FAILED(hr)) return hr;
  return HostMixer_StartStreams();
}

void HostMixerLive_Reset() {
  g_suspendLevel = 0;
  g_monitoredProject = nullptr;
  g_monitoringAtTakeDown = FALSE;
  g_projectAtTakeDown = nullptr;
  g_openAtTakeDown = FALSE;
}
