// The Layer II encoder's frames: the header and length of each accepted
// setting, the settings it refuses, silence coded as no allocation, and a
// tone's bits in the band that holds it. ffmpeg's decode of the frames is
// the MPEG-2 journeys' (shell/tests/journeys/render/mpeg2journey_test.cpp).
#include "kernel/fileio/writers/mpegaudioencoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrame = QzMpegAudioEncoder::kSamplesPerFrame;

struct SettingCase {
  int32_t rate;
  int channels;
  int32_t bitRate;
  HRESULT result;
  size_t frameBytes;
  uint8_t header[4];
};
const SettingCase kSettings[] = {
    {48000, 2, 384000, S_OK, 1152, {0xFF, 0xFD, 0xE4, 0x04}},
    {48000, 1, 192000, S_OK, 576, {0xFF, 0xFD, 0xA4, 0xC4}},
    {48000, 2, 256000, S_OK, 768, {0xFF, 0xFD, 0xC4, 0x04}},
    {44100, 2, 384000, E_INVALIDARG, 0, {}},
    {48000, 3, 384000, E_INVALIDARG, 0, {}},
    {48000, 2, 96000, E_INVALIDARG, 0, {}},   // 48 kbit/s a channel: the other allocation tables
    {48000, 1, 224000, E_INVALIDARG, 0, {}},  // above 192 kbit/s a channel
    {48000, 2, 385000, E_INVALIDARG, 0, {}},  // no such rate
};

TEST(MpegAudioEncoder, EachSettingGivesItsHeaderAndLengthOrIsRefused) {
  for (const SettingCase& c : kSettings) {
    QzMpegAudioEncoder encoder;
    ASSERT_EQ(encoder.Init(c.rate, c.channels, c.bitRate), c.result) << c.rate << " " << c.channels << " " << c.bitRate;
    if (FAILED(c.result)) continue;
    const std::vector<float> silence(size_t(kFrame) * size_t(c.channels), 0.0f);
    std::vector<uint8_t> out;
    encoder.EncodeFrame(silence.data(), &out);
    encoder.EncodeFrame(silence.data(), &out);
    ASSERT_EQ(out.size(), 2 * c.frameBytes) << c.bitRate;
    for (size_t frame = 0; frame < 2; ++frame)
      for (int i = 0; i < 4; ++i) EXPECT_EQ(out[frame * c.frameBytes + size_t(i)], c.header[i]) << c.bitRate << " " << i;
    // Silence allocates no band: everything after the header is zero.
    for (size_t i = 4; i < c.frameBytes; ++i) ASSERT_EQ(out[i], 0) << c.bitRate << " byte " << i;
  }
}

// The allocation fields of the first frame of `out` (48 kHz, 27 bands).
std::vector<int> Allocations(const std::vector<uint8_t>& out, int channels) {
  size_t bit = 32;
  auto take = [&](int count) {
    int v = 0;
    for (int i = 0; i < count; ++i, ++bit) v = v << 1 | (out[bit / 8] >> (7 - bit % 8) & 1);
    return v;
  };
  std::vector<int> allocation;
  for (int band = 0; band < 27; ++band)
    for (int ch = 0; ch < channels; ++ch) allocation.push_back(take(band < 11 ? 4 : band < 23 ? 3 : 2));
  return allocation;
}

// A tone at a band's centre: the band gets the most bits, and bands three
// or more away get none (the filter bank keeps the tone in its place).
TEST(MpegAudioEncoder, AToneIsCodedInItsOwnBand) {
  const int kBands[] = {0, 1, 7, 12, 20};
  for (int band : kBands) {
    const double hz = (band + 0.5) * 750.0;
    QzMpegAudioEncoder encoder;
    ASSERT_EQ(encoder.Init(48000, 1, 192000), S_OK);
    std::vector<float> tone(size_t(kFrame) * 3);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.25 * std::sin(2 * kPi * hz * double(i) / 48000.0));
    std::vector<uint8_t> out;
    for (int f = 0; f < 3; ++f) encoder.EncodeFrame(tone.data() + size_t(f) * kFrame, &out);
    // The third frame: the filter bank's history is the tone's.
    const std::vector<uint8_t> last(out.end() - ptrdiff_t(encoder.FrameBytes()), out.end());
    const std::vector<int> allocation = Allocations(last, 1);
    int most = 0;
    for (int b = 1; b < 27; ++b)
      if (allocation[size_t(b)] > allocation[size_t(most)]) most = b;
    EXPECT_EQ(most, band) << hz << " Hz";
    for (int b = 0; b < 27; ++b)
      if (std::abs(b - band) >= 3) EXPECT_EQ(allocation[size_t(b)], 0) << hz << " Hz, band " << b;
  }
}

}  // namespace
