// The forward 8x8 DCT and quantiser of the baseline JPEG encoder
// (jpegencoder.h): separable float butterflies with the output scaling
// folded into the quantiser's divisors. The SSE2 and AVX2 versions do the
// same float operations in the same order as the plain one, so all give the
// same coefficients bit for bit (jpegdct_test.cpp holds them to that).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kQzJpegBlock = 64;

// The 64 factors that turn the butterflies' output into quantised values for
// a table of quantiser steps in natural (row-major) order.
void QzJpegDct_Divisors(const uint16_t steps[kQzJpegBlock], float divisors[kQzJpegBlock]);

// `samples` is an 8x8 block of level-shifted samples (-128..127), `stride`
// floats between its rows; `coefficients` gets the quantised values in
// natural order, each rounded to the nearest (ties to even) and held within
// the int16 range.
using QzJpegDctKernel = void (*)(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                                 int16_t coefficients[kQzJpegBlock]);
void QzJpegDct_Plain(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                     int16_t coefficients[kQzJpegBlock]);
void QzJpegDct_Sse2(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                    int16_t coefficients[kQzJpegBlock]);
// Eight columns at a time; only where the processor has AVX2.
void QzJpegDct_Avx2(const float* samples, ptrdiff_t stride, const float divisors[kQzJpegBlock],
                    int16_t coefficients[kQzJpegBlock]);
// The fastest version this processor runs.
QzJpegDctKernel QzJpegDct_Fast();
