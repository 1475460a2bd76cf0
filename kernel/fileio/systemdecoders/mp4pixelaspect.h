// The pixel aspect an MP4 (QuickTime) file records for its first video
// track: the "pasp" box of the track's sample entry (horizontal and vertical
// spacing), else the sample aspect the H.264 stream's own parameter set
// names (its "avcC" box). The system's decoders under Wine name no pixel
// aspect for such a track, so the reader takes the file's.
#pragma once

#include <cstddef>
#include <cstdint>

struct QzPixelAspect {
  uint32_t x = 0, y = 0;
};

// From the content of the file's "moov" box: false when it has no video
// track, the track's sample entry has neither a "pasp" box nor an H.264
// parameter set that names a sample aspect, a spacing is 0, one is
// more than eight times the other or the boxes do not hold together.
bool QzMp4_ParsePixelAspect(const uint8_t* moov, size_t size, QzPixelAspect* aspect);
// Finds the "moov" box of the file and parses it.
bool QzMp4_ReadPixelAspect(const wchar_t* path, QzPixelAspect* aspect);
