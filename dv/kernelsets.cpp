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

// The MMX and extended MMX sets decode with the SSE2 members (x86-64 runs SSE2 everywhere).
constexpr DVKernelSet kSets[4] = {DV_DECODE_SET(), DV_DECODE_SET(_SSE2), DV_DECODE_SET(_SSE2),
                                  DV_DECODE_SET(_SSE2)};

}  // namespace

const DVKernelSet& DV_DecodeKernelSet(DVKernelSetId set) { return kSets[set]; }
