// Sound files of the journeys as 32-bit floats of their channels: wave files
// (PCM of 16 or 24 bits, 32-bit floats) and sox's raw floats, and the level
// of a tone in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace journey {

struct Sound {
  uint32_t rate = 0;
  int channels = 0;
  std::vector<float> samples;
  int64_t Frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

// PCM of 16 or 24 bits or 32-bit floats; empty for anything else.
Sound ReadWave(const std::wstring& path);
// Where a wave file's samples begin: the byte after its data chunk's
// header (writers put other chunks before it, such as a reserve for a
// larger header); -1 while the file holds no data chunk yet (a writer that
// keeps room for its header and writes it at the end: until then).
int64_t WaveDataStart(const std::wstring& path);
// Interleaved 32-bit floats of `channels` at `rate`, as sox writes them raw.
Sound ReadRawFloats(const std::wstring& path, uint32_t rate, int channels);
// The level in dB of a tone in one channel, through a Hann window over the
// frames from `from` to `to` (Goertzel's recursion).
double ToneLevelDb(const Sound& sound, int channel, double frequency, int64_t from, int64_t to);
// The tone's level as most of the span holds it: the median of its level in
// tenths of it. On a loaded machine the sink can hear a gap where the
// device's buffer ran dry; the tone after it comes out of phase with the tone
// before, which lowers its level over the whole span while the tenths on
// either side keep it.
double MedianToneLevelDb(const Sound& sound, int channel, double frequency, int64_t from, int64_t to);

// The largest distance of the sound's samples over frames `from` to `to`
// (clipped to the sound) from what `expected` gives for that frame and
// channel, and the frame where it lies (-1 when no frame was compared).
struct SampleDeviation {
  double worst = 0.0;
  int64_t frame = -1;
};
SampleDeviation WorstSampleDeviation(const Sound& sound, int64_t from, int64_t to,
                                     const std::function<double(int64_t frame, int channel)>& expected);

}  // namespace journey
