/*
 * Mixes one track's stereo source into its output, its sends or the three pairs of a 5.1 output.
 * Each mix works out a static gain, gathers up to two gain envelopes and a way of panning, and
 * picks the mix-run routine made for that combination. The run then goes through TrackMix_RunAt,
 * which calls the routine until the frames are used up, with envelopes read along the timeline or
 * held at a cursor. The routines are called in add mode, so the destination must hold silence or
 * earlier shares beforehand.
 */
#include "audio/engine/mixing/trackmix.h"

#include "audio/engine/signal/mixrun.h"
#include "audio/engine/signal/panlaw.h"
#include "model/automation/envelopesurround.h"

namespace {

constexpr int32_t kTrackMixStereo = 2;

using MixRoutine = MixRunRoutine;

}  // namespace

TrackMixRun TrackMix_MakeRun(const WAVEFORMATEX& format, const float* source, int64_t position,
                             uint32_t frames,
                             float gain, float pan, int32_t law) {
  // Zeroing leaves the envelopes, path and surround fields empty; callers set those their routine
  // needs after this.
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

void TrackMix_RunWhole(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch) {
  while (run.frames > 0) {
    // A routine may do fewer frames than asked. If it does 600 of 1024, the next turn has 424 left
    // and starts 1200 floats further on in source and destination.
    const uint32_t done = routine(&run, destination, scratch, false, true);
    // No progress would loop forever, and a count above what is left would wrap the unsigned
    // `frames`; either ends the run.
    if (done == 0 || done > run.frames) return;
    run.frames -= done;
    run.directFrames -= done;
    run.directData += kTrackMixStereo * done;
    run.timelinePosition += done;
    run.streamPosition += done;
    destination += kTrackMixStereo * done;
  }
}

void TrackMix_AtCursor(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch) {
  while (run.frames > 0) {
    // Block mode is on and `timelinePosition` is left where it is, so every turn reads the
    // envelopes at the same frame while the source and `streamPosition` go on.
    const uint32_t done = routine(&run, destination, scratch, true, true);
    if (done == 0 || done > run.frames) return;
    run.frames -= done;
    run.directFrames -= done;
    run.directData += kTrackMixStereo * done;
    run.streamPosition += done;
    destination += kTrackMixStereo * done;
  }
}

void TrackMix_RunAt(MixRunRoutine routine, TrackMixRun run, float* destination, float* scratch, int64_t cursor) {
  // Frame 0 is a valid cursor, so only a negative one means that none is given.
  if (cursor < 0) return TrackMix_RunWhole(routine, run, destination, scratch);
  run.timelinePosition = cursor;
  TrackMix_AtCursor(routine, run, destination, scratch);
}

namespace {

MixRoutine StaticRoutine(float pan, int32_t law) {
  // Pan 0 can be left out only under PANLAW_ADD_CHANNELS; under another law even a centred track
  // goes through the pan routine.
  return pan == 0.0f && law == PANLAW_ADD_CHANNELS ? &MixRun_StaticGain : &MixRun_StaticPan;
}

}  // namespace

bool TrackMix_IsAudible(const MixPlanTrack& track, bool anySolo) { return !track.mute && (!anySolo || track.solo); }

void TrackMix_MixOutput(const MixPlanTrack& track, const WAVEFORMATEX& format, const float* source,
                        int64_t position, uint32_t frames, float* destination, float* scratch, bool audible,
                        int64_t cursor) {
  const MixPlanSend& entry = track.outputSend;
  // A gain of 0 means there is no output entry: the track's volume then counts alone, and the
  // entry's envelope is ignored.
  const bool withEntry = entry.gain > 0.0f;
  const float volume = audible ? track.volume : 0.0f;
  float gain = volume;
  // With volume 0.5 and entry gain 0.25, a pre-fader entry gives 0.75 and a post-fader one 0.125.
  // When the track is not audible its volume counts as 0, leaving 0.25 and 0.
  if (withEntry) gain = entry.preFader ? volume + entry.gain : volume * entry.gain;
  if (gain == 0.0f) return;
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, gain, track.pan, track.panLaw);
  run.gainEnvelopeA = track.volumeEnvelope;
  run.gainEnvelopeB = withEntry ? entry.levelEnvelope : nullptr;
  // Routines with one gain envelope read it from A, so a lone B moves up. The count below then
  // picks the matching routine.
  if (!run.gainEnvelopeA) run.gainEnvelopeA = run.gainEnvelopeB, run.gainEnvelopeB = nullptr;
  const int32_t envelopes = (run.gainEnvelopeA ? 1 : 0) + (run.gainEnvelopeB ? 1 : 0);
  run.panEnvelopes[0] = track.panEnvelope;
  MixRoutine routine;
  if (track.panEnvelope) {
    static constexpr MixRoutine kPanned[3] = {&MixRun_PanEnvelope, &MixRun_VolumeEnvelopePanEnvelope,
                                              &MixRun_TwoVolumeEnvelopesPanEnvelope};
    routine = kPanned[envelopes];
  } else if (envelopes) {
    routine = envelopes == 2 ? &MixRun_StaticPanTwoVolumeEnvelopes : &MixRun_StaticPanVolumeEnvelope;
  } else {
    routine = StaticRoutine(track.pan, track.panLaw);
  }
  TrackMix_RunAt(routine, run, destination, scratch, cursor);
}

bool TrackMix_OutputIsHeard(const MixPlanTrack& track, bool trackAudible) {
  // Matches the gain in TrackMix_MixOutput: with the track's volume taken as 0, only a pre-fader
  // entry leaves anything to mix.
  return trackAudible || (track.outputSend.gain > 0.0f && track.outputSend.preFader);
}

namespace {

// The routine for a run: panned by an envelope, by a static pan or not at
// all, with none, one (A) or two (A and B) gain envelopes.
enum class PanKind { kNone, kStatic, kEnvelope };
MixRoutine RoutineFor(PanKind pan, int32_t gainEnvelopes) {
  static constexpr MixRoutine kTable[3][3] = {
      {&MixRun_StaticGain, &MixRun_VolumeEnvelope, &MixRun_TwoVolumeEnvelopes},
      {&MixRun_StaticPan, &MixRun_StaticPanVolumeEnvelope, &MixRun_StaticPanTwoVolumeEnvelopes},
      {&MixRun_PanEnvelope, &MixRun_VolumeEnvelopePanEnvelope, &MixRun_TwoVolumeEnvelopesPanEnvelope},
  };
  // The rows follow the order of PanKind and the columns the envelope count, which must be 0 to 2
  // as it is not checked here.
  return kTable[int(pan)][gainEnvelopes];
}

}  // namespace

bool TrackMix_SendIsHeard(const MixPlanSend& send, bool trackAudible, bool preFaderListensToMute) {
  // A pre-fader send goes on sounding from a silenced track unless the plan makes such sends
  // listen to mute.
  return trackAudible || (send.preFader && !preFaderListensToMute);
}

void TrackMix_MixSend(const MixPlanTrack& track, const MixPlanSend& send, const WAVEFORMATEX& format,
                      const float* source, int64_t position, uint32_t frames, float* destination, float* scratch,
                      bool postFaderSkipsPan, int64_t cursor) {
  // After the fader the track's volume and volume envelope come first; before
  // it the send's level (and level envelope) alone.
  const bool postFader = !send.preFader;
  // With track volume 0.5 and send gain 0.8, a post-fader send mixes at 0.4 and a pre-fader one at
  // 0.8.
  const float gain = postFader ? track.volume * send.gain : send.gain;
  if (gain == 0.0f) return;
  Envelope* envelopeA = postFader ? track.volumeEnvelope : nullptr;
  Envelope* envelopeB = send.levelEnvelope;
  if (!envelopeA) envelopeA = envelopeB, envelopeB = nullptr;
  const int32_t envelopes = (envelopeA ? 1 : 0) + (envelopeB ? 1 : 0);
  const float pan = send.followsPan ? track.pan : send.pan;
  PanKind kind;
  // The order matters: a followed pan envelope wins over static pans. A send with a pan of its own
  // is then left unpanned if it is pre-fader or the plan skips pan; what remains is panned unless
  // pan and law make that a plain gain.
  if (send.followsPan && track.panEnvelope) kind = PanKind::kEnvelope;
  else if (!send.followsPan && (!postFader || postFaderSkipsPan)) kind = PanKind::kNone;
  else kind = pan == 0.0f && track.panLaw == PANLAW_ADD_CHANNELS ? PanKind::kNone : PanKind::kStatic;
  TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, gain, pan, track.panLaw);
  run.gainEnvelopeA = envelopeA;
  run.gainEnvelopeB = envelopeB;
  run.panEnvelopes[0] = send.followsPan ? track.panEnvelope : nullptr;
  TrackMix_RunAt(RoutineFor(kind, envelopes), run, destination, scratch, cursor);
}

// This order is also that of the last index of kSurroundRoutines and of the pairs in the
// destination, so the three must change together.
const uint32_t kTrackMixSurroundPairs[TRACKMIX_SURROUND_PAIRS] = {PANLAW_PAIR_FRONT, PANLAW_PAIR_CENTRE_LFE,
                                                                 PANLAW_PAIR_SURROUND};

namespace {

// A pair routine of the pair mask `Pair`, as a mix-run routine.
template <uint32_t (*Routine)(TrackMixRun*, float*, float*, bool, bool, uint32_t), uint32_t Pair>
uint32_t OnPair(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add) {
  // The pair is fixed at compile time, which lets a routine with six arguments fit the
  // five-argument MixRunRoutine pointer.
  return Routine(run, destination, scratch, blockMode, add, Pair);
}
#define TRACKMIX_PAIRS(routine) \
  { &OnPair<&routine, PANLAW_PAIR_FRONT>, &OnPair<&routine, PANLAW_PAIR_CENTRE_LFE>, &OnPair<&routine, PANLAW_PAIR_SURROUND> }
// By [pan kind][gain envelopes][pair].
constexpr MixRunRoutine kSurroundRoutines[3][3][TRACKMIX_SURROUND_PAIRS] = {
    {TRACKMIX_PAIRS(MixRun_StaticPanPair), TRACKMIX_PAIRS(MixRun_StaticPanVolumeEnvelopePair),
     TRACKMIX_PAIRS(MixRun_StaticPanTwoVolumeEnvelopesPair)},
    {TRACKMIX_PAIRS(MixRun_PanEnvelopePair), TRACKMIX_PAIRS(MixRun_VolumeEnvelopePanEnvelopePair),
     TRACKMIX_PAIRS(MixRun_TwoVolumeEnvelopesPanEnvelopePair)},
    {TRACKMIX_PAIRS(MixRun_SurroundPanEnvelopes), TRACKMIX_PAIRS(MixRun_SurroundPanEnvelopesVolumeEnvelope),
     TRACKMIX_PAIRS(MixRun_SurroundPanEnvelopesTwoVolumeEnvelopes)}};
#undef TRACKMIX_PAIRS

}  // namespace

TrackMixSurroundPan TrackMix_SurroundPanOf(const Envelope* pan, const Envelope* frontBack, const Envelope* centre) {
  // A front/back envelope moves y only along the path.
  if (frontBack || centre) return TrackMixSurroundPan::kPath;
  // Smoothness is no argument here: without a front/back or centre envelope it does not bring in
  // the path.
  return pan ? TrackMixSurroundPan::kPanEnvelope : TrackMixSurroundPan::kStatic;
}

MixRunRoutine TrackMix_SurroundRoutine(int32_t gainEnvelopes, TrackMixSurroundPan pan, int32_t pair) {
  // The envelope count is clamped to 0 to 2, but `pair` is used as it comes and must be 0 to 2.
  return kSurroundRoutines[int32_t(pan)][gainEnvelopes < 0 ? 0 : gainEnvelopes > 2 ? 2 : gainEnvelopes][pair];
}

void TrackMix_PrimePath(CQzXSpline* path, Envelope* pan, Envelope* frontBack, Envelope* smoothness, Envelope* centre) {
  const int64_t start = 0;
  SurroundPanPathPoint point = {};
  // Evaluates a single point at frame 0 and drops it; the call is made for what it leaves in
  // `path`.
  Envelope_EvaluateSurroundPanPathAt(pan, frontBack, smoothness, centre, point, &start, 1, &point, path);
}

void TrackMix_SetSurroundPanEnvelopes(TrackMixRun* run, Envelope* pan, Envelope* frontBack, Envelope* smoothness,
                                      Envelope* centre) {
  // The slots have fixed meanings, and slot 0 is the one the stereo mixes also use for the pan
  // envelope.
  run->panEnvelopes[0] = pan;
  run->panEnvelopes[1] = frontBack;
  run->panEnvelopes[2] = smoothness;
  run->panEnvelopes[3] = centre;
}

void TrackMix_MixOutputSurround(const MixPlanTrack& track, const WAVEFORMATEX& format, const float* source,
                                int64_t position, uint32_t frames, float* destination, float* scratch,
                                CQzXSpline* path, uint32_t pairStride, int64_t cursor) {
  constexpr float kCentreMax = 4.0f;
  // A stride of 0 packs the pairs: each starts right after the `frames` stereo frames of the one
  // before.
  if (pairStride == 0) pairStride = frames;
  // Each pair is a pass of its own over the same source, with a fresh run. Mute and solo are not
  // looked at here, so the caller decides beforehand whether the track is heard.
  for (int32_t p = 0; p < TRACKMIX_SURROUND_PAIRS; ++p) {
    TrackMixRun run = TrackMix_MakeRun(format, source, position, frames, track.volume, track.pan, track.panLaw);
    run.panY = track.panY;
    // Keeps the centre within 0 to 4: -1 becomes 0 and 5.5 becomes 4.
    run.centre = track.centre < 0.0f ? 0.0f : track.centre > kCentreMax ? kCentreMax : track.centre;
    run.channelMask = track.speakerMask;
    run.gainEnvelopeA = track.volumeEnvelope;
    run.path = path;
    TrackMix_SetSurroundPanEnvelopes(&run, track.panEnvelope, track.frontBackEnvelope, track.smoothnessEnvelope,
                                     track.centreEnvelope);
    const TrackMixSurroundPan pan =
        TrackMix_SurroundPanOf(track.panEnvelope, track.frontBackEnvelope, track.centreEnvelope);
    // With a stride of 512 frames the pairs start at floats 0, 1024 and 2048, so the destination
    // must reach 4 * stride + 2 * frames floats.
    TrackMix_RunAt(TrackMix_SurroundRoutine(track.volumeEnvelope ? 1 : 0, pan, p), run,
        destination + size_t(kTrackMixStereo) * pairStride * size_t(p), scratch, cursor);
  }
}
