// The colour step of the baseline JPEG encoder (jpegencoder.h): rows of
// 24-bit BGR into level-shifted Y, Cb and Cr planes of floats, the last
// pixel repeated out to the padded width. The SSSE3 and AVX2 versions do the same
// float operations in the same order as the plain one, so both give the same
// planes bit for bit (jpegencoder_test.cpp holds them to that).
#pragma once

#include <cstdint>

// Each output is  (r x R + g x G) + b x B + offset  with its own weights.
struct QzJpegColourWeights {
  float r[3], g[3], b[3], offset[3];  // [Y, Cb, Cr]
};

// JFIF's full-range YCbCr of computer RGB, level-shifted by 128; and the
// same of studio RGB (16..235), expanded to full range on the way (the
// studio-to-full expansion folded into the matrix, unclamped).
const QzJpegColourWeights& QzJpegColour_Computer();
const QzJpegColourWeights& QzJpegColour_Studio();

// One row: `width` pixels at `bgr`, `padded` (a multiple of 8, at least
// width) floats into each of y, cb and cr.
using QzJpegRowKernel = void (*)(const uint8_t* bgr, int width, int padded, const QzJpegColourWeights& w, float* y,
                                 float* cb, float* cr);
void QzJpegRow_Plain(const uint8_t* bgr, int width, int padded, const QzJpegColourWeights& w, float* y, float* cb,
                     float* cr);
void QzJpegRow_Ssse3(const uint8_t* bgr, int width, int padded, const QzJpegColourWeights& w, float* y, float* cb,
                     float* cr);
// Eight pixels a step (AVX2, only where the processor has it), the same
// operations in the same order again.
void QzJpegRow_Avx2(const uint8_t* bgr, int width, int padded, const QzJpegColourWeights& w, float* y, float* cb,
                    float* cr);
// The fastest version this processor runs.
QzJpegRowKernel QzJpegRow_Fast();
