/*
 * Works out a track's static gains from plan values alone, without reading envelopes, and counts
 * those that are not 0 so a caller can tell whether anything receives the track.
 */
#include "audio/engine/mixing/trackrouting.h"

void TrackRouting_Refresh(const MixPlan& plan, const MixPlanTrack& track, bool muted, TrackRouting* routing) {
  const float volume = muted ? 0.0f : track.volume;
  const MixPlanSend& entry = track.outputSend;
  const bool toBus = track.output != MIXPLAN_MASTER;
  // An entry gain of 0 or less counts as no entry. Otherwise volume 0.5 with entry 0.8 gives 1.3
  // before the fader and 0.4 after it.
  if (!toBus || !(entry.gain > 0.0f)) routing->output = volume;
  else routing->output = entry.preFader ? volume + entry.gain : volume * entry.gain;
  routing->outputPairs = plan.surround && !toBus ? 3 : 1;
  routing->sends.clear();
  for (const MixPlanSend& send : track.sends) {
    const bool silencedBefore = muted && plan.preFaderSendsListenToMute;
    routing->sends.push_back(send.preFader ? (silencedBefore ? 0.0f : send.gain) : volume * send.gain);
  }
}

int32_t TrackRouting_CountAudible(const TrackRouting& routing) {
  int32_t count = routing.output != 0.0f ? routing.outputPairs : 0;
  for (float gain : routing.sends) count += gain != 0.0f ? 1 : 0;
  return count;
}
