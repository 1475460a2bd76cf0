#include "audio/transporthold.h"

#include "audio/mixerhold.h"
#include "kernel/qztransportsuspend.h"

HRESULT TransportClient_Suspend() {
  const HRESULT hr = Transport_SuspendEx();
  if (FAILED(hr)) return hr;
  HostMixer_SetEngineHold(1);
  return S_OK;
}

HRESULT TransportClient_ResumeHeld() {
  HostMixer_SetEngineHold(0);
  return Transport_ResumeEx(FALSE);
}
