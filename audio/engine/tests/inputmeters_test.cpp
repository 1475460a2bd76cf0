// The recording inputs' meters: every block read from an input posts its
// peaks per channel, whatever the input's sample format, and a clear leaves
// no reading behind.
#include "audio/engine/signal/inputmeters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds small blocks of encoded samples in memory, posts them to a device's input meter and reads
// the peaks and clip counts back. Format describes the encoding and Put appends samples to match
// it, so one signal can be checked in several sample formats. The meters are shared between the
// tests and keyed by device number, so a test that expects certain readings must clear them or use
// a device whose old readings cannot matter. The last test checks the error codes for input that
// is refused.
constexpr uint32_t kInputMetersRate = 48000;

WAVEFORMATEX Format(WORD tag, WORD channels, WORD bits) {
  WAVEFORMATEX f = {};
  f.wFormatTag = tag;
  f.nChannels = channels;
  f.nSamplesPerSec = kInputMetersRate;
  f.wBitsPerSample = bits;
  // Bytes of one frame over all channels, so 24-bit stereo gives 2 * 24 / 8 = 6.
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = kInputMetersRate * f.nBlockAlign;
  return f;
}

// One sample of `value` (full scale 1.0) in the format's encoding.
void Put(std::vector<uint8_t>& out, const WAVEFORMATEX& f, double value) {
  const WORD bytes = f.wBitsPerSample / 8;
  uint8_t b[4] = {};
  if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
    const float v = float(value);
    std::memcpy(b, &v, 4);
  } else if (bytes == 1) {
    // 8-bit PCM is unsigned with silence at 128: -0.5 becomes 64 and 0.25 becomes 160.
    b[0] = uint8_t(int(value * 128.0) + 128);
  } else {
    // Shifted as 64 bits because 1 << 31, needed for 32-bit samples, does not fit an int32_t.
    const int64_t full = int64_t(1) << (f.wBitsPerSample - 1);
    const uint32_t v = uint32_t(int32_t(value * double(full)));
    // Low byte first; dropping the high bytes keeps the two's complement value. At 24 bits -0.5 is
    // -4194304, stored as 00 00 C0.
    for (int i = 0; i < bytes; ++i) b[i] = uint8_t(v >> (8 * i));
  }
  out.insert(out.end(), b, b + bytes);
}

struct FormatCase {
  const char* name;
  WAVEFORMATEX format;
  float left, right;  // the block's peaks as read
};

TEST(InputMetersTest, EachFormatPostsThePeaksOfItsFirstTwoChannels) {
  // Frames of a quiet signal with one loud frame each side: -0.5 left at
  // frame 100, 0.25 right at frame 700 (the second 512-frame block).
  const FormatCase cases[] = {
      {"pcm8 stereo", Format(WAVE_FORMAT_PCM, 2, 8), 0.5f, 0.25f},
      {"pcm16 stereo", Format(WAVE_FORMAT_PCM, 2, 16), 0.5f, 0.25f},
      {"pcm24 stereo", Format(WAVE_FORMAT_PCM, 2, 24), 0.5f, 0.25f},
      {"pcm32 stereo", Format(WAVE_FORMAT_PCM, 2, 32), 0.5f, 0.25f},
      {"float stereo", Format(WAVE_FORMAT_IEEE_FLOAT, 2, 32), 0.5f, 0.25f},
      {"pcm24 mono reads on both sides", Format(WAVE_FORMAT_PCM, 1, 24), 0.5f, 0.5f},
      {"pcm16 four channels", Format(WAVE_FORMAT_PCM, 4, 16), 0.5f, 0.25f},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one device, so a peak left from the case before could pass for this one's.
    InputMeters_ClearAll();
    const WAVEFORMATEX& f = c.format;
    std::vector<uint8_t> data;
    for (int frame = 0; frame < 1024; ++frame)
      for (int ch = 0; ch < f.nChannels; ++ch) {
        double v = 0.0;
        if (ch == 0 && frame == 100) v = -0.5;
        if (ch == 1 && frame == 700) v = 0.25;
        // Louder than both expected peaks, so it would show if it leaked into either side.
        if (ch == 2) v = 0.9;  // further channels are not read
        Put(data, f, v);
      }
    const int32_t device = 5;
    ASSERT_EQ(S_OK, InputMeters_PostBlock(device, &f, data.data(), 1024, 48000));
    MeterRingReading r;
    ASSERT_TRUE(InputMeters_Read(device, &r));
    EXPECT_EQ(1, r.pairs);
    // The two peaks lie in different 512-frame blocks, so one reading has to cover the whole post.
    EXPECT_FLOAT_EQ(c.left, r.peaks[0]);
    EXPECT_FLOAT_EQ(c.right, r.peaks[1]);
    EXPECT_EQ(0, r.clips[0]);
    MeterRingReading other;
    EXPECT_FALSE(InputMeters_Read(device + 1, &other)) << "another device holds nothing";
  }
}

TEST(InputMetersTest, AFullScaleBlockClipsAndAClearLeavesNoReading) {
  const WAVEFORMATEX f = Format(WAVE_FORMAT_IEEE_FLOAT, 2, 32);
  // Two interleaved frames: the left channel reaches full scale once, the right peaks at 0.5.
  const std::vector<float> loud = {1.0f, -0.5f, 0.25f, 0.125f};
  ASSERT_EQ(S_OK, InputMeters_PostBlock(0, &f, loud.data(), 2, 0));
  MeterRingReading r;
  ASSERT_TRUE(InputMeters_Read(0, &r));
  EXPECT_EQ(1, r.clips[0]);
  EXPECT_EQ(0, r.clips[1]);
  InputMeters_ClearAll();
  EXPECT_FALSE(InputMeters_Read(0, &r));
}

TEST(InputMetersTest, DevicesAndFormatsItCannotReadAreRefused) {
  const WAVEFORMATEX good = Format(WAVE_FORMAT_PCM, 2, 16);
  WAVEFORMATEX twelveBits = good;
  twelveBits.wBitsPerSample = 12;
  WAVEFORMATEX noChannels = good;
  noChannels.nChannels = 0;
  WAVEFORMATEX shortBlocks = good;
  // Two 16-bit channels need 4 bytes a frame.
  shortBlocks.nBlockAlign = 2;
  // Its block size agrees with its width, leaving the sample width as the only ground for refusal.
  WAVEFORMATEX float16 = Format(WAVE_FORMAT_IEEE_FLOAT, 2, 16);
  const int16_t samples[8] = {};
  struct Case {
    const char* name;
    int32_t device;
    const WAVEFORMATEX* format;
  } cases[] = {{"negative device", -1, &good},          {"device beyond the last", INPUTMETERS_DEVICES, &good},
               {"no format", 1, nullptr},                {"12-bit samples", 1, &twelveBits},
               {"no channels", 1, &noChannels},          {"blocks shorter than the channels", 1, &shortBlocks},
               {"16-bit float", 1, &float16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(E_INVALIDARG, InputMeters_PostBlock(c.device, c.format, samples, 2, 0));
  }
  // Device and format are valid here, so the missing data alone decides the different error code.
  EXPECT_EQ(E_POINTER, InputMeters_PostBlock(1, &good, nullptr, 2, 0));
}

}  // namespace
