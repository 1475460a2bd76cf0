#include "audio/transportstate.h"

namespace {
volatile LONG g_timelinePlaying;
volatile LONG g_previewPlaying;
}  // namespace

BOOL TransportClient_IsPlaying() { return InterlockedCompareExchange(&g_timelinePlaying, 0, 0) ? TRUE : FALSE; }

BOOL TransportClient_IsPlayingAny() {
  return InterlockedCompareExchange(&g_timelinePlaying, 0, 0) || InterlockedCompareExchange(&g_previewPlaying, 0, 0)
             ? TRUE
             : FALSE;
}

void TransportClient_SetPlayState(BOOL timeline, BOOL preview) {
  InterlockedExchange(&g_timelinePlaying, timeline ? 1 : 0);
  InterlockedExchange(&g_previewPlaying, preview ? 1 : 0);
}

#include "model/project.h"
#include "model/track.h"

void MixerFx_RecordAutomation(void* context, CQzAudioGraph* /*graph*/, int /*position*/) {
  auto* track = static_cast<QZTRACK*>(context);
  if (!track || !TransportClient_IsPlaying()) return;
  Project_SetChanged(track->project, QZCHANGE_ENVELOPES);
}
