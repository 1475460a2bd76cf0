/*
 * Lets the model query and control the transport through free functions that forward to the
 * implementation in g_transport, without testing arguments or keeping state. With nothing
 * installed the transport appears stopped at position 0, and the stop calls do nothing. Suspend
 * and ResumeHeld belong together around an edit, since one adds an engine hold level and the other
 * releases one.
 */
#include "model/services/transport.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietTransport final : IModelTransport {
  // Zero is also a real position, so the result alone does not tell whether a transport is
  // installed.
  int64_t GetPosition(int) override { return 0; }
  BOOL IsPlaying() override { return FALSE; }
  BOOL IsPlayingAny() override { return FALSE; }
  BOOL IsRecording() override { return FALSE; }
  BOOL IsAnyActive() override { return FALSE; }
  BOOL IsFollowingExternalSync() override { return FALSE; }
  BOOL IsPreviewPlaying() override { return FALSE; }
  void StopPreview() override {}
  // No hold level is added here. S_FALSE still passes SUCCEEDED, so a caller that must know
  // whether the transport is held compares with S_OK.
  HRESULT Suspend() override { return S_FALSE; }
  HRESULT ResumeHeld() override { return S_FALSE; }
  void StopPlayback() override {}
};

QzService<IModelTransport, QuietTransport> g_transport;
}  // namespace

void ModelServices_SetTransport(IModelTransport* service) { g_transport.Install(service); }
IModelTransport* ModelServices_GetTransport() { return g_transport.Installed(); }

int64_t TransportClient_GetPosition(int reserved) { return g_transport->GetPosition(reserved); }

BOOL TransportClient_IsPlaying() { return g_transport->IsPlaying(); }

BOOL TransportClient_IsPlayingAny() { return g_transport->IsPlayingAny(); }

BOOL TransportClient_IsRecording() { return g_transport->IsRecording(); }

BOOL TransportClient_IsAnyActive() { return g_transport->IsAnyActive(); }

BOOL TransportClient_IsFollowingExternalSync() { return g_transport->IsFollowingExternalSync(); }

BOOL TransportClient_IsPreviewPlaying() { return g_transport->IsPreviewPlaying(); }

// The quiet struct has no override for this call, so the interface's own body answers FALSE. The
// same goes for PlayMediaPreview, StopPreviewStartedBy and OnProjectLengthChanged; changing those
// defaults in the interface changes the quiet answers too.
BOOL TransportClient_IsRealTimeRendering() { return g_transport->IsRealTimeRendering(); }

void TransportClient_StopPreview() { g_transport->StopPreview(); }

void TransportClient_StopPlayback() { g_transport->StopPlayback(); }

// Without an implementation this is E_NOTIMPL, a failure code, whereas the other HRESULT calls
// here answer S_FALSE, which counts as success.
HRESULT TransportClient_PlayMediaPreview(QZMEDIA* media, int32_t audioIndex, int32_t videoIndex, void* owner) {
  return g_transport->PlayMediaPreview(media, audioIndex, videoIndex, owner);
}

HRESULT TransportClient_StopPreviewStartedBy(void* owner) { return g_transport->StopPreviewStartedBy(owner); }

HRESULT TransportClient_OnProjectLengthChanged(QZPROJECT* project, int64_t oldLength, int64_t newLength) {
  return g_transport->OnProjectLengthChanged(project, oldLength, newLength);
}

HRESULT TransportClient_Suspend() { return g_transport->Suspend(); }

HRESULT TransportClient_ResumeHeld() { return g_transport->ResumeHeld(); }
