/*
 * Adds a track's stereo samples to a destination by describing them as a run and handing it to one
 * of the mix routines. Output and send both build the run the same way, attach the envelopes that
 * apply, pick the cheapest routine that honours them, and then loop until the whole run is mixed.
 */
#include "audio/engine/trackmix.h"

#include "audio/engine/mixrun.h"
#include "audio/engine/panlaw.h"

namespace {

constexpr int32_t kStereo = 2;

using MixRoutine = MixRunRoutine;

}  // namespace

// Both sides start with the same gain; panning is left to the routine, from the pan and law. The
// envelope fields stay null until the caller sets them.
TrackMixRun TrackMix_MakeRun(const WAVEFORMATEX& format, const float* source, int64_t position,
                             uint32_t frames,
                             float gain, float pan, int32_t law) {
  TrackMixRun run = {};
  run.format = format;
  run.timelinePosition = position;
  run.streamPosition = position;
  run.frames = frames;
  run.leftGain = run.rightGain = gain;
  run.panX = pan;
  run.panLaw = law;
  run.directData = source;
  run.directFrames = frames;
  run.timeFactor = 1.0;
  return run;
}

// A routine may take fewer frames than offered. Of 1000 frames with 600 done, 400 remain and both
// sample pointers move 1200 floats. The run is a copy, so the caller's is untouched.
void TrackMix_RunWhole(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch) {
  while (run.frames > 0) {
    const uint32_t done = routine(&run, destination, scratch, false, true);
    // Zero progress would loop forever, and more than was left would wrap the unsigned count.
    if (done == 0 || done > run.frames) return;
    run.frames -= done;
    run.directFrames -= done;
    run.directData += kStereo * done;
    run.timelinePosition += done;
    run.streamPosition += done;
    destination += kStereo * done;
  }
}

namespace {

MixRoutine StaticRoutine(float pan, int32_t law) {
  // Plain gain is enough only for a centred pan under this one law; the others go through the pan
  // routine even at centre.
  return pan == 0.0f && law == PANLAW_ADD_CHANNELS ? &MixRun_StaticGain : &MixRun_StaticPan;
}

}  // namespace

// Mute wins over solo: a track both muted and soloed stays silent.
bool TrackMix_IsAudible(const MixPlanTrack& track, bool anySolo) { return !track.mute && (!anySolo || track.solo); }

void TrackMix_MixOutput(const MixPlanTrack& track, const WAVEFORMATEX& format, const float* source,
                        int64_t position, uint32_t frames, float* destination, float* scratch) {
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, track.volume, track.pan, track.panLaw);
  run.gainEnvelopeA = track.volumeEnvelope;
  run.panEnvelopes[0] = track.panEnvelope;
  MixRoutine routine;
  if (track.volumeEnvelope && track.panEnvelope) routine = &MixRun_VolumeEnvelopePanEnvelope;
  else if (track.panEnvelope) routine = &MixRun_PanEnvelope;
  else if (track.volumeEnvelope) routine = &MixRun_StaticPanVolumeEnvelope;
  else routine = StaticRoutine(track.pan, track.panLaw);
  TrackMix_RunWhole(routine, run, destination, scratch);
}

void TrackMix_MixSend(const MixPlanTrack& track, const MixPlanSend& send, const WAVEFORMATEX& format,
                      const float* source, int64_t position, uint32_t frames, float* destination, float* scratch) {
  // The gains multiply: volume 0.5 and send gain 0.5 give 0.25. The track's own pan and pan
  // envelope play no part in a send.
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, track.volume * send.gain, send.pan, track.panLaw);
  run.gainEnvelopeA = track.volumeEnvelope;
  TrackMix_RunWhole(track.volumeEnvelope ? &MixRun_StaticPanVolumeEnvelope : StaticRoutine(send.pan, track.panLaw), run,
           destination, scratch);
}
