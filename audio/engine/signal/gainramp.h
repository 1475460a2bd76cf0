// Gain-ramp kernels: interleaved stereo float frames times a gain that follows
// an envelope segment frame by frame, added into the destination or written
// over it.
#pragma once

#include <cstdint>

#include "audio/engine/signal/envelopesegment.h"

// Both channels follow the segment; the SSE2 loop or the portable loop by the
// processor's features (both give the same frames to the bit).
void GainRamp_Mix(const EnvelopeSegment* segment, const float* source, float* destination, uint32_t frames,
                  bool add);
void GainRamp_MixPortable(const EnvelopeSegment* segment, const float* source, float* destination, uint32_t frames,
                          bool add);
void GainRamp_MixSse2(const EnvelopeSegment* segment, const float* source, float* destination, uint32_t frames,
                      bool add);
// The left (or right) channel's gain is also multiplied by `ratio`.
void GainRamp_MixScaleLeft(const EnvelopeSegment* segment, const float* source, float* destination,
                           uint32_t frames, float ratio, bool add);
void GainRamp_MixScaleRight(const EnvelopeSegment* segment, const float* source, float* destination,
                            uint32_t frames, float ratio, bool add);

// An event's fade: the segment's start value before it (negative offset), the
// ramp inside it, the end value after its end.
struct EventGainRecord {
  int32_t curve;
  float startValue;
  float endValue;
  int64_t offset;
  int32_t length;
};
void GainRamp_MixHeld(const EventGainRecord* gain, const float* source, float* destination, uint32_t frames,
                      bool add);
