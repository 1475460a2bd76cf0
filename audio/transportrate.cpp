#include "audio/transportrate.h"

#include "audio/engine/enginemixdown.h"
#include "audio/hostmixerlive.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "audio/transportresume.h"
#include "audio/transportsync.h"
#include "kernel/transport/qztransportclock.h"

namespace {

// A play stopped for a new rate, to be started again once its stop has run.
bool g_restartPending = false;

}  // namespace

HRESULT TransportClient_UseProjectRate(const QZPROJECT* project) {
  if (!project) return S_FALSE;
  const uint32_t rate = EngineMixdown_ProjectRate(project);
  if (rate == Transport_GetSampleRate()) return S_OK;
  if (Transport_IsRunning()) return S_FALSE;
  // Record monitoring reads its inputs at the clock's rate: it starts afresh at the new one.
  QZPROJECT* monitored = HostMixer_GetMonitoringProject();
  if (monitored) HostMixer_StopMonitoring();
  const HRESULT hr = Transport_SetSampleRate(rate);
  if (monitored) {
    const HRESULT again = HostMixer_StartMonitoring(monitored);
    if (FAILED(again) && SUCCEEDED(hr)) return again;
  }
  return hr;
}

HRESULT TransportClient_FinishRateRestart() {
  if (!g_restartPending) return S_FALSE;
  if (!TransportResumeState_IsSuspended()) {
    g_restartPending = false;  // restored by another
    return S_FALSE;
  }
  TransportPlayContext* context = TransportClient_GetPlayContext();
  if (TransportState_IsPlayingAny() || (context && InterlockedCompareExchange(&context->stopPending, 0, 0)))
    return S_FALSE;
  g_restartPending = false;
  return TransportClient_RestoreAfterEngine(0);
}

HRESULT TransportClient_FollowProjectRate() {
  if (g_restartPending) return TransportClient_FinishRateRestart();
  TransportPlayContext* context = TransportClient_GetPlayContext();
  if (TransportResumeState_IsSuspended()) return S_FALSE;  // a change of the engine is under way
  // Chasing a master: a restart would lose the lock; the rate is taken when sync is switched on again.
  if (TransportClient_IsExternalSyncListening()) return S_FALSE;
  const bool timeline = (TransportClient_GetState() & kTransportPlaying) && context && context->project;
  QZPROJECT* project = timeline ? context->project : HostMixer_GetMonitoringProject();
  if (!project || EngineMixdown_ProjectRate(project) == Transport_GetSampleRate()) return S_FALSE;
  if (!timeline) return Transport_IsRunning() ? S_FALSE : TransportClient_UseProjectRate(project);
  if (InterlockedCompareExchange(&context->stopPending, 0, 0)) return S_FALSE;
  // The file of a real-time render keeps the rate it began at: it ends here.
  if (HostMixer_IsRealTimeRendering()) return TransportClient_Stop(project, -1, QZTF_TIME);
  const HRESULT hr = TransportClient_SuspendForEngine();
  g_restartPending = true;
  return FAILED(hr) ? hr : S_OK;
}
