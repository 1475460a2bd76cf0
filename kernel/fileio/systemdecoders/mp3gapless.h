// The encoder delay and padding an MP3 file records in its first frame (the
// Xing/Info header with the encoder's extension), so that a reader can drop
// the priming samples every MP3 decoder puts before the audio and the
// padding after it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct QzMp3Gapless {
  int64_t leadingSamples = 0;   // to drop at the start: encoder delay plus the decoder's own
  int64_t trailingSamples = 0;  // to drop at the end
};

// From the first bytes of the file; false when they hold no such record.
bool QzMp3_ParseGapless(const uint8_t* data, size_t size, QzMp3Gapless* gapless);
// Reads the start of `path` and parses it.
bool QzMp3_ReadGapless(const wchar_t* path, QzMp3Gapless* gapless);
