// The peaks of whole blocks of samples at once: each block of
// kQzPeakFramesPerBlock frames gives each channel's minimum and maximum on the
// 16-bit scale, as a peak file's entries hold them. The same values as
// QzAudioPeak_MinMax over each block, found with vector loops where the
// processor has them (16- and 24-bit samples of 1, 2, 4 or 8 channels).
#pragma once

#include <cstdint>

#include "kernel/audio/qzaudiopeak.h"

// `frames` interleaved frames of `channels` channels into the entries of
// ceil(frames / kQzPeakFramesPerBlock) blocks (the last one may be shorter):
// per block and channel its minimum, then its maximum.
void QzPeakBlocks_Find(const void* samples, QzSampleType type, uint32_t frames, uint32_t channels, int16_t* entries);
