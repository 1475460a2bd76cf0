// DV frame sizes, rates, the probe of a DIF frame's first blocks and its field
// order, shared by the raw DV and AVI readers and the AVI writer.
#pragma once

#include <cstdint>

#include "kernel/fileio/readers/parsedmedia.h"

constexpr uint32_t kQzDVFrameBytes525 = 120000;
constexpr uint32_t kQzDVFrameBytes625 = 144000;
constexpr uint32_t kQzDVProbeBytes = 640;

// Whether the bytes begin with the header, subcode, VAUX, audio and video
// blocks of a DIF sequence; `is625` from the header's DSF bit.
bool QzDV_LooksLikeFrame(const uint8_t* head, uint32_t bytes, bool* is625);
// The stored format of DV video of the system, rate and aspect included; the
// field order is lower first until QzDV_FieldWord reads the frame's own.
void QzDV_DescribeVideo(bool is625, QzParsedVideo* video);
// The field order a frame's video control pack names (its first/second field
// bit, clear for upper field first), from the bytes QzDV_LooksLikeFrame took;
// lower field first when the first sequence carries no such pack.
int32_t QzDV_FieldWord(const uint8_t* head, uint32_t bytes);
// Sets the first/second field bit of every video control pack in the VAUX
// blocks of a whole frame to the field word (upper first clears it; lower
// first and progressive set it, as DV is coded lower first).
void QzDV_StampFieldWord(uint8_t* frame, uint32_t bytes, int32_t fieldWord);
