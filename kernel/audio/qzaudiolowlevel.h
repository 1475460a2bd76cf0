// The kernel's static mixers: 32-bit float stereo source frames added into a
// destination with constant gains or a constant 2-by-2 pan matrix.
#pragma once

#include <cstddef>
#include <cstdint>

// The matrix a pan law makes for one stereo source into one channel pair.
struct tQZENGINE_PAN2STEREO {
  float g0;  // left source channel to the pair's first channel
  float g1;  // right source channel to the pair's second channel
  float g2;  // left source channel to the pair's second channel
  float g3;  // right source channel to the pair's first channel
};

// destination channel c += gains[c] x source channel c, for `channels` (1 or 2) channels.
void LowLevel_1To1_StaticGain_Float(const float* source, float* destination, uint32_t frames, const float* gains,
                                    uint32_t channels);
// Stereo: first += g0 x left + g3 x right, second += g1 x right + g2 x left.
// A mono source (`channels` 1) feeds both of its pan gains from the one channel.
void LowLevel_1To1_StaticPan_Float(const float* source, float* destination, uint32_t frames,
                                   const tQZENGINE_PAN2STEREO* pan, uint32_t channels);
// Stereo: first = g0 x left + g3 x right, second = g1 x right + g2 x left
// (the destination may be the source).
void LowLevel_StaticPanSet_Float(const float* source, float* destination, uint32_t frames,
                                 const tQZENGINE_PAN2STEREO* pan);
// destination = gain x source, sample by sample (the destination may be the source).
void LowLevel_Gain_Float(const float* source, float* destination, size_t samples, float gain);
// destination += source, sample by sample.
void LowLevel_Add_Float(const float* source, float* destination, size_t samples);
