/*
 * Builds four decode kernel tables at compile time and hands out one by its set id, so selecting a
 * set costs only an array lookup.
 */
#include "dv/decode.h"

namespace {

// Position decides the slot: the suffix is pasted onto eight names for slots 2-5 and 9-12, while
// 0, 1 and 6-8 stay null.
#define DV_DECODE_SET(suffix)                                                                          \
  DVKernelSet {                                                                                        \
    {                                                                                                  \
      nullptr, nullptr, DV_Decode525_24##suffix, DV_Decode525_32##suffix, DV_Decode525H_24##suffix,    \
          DV_Decode525H_32##suffix, nullptr, nullptr, nullptr, DV_Decode625_24##suffix,                \
          DV_Decode625_32##suffix, DV_Decode625H_24##suffix, DV_Decode625H_32##suffix                  \
    }                                                                                                  \
  }

// The set comes in by value, so nested calls each alter a copy.
constexpr DVKernelSet WithSlot(DVKernelSet set, int slot, DVKernel k) {
  set.slot[slot] = k;
  return set;
}

// The extended MMX set keeps the MMX kernels in slots 5 and 9-12.
constexpr DVKernelSet kSets[4] = {
    DV_DECODE_SET(), DV_DECODE_SET(_MMX),
    WithSlot(WithSlot(WithSlot(DV_DECODE_SET(_MMX), DV_SLOT_DECODE525_24, DV_Decode525_24_XMMX),
                      DV_SLOT_DECODE525_32, DV_Decode525_32_XMMX),
             DV_SLOT_DECODE525H_24, DV_Decode525H_24_XMMX),
    DV_DECODE_SET(_SSE2)};

}  // namespace

// The id indexes unchecked, so kSets must keep the order of the DVKernelSetId values.
const DVKernelSet& DV_DecodeKernelSet(DVKernelSetId set) { return kSets[set]; }
