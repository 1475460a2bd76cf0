// Pixel readers: 24-bit BGR or 32-bit BGRA pixels of one macroblock become
// the six pixel-domain blocks of a DVMacroblockBuffer ((sample - 128) x 64).
#pragma once
#include <cstddef>
#include <cstdint>

#include "dv/codeccontext.h"

// 525/60, 4:1:1, 32 x 8 macroblocks (16 x 16 with a non-zero edge step).
void DV_ReadMB411_24(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_32(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
// 625/50, 4:2:0, 16 x 16 macroblocks.
void DV_ReadMB420_24(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
void DV_ReadMB420_32(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);

// Processor-feature members; each gives exactly the portable member's values.
void DV_ReadMB411_24_MMX(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_32_MMX(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_24_XMMX(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_32_XMMX(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_24_SSE2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_32_SSE2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB420_24_MMX(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
void DV_ReadMB420_32_MMX(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
// SSE2 members of the 625/50 readers (the SSE2 set's encoders use them in place of the MMX ones).
void DV_ReadMB420_24_SSE2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
void DV_ReadMB420_32_SSE2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
// AVX2 members; only where the processor has AVX2.
void DV_ReadMB411_24_AVX2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB411_32_AVX2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep);
void DV_ReadMB420_24_AVX2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
void DV_ReadMB420_32_AVX2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch);
