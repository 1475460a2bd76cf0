// Pan-ramp kernels: a stereo source panned from the segment's start pan to its
// end pan along the segment's curve, by pan law.
#pragma once

#include <cstdint>

#include "audio/engine/signal/envelopesegment.h"

// `segment` gives the curve, offset and length; `pan` its startPan and endPan
// (-1 left .. +1 right; may be the same record). `leftSide`: the ramp lies
// left of centre (the add-channels law feeds right into left there).
// Block mode evaluates the gains once, at the offset.
void PanRamp_Mix(const EnvelopeSegment* segment, const EnvelopeSegment* pan, const float* source,
                 float* destination, uint32_t frames, float gainA, float gainB, bool blockMode, bool add,
                 bool leftSide, int32_t law);

// The add-channels ramp left of centre: the left channel keeps gain A, the right
// channel's own gain and its feed into the left follow the pan. The SSE2 loop
// gives the portable loop's frames to the bit; PanRamp_Mix picks by processor.
void PanRamp_AddChannelsLeftPortable(const EnvelopeSegment* segment, const float* source, float* destination,
                                     uint32_t frames, float gainA, float gainB, bool add);
void PanRamp_AddChannelsLeftSse2(const EnvelopeSegment* segment, const float* source, float* destination,
                                 uint32_t frames, float gainA, float gainB, bool add);

// The gain pair of the balance laws at one pan (centre level in dB: 0, -3, -6).
void PanRamp_BalanceGains(double pan, double centreDb, double gainA, double gainB, double* left, double* right);
