/*
 * Multiplies stereo frames by a gain that moves along an envelope segment, and adds or writes the
 * result. Every ramp starts from the segment's difference terms and steps them once per frame,
 * after the frame has used the current value. Plain ramps choose between an SSE2 and a portable
 * loop that must round alike, while ramps with a channel ratio use the portable one. The fade
 * entry point splits a block into held and ramped stretches and hands each to the fitting kernel.
 */
#include "audio/engine/signal/gainramp.h"

#include <emmintrin.h>

#include "kernel/audio/qzaudiolowlevel.h"
#include "kernel/base/qzcpu.h"

namespace {

constexpr uint32_t kUnroll = 4;

// One frame: each channel's product rounded to float, then added in float.
inline void Frame(double left, double right, const float* s, float* d, bool add) {
  // The product is formed in double and rounded to float before the addition, matching the SSE2
  // path; adding in double would change the last bits. Both products exist before the first store,
  // so source and destination may be the same.
  const float l = float(left * double(s[0]));
  const float r = float(right * double(s[1]));
  d[0] = add ? d[0] + l : l;
  d[1] = add ? d[1] + r : r;
}

// Lowest term first, so that each addition uses the neighbour's value for the current frame.
inline void Step(SegmentSteps& k) {
  k.v += k.d1;
  k.d1 += k.d2;
  k.d2 += k.d3;
}

void Ramp(const EnvelopeSegment* segment, const float* s, float* d, uint32_t frames, double leftRatio,
          double rightRatio, bool add) {
  SegmentSteps k = EnvelopeSegment_Setup(segment);
  uint32_t f = 0;
  // Frames go in groups of four and the rest singly: 6 frames make one group and two single steps.
  // The difference terms carry over between the loops.
  for (; f + kUnroll <= frames; f += kUnroll) {
    for (uint32_t i = 0; i < kUnroll; ++i) {
      Frame(k.v * leftRatio, k.v * rightRatio, s + 2 * (f + i), d + 2 * (f + i), add);
      Step(k);
    }
  }
  for (; f < frames; ++f) {
    Frame(k.v * leftRatio, k.v * rightRatio, s + 2 * f, d + 2 * f, add);
    Step(k);
  }
}

inline void FrameSse2(double v, const float* s, float* d, bool add) {
  const __m128d gain = _mm_set1_pd(v);
  // Moves one stereo frame, two floats, as a single 8-byte load, which needs no 16-byte alignment
  // and reads nothing beyond the frame.
  const __m128d in = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(s))));
  __m128 out = _mm_cvtpd_ps(_mm_mul_pd(gain, in));
  if (add) out = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(d))), out);
  // Stores only the low two floats, leaving the following frame untouched.
  _mm_store_sd(reinterpret_cast<double*>(d), _mm_castps_pd(out));
}

}  // namespace

void GainRamp_MixPortable(const EnvelopeSegment* segment, const float* source, float* destination, uint32_t frames,
                          bool add) {
  Ramp(segment, source, destination, frames, 1.0, 1.0, add);
}

void GainRamp_MixSse2(const EnvelopeSegment* segment, const float* source, float* destination, uint32_t frames,
                      bool add) {
  SegmentSteps k = EnvelopeSegment_Setup(segment);
  uint32_t f = 0;
  for (; f + kUnroll <= frames; f += kUnroll) {
    for (uint32_t i = 0; i < kUnroll; ++i) {
      FrameSse2(k.v, source + 2 * (f + i), destination + 2 * (f + i), add);
      Step(k);
    }
  }
  for (; f < frames; ++f) {
    FrameSse2(k.v, source + 2 * f, destination + 2 * f, add);
    Step(k);
  }
}

void GainRamp_Mix(const EnvelopeSegment* segment, const float* source, float* destination, uint32_t frames,
                  bool add) {
  if (QzGetCPUSupport(QZCPU_SSE2)) GainRamp_MixSse2(segment, source, destination, frames, add);
  else GainRamp_MixPortable(segment, source, destination, frames, add);
}

void GainRamp_MixScaleLeft(const EnvelopeSegment* segment, const float* source, float* destination,
                           uint32_t frames, float ratio, bool add) {
  // The ratio scales the gain in double before the sample is multiplied, so the product is still
  // rounded just once.
  Ramp(segment, source, destination, frames, ratio, 1.0, add);
}

void GainRamp_MixScaleRight(const EnvelopeSegment* segment, const float* source, float* destination,
                            uint32_t frames, float ratio, bool add) {
  Ramp(segment, source, destination, frames, 1.0, ratio, add);
}

void GainRamp_MixHeld(const EventGainRecord* gain, const float* source, float* destination, uint32_t frames,
                      bool add) {
  // Positions and counts are in frames; the doubling turns them into float indices for interleaved
  // stereo.
  auto held = [&](float value, uint32_t at, uint32_t count) {
    if (add) {
      const float gains[2] = {value, value};
      LowLevel_1To1_StaticGain_Float(source + 2 * at, destination + 2 * at, count, gains, 2);
      return;
    }
    // The destination may be the source.
    LowLevel_Gain_Float(source + 2 * at, destination + 2 * at, size_t(2) * count, value);
  };
  // The same minimum of 1 as in the segment setup, so that the split and the ramp agree on where
  // the fade ends.
  const int64_t length = gain->length < 1 ? 1 : gain->length;
  int64_t offset = gain->offset;
  uint32_t done = 0;
  // With offset -100, length 50 and 256 frames, the first 100 frames hold the start value, the
  // next 50 ramp from offset 0, and the last 106 hold the end value.
  if (offset < 0) {
    const uint32_t before = uint32_t(-offset < int64_t(frames) ? -offset : frames);
    held(gain->startValue, 0, before);
    done = before;
    offset = 0;
  }
  if (done < frames && offset < length) {
    // The smaller count is chosen in 64 bits, so narrowing happens only once it is known to fit
    // the block.
    const uint32_t inside = uint32_t(length - offset < int64_t(frames - done) ? length - offset : frames - done);
    EnvelopeSegment s = {gain->curve, gain->startValue, gain->endValue, 0, 0, offset, int32_t(length), 1.0, {0, 0}};
    GainRamp_Mix(&s, source + 2 * done, destination + 2 * done, inside, add);
    done += inside;
  }
  // Also covers a block that begins at or after the fade's end: the ramp is then skipped and the
  // end value fills everything.
  if (done < frames) held(gain->endValue, done, frames - done);
}
