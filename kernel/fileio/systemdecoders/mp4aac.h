// The AAC track of an MP4 (QuickTime) file as its container records it: the
// coding frames' places and sizes, the decoder configuration, and the edit
// that says which decoded samples are the track (the encoder's priming
// before, the padding after). The system decoder behind an MP4 file loses
// the track's last coding frame (its last 8 to 21 ms come out silent),
// while it decodes the same frames whole from an ADTS stream: the reader
// hands it the track rewritten as ADTS and drops the priming itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct QzMp4AacTrack {
  uint32_t objectType = 0;      // MPEG-4 audio object type (1 to 4: those ADTS can carry)
  uint32_t frequencyIndex = 0;  // the sampling frequency index of the decoder configuration
  uint32_t channelConfig = 0;   // 1 to 7
  uint32_t sampleRate = 0;      // of the media time scale
  std::vector<uint64_t> offsets;  // of every coding frame in the file
  std::vector<uint32_t> sizes;
  int64_t leadingSamples = 0;   // decoded samples before the track's first (the edit's media time)
  int64_t lengthSamples = -1;   // the edit's length in samples; -1 without an edit
};

// From the content of the file's "moov" box: the first sound track whose
// coding is AAC that ADTS can carry; false when there is none or the boxes
// do not hold together.
bool QzMp4_ParseAacTrack(const uint8_t* moov, size_t size, QzMp4AacTrack* track);
// Finds the "moov" box of the file and parses it.
bool QzMp4_ReadAacTrack(const wchar_t* path, QzMp4AacTrack* track);
// Writes the track's coding frames from `source` as an ADTS stream to `target`.
HRESULT QzMp4_WriteAdts(const wchar_t* source, const QzMp4AacTrack& track, const wchar_t* target);
