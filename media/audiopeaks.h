// The peak reader of an audio stream: minimum and maximum 16-bit sample values
// of a sample range, gathered into cells.
#pragma once

#include <windows.h>
#include <cstdint>

class IQzAudioPeakReader {
 public:
  virtual ~IQzAudioPeakReader() = default;
  // Fills `cells` cells over the `count` samples from `first`. Each cell holds,
  // per channel of the stream, the minimum and then the maximum value:
  // values[(cell * channels + channel) * 2 + 0 / 1]. Returns the number of
  // cells filled, or a failure HRESULT.
  virtual HRESULT ReadPeaks(int64_t first, int64_t count, int cells, int16_t* values) = 0;
};
