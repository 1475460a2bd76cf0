/*
 * Mixes a bus's stereo buffer into an output, a surround master or a send, adding to what the
 * destination already holds. Each entry point fills a TrackMixRun with gains, pan and envelopes,
 * picks the routine that matches them, and hands both to MixAudibleRuns, which applies the mute
 * and cuts the run where the mute envelope has points. The fader can also be applied in two parts
 * with an effect chain between them; the second part then skips the gains, volume envelope and
 * mute that the source has already been through.
 */
#include "audio/engine/mixing/busmix.h"

#include <algorithm>

#include "audio/engine/signal/envelopesegment.h"
#include "audio/engine/signal/mixrun.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/mixing/trackmix.h"
#include "model/core/envelopeeval.h"

namespace {

constexpr uint32_t kBusMixStereo = 2;

// The laws that move a centred source: every one but adding channels and the 0 dB balance.
bool LawPans(int32_t law) {
  return law == PANLAW_CONSTANT_POWER || law == PANLAW_BALANCE_3DB || law == PANLAW_BALANCE_6DB ||
         law == PANLAW_FILM;
}

// The envelopes are only tested for null here; the routine reads them from the run, so the run
// must carry the same ones. A pan envelope takes precedence over the static pan.
MixRunRoutine RoutineFor(bool pans, float pan, int32_t law, const Envelope* volume, const Envelope* panEnvelope) {
  if (pans && panEnvelope) return volume ? &MixRun_VolumeEnvelopePanEnvelope : &MixRun_PanEnvelope;
  // A pan of 0 can use the plain gain routines only under a law that leaves a centred source
  // alone.
  const bool staticPan = pans && (pan != 0.0f || LawPans(law));
  if (volume) return staticPan ? &MixRun_StaticPanVolumeEnvelope : &MixRun_VolumeEnvelope;
  return staticPan ? &MixRun_StaticPan : &MixRun_StaticGain;
}

// A send's routine: panned unless the law leaves a centred source alone, with
// none, one (A) or two (A and B) gain envelopes.
MixRunRoutine SendRoutineFor(float pan, int32_t law, int32_t gainEnvelopes) {
  static constexpr MixRunRoutine kTable[2][3] = {
      {&MixRun_StaticGain, &MixRun_VolumeEnvelope, &MixRun_TwoVolumeEnvelopes},
      {&MixRun_StaticPan, &MixRun_StaticPanVolumeEnvelope, &MixRun_StaticPanTwoVolumeEnvelopes},
  };
  // `gainEnvelopes` indexes the columns unchecked and must be 0 to 2; a single envelope has to sit
  // in slot A.
  return kTable[pan != 0.0f || LawPans(law) ? 1 : 0][gainEnvelopes];
}

// Runs `routine` over the frames the bus is heard in, adding into `destination`.
// At a cursor the mute envelope's state there holds for the whole run.
void MixAudibleRuns(const MixPlanBus& bus, MixRunRoutine routine, const TrackMixRun& whole, float* destination,
                    float* scratch, bool ignoreMute, int64_t cursor) {
  // `ignoreMute` lifts both the mute switch and the mute envelope, but an inactive bus stays
  // silent regardless.
  if (!bus.active || (bus.mute && !ignoreMute)) return;
  if (!bus.muteEnvelope || ignoreMute) {
    TrackMix_RunAt(routine, whole, destination, scratch, cursor);
    return;
  }
  if (cursor >= 0) {
    // The shortened count is dropped on purpose: at a cursor the frames all share one moment, so a
    // mute point further on must not cut the run.
    uint32_t frames = whole.frames;
    if (BusMix_MuteRun(bus.muteEnvelope, whole.format.nSamplesPerSec, cursor, &frames))
      TrackMix_RunAt(routine, whole, destination, scratch, cursor);
    return;
  }
  // Ends because BusMix_MuteRun never shortens a run below one frame. With 512 frames and a mute
  // point 200 frames in, the passes cover 200 and then 312 frames.
  for (uint32_t done = 0; done < whole.frames;) {
    uint32_t n = whole.frames - done;
    const bool audible = BusMix_MuteRun(bus.muteEnvelope, whole.format.nSamplesPerSec,
                                        whole.timelinePosition + done, &n);
    if (audible) {
      // Source, both positions and destination move on by the same `done` frames, two floats a
      // frame for the buffers, so envelopes are still read at the right time after a silenced
      // stretch. `scratch` is reused from its start.
      TrackMixRun run = whole;
      run.frames = run.directFrames = n;
      run.directData += size_t(kBusMixStereo) * done;
      run.timelinePosition += done;
      run.streamPosition += done;
      TrackMix_RunWhole(routine, run, destination + size_t(kBusMixStereo) * done, scratch);
    }
    done += n;
  }
}

}  // namespace

// An envelope without points lets everything play. `*frames` is only ever lowered, and the cut
// falls at the next point even if its value is the same, so callers must ask again from there.
bool BusMix_MuteRun(Envelope* muteEnvelope, uint32_t rate, int64_t position, uint32_t* frames) {
  QZEnvelopeReadProxy read(muteEnvelope);
  const int32_t count = read.GetCount();
  if (count <= 0) return true;
  const tQZENVELOPE_PT* points = read.GetPoint(0);
  // Before the first point the first point's value holds.
  const uint32_t at = FindEnvelopePoint(points, uint32_t(count), rate, position, 1.0);
  // Starts at `at` itself, since before the first point that point still lies ahead. Points on or
  // before `position` are passed over. From position 1000, a point at frame 1300 lowers 512 frames
  // to 300.
  for (uint32_t next = at; next < uint32_t(count); ++next) {
    const int64_t frame = Envelope_PointFrame(points[next].time, rate, 1.0);
    if (frame <= position) continue;
    if (frame - position < int64_t(*frames)) *frames = uint32_t(frame - position);
    break;
  }
  // The value is tested as a switch, with no interpolation towards the next point: anything but 0
  // plays.
  return points[at].value != 0.0f;
}

void BusMix_Output(const MixPlanBus& bus, bool hardware, float dimGain, const WAVEFORMATEX& format,
                   const float* source, int64_t position, uint32_t frames, float* destination, float* scratch,
                   const float* gains, int64_t cursor) {
  // A hardware bus gets a centred pan, the adding law and no pan envelope. BusStage relies on
  // this: it passes `hardware` as true with a dim of 1 to apply just gains, volume envelope and
  // mute ahead of a post-volume chain.
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, gains ? gains[0] : bus.volume,
                                     hardware ? 0.0f : bus.pan, hardware ? PANLAW_ADD_CHANNELS : bus.panLaw);
  run.rightGain = gains ? gains[1] : bus.rightVolume;
  if (hardware) {
    run.leftGain *= dimGain;
    run.rightGain *= dimGain;
  }
  run.gainEnvelopeA = bus.volumeEnvelope;
  run.panEnvelopes[0] = hardware ? nullptr : bus.panEnvelope;
  MixAudibleRuns(bus, RoutineFor(!hardware, run.panX, run.panLaw, bus.volumeEnvelope, run.panEnvelopes[0]), run,
                 destination, scratch, false, cursor);
}

void BusMix_OutputSurround(const MixPlanBus& bus, const WAVEFORMATEX& format, const float* source, int64_t position,
                           uint32_t frames, float* destination, float* scratch, bool panOnly, CQzXSpline* path,
                           uint32_t pairStride, int64_t cursor) {
  // The stride matters when a chunk is only partly filled: with a stride of 1024 and 300 frames,
  // the second pair starts at float 2048, not 600.
  if (pairStride == 0) pairStride = frames;
  // `panOnly` has to drop the whole first part of the fader: the volume envelope here, the gain
  // pair in the run, and the mute in the MixAudibleRuns call. Leaving one in would apply it twice.
  Envelope* volume = panOnly ? nullptr : bus.volumeEnvelope;
  for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p) {
    TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, panOnly ? 1.0f : bus.volume, bus.pan,
                                       bus.panLaw);
    run.rightGain = panOnly ? 1.0f : bus.rightVolume;
    run.panY = bus.panY;
    run.centre = bus.centre;
    run.channelMask = bus.speakerMask;
    run.gainEnvelopeA = volume;
    run.path = path;
    TrackMix_SetSurroundPanEnvelopes(&run, bus.panEnvelope, bus.frontBackEnvelope, bus.smoothnessEnvelope,
                                     bus.centreEnvelope);
    const TrackMixSurroundPan pan = TrackMix_SurroundPanOf(bus.panEnvelope, bus.frontBackEnvelope, bus.centreEnvelope);
    // The routine is chosen anew for each pair, as it depends on the pair index as well as on the
    // envelopes present.
    MixAudibleRuns(bus, TrackMix_SurroundRoutine(volume ? 1 : 0, pan, p), run,
                   destination + size_t(kBusMixStereo) * pairStride * size_t(p), scratch, panOnly, cursor);
  }
}

void BusMix_Pan(const MixPlanBus& bus, bool hardware, float dimGain, const WAVEFORMATEX& format, const float* source,
                int64_t position, uint32_t frames, float* destination, float* scratch, int64_t cursor) {
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, dimGain, hardware ? 0.0f : bus.pan,
                                     hardware ? PANLAW_ADD_CHANNELS : bus.panLaw);
  run.rightGain = dimGain;
  run.panEnvelopes[0] = hardware ? nullptr : bus.panEnvelope;
  // The mute was heard before the chain: what the chain makes of it plays out.
  constexpr bool kMuteHeard = true;
  // The volume envelope is passed as null because the source has already been through it.
  MixAudibleRuns(bus, RoutineFor(!hardware, run.panX, run.panLaw, nullptr, run.panEnvelopes[0]), run, destination,
                 scratch, kMuteHeard, cursor);
}

void BusMix_Send(const MixPlanBus& bus, const MixPlanSend& send, const WAVEFORMATEX& format, const float* source,
                 int64_t position, uint32_t frames, float* destination, float* scratch, int64_t cursor,
                 bool sourceFaded) {
  const float pan = send.unpanned ? 0.0f : std::clamp(bus.pan, -1.0f, 1.0f);
  const int32_t law = send.unpanned ? PANLAW_ADD_CHANNELS : bus.panLaw;
  // After the fader the bus's pair of gains and its volume envelope come
  // first, unless the source has been through them (and a chain after them).
  const bool postFader = !send.preFader;
  // The bus's own gains join in only for a send after the fader whose source has not met them yet.
  // With a send gain of 0.5 and bus gains of 0.8 and 0.6, that send runs at 0.4 and 0.3; otherwise
  // the send gain stands alone.
  const bool fade = postFader && !sourceFaded;
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, fade ? send.gain * bus.volume : send.gain,
                                     pan, law);
  if (fade) run.rightGain = send.gain * bus.rightVolume;
  // With both gains at zero the send adds nothing, whatever its envelopes hold.
  if (run.leftGain == 0.0f && run.rightGain == 0.0f) return;
  Envelope* envelopeA = fade ? bus.volumeEnvelope : nullptr;
  Envelope* envelopeB = send.levelEnvelope;
  // Moves a lone level envelope into slot A, where the one-envelope routines expect it.
  if (!envelopeA) envelopeA = envelopeB, envelopeB = nullptr;
  run.gainEnvelopeA = envelopeA;
  run.gainEnvelopeB = envelopeB;
  const int32_t envelopes = (envelopeA ? 1 : 0) + (envelopeB ? 1 : 0);
  // A faded source heard the mute before its chain, as the bus's output did.
  const bool muteHeard = postFader && sourceFaded;
  // A send before the fader still obeys the bus's mute; only a source that has already been
  // through it skips it.
  MixAudibleRuns(bus, SendRoutineFor(pan, law, envelopes), run, destination, scratch, muteHeard, cursor);
}
