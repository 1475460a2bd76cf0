/*
 * Nests two mixer holds inside the transport's suspension and undoes them in reverse order, so the
 * transport resumes last.
 */
#include "audio/transporthold.h"

#include "audio/hostmixerlive.h"
#include "audio/mixerhold.h"
#include "kernel/transport/qztransportsuspend.h"

HRESULT TransportState_Suspend() {
  const HRESULT hr = Transport_SuspendEx();
  // On failure no level is taken, so only success pairs with a resume.
  if (FAILED(hr)) return hr;
  HostMixer_SetEngineHold(1);
  HostMixer_AddSuspendLevel();  // E_UNEXPECTED without a kernel mixer: nothing to pause
  return S_OK;
}

HRESULT TransportState_ResumeHeld(BOOL failed) {
  HostMixer_RemoveSuspendLevel();
  HostMixer_SetEngineHold(0);
  return Transport_ResumeEx(failed);
}
