#include "audio/transportrate.h"

#include "audio/engine/enginemixdown.h"
#include "audio/hostmixerlive.h"
#include "kernel/transport/qztransportclock.h"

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
