// Inverse DCTs of DV blocks, in place on 64 signed 32-bit values in raster order.
#pragma once

#include <cstdint>

void DV_Idct88(int32_t* block);
void DV_Idct248(int32_t* block);
// Half size: 4x4 result in columns 0-3 of rows 0, 2, 4, 6.
void DV_IdctHalf88(int32_t* block);
void DV_IdctHalf248(int32_t* block);

// SIMD members (SSE2 intrinsics): 14-bit constants with C3 = 13622, inputs saturated to
// 16 bits before the products. Same layout of input and result as the portable members.
void DV_Idct88_SSE2(int32_t* block);
void DV_Idct248_SSE2(int32_t* block);
// The same from coefficients already saturated to 16 bits and transposed (column by
// column: the row pass reads each column as one register), with the results saturated
// to 16 bits in raster order in a separate block (16-byte aligned blocks).
void DV_Idct88Narrow_SSE2(const int16_t* coefficients, int16_t* samples);
void DV_Idct248Narrow_SSE2(const int16_t* coefficients, int16_t* samples);

// MMX and extended MMX members: the same constants and saturation as the SSE2 members,
// and the same results.
void DV_Idct88_MMX(int32_t* block);
void DV_Idct248_MMX(int32_t* block);
void DV_Idct88_XMMX(int32_t* block);
void DV_Idct248_XMMX(int32_t* block);
// Half size: luminance 4x4 in columns 0-3 of rows 0, 2, 4, 6 (columns 4-7 untouched);
// chrominance full width in rows 0, 2, 4, 6.
void DV_IdctHalf88_MMX(int32_t* block);
void DV_IdctHalf248_MMX(int32_t* block);
void DV_IdctHalf88Chroma_MMX(int32_t* block);
void DV_IdctHalf248Chroma_MMX(int32_t* block);
// Extended MMX half size, for every block: a 4x4 result of signed 16-bit values with 4
// fraction bits, four at the start of each of rows 0-3.
void DV_IdctHalf88_XMMX(int32_t* block);
void DV_IdctHalf248_XMMX(int32_t* block);
// Paired chroma form: from p, rows of eight (Cr, Cb) pairs of 32-bit values (64 bytes a
// row); both blocks transformed in one call, results in the same form.
void DV_Idct88Pair_MMX(int32_t* pairs);
void DV_Idct248Pair_MMX(int32_t* pairs);
void DV_Idct88Pair_XMMX(int32_t* pairs);
void DV_Idct248Pair_XMMX(int32_t* pairs);
// SSE2 half size with the DV weights folded in, over the 30 blocks of a segment (256
// bytes apart, unweighted coefficients in SIMD order): the row pass leaves eight rows of
// four values packed at the start of each block; the column pass (mode word 0 = 8-8,
// other = 2-4-8) writes the compact reduced form, 4x4 per block, 64 bytes apart.
void DV_IdctHalfRowsWeighted_SSE2(int32_t* blocks);
void DV_IdctHalfColumnsWeighted_SSE2(int32_t* blocks, const uint32_t* modes);
