/*
 * Lets the model drive the transport through one stateless object that forwards to the transport
 * client, its preview and the host mixer. Stopping playback does more than forward: it asks for
 * the stop, then waits for the engine and the GUI part, so it belongs on the GUI thread.
 */
#include "audio/transportmodelservice.h"

#include "audio/hostmixerlive.h"
#include "audio/transportactivity.h"
#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportlength.h"
#include "audio/transportoperations.h"
#include "audio/transporthold.h"
#include "audio/transportpreview.h"

namespace {

// How long a stop waits for the engine to take it up (a block or two, longer
// on a loaded machine).
constexpr DWORD kPlayStopWaitMs = 2000;

class TransportService final : public IModelTransport {
 public:
  int64_t GetPosition(int reserved) override { return TransportState_GetPosition(reserved); }
  BOOL IsPlaying() override { return TransportState_IsPlaying(); }
  BOOL IsPlayingAny() override { return TransportState_IsPlayingAny(); }
  BOOL IsRecording() override { return TransportState_IsRecording(); }
  BOOL IsAnyActive() override { return TransportState_IsAnyActive(); }
  BOOL IsFollowingExternalSync() override { return TransportState_IsFollowingExternalSync(); }
  BOOL IsPreviewPlaying() override { return TransportState_IsPreviewPlaying(); }
  BOOL IsRealTimeRendering() override { return HostMixer_IsRealTimeRendering(); }
  void StopPreview() override { TransportState_StopPreview(); }
  HRESULT Suspend() override { return TransportState_Suspend(); }
  // Reports the held change as successful, whatever became of it.
  HRESULT ResumeHeld() override { return TransportState_ResumeHeld(FALSE); }
  HRESULT PlayMediaPreview(QZMEDIA* media, int32_t audioIndex, int32_t videoIndex, void* owner) override {
    const TransportPreviewRequest request{media, 0, -1};
    return TransportClient_PlayPreview(&request, audioIndex, videoIndex, owner, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0);
  }
  HRESULT StopPreviewStartedBy(void* owner) override { return TransportClient_StopPreviewOf(owner); }
  HRESULT OnProjectLengthChanged(QZPROJECT* project, int64_t oldLength, int64_t newLength) override {
    // With 20 units of play past the end, growth from 100 to 150 moves a play end of 120 to 170;
    // an end of 80 stays.
    return TransportClient_FollowProjectLength(project, oldLength, newLength);
  }
  void StopPlayback() override {
    // A preview alone sets neither bit and plays on.
    if (!(TransportClient_GetState() & (kTransportPlaying | kTransportRecording))) return;
    // Position -1 skips the relocation in the stop. Other results than S_OK skip the wait, which
    // is bounded, so returning does not prove the engine stopped.
    if (TransportClient_Stop(TransportClient_GetPlayContext()->project, -1, QZTF_TIME) == S_OK)
      TransportClient_FinishPlayStop(kPlayStopWaitMs);
  }
};

TransportService g_service;

}  // namespace

IModelTransport* TransportClient_ModelService() { return &g_service; }
