// One row of premultiplied 32-bit pixels composited over another at an
// opacity of k / 256 (0..256), as QzDibComposite draws 8-bit pictures: each
// channel becomes
//   min(255, (in * k >> 8) + round(out * (255 - a) / 255)),  a = in.alpha * k >> 8,
// the division by 255 done exactly without dividing. Every form gives the
// same bytes.
#pragma once

#include <windows.h>

// The vector rows' t / 255: (t * kDivide255Multiplier) >> (16 + kDivide255HighShift),
// floor(t / 255) for every t below 65536.
constexpr unsigned kDivide255Multiplier = 0x8081;
constexpr int kDivide255HighShift = 7;

// The row in the processor's fastest form below.
void QzDibCompositeRow32(BYTE* out, const BYTE* in, int width, unsigned k);
// Four pixels at a time in 16-bit lanes (SSE2).
void QzDibCompositeRow32_Sse2(BYTE* out, const BYTE* in, int width, unsigned k);
// Eight pixels at a time (AVX2; only where the processor has it).
void QzDibCompositeRow32_Avx2(BYTE* out, const BYTE* in, int width, unsigned k);
// One channel at a time: the reference the fast rows must equal byte for byte.
void QzDibCompositeRow32_Plain(BYTE* out, const BYTE* in, int width, unsigned k);
