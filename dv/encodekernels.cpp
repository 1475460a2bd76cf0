// Encode-side slots of the kernel sets. Until the encoders are in, these
// kernels leave the frame as it is.
#include "dv/codeccontext.h"

namespace {

void EncodeNotAvailable(DVCodecContext*, uint8_t*, uint8_t*, int) {}

constexpr DVKernelSet kEncodeSet = {{EncodeNotAvailable, EncodeNotAvailable, nullptr, nullptr, nullptr, nullptr,
                                     EncodeNotAvailable, EncodeNotAvailable, EncodeNotAvailable, nullptr, nullptr,
                                     nullptr, nullptr}};

}  // namespace

const DVKernelSet& DV_EncodeKernelSet(DVKernelSetId) { return kEncodeSet; }
