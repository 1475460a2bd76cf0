/*
 * Stops playback and monitoring after an engine error and, if a take was running, waits for it to
 * finish.
 */
#include "audio/engineerrorstop.h"

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"

namespace {

constexpr DWORD kRecordStopWaitMs = 10000;  // how long the take's end is waited for

class EngineErrorStop final : public IAudioEngineStop {
 public:
  void StopAll() override {
    // Read before the stop, since afterwards the state may no longer show the recording.
    const bool recording = (TransportClient_GetState() & kTransportRecording) != 0;
    TransportClient_StopAll(FALSE, TRUE, TRUE);
    if (recording) TransportClient_FinishRecordStop(kRecordStopWaitMs);
  }
};
EngineErrorStop g_engineErrorStop;

}  // namespace

IAudioEngineStop* TransportClient_EngineErrorStop() { return &g_engineErrorStop; }
