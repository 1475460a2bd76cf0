/*
 * Mixes a stretch of a track's interleaved stereo source into a stereo destination, or into one
 * channel pair of a surround one, under static gains, pan and envelopes. An entry function fetches
 * the run's source block, takes it through any intermediate passes in scratch, and has the last
 * pass write or add to the destination. A pass with an envelope may stop early, at a point or a
 * block limit, and its returned count bounds the next pass. Nothing here moves the run's
 * timelinePosition, so a caller has to go on from the count returned.
 */
#include "audio/engine/signal/mixrun.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/signal/curvemix.h"
#include "audio/engine/signal/envelopesegment.h"
#include "audio/engine/signal/gainramp.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/signal/panramp.h"
#include "kernel/audio/qzaudiolowlevel.h"
#include "kernel/audio/qzaudiosamples.h"
#include "model/core/envelopeeval.h"
#include "model/automation/envelopesurround.h"

namespace {

constexpr uint32_t kStereo = 2;

// Overwriting works frame by frame, so the destination may be the source.
void StaticGain(const float* s, float* d, uint32_t frames, float left, float right, bool add) {
  if (add) {
    const float gains[2] = {left, right};
    LowLevel_1To1_StaticGain_Float(s, d, frames, gains, kStereo);
    return;
  }
  for (uint32_t f = 0; f < frames; ++f) {
    d[2 * f] = left * s[2 * f];
    d[2 * f + 1] = right * s[2 * f + 1];
  }
}

void StaticPan(const float* s, float* d, uint32_t frames, const tQZENGINE_PAN2STEREO& g, bool add) {
  if (add) {
    LowLevel_1To1_StaticPan_Float(s, d, frames, &g, kStereo);
    return;
  }
  LowLevel_StaticPanSet_Float(s, d, frames, &g);
}

// The run's source block; null (and the frames to report) when it has none.
const float* SourceBlock(TrackMixRun* run, uint32_t* frames) {
  *frames = run->frames;
  // A run with `source` set counts as having no direct block even when directData is filled in.
  // The frame count is stored before this test, so NoData still gets a valid one.
  if (run->source || !run->directData) return nullptr;
  // A directFrames of zero or less sets no limit. With 512 frames asked for and directFrames 200,
  // the block is 200 frames long.
  if (run->directFrames > 0) *frames = std::min(*frames, run->directFrames);
  return run->directData;
}

// Without data: silence unless adding, and the frames count as done.
uint32_t NoData(float* destination, uint32_t frames, bool add) {
  // When adding, the destination can stay as it is, since silence changes nothing. When
  // overwriting it has to be cleared, or its old contents would be taken for this run's sound.
  if (!add) QzAudio_FillSilence(destination, QZSAMPLE_FLOAT32, frames, kStereo);
  return frames;
}

// Callers pass the run's gains to have them folded into the pan, or 1 and 1 when a later volume
// pass applies them. A zero pairMask also hands the pan law a zero channel mask instead of the
// run's.
tQZENGINE_PAN2STEREO PanOf(const TrackMixRun* run, float left, float right, uint32_t pairMask) {
  PanLawInput in = {left, right, run->panX, run->panY, run->centre, 0.0f, pairMask ? run->channelMask : 0};
  tQZENGINE_PAN2STEREO g = {left, right, 0.0f, 0.0f};
  SurroundPan_ComputeGains(&in, &g, run->panLaw, pairMask);
  return g;
}

// For passes that only put an envelope's curve on the sound. The run's gains come in once, in the
// final pass; using them here too would square them, so that a gain of 0.5 would act as 0.25.
const float kUnity[2] = {1.0f, 1.0f};

}  // namespace

// Applies the gains and the envelope from timelinePosition on, within one envelope segment at most
// when it ramps. The result may be less than `frames`, and the destination past it is left
// untouched. Source and destination may be the same buffer when not adding, which the passes over
// scratch rely on.
uint32_t MixRun_VolumeSegment(const WAVEFORMATEX* format, float* destination, const float* source,
                              int64_t timelinePosition, uint32_t frames, const float gains[2], Envelope* envelope,
                              bool blockMode, bool add, double timeFactor) {
  QZEnvelopeReadProxy read(envelope);
  const int32_t count = read.GetCount();
  if (count == 0) {
    // No points: the envelope's default value (unity without an envelope).
    const float v = envelope ? envelope->defaultValue : 1.0f;
    StaticGain(source, destination, frames, gains[0] * v, gains[1] * v, add);
    return frames;
  }
  const tQZENVELOPE_PT* points = read.GetPoint(0);
  const uint32_t rate = format->nSamplesPerSec;
  const uint32_t h = FindEnvelopePoint(points, uint32_t(count), rate, timelinePosition, timeFactor);
  // From the last point on there is no segment to ramp along, so its value holds for the whole
  // block.
  if (h + 1 >= uint32_t(count)) {
    const float v = points[h].value;
    StaticGain(source, destination, frames, gains[0] * v, gains[1] * v, add);
    return frames;
  }
  // The louder channel rides the curve; the other is scaled by the ratio.
  const float left = gains[0], right = gains[1];
  // With gains 0.5 and 1 the mode is 1, g is 1 and ratio 0.5: the right channel follows the curve
  // and the left gets half of it. Equal gains stay in mode 0, so two zero gains never reach the
  // division.
  int mode = 0;
  float g = left, ratio = 1.0f;
  if (left > right) mode = 2, g = left, ratio = right / left;
  else if (right > left) mode = 1, g = right, ratio = left / right;
  const int64_t first = Envelope_PointFrame(points[h].time, rate, timeFactor);
  const int64_t next = Envelope_PointFrame(points[h + 1].time, rate, timeFactor);
  // The gain is multiplied into both end values, so the ramp yields finished gains. The length is
  // at least 1 because two points can round to the same frame, and a zero length would leave
  // nothing to divide the ramp by.
  EnvelopeSegment s = {points[h].curve, points[h].value * g, points[h + 1].value * g, 0, 0,
                       timelinePosition - first, int32_t(std::max<int64_t>(1, next - first)), 1.0, {0, 0}};
  // Block mode takes the curve's value at the block's first frame for the whole block, and does
  // not stop at the next point.
  if (blockMode) {
    const float v = float(EnvelopeSegment_Setup(&s).v);
    const float l = mode == 1 ? v * ratio : v, r = mode == 2 ? v * ratio : v;
    StaticGain(source, destination, frames, l, r, add);
    return frames;
  }
  const int64_t left_in_segment = int64_t(s.length) - s.offset;
  // With a length of 1000 and an offset of 900, a request for 512 frames is cut to 100, and the
  // next call finds the next segment. Without the test a remainder of 0 would return no progress,
  // and a negative one would wrap to a huge count in the cast.
  if (left_in_segment >= 1) frames = uint32_t(std::min<int64_t>(frames, left_in_segment));
  if (mode == 0) GainRamp_Mix(&s, source, destination, frames, add);
  else if (mode == 1) GainRamp_MixScaleLeft(&s, source, destination, frames, ratio, add);
  else GainRamp_MixScaleRight(&s, source, destination, frames, ratio, add);
  return frames;
}

// Pans by the envelope plus panOffset, within one segment at most when it ramps. Stretches of
// constant pan go through staticPan, the others through PanRamp_Mix. The result may be less than
// `frames`.
uint32_t MixRun_PanSegment(const WAVEFORMATEX* format, float* destination, const float* source,
                           int64_t timelinePosition, uint32_t frames, const float gains[2], float panOffset,
                           Envelope* panEnvelope, bool blockMode, bool add, int32_t panLaw, double timeFactor) {
  const uint32_t capped = std::min(frames, MIXRUN_PAN_BLOCK);
  QZEnvelopeReadProxy read(panEnvelope);
  const int32_t count = read.GetCount();
  const uint32_t rate = format->nSamplesPerSec;
  auto limit = [](double p) { return std::clamp(p, -1.0, 1.0); };
  auto staticPan = [&](double pan, uint32_t n) {
    // A centred pan under this law needs no pan gains, so the two channel gains are applied
    // directly. This branch does at most one pan block and returns the shortened count.
    if (pan == 0.0 && panLaw == PANLAW_ADD_CHANNELS) {
      StaticGain(source, destination, std::min(n, MIXRUN_PAN_BLOCK), gains[0], gains[1], add);
      return std::min(n, MIXRUN_PAN_BLOCK);
    }
    PanLawInput in = {gains[0], gains[1], float(pan), 0.0f, 0.0f, 0.0f, 0};
    tQZENGINE_PAN2STEREO g = {gains[0], gains[1], 0.0f, 0.0f};
    SurroundPan_ComputeGains(&in, &g, panLaw, PANLAW_PAIR_STEREO);
    StaticPan(source, destination, n, g, add);
    return n;
  };
  // Without points the offset alone is the pan, and no envelope point limits the stretch.
  if (count == 0) return staticPan(limit(panOffset), frames);
  const tQZENVELOPE_PT* points = read.GetPoint(0);
  const uint32_t h = FindEnvelopePoint(points, uint32_t(count), rate, timelinePosition, timeFactor);
  // Pan envelopes store pan with the opposite sign.
  const double start = limit(-points[h].value + panOffset);
  const bool last = h + 1 >= uint32_t(count);
  const double end = last ? start : limit(-points[h + 1].value + panOffset);
  // Equal ends need no ramp, whatever the curve. Limiting can make them equal too: stored values
  // -0.8 and -0.9 with offset 0.5 give 1.3 and 1.4, and both become 1.
  if (last || start == end) {
    uint32_t n = frames;
    if (!last) {
      const int64_t next = Envelope_PointFrame(points[h + 1].time, rate, timeFactor);
      // The static stretch ends at the next point, where the pan may start to move. When that
      // point's frame is not ahead of the position the count stays uncut, so the result cannot
      // drop to zero or wrap.
      if (next > timelinePosition) n = uint32_t(std::min<int64_t>(n, next - timelinePosition));
    }
    return staticPan(start, n);
  }
  const int64_t first = Envelope_PointFrame(points[h].time, rate, timeFactor);
  const int64_t next = Envelope_PointFrame(points[h + 1].time, rate, timeFactor);
  EnvelopeSegment s = {points[h].curve, 0.0f, 0.0f, float(start), float(end), timelinePosition - first,
                       int32_t(std::max<int64_t>(1, next - first)), 1.0, {0, 0}};
  // A linear ramp that crosses the centre stops at the first frame past the
  // crossing, so each run lies on one side; the ramp itself keeps its line.
  int64_t crossing = -1;
  // From -0.5 to 0.5 over 100 frames the crossing is ceil(100 * 0.5 / 1) = 50. A ramp that starts
  // at exactly 0 has no crossing ahead and is left out here; its side is settled by the midpoint
  // below.
  if (EnvelopeSegment_Shape(s.curve) == SEGMENT_LINEAR && ((start < 0) != (end < 0)) && start != 0.0)
    crossing = int64_t(std::ceil(double(s.length) * (-start) / (end - start)));
  // Block mode covers the whole request; otherwise the pan block, the segment's end and the
  // crossing each shorten the run, and the smallest wins.
  uint32_t n = blockMode ? frames : capped;
  if (!blockMode && int64_t(s.length) - s.offset >= 1) n = uint32_t(std::min<int64_t>(n, s.length - s.offset));
  // With the crossing at 50 and an offset of 40 at most 10 frames are mixed. At or past the
  // crossing the limit no longer applies.
  if (!blockMode && crossing > s.offset) n = uint32_t(std::min<int64_t>(n, crossing - s.offset));
  // The side of the frames about to be mixed: a part that starts at the centre
  // lies on the side it moves to.
  const double t = (double(s.offset) + 0.5 * n) / double(s.length);
  const bool leftSide = s.startPan + (double(s.endPan) - s.startPan) * t < 0;
  PanRamp_Mix(&s, &s, source, destination, n, gains[0], gains[1], blockMode, add, leftSide, panLaw);
  return n;
}

uint32_t MixRun_StaticGain(TrackMixRun* run, float* destination, float*, bool, bool add) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  StaticGain(s, destination, frames, run->leftGain, run->rightGain, add);
  return frames;
}

uint32_t MixRun_StaticPan(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add) {
  return MixRun_StaticPanPair(run, destination, scratch, blockMode, add, PANLAW_PAIR_STEREO);
}

// Gains and pan are constant, so the block is done in one go: the result is the source block's
// full length, and blockMode makes no difference.
uint32_t MixRun_StaticPanPair(TrackMixRun* run, float* destination, float*, bool, bool add, uint32_t pairMask) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  StaticPan(s, destination, frames, PanOf(run, run->leftGain, run->rightGain, pairMask), add);
  return frames;
}

uint32_t MixRun_VolumeEnvelope(TrackMixRun* run, float* destination, float*, bool blockMode, bool add) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_VolumeSegment(&run->format, destination, s, run->timelinePosition, frames, gains,
                              run->gainEnvelopeA, blockMode, add, run->timeFactor);
}

// Envelope A goes into scratch with unit gains, then envelope B and the run's gains go from
// scratch to the destination. Scratch needs room for the block's stereo frames.
uint32_t MixRun_TwoVolumeEnvelopes(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                   bool add) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  // The count is taken over from the first pass because scratch holds valid sound only that far.
  // If A stops after 100 frames, B must not read frame 101.
  frames = MixRun_VolumeSegment(&run->format, scratch, s, run->timelinePosition, frames, kUnity,
                                run->gainEnvelopeA, blockMode, false, run->timeFactor);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_VolumeSegment(&run->format, destination, scratch, run->timelinePosition, frames, gains,
                              run->gainEnvelopeB, blockMode, add, run->timeFactor);
}

uint32_t MixRun_PanEnvelope(TrackMixRun* run, float* destination, float*, bool blockMode, bool add) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_PanSegment(&run->format, destination, s, run->timelinePosition, frames, gains, run->panX,
                           run->panEnvelopes[0], blockMode, add, run->panLaw, run->timeFactor);
}

uint32_t MixRun_VolumeEnvelopePanEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                          bool add) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  // The first pass always overwrites scratch, whatever `add` says, since scratch holds leftovers
  // of earlier work. Only the last pass honours `add`.
  frames = MixRun_VolumeSegment(&run->format, scratch, s, run->timelinePosition, frames, kUnity,
                                run->gainEnvelopeA, blockMode, false, run->timeFactor);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_PanSegment(&run->format, destination, scratch, run->timelinePosition, frames, gains, run->panX,
                           run->panEnvelopes[0], blockMode, add, run->panLaw, run->timeFactor);
}

uint32_t MixRun_StaticPanVolumeEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                        bool add) {
  return MixRun_StaticPanVolumeEnvelopePair(run, destination, scratch, blockMode, add, PANLAW_PAIR_STEREO);
}

uint32_t MixRun_TwoVolumeEnvelopesPanEnvelope(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                              bool add) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  frames = MixRun_VolumeSegment(&run->format, scratch, s, run->timelinePosition, frames, kUnity,
                                run->gainEnvelopeA, blockMode, false, run->timeFactor);
  // Envelope B works in place on scratch, over no more frames than envelope A produced. The pan
  // pass may shorten the count once more, so the result is the least of the three.
  frames = MixRun_VolumeSegment(&run->format, scratch, scratch, run->timelinePosition, frames, kUnity,
                                run->gainEnvelopeB, blockMode, false, run->timeFactor);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_PanSegment(&run->format, destination, scratch, run->timelinePosition, frames, gains, run->panX,
                           run->panEnvelopes[0], blockMode, add, run->panLaw, run->timeFactor);
}

uint32_t MixRun_StaticPanTwoVolumeEnvelopes(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                            bool add) {
  return MixRun_StaticPanTwoVolumeEnvelopesPair(run, destination, scratch, blockMode, add, PANLAW_PAIR_STEREO);
}

// The pan comes first here, with unit gains, and the volume pass then applies the curve and the
// run's gains to the panned channels. The pan covers the whole block; frames beyond the point
// where the volume pass stops go unused in scratch.
uint32_t MixRun_StaticPanVolumeEnvelopePair(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                            bool add, uint32_t pairMask) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  StaticPan(s, scratch, frames, PanOf(run, 1.0f, 1.0f, pairMask), false);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_VolumeSegment(&run->format, destination, scratch, run->timelinePosition, frames, gains,
                              run->gainEnvelopeA, blockMode, add, run->timeFactor);
}

uint32_t MixRun_StaticPanTwoVolumeEnvelopesPair(TrackMixRun* run, float* destination, float* scratch,
                                                bool blockMode, bool add, uint32_t pairMask) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  StaticPan(s, scratch, frames, PanOf(run, 1.0f, 1.0f, pairMask), false);
  // Envelope A runs in place over the panned sound and keeps to unit gains, leaving the run's
  // gains to the pass with envelope B.
  frames = MixRun_VolumeSegment(&run->format, scratch, scratch, run->timelinePosition, frames, kUnity,
                                run->gainEnvelopeA, blockMode, false, run->timeFactor);
  const float gains[2] = {run->leftGain, run->rightGain};
  return MixRun_VolumeSegment(&run->format, destination, scratch, run->timelinePosition, frames, gains,
                              run->gainEnvelopeB, blockMode, add, run->timeFactor);
}

namespace {

// The pan X envelope over at most one of its segments (and one pan block)
// into a surround pair; returns the frames done.
uint32_t PanEnvelopeIntoPair(const TrackMixRun* run, const float* source, float* destination, uint32_t frames,
                             bool blockMode, bool add, uint32_t pairMask) {
  QZEnvelopeReadProxy read(run->panEnvelopes[0]);
  const int32_t count = read.GetCount();
  const uint32_t rate = run->format.nSamplesPerSec;
  auto limit = [](double p) { return float(std::clamp(p, -1.0, 1.0)); };
  // Computes the pair's gains for one pan x, with y and centre taken from the run. The run's left
  // and right gains are included, so callers need no gain pass of their own.
  auto gainsAt = [&](float x) {
    PanLawInput in = {run->leftGain, run->rightGain, x, run->panY, run->centre, 0.0f, run->channelMask};
    tQZENGINE_PAN2STEREO g = {run->leftGain, run->rightGain, 0.0f, 0.0f};
    SurroundPan_ComputeGains(&in, &g, run->panLaw, pairMask);
    return g;
  };
  if (count == 0) {
    StaticPan(source, destination, frames, gainsAt(limit(run->panX)), add);
    return frames;
  }
  const tQZENVELOPE_PT* points = read.GetPoint(0);
  const uint32_t h = FindEnvelopePoint(points, uint32_t(count), rate, run->timelinePosition, run->timeFactor);
  // Pan envelopes store pan with the opposite sign.
  if (h + 1 >= uint32_t(count) || points[h].curve == 0) {
    uint32_t n = frames;
    if (h + 1 < uint32_t(count)) {
      const int64_t next = Envelope_PointFrame(points[h + 1].time, rate, run->timeFactor);
      if (next > run->timelinePosition) n = uint32_t(std::min<int64_t>(n, next - run->timelinePosition));
    }
    StaticPan(source, destination, n, gainsAt(limit(-points[h].value + run->panX)), add);
    return n;
  }
  const int64_t first = Envelope_PointFrame(points[h].time, rate, run->timeFactor);
  const int64_t next = Envelope_PointFrame(points[h + 1].time, rate, run->timeFactor);
  // The segment carries the stored values unnegated and without the offset. Sign, offset and limit
  // are applied at each frame instead, so a curve pushed past the edge flattens there: a stored
  // -0.75 with panX 0.5 gives 1.25, limited to 1.
  EnvelopeSegment segment = {points[h].curve, points[h].value, points[h + 1].value, 0, 0,
                             run->timelinePosition - first, int32_t(std::max<int64_t>(1, next - first)), 1.0, {0, 0}};
  SegmentSteps steps = EnvelopeSegment_Setup(&segment);
  // Block mode uses the pan at the first frame for the whole block, even if the segment ends
  // within it.
  if (blockMode) {
    StaticPan(source, destination, frames, gainsAt(limit(-steps.v + run->panX)), add);
    return frames;
  }
  const int64_t leftInSegment = int64_t(segment.length) - segment.offset;
  if (leftInSegment >= 1) frames = uint32_t(std::min<int64_t>(frames, leftInSegment));
  // The gains are computed anew for each frame in the loop below, so the call is kept to one pan
  // block.
  frames = std::min(frames, MIXRUN_PAN_BLOCK);
  for (uint32_t n = 0; n < frames; ++n) {
    const tQZENGINE_PAN2STEREO g = gainsAt(limit(-steps.v + run->panX));
    const float l = source[kStereo * n], r = source[kStereo * n + 1];
    // g0 and g1 keep a channel on its own side, g2 carries left into the right output and g3 right
    // into the left. Both inputs are read before either output is written, so overwriting in place
    // works.
    const float a = g.g0 * l + g.g3 * r, b = g.g1 * r + g.g2 * l;
    if (add) {
      destination[kStereo * n] += a;
      destination[kStereo * n + 1] += b;
    } else {
      destination[kStereo * n] = a;
      destination[kStereo * n + 1] = b;
    }
    // Forward differences step a cubic by additions alone. The order matters: each line must use
    // the next difference before that one is advanced. Starting with v, d1, d2, d3 = 0, 1, 6, 6, v
    // runs 0, 1, 8, 27.
    steps.v += steps.d1;
    steps.d1 += steps.d2;
    steps.d2 += steps.d3;
  }
  return frames;
}

// Mixes up to `frames` frames from the source into one pair, honouring `add`, and returns the
// frames done. It has to apply the run's gains itself, since IntoPair does not.
typedef uint32_t (*PairPlacer)(const TrackMixRun* run, const float* source, float* destination, uint32_t frames,
                               bool blockMode, bool add, uint32_t pairMask);

// The run's source block, through its gain envelopes (none, A, or A then B)
// into `scratch` first, placed into the pair by `place`.
uint32_t IntoPair(TrackMixRun* run, float* destination, float* scratch, int32_t gainEnvelopes, bool blockMode,
                  bool add, uint32_t pairMask, PairPlacer place) {
  uint32_t frames;
  const float* s = SourceBlock(run, &frames);
  if (!s) return NoData(destination, frames, add);
  // With no gain envelopes the placer reads the source directly and scratch is never touched, so
  // it may be null. With one or two, scratch must hold the block's stereo frames.
  if (gainEnvelopes >= 1) {
    frames = MixRun_VolumeSegment(&run->format, scratch, s, run->timelinePosition, frames, kUnity,
                                  run->gainEnvelopeA, blockMode, false, run->timeFactor);
    s = scratch;
  }
  if (gainEnvelopes >= 2)
    frames = MixRun_VolumeSegment(&run->format, scratch, scratch, run->timelinePosition, frames, kUnity,
                                  run->gainEnvelopeB, blockMode, false, run->timeFactor);
  return place(run, s, destination, frames, blockMode, add, pairMask);
}

}  // namespace

uint32_t MixRun_PanEnvelopePair(TrackMixRun* run, float* destination, float*, bool blockMode, bool add,
                                uint32_t pairMask) {
  return IntoPair(run, destination, nullptr, 0, blockMode, add, pairMask, PanEnvelopeIntoPair);
}

uint32_t MixRun_VolumeEnvelopePanEnvelopePair(TrackMixRun* run, float* destination, float* scratch,
                                              bool blockMode, bool add, uint32_t pairMask) {
  return IntoPair(run, destination, scratch, 1, blockMode, add, pairMask, PanEnvelopeIntoPair);
}

uint32_t MixRun_TwoVolumeEnvelopesPanEnvelopePair(TrackMixRun* run, float* destination, float* scratch,
                                                  bool blockMode, bool add, uint32_t pairMask) {
  return IntoPair(run, destination, scratch, 2, blockMode, add, pairMask, PanEnvelopeIntoPair);
}

namespace {

// A surround pan block: the path is sampled at its start, quarters and end;
// each gain is the quadratic through the start, middle and end, kept when the
// quarters lie within kPathFitTolerance of it and halved otherwise (down to a
// single frame, which takes the gains at its start).
constexpr uint32_t kPathBlock = 64;
constexpr int32_t kPathSamples = 5;
constexpr double kPathFitTolerance = 3e-7;
constexpr double kMixRunTicksPerSecond = 10000000.0;
constexpr float kCentreMax = 4.0f;
// Without their envelopes: x and y at the run's offsets, full smoothness, the
// run's centre.
constexpr SurroundPanPathPoint kPathFallback = {0.0f, 0.0f, 1.0f, 1.0f};

// Rounds to the nearest tick; the half takes the sign of t because the cast cuts towards zero. At
// 48000 Hz and factor 1, frame 1 is 208.33 ticks and becomes 208; a factor of 2 halves the time of
// a frame.
int64_t FrameTime(int64_t frame, const TrackMixRun* run) {
  const double t = double(frame) * kMixRunTicksPerSecond / (double(run->format.nSamplesPerSec) * run->timeFactor);
  return int64_t(t < 0 ? t - 0.5 : t + 0.5);
}

double GainOf(const tQZENGINE_PAN2STEREO& g, int32_t i) {
  const float gains[4] = {g.g0, g.g1, g.g2, g.g3};
  return gains[i];
}

// The path runs through points of both the pan and the front/back envelope:
// with only one of them it holds both axes at the fallback. The one there is
// then moves its own axis as it does without the path (pan values stored with
// the opposite sign), and the other stays at the run's static offset.
void HeldAxisFromItsEnvelope(Envelope* pan, Envelope* frontBack, const int64_t* times, int32_t count,
                             SurroundPanPathPoint* points) {
  if ((pan != nullptr) == (frontBack != nullptr)) return;
  QZEnvelopeReadProxy read(pan ? pan : frontBack);
  // An envelope without points leaves the path's values in place for both axes.
  if (read.GetCount() == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    // The value is limited before the run's offset is added; PathGains adds that offset and limits
    // the sum again.
    const float value = std::clamp(read.GetValueAt(times[i], -1), -1.0f, 1.0f);
    if (pan) points[i].x = -value;
    else points[i].y = value;
  }
}

// The pair's gains at each sampled path point.
bool PathGains(const TrackMixRun* run, uint32_t pairMask, const int64_t* frames, int32_t count,
               tQZENGINE_PAN2STEREO* gains) {
  int64_t times[kPathSamples];
  SurroundPanPathPoint points[kPathSamples];
  for (int32_t i = 0; i < count; ++i) times[i] = FrameTime(frames[i], run);
  Envelope* const* e = run->panEnvelopes;
  if (FAILED(Envelope_EvaluateSurroundPanPathAt(e[0], e[1], e[2], e[3], kPathFallback, times, count, points,
                                                run->path)))
    return false;
  // This has to follow the path evaluation, because it overwrites one axis of the points just
  // produced.
  HeldAxisFromItsEnvelope(e[0], e[1], times, count, points);
  for (int32_t i = 0; i < count; ++i) {
    PanLawInput in = {run->leftGain,
                      run->rightGain,
                      std::clamp(points[i].x + run->panX, -1.0f, 1.0f),
                      std::clamp(points[i].y + run->panY, -1.0f, 1.0f),
                      std::clamp(points[i].center * run->centre, 0.0f, kCentreMax),
                      points[i].z,
                      run->channelMask};
    gains[i] = {run->leftGain, run->rightGain, 0.0f, 0.0f};
    SurroundPan_ComputeGains(&in, &gains[i], run->panLaw, pairMask);
  }
  return true;
}

uint32_t SurroundPathIntoPair(const TrackMixRun* run, const float* source, float* destination, uint32_t frames,
                              bool blockMode, bool add, uint32_t pairMask) {
  constexpr int32_t kGains = 4;
  GainCurveSet set = {CURVEMIX_G0 | CURVEMIX_G1 | CURVEMIX_G2 | CURVEMIX_G3, {}};
  const int64_t at = run->timelinePosition;
  tQZENGINE_PAN2STEREO g[kPathSamples];
  // Block mode starts at 1, which skips the fitting loop and goes straight to the constant gains
  // below.
  uint32_t span = blockMode ? 1 : kPathBlock;
  for (; span >= 2; span /= 2) {
    // For a span of 64 the samples lie 0, 16, 32, 48 and 64 frames on. The last is the first frame
    // after the span, so neighbouring spans meet at the same gains.
    const int64_t samples[kPathSamples] = {at, at + span / 4, at + span / 2, at + 3 * span / 4, at + span};
    // A failed path evaluation returns 0 before the destination has been touched.
    if (!PathGains(run, pairMask, samples, kPathSamples, g)) return 0;
    bool fits = true;
    const double h = span / 2.0;
    for (int32_t i = 0; i < kGains; ++i) {
      const double g0 = GainOf(g[0], i), gh = GainOf(g[2], i), gn = GainOf(g[4], i);
      // The parabola through three gains h frames apart. With h = 32 and gains 1, 0.75 and 0.6, a1
      // is -0.009375 and a2 about 0.0000488, so the sample at frame 16 has to lie within the
      // tolerance of 0.8625.
      const double a2 = (gn - 2 * gh + g0) / (2 * h * h), a1 = (gh - g0) / h - a2 * h;
      set.gains[i] = {2, {g0, a1, a2, 0.0}};
      for (int32_t q : {1, 3}) {
        const double n = q * h / 2;
        fits = fits && std::fabs(g0 + a1 * n + a2 * n * n - GainOf(g[q], i)) <= kPathFitTolerance;
      }
    }
    if (fits) break;
  }
  // Reached in block mode, or when even a span of 2 did not fit. One set of gains, taken at the
  // first frame, then serves the whole block or a single frame.
  if (span < 2) {
    if (!PathGains(run, pairMask, &at, 1, g)) return 0;
    for (int32_t i = 0; i < kGains; ++i) set.gains[i] = {0, {GainOf(g[0], i), 0.0, 0.0, 0.0}};
    span = blockMode ? frames : 1;
  }
  // The curve is fitted over the full span even when fewer frames are asked for; just the mixing
  // is cut short.
  frames = std::min(frames, span);
  CurveMix_Mix(&set, source, destination, frames, add);
  return frames;
}

}  // namespace

// No gain envelope is involved, so IntoPair gets a count of zero and no scratch, and the path
// reads the source block directly.
uint32_t MixRun_SurroundPanEnvelopes(TrackMixRun* run, float* destination, float*, bool blockMode, bool add,
                                     uint32_t pairMask) {
  return IntoPair(run, destination, nullptr, false, blockMode, add, pairMask, SurroundPathIntoPair);
}

uint32_t MixRun_SurroundPanEnvelopesVolumeEnvelope(TrackMixRun* run, float* destination, float* scratch,
                                                   bool blockMode, bool add, uint32_t pairMask) {
  return IntoPair(run, destination, scratch, 1, blockMode, add, pairMask, SurroundPathIntoPair);
}

// Envelopes A and B are multiplied into scratch first. The path then adds pan and the run's gains,
// and may do fewer frames than scratch holds; a later call computes the remainder again.
uint32_t MixRun_SurroundPanEnvelopesTwoVolumeEnvelopes(TrackMixRun* run, float* destination, float* scratch,
                                                       bool blockMode, bool add, uint32_t pairMask) {
  return IntoPair(run, destination, scratch, 2, blockMode, add, pairMask, SurroundPathIntoPair);
}

// A pair that needs no pan takes the source's two channels as they are: the
// envelopes' curves and the run's gains, as on a stereo destination.
uint32_t MixRun_VolumeEnvelopePair(TrackMixRun* run, float* destination, float* scratch, bool blockMode, bool add,
                                   uint32_t) {
  return MixRun_VolumeEnvelope(run, destination, scratch, blockMode, add);
}

// Envelope A still passes through scratch, so this one needs the buffer, unlike the version with a
// single envelope.
uint32_t MixRun_TwoVolumeEnvelopesPair(TrackMixRun* run, float* destination, float* scratch, bool blockMode,
                                       bool add, uint32_t) {
  return MixRun_TwoVolumeEnvelopes(run, destination, scratch, blockMode, add);
}
