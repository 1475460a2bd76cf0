// The pixel aspect an H.264 stream names for itself: the sample aspect of
// its sequence parameter set's video usability information (the
// aspect_ratio_idc's table entry, or the sar_width and sar_height it gives).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/fileio/systemdecoders/mp4pixelaspect.h"

// From a sequence parameter set NAL unit (its header byte first, with its
// emulation prevention bytes): false when it is no such unit, names no
// sample aspect (no VUI, no aspect, idc 0 or one of the reserved), a side is
// 0 or it ends before the aspect.
bool QzH264_ParseSpsAspect(const uint8_t* nal, size_t size, QzPixelAspect* aspect);
