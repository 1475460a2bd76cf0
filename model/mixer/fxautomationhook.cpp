/*
 * Takes the callback context as a track and reports its envelopes changed only during playback; a
 * null context is ignored.
 */
#include "model/mixer/fxautomationhook.h"

#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/transport.h"

void MixerFx_RecordAutomation(void* context, CQzAudioGraph* /*graph*/, int /*position*/) {
  auto* track = static_cast<QZTRACK*>(context);
  if (!track || !TransportClient_IsPlaying()) return;
  Project_SetChanged(track->project, QZCHANGE_ENVELOPES);
}
