/*
 * Passes the model's free functions for record inputs on to the implementation held in one shared
 * service object, g_inputs. The forwarders keep no state of their own and test no argument, so
 * indices, arrays and pointers arrive exactly as the caller gave them. Until start-up installs an
 * implementation, the quiet struct answers, so callers need no check for a service before a call.
 */
#include "model/services/recordinputs.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietRecordInputs final : IModelRecordInputs {
  // Zero means not acquired, so a caller that goes by this result holds no use that it would have
  // to give back through Release.
  int Acquire(int, int) override { return 0; }
  HRESULT Release(int, int) override { return S_FALSE; }
  // Neither array is written. S_FALSE passes the SUCCEEDED macro, so a caller has to compare with
  // S_OK before it reads the levels or values.
  HRESULT GetLevels(int, float[2], int32_t[2]) override { return S_FALSE; }
  HRESULT GetPeaks(int, float[2]) override { return S_FALSE; }
  BOOL IsMonitoringEnabled() override { return FALSE; }
  HRESULT StartTrackMonitor(QZPROJECT*, QZTRACK*) override { return S_FALSE; }
  HRESULT StopTrackMonitor(QZPROJECT*, QZTRACK*) override { return S_FALSE; }
  HRESULT ClosePendingTake(QZTRACK*) override { return S_FALSE; }
};

QzService<IModelRecordInputs, QuietRecordInputs> g_inputs;
}  // namespace

void ModelServices_SetRecordInputs(IModelRecordInputs* service) { g_inputs.Install(service); }
IModelRecordInputs* ModelServices_GetRecordInputs() { return g_inputs.Installed(); }

int AudioInput_Acquire(int kind, int index) { return g_inputs->Acquire(kind, index); }

HRESULT AudioInput_Release(int kind, int index) { return g_inputs->Release(kind, index); }

HRESULT AudioInput_GetLevels(int device, float levels[2], int32_t values[2]) {
  return g_inputs->GetLevels(device, levels, values);
}

HRESULT AudioInput_GetPeaks(int device, float peaks[2]) { return g_inputs->GetPeaks(device, peaks); }

BOOL AudioEngine_IsInputMonitoringEnabled() { return g_inputs->IsMonitoringEnabled(); }

HRESULT AudioEngine_StartTrackInputMonitor(QZPROJECT* project, QZTRACK* track) {
  return g_inputs->StartTrackMonitor(project, track);
}

HRESULT AudioEngine_StopTrackInputMonitor(QZPROJECT* project, QZTRACK* track) {
  return g_inputs->StopTrackMonitor(project, track);
}

HRESULT AudioEngine_ClosePendingTake(QZTRACK* track) { return g_inputs->ClosePendingTake(track); }
