/*
 * Tries to start the preview at once and, if the transport answers kTransportNotDone, parks the
 * request in the caller's PendingPreview and polls from a window timer. Each new request first
 * drops the one waiting, so a window holds one at most. A started, failed or timed-out retry ends
 * in PreviewStart_Cancel, which clears timer and record together.
 */
#include "mediapool/preview/previewstart.h"

#include "audio/transportoperations.h"
#include "audio/transportpreview.h"
#include "media/mediarecord.h"

namespace {

constexpr UINT kRetryMs = 20;
constexpr int kRetryTicks = 250;  // five seconds for the engine to report the old preview's stop

HRESULT Start(void* ownerView, QZMEDIA* media, int64_t start, int64_t length) {
  const TransportPreviewRequest request{media, start, length};
  return TransportClient_PlayPreview(&request, 0, 0, ownerView, start, length, -1, -1, FALSE, 1.0, nullptr, 0);
}

}  // namespace

HRESULT PreviewStart_Play(HWND window, void* ownerView, QZMEDIA* media, int64_t start, int64_t length,
                          PendingPreview* pending) {
  if (!media || !pending) return E_POINTER;
  PreviewStart_Cancel(window, pending);
  const HRESULT hr = Start(ownerView, media, start, length);
  // Refused while another preview plays or is still stopping: this one follows when it has.
  const bool playable = media->FindStream(kMediaStreamAudio) || media->FindStream(kMediaStreamVideo);
  if (hr != kTransportNotDone || !playable) return hr;
  *pending = PendingPreview{media, start, length, 0};
  SetTimer(window, kPreviewRetryTimer, kRetryMs, nullptr);
  return S_FALSE;
}

// A call that keeps waiting adds one tick, so 250 ticks of 20 ms make the five seconds. If a
// preview still plays at tick 250, one last start is tried and its result is dropped.
void PreviewStart_OnTimer(HWND window, void* ownerView, PendingPreview* pending) {
  if (!pending || !pending->media) {
    KillTimer(window, kPreviewRetryTimer);
    return;
  }
  if (TransportState_IsPreviewPlaying() && ++pending->ticks < kRetryTicks) return;
  const HRESULT hr = Start(ownerView, pending->media, pending->start, pending->length);
  if (hr == kTransportNotDone && ++pending->ticks < kRetryTicks) return;
  PreviewStart_Cancel(window, pending);
}

void PreviewStart_Cancel(HWND window, PendingPreview* pending) {
  if (window) KillTimer(window, kPreviewRetryTimer);
  if (pending) *pending = PendingPreview{};
}
