// The short ramp by which a change of the mix settings is heard without a
// click: over the first frames of the chunk after the change, what the old
// settings make of the sound fades into what the new ones make of it.
#pragma once

#include <cstddef>
#include <cstdint>

// Frames over which the old settings give way to the new (about 11 ms at 48 kHz).
constexpr uint32_t MIXRAMP_FRAMES = 512;

// `after` becomes the ramp from `before` to it over `frames` stereo frames
// of each of `pairs` pairs that lie `pairSamples` floats apart: over the
// first R = min(frames, MIXRAMP_FRAMES) frames frame f takes (f + 1) / R of
// `after`, and from R on all of it (a shorter chunk ramps over its length).
void MixRamp_Blend(const float* before, float* after, uint32_t frames, int32_t pairs = 1, size_t pairSamples = 0);
