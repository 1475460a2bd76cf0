/*
 * Binds the frame encoder to the kernel table. Each exported encode function is a thin wrapper
 * that fixes stage set, line system and pixel size at compile time, then runs one shared template
 * on the context's buffers. A table per kernel set holds those wrappers plus a field merge, and
 * the lookup at the end returns one by set id.
 */
#include "dv/encodekernels_sets.h"

#include <cstring>

#include "dv/encodeframe.h"

using namespace dvenc;

namespace {

EncodeTargets Targets(DVCodecContext* ctx) {
  // The descriptors are walked as 32-bit words, so their size must divide evenly into a word step.
  static_assert(sizeof(DVMacroblockDesc) % 4 == 0);
  return {ctx->work, reinterpret_cast<uint32_t*>(ctx->blocks), reinterpret_cast<uint32_t*>(ctx->mb),
          int(sizeof(DVMacroblockDesc) / 4), reinterpret_cast<EncoderArea*>(ctx->encoderArea)};
}

template <const EncodeSet& Set, bool Is625, int Bpp>
void Encode(DVCodecContext* ctx, uint8_t* frame, uint8_t* pixels, int stride) {
  // A null argument or a context with no encoder area returns silently, with the frame untouched.
  if (!ctx || !ctx->encoderArea || !frame || !pixels) return;
  // DV_PackSegment copies the low four bits of STA into byte 3 of each macroblock, so values left
  // from earlier use of the context must go first.
  for (auto& d : ctx->mb) d.sta = 0;
  // Sets are compared by address; just the SSE2 one is swapped at run time, for the variant this
  // processor runs.
  EncodeFrame(&Set == &kSse2Set ? WidestSse2Set() : Set, Targets(ctx), frame, pixels, stride, Is625, Bpp);
}

}  // namespace

#define DV_DEFINE_ENCODE_KERNELS(suffix, set)                                                        \
  void DV_Encode525_24##suffix(DVCodecContext* c, uint8_t* f, uint8_t* p, int s) { Encode<set, false, 3>(c, f, p, s); } \
  void DV_Encode525_32##suffix(DVCodecContext* c, uint8_t* f, uint8_t* p, int s) { Encode<set, false, 4>(c, f, p, s); } \
  void DV_Encode625_24##suffix(DVCodecContext* c, uint8_t* f, uint8_t* p, int s) { Encode<set, true, 3>(c, f, p, s); }  \
  void DV_Encode625_32##suffix(DVCodecContext* c, uint8_t* f, uint8_t* p, int s) { Encode<set, true, 4>(c, f, p, s); }
DV_DEFINE_ENCODE_KERNELS(, kPortableSet)
DV_DEFINE_ENCODE_KERNELS(_MMX, kMmxSet)
DV_DEFINE_ENCODE_KERNELS(_XMMX, kXmmxSet)
DV_DEFINE_ENCODE_KERNELS(_SSE2, kSse2Set)
#undef DV_DEFINE_ENCODE_KERNELS

namespace {

// The slot type has a different signature, so the pointer must be cast back before the call.
DVKernel AsKernel(DVMergeKernel k) { return reinterpret_cast<DVKernel>(reinterpret_cast<void (*)()>(k)); }
#ifndef DV_WITH_FIELD_MERGE
// The field merge needs the segment decoder; until it is built the slot leaves the frame as it is.
void MergeNotAvailable(DVCodecContext*, const uint8_t*, const uint8_t*, uint8_t*) {}
#define DV_MergeFields525 MergeNotAvailable
#define DV_MergeFields525_MMX MergeNotAvailable
#endif

// Entries are positional: 525 encoders in slots 0 and 1, merge in 6, 625 encoders in 7 and 8.
#define DV_ENCODE_SET(suffix, merge)                                                                  \
  DVKernelSet {                                                                                       \
    {                                                                                                 \
      DV_Encode525_24##suffix, DV_Encode525_32##suffix, nullptr, nullptr, nullptr, nullptr,           \
          AsKernel(merge), DV_Encode625_24##suffix, DV_Encode625_32##suffix, nullptr, nullptr,         \
          nullptr, nullptr                                                                            \
    }                                                                                                 \
  }

// Indexed by set id, so the order must follow DVKernelSetId; the last three sets share one merge.
const DVKernelSet kEncodeKernels_SetsSets[4] = {DV_ENCODE_SET(, DV_MergeFields525), DV_ENCODE_SET(_MMX, DV_MergeFields525_MMX),
                              DV_ENCODE_SET(_XMMX, DV_MergeFields525_MMX), DV_ENCODE_SET(_SSE2, DV_MergeFields525_MMX)};
#undef DV_ENCODE_SET

}  // namespace

const DVKernelSet& DV_EncodeKernelSet(DVKernelSetId set) { return kEncodeKernels_SetsSets[set]; }
