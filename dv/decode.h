// DV video decoding: the decode kernels and the stages they are built from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dv/codeccontext.h"

// Decode kernels (slots 2-5, 9-12) of each set.
#define DV_DECLARE_DECODE_KERNELS(suffix)                                  \
  void DV_Decode525_24##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Decode525_32##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Decode525H_24##suffix(DVCodecContext*, uint8_t*, uint8_t*, int); \
  void DV_Decode525H_32##suffix(DVCodecContext*, uint8_t*, uint8_t*, int); \
  void DV_Decode625_24##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Decode625_32##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);  \
  void DV_Decode625H_24##suffix(DVCodecContext*, uint8_t*, uint8_t*, int); \
  void DV_Decode625H_32##suffix(DVCodecContext*, uint8_t*, uint8_t*, int);
DV_DECLARE_DECODE_KERNELS()
DV_DECLARE_DECODE_KERNELS(_SSE2)
DV_DECLARE_DECODE_KERNELS(_MMX)
#undef DV_DECLARE_DECODE_KERNELS
// The extended MMX set replaces slots 2-4 only (slot 4 through the reduced 16-bit form).
void DV_Decode525_24_XMMX(DVCodecContext*, uint8_t*, uint8_t*, int);
void DV_Decode525_32_XMMX(DVCodecContext*, uint8_t*, uint8_t*, int);
void DV_Decode525H_24_XMMX(DVCodecContext*, uint8_t*, uint8_t*, int);

// One frame's pictures as coded: 8-bit luminance (720 x rows) and the colour
// differences at the system's sampling, Cb and Cr in planes of their own with one
// pitch. 625/50: 4:2:0, 360 x 288, the chroma rows alternating between the fields
// (chroma row c serves lines 4 (c div 2) + (c mod 2) and that line + 2, both of field
// c mod 2). 525/60: 4:1:1, 180 x 480, each chroma sample serving four pixels of its
// line.
struct DVPlanes {
  uint8_t* y;
  ptrdiff_t yPitch;
  uint8_t* cb;
  uint8_t* cr;
  ptrdiff_t chromaPitch;
};
// Decodes a checked frame of the system into the planes (the SSE2 full-size
// transforms, those of the RGB kernels, each sample rounded once to its code).
void DV_DecodePlanes(DVCodecContext* ctx, const uint8_t* frame, bool is625, const DVPlanes& planes);

// Variable-length decoding of one segment (five consecutive video blocks) into the five
// descriptors starting at mb and their block buffers.
void DV_DecodeSegment(const uint8_t* videoBlocks, DVMacroblockDesc* mb);
// The SSE2 full-size form of a segment's 30 blocks: 16-bit coefficients dequantised and
// weighted (what DV_DequantiseBlock16 makes of the decoded codes), each block transposed
// (column by column) as the narrow transforms read it, each block's number of AC codes
// (0: DC only) and DCT mode bit (0 or 4).
struct DVSegmentCoefficients {
  alignas(16) int16_t block[30][64];
  uint8_t acCount[30];
  uint8_t mode248[30];
};
// DV_DecodeSegment straight into that form: no run/amplitude lists in between.
void DV_DecodeSegmentCoefficients(const uint8_t* videoBlocks, DVSegmentCoefficients* out);
// The full-size inverse DCTs of such a segment into 30 blocks of 16-bit samples in
// raster order (DC-only blocks flat), as the SSE2 walk forms them block by block, with
// AVX2 (only where the processor has it).
void DV_IdctSegmentNarrow_AVX2(const DVSegmentCoefficients* segment, int16_t* out);

// Per scan index of one mode, QNO and class: the position in the transposed block
// (column by column) and the weight << shift (coefficient = (amplitude x mul) >> 9).
struct DVScanStep {
  int32_t mul;
  int32_t pos;
};
const DVScanStep* DV_DequantSteps(int mode248, uint32_t qno, int cls);
// The same for the unweighted form: the shift and the position in SIMD order.
struct DVShiftStep {
  uint8_t shift;
  uint8_t pos;
};
const DVShiftStep* DV_UnweightedSteps(int mode248, uint32_t qno, int cls);
// DV_DecodeSegment and DV_DequantiseSegment_SSE2 in one: the five work buffers, modes
// and QNO x 64 as DV_DequantiseSegment_SSE2 leaves them.
void DV_DecodeSegmentUnweighted(const uint8_t* videoBlocks, DVMacroblockBuffer* work, uint32_t* modes,
                                uint32_t* qnoScaled);

// Inverse quantisation and weighting of one macroblock into a work area (cleared first).
void DV_Dequantise(const DVMacroblockDesc* mb, DVMacroblockBuffer* work);
// SSE2 set: the 30 blocks of a segment into the five work buffers, each block cleared
// first, amplitudes scaled by the quantisation shifts but not weighted (DC x 2), in the
// SIMD order; the blocks' DCT mode bits (0 or 4) into modes, each QNO x 64 into qnoScaled.
void DV_DequantiseSegment_SSE2(const DVMacroblockDesc* mb, DVMacroblockBuffer* work, uint32_t* modes,
                               uint32_t* qnoScaled);
// One block into a cleared block of the work area.
void DV_DequantiseBlock(const DVBlockBuffer* block, uint32_t qno, int32_t* out);
// The same as 16-bit values saturated from the 32-bit ones, into a block it clears first.
void DV_DequantiseBlock16(const DVBlockBuffer* block, uint32_t qno, int16_t* out);
// The same into lane 0 (Cr) or 1 (Cb) of the paired chroma form (cleared first).
void DV_DequantiseBlockPaired(const DVBlockBuffer* block, uint32_t qno, int32_t* pairs, int lane);

// Top-left pixel of macroblock i (0-4) of segment k (0-26) of sequence s, for N sequences.
struct DVMacroblockPos {
  int x, y;
  bool edge;  // a 16x16 macroblock of the 525/60 right edge
};
DVMacroblockPos DV_MacroblockPosition(bool is625, int s, int k, int i);
