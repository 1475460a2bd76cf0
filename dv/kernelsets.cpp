#include "dv/decode.h"

namespace {

#define DV_DECODE_SET(suffix)                                                                          \
  DVKernelSet {                                                                                        \
    {                                                                                                  \
      nullptr, nullptr, DV_Decode525_24##suffix, DV_Decode525_32##suffix, DV_Decode525H_24##suffix,    \
          DV_Decode525H_32##suffix, nullptr, nullptr, nullptr, DV_Decode625_24##suffix,                \
          DV_Decode625_32##suffix, DV_Decode625H_24##suffix, DV_Decode625H_32##suffix                  \
    }                                                                                                  \
  }

constexpr DVKernelSet WithSlot(DVKernelSet set, int slot, DVKernel k) {
  set.slot[slot] = k;
  return set;
}

constexpr DVKernelSet kSets[4] = {
    DV_DECODE_SET(), DV_DECODE_SET(_MMX),
    WithSlot(DV_DECODE_SET(_XMMX), DV_SLOT_DECODE525H_24, DV_Decode525H_24_XMMX16), DV_DECODE_SET(_SSE2)};

}  // namespace

const DVKernelSet& DV_DecodeKernelSet(DVKernelSetId set) { return kSets[set]; }
