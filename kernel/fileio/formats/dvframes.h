// DV frame sizes, rates and the probe of a DIF frame's first blocks, shared by
// the raw DV and AVI readers.
#pragma once

#include <cstdint>

#include "kernel/fileio/readers/parsedmedia.h"

constexpr uint32_t kQzDVFrameBytes525 = 120000;
constexpr uint32_t kQzDVFrameBytes625 = 144000;
constexpr uint32_t kQzDVProbeBytes = 640;

// Whether the bytes begin with the header, subcode, VAUX, audio and video
// blocks of a DIF sequence; `is625` from the header's DSF bit.
bool QzDV_LooksLikeFrame(const uint8_t* head, uint32_t bytes, bool* is625);
// The stored format of DV video of the system, rate and aspect included.
void QzDV_DescribeVideo(bool is625, QzParsedVideo* video);
