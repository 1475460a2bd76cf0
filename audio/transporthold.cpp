#include "audio/transporthold.h"

#include "audio/mixerhold.h"
#include "kernel/qztransportsuspend.h"

HRESULT TransportState_Suspend() {
  const HRESULT hr = Transport_SuspendEx();
  if (FAILED(hr)) return hr;
  HostMixer_SetEngineHold(1);
  return S_OK;
}

HRESULT TransportState_ResumeHeld() {
  HostMixer_SetEngineHold(0);
  return Transport_ResumeEx(FALSE);
}
