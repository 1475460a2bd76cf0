/*
 * Flags a track's envelopes as changed when its FX callback fires during timeline playback or
 * recording.
 */
#include "audio/transportstate.h"

#include "model/project.h"
#include "model/track.h"

void MixerFx_RecordAutomation(void* context, CQzAudioGraph* /*graph*/, int /*position*/) {
  auto* track = static_cast<QZTRACK*>(context);
  if (!track || !TransportClient_IsPlaying()) return;
  Project_SetChanged(track->project, QZCHANGE_ENVELOPES);
}
