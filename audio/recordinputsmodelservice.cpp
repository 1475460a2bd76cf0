/*
 * Puts the model's record-inputs interface in front of the engine's input, meter and monitor
 * functions. The one shared object holds no state of its own, and its methods pass their arguments
 * and results straight through, except ClosePendingTake, which asks the transport first.
 */
#include "audio/recordinputsmodelservice.h"

#include "audio/enginemeters.h"
#include "audio/inputmonitors.h"
#include "audio/recordinputs.h"
#include "audio/engine/recorder.h"
#include "model/services/transport.h"

namespace {

class RecordInputsService final : public IModelRecordInputs {
 public:
  int Acquire(int kind, int index) override { return RecordInput_Acquire(kind, index); }
  HRESULT Release(int kind, int index) override { return RecordInput_Release(kind, index); }
  HRESULT GetLevels(int device, float levels[2], int32_t values[2]) override {
    return RecordInput_GetLevels(device, levels, values);
  }
  HRESULT GetPeaks(int device, float peaks[2]) override { return RecordInput_GetPeaks(device, peaks); }
  BOOL IsMonitoringEnabled() override { return AudioEngineCore_IsInputMonitoringEnabled(); }
  HRESULT StartTrackMonitor(QZPROJECT* project, QZTRACK* track) override {
    return InputMonitors_StartTrack(project, track);
  }
  HRESULT StopTrackMonitor(QZPROJECT* project, QZTRACK* track) override {
    return InputMonitors_StopTrack(project, track);
  }
  HRESULT ClosePendingTake(QZTRACK* track) override {
    // A take that records keeps its file until it ends.
    if (TransportClient_IsRecording()) return S_FALSE;
    // Any result but S_OK, a failure code included, becomes S_FALSE, so a caller that tests with
    // FAILED sees no error here.
    return Recorder_ClosePendingFile(track) == S_OK ? S_OK : S_FALSE;
  }
};

RecordInputsService g_recordInputsModelServiceService;

}  // namespace

// Each call returns the same static object, which the caller must not delete.
IModelRecordInputs* RecordInputs_ModelService() { return &g_recordInputsModelServiceService; }
