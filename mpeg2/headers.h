// The headers of an intra-only stream: before each picture the sequence
// header with its sequence and display extensions, a closed group of
// pictures with its time code, the picture header and the picture coding
// extension; the sequence end code after the last.
#pragma once

#include <cstdint>

#include "mpeg2/bitpacker.h"
#include "mpeg2/streamsettings.h"

constexpr uint32_t kMpeg2IntraDcPrecision = 1;  // 9-bit DC
constexpr uint8_t kMpeg2SequenceEndCode = 0xB7;

// Everything before the first slice of picture `frame` (counted from 0):
// the sequence and group headers where a group starts, the picture's own.
void Mpeg2_WritePictureHeaders(const Mpeg2StreamSettings& s, int64_t frame, Mpeg2BitPacker* out);
void Mpeg2_WriteSequenceEnd(Mpeg2BitPacker* out);
