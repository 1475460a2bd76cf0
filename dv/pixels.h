// DV pixel writers: one macroblock from YCbCr work values to BGR or BGRA pixels.
#pragma once

#include <cstdint>

#include "dv/codeccontext.h"

// 525/60 writers take the edge step (0 for normal macroblocks, 8 x pitch - 16 x bpp at full
// size and 4 x pitch - 8 x bpp at half size for the 16x16 right-edge macroblocks).
void DV_WriteMB411_24(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411_32(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411H_24(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411H_32(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB420_24(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420_32(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420H_24(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420H_32(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);

// SSE2 members of the 16-bit-lane, 6-fraction-bit kind: the portable bytes for work values
// in -8192..8191.
void DV_WriteMB411_24_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411_32_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB420_24_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420_32_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
// The same from the narrow form: six 16-bit blocks of 64 values (16-byte aligned), each
// value the 32-bit one saturated to 16 bits.
void DV_WriteMB411Narrow_24_SSE2(uint8_t* dst, const int16_t* blocks, int pitch, int edgeStep);
void DV_WriteMB411Narrow_32_SSE2(uint8_t* dst, const int16_t* blocks, int pitch, int edgeStep);
void DV_WriteMB420Narrow_24_SSE2(uint8_t* dst, const int16_t* blocks, int pitch);
void DV_WriteMB420Narrow_32_SSE2(uint8_t* dst, const int16_t* blocks, int pitch);

// One pixel of the portable conversion.
inline void DV_YCrCbToBgr(int32_t y, int32_t cr, int32_t cb, uint8_t* out) {
  const int32_t base = (y + 8224) * 16384;
  auto clamp = [](int32_t v) -> uint8_t { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  out[0] = clamp((base + 29032 * cb) >> 20);
  out[1] = clamp((base - 11698 * cr - 5636 * cb) >> 20);
  out[2] = clamp((base + 22970 * cr) >> 20);
}

// MMX and extended MMX members of the same kind. They zero every work value they read,
// so that the next macroblock starts from a cleared buffer (the extended members store
// 16 bytes at a time and need the buffer's 16-byte alignment).
void DV_WriteMB411_24_MMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411_32_MMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411_24_XMMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411_32_XMMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB420_24_MMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420_32_MMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch);

// MMX half-size members on the reduced form (they leave the buffer as it is). The 24-bit
// 525/60 member works with 4 fraction bits (high halves of the chroma products): it gives
// the portable byte or one less. The others give the portable bytes.
void DV_WriteMB411H_24_MMX(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411H_32_MMX(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB420H_24_MMX(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420H_32_MMX(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
// Extended MMX 525/60 half size on the reduced 16-bit form (4 fraction bits, high halves
// of 12-bit chroma products): between two less and one more than the portable byte for
// the same samples.
void DV_WriteMB411H_24_XMMX(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
// Full-size 525/60 members reading the paired chroma form (from offset 1,024, rows of
// eight (Cr, Cb) pairs); they clear the buffer like the unpaired members.
void DV_WriteMB411Pair_24_MMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411Pair_32_MMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411Pair_24_XMMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411Pair_32_XMMX(uint8_t* dst, DVMacroblockBuffer* mb, int pitch, int edgeStep);
// SSE2 half size on the compact reduced form (six 4x4 blocks of 32-bit values with 4
// fraction bits, 64 bytes apart), formula B: between two less and one more than the
// portable byte for the same samples.
void DV_WriteMB411H_24_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB411H_32_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch, int edgeStep);
void DV_WriteMB420H_24_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
void DV_WriteMB420H_32_SSE2(uint8_t* dst, const DVMacroblockBuffer* mb, int pitch);
