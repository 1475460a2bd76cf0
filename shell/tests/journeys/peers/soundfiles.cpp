/*
 * Turns sound files into interleaved floats and measures them. The readers load a file whole into
 * a Sound, where a channel's sample lies at frame * channels + channel; the measuring functions
 * rely on that layout. A file that cannot be opened gives no samples instead of an error, so
 * callers have to look for an empty result. WaveDataStart stands apart: it reads only the file's
 * beginning and needs no samples to be there yet.
 */
#include "shell/tests/journeys/peers/soundfiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace journey {
namespace {

std::vector<uint8_t> Bytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return bytes;
  uint8_t block[65536];
  for (size_t n; (n = fread(block, 1, sizeof(block), f)) > 0;) bytes.insert(bytes.end(), block, block + n);
  fclose(f);
  return bytes;
}

}  // namespace

Sound ReadWave(const std::wstring& path) {
  Sound sound;
  const std::vector<uint8_t> bytes = Bytes(path);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return sound;
  uint16_t tag = 0, bits = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    memcpy(&size, bytes.data() + at + 4, 4);
    const uint8_t* body = bytes.data() + at + 8;
    // A chunk may claim more than the file holds: with 1,000 bytes claimed and 600 left, 600 are
    // used.
    const size_t usable = std::min<size_t>(size, bytes.size() - at - 8);
    if (memcmp(bytes.data() + at, "fmt ", 4) == 0 && usable >= 16) {
      uint16_t channels = 0;
      memcpy(&tag, body, 2);
      memcpy(&channels, body + 2, 2);
      memcpy(&sound.rate, body + 4, 4);
      memcpy(&bits, body + 14, 2);
      // 0xFFFE marks the extensible format, whose real tag is the first two bytes of the subformat
      // at offset 24.
      if (tag == 0xFFFE && usable >= 26) memcpy(&tag, body + 24, 2);
      // The data branch asks for a channel count, so samples are taken only after a format chunk.
      sound.channels = channels;
    } else if (memcmp(bytes.data() + at, "data", 4) == 0 && sound.channels > 0) {
      const size_t step = bits / 8;
      for (size_t i = 0; step && i + step <= usable; i += step) {
        if (tag == 3 && bits == 32) {
          float v;
          memcpy(&v, body + i, 4);
          sound.samples.push_back(v);
        } else if (tag == 1 && bits == 16) {
          int16_t v;
          memcpy(&v, body + i, 2);
          sound.samples.push_back(v / 32768.0f);
        } else if (tag == 1 && bits == 24) {
          // The three bytes fill the top of a 32-bit word, and the shift back down carries the
          // sign along: FF FF FF becomes 0xFFFFFF00, then -1.
          const int32_t v = int32_t(uint32_t(body[i]) << 8 | uint32_t(body[i + 1]) << 16 | uint32_t(body[i + 2]) << 24) >> 8;
          sound.samples.push_back(v / 8388608.0f);
        } else {
          // An unsupported format also drops the rate and channels already read.
          return Sound();
        }
      }
    }
    at += 8 + size + (size & 1);
  }
  return sound;
}

int64_t WaveDataStart(const std::wstring& path) {
  // The chunks before the samples lie within the file's first bytes.
  constexpr size_t kHeaderReach = 65536;
  std::vector<uint8_t> bytes(kHeaderReach);
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return -1;
  bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
  fclose(f);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return -1;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    // The chunk's size is not looked at. With a 16-byte format chunk alone before it, the data
    // header is at 12 + 8 + 16 = 36 and the samples at 44.
    if (memcmp(bytes.data() + at, "data", 4) == 0) return int64_t(at + 8);
    uint32_t size = 0;
    memcpy(&size, bytes.data() + at + 4, 4);
    // Chunks are padded to even lengths: one of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size_t(size) + (size & 1);
  }
  return -1;
}

Sound ReadRawFloats(const std::wstring& path, uint32_t rate, int channels) {
  Sound sound;
  const std::vector<uint8_t> bytes = Bytes(path);
  // Bytes short of a whole float at the end are dropped.
  sound.samples.resize(bytes.size() / sizeof(float));
  if (!sound.samples.empty()) memcpy(sound.samples.data(), bytes.data(), sound.samples.size() * sizeof(float));
  sound.rate = rate;
  sound.channels = channels;
  return sound;
}

// The span is not clipped: it must lie within the sound and hold at least three frames, as the
// window is zero at both ends and a shorter one would leave gain without a usable value.
double ToneLevelDb(const Sound& sound, int channel, double frequency, int64_t from, int64_t to) {
  constexpr double kPi = 3.14159265358979323846;
  const double c = 2 * std::cos(2 * kPi * frequency / sound.rate);
  double s1 = 0, s2 = 0, gain = 0;
  const int64_t n = to - from;
  for (int64_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
    const double s0 = sound.samples[size_t((from + i) * sound.channels + channel)] * hann + c * s1 - s2;
    s2 = s1;
    s1 = s0;
    gain += hann;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  // A sine of amplitude A gives a magnitude of about A * gain / 2, so the scaling returns A: 1.0
  // reads 0 dB and 0.5 about -6 dB. The floor keeps silence from taking the logarithm of zero.
  return 20 * std::log10(2 * std::sqrt(std::max(power, 1e-30)) / gain);
}

double MedianToneLevelDb(const Sound& sound, int channel, double frequency, int64_t from, int64_t to) {
  constexpr int kParts = 10;
  std::vector<double> levels;
  // The division drops up to nine frames at the end: 48,003 frames make ten parts of 4,800 and
  // leave 3 out.
  const int64_t part = (to - from) / kParts;
  for (int i = 0; i < kParts; ++i)
    levels.push_back(ToneLevelDb(sound, channel, frequency, from + i * part, from + (i + 1) * part));
  std::sort(levels.begin(), levels.end());
  // With an even number of parts the median is the mean of the fifth and sixth levels.
  return (levels[kParts / 2 - 1] + levels[kParts / 2]) / 2;
}

SampleDeviation WorstSampleDeviation(const Sound& sound, int64_t from, int64_t to,
                                     const std::function<double(int64_t frame, int channel)>& expected) {
  SampleDeviation d;
  for (int64_t k = std::max<int64_t>(from, 0); k < std::min(to, sound.Frames()); ++k)
    for (int ch = 0; ch < sound.channels; ++ch) {
      const double off = std::fabs(sound.samples[size_t(k * sound.channels + ch)] - expected(k, ch));
      // The first sample compared sets the frame even when it is exact, so -1 means only that
      // nothing was compared; among equal distances the earliest frame stays.
      if (d.frame < 0 || off > d.worst) d.worst = off, d.frame = k;
    }
  return d;
}

}  // namespace journey
