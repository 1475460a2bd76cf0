// The DV frame encoder: frame drivers and the per-segment encoder, shared by
// the encode kernels of every kernel set.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dv/encodestages.h"
#include "dv/codeccontext.h"

namespace dvenc {

using Reader411 = void (*)(const uint8_t*, DVMacroblockBuffer*, ptrdiff_t, ptrdiff_t);
using Reader420 = void (*)(const uint8_t*, DVMacroblockBuffer*, ptrdiff_t);

// The stages of one kernel set's encoder.
struct EncodeSet {
  Reader411 read411_24, read411_32;
  Reader420 read420_24, read420_32;
  void (*rows)(int32_t* blocks);
  void (*columns)(int32_t* blocks, int32_t* modes);
  void (*weight)(int32_t* blocks, const int32_t* modes);  // null when folded in or inside the classifier
  const CoefficientForm* form;
};
extern const EncodeSet kPortableSet, kMmxSet, kXmmxSet, kSse2Set;
// The SSE2 set with the AVX2 pixel readers and row transform (the same values), and
// the one of the two this processor runs.
extern const EncodeSet kAvx2Set;
const EncodeSet& WidestSse2Set();

// Where the encoder keeps its state: the work area (five macroblock buffers),
// the 30 block buffers, the macroblock descriptors (word 0 STA, word 1 QNO) and
// the encoder work area.
struct EncodeTargets {
  DVMacroblockBuffer* work;
  uint32_t* blockBuffers;
  uint32_t* descriptors;
  int descriptorWords;
  EncoderArea* area;
};

// Encodes one picture (720 x 480 or 720 x 576, bytesPerPixel 3 or 4) into a whole
// DV frame. A negative stride means a bottom-up picture.
void EncodeFrame(const EncodeSet& set, const EncodeTargets& t, uint8_t* frame, const uint8_t* src,
                 ptrdiff_t stride, bool is625, int bytesPerPixel);

// Runs steps 3-7 of the segment encoder on the work area whose rows are already transformed.
void EncodeTransformedSegment(const EncodeSet& set, const EncodeTargets& t, uint8_t* videoBlocks, bool rowsDone);

// Writes the non-video parts of an encoded frame (header, subcode, VAUX, silent audio).
void WriteEncodedFrameSkeleton(uint8_t* frame, bool is625);

// Top-left pixel of macroblock i (0-4) of segment k (0-26) of sequence s.
void MacroblockPosition(int s, int k, int i, bool is625, int* x, int* y);

}  // namespace dvenc
