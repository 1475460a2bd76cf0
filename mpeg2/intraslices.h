// The slices of one intra picture: a slice per macroblock row, each with its
// own quantiser, coded from 4:2:0 planes whose sizes are whole macroblocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mpeg2/bitpacker.h"

struct Mpeg2Planes {
  const uint8_t* y = nullptr;
  ptrdiff_t yPitch = 0;
  const uint8_t* cb = nullptr;
  const uint8_t* cr = nullptr;
  ptrdiff_t chromaPitch = 0;
  int32_t macroblocksWide = 0;
  int32_t macroblockRows = 0;
};

constexpr int kMpeg2MinQuantiserCode = 1, kMpeg2MaxQuantiserCode = 31;

// Codes macroblock row `row` as one slice with quantiser_scale_code
// `quantiserCode` (1 to 31, linear scale) into `out`, from its start code to
// its last byte (padded with zero bits).
void Mpeg2_EncodeSlice(const Mpeg2Planes& planes, int row, int quantiserCode, Mpeg2BitPacker* out);

// The forward DCT of one 8 x 8 block (orthonormal, as the decoder's inverse
// assumes), natural order; the reference the tests check against a plain sum.
void Mpeg2_ForwardDct(const int16_t in[64], float out[64]);
// The fast transform the encoder uses (SSE2) of the 8 x 8 pixels at
// `pixels`: each output is the DCT's divided by Mpeg2_FastDctFactor(index),
// a factor the quantiser steps fold in. `out` is 16-byte aligned.
void Mpeg2_ForwardDctScaled(const uint8_t* pixels, ptrdiff_t pitch, float out[64]);
float Mpeg2_FastDctFactor(int index);

// The same transform eight columns at a time (AVX2, only where the processor
// has it): the same outputs bit for bit.
void Mpeg2_ForwardDctScaled_Avx2(const uint8_t* pixels, ptrdiff_t pitch, float out[64]);
// The levels of a block in natural order: each coefficient times its step's
// reciprocal, its magnitude plus `rounding` truncated, the sign put back;
// the answer marks the levels that are not zero (bit i for coefficient i).
// AVX2 only where the processor has it; the encoder's SSE2 loop gives the same.
uint64_t Mpeg2_QuantiseLevels_Avx2(const float coefficients[64], const float reciprocal[64], float rounding,
                                   int32_t levels[64]);
