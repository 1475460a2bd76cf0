#include "model/services/recordinputs.h"

#include <atomic>

namespace {
std::atomic<IModelRecordInputs*> g_inputs{nullptr};
}  // namespace

void ModelServices_SetRecordInputs(IModelRecordInputs* service) { g_inputs.store(service); }
IModelRecordInputs* ModelServices_GetRecordInputs() { return g_inputs.load(); }

int AudioInput_Acquire(int kind, int index) {
  IModelRecordInputs* inputs = g_inputs.load();
  return inputs ? inputs->Acquire(kind, index) : 0;
}

HRESULT AudioInput_Release(int kind, int index) {
  IModelRecordInputs* inputs = g_inputs.load();
  return inputs ? inputs->Release(kind, index) : S_FALSE;
}

HRESULT AudioInput_GetLevels(int device, float levels[2], int32_t values[2]) {
  IModelRecordInputs* inputs = g_inputs.load();
  return inputs ? inputs->GetLevels(device, levels, values) : S_FALSE;
}

HRESULT AudioInput_GetPeaks(int device, float peaks[2]) {
  IModelRecordInputs* inputs = g_inputs.load();
  return inputs ? inputs->GetPeaks(device, peaks) : S_FALSE;
}

BOOL AudioEngine_IsInputMonitoringEnabled() {
  IModelRecordInputs* inputs = g_inputs.load();
  return inputs ? inputs->IsMonitoringEnabled() : FALSE;
}
