// One destination row of the fixed-point bilinear scaler over 32-bit pixels
// (QzDibCopyFixedPoint): each output pixel i blends the source pixels a[i]
// and b[i] of the rows r0 and r1 with the 14-bit weights fx[i] (across) and
// fy (down), every channel rounded as
//   (w00 p00 + w10 p10 + w01 p01 + w11 p11 + 2^13) >> 14,
// with w11 = (fx fy) >> 14, w10 = fx - w11, w01 = fy - w11 and w00 the rest
// of 2^14, so that a flat picture stays flat.
#pragma once

#include <windows.h>

// The row in the processor's fastest form below.
void QzDibBilinearRow32(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                        int count, int fy);
// Eight bytes of each pair of source pixels at a time (SSE2); with fy 0 (a
// scale that keeps the height) the second row is not read and two pixels
// share each register.
void QzDibBilinearRow32_Sse2(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                             int count, int fy);
// Eight pixels at a time, their source pixels gathered (AVX2; only where
// the processor has it).
void QzDibBilinearRow32_Avx2(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                             int count, int fy);
// The same one channel at a time: the reference the fast row must equal
// byte for byte.
void QzDibBilinearRow32_Plain(BYTE* out, const BYTE* r0, const BYTE* r1, const int* a, const int* b, const int* fx,
                              int count, int fy);
