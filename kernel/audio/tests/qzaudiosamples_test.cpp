/*
 * Checks sample conversion, format naming and the channel helpers by comparing their output with
 * values the tests work out themselves or write down as literals. Two small codecs, one building a
 * raw sample from a number and one reading a raw integer back, let the tests look at stored bytes
 * without going through the conversion under test. Fixed tables cover the named edge cases, while
 * seeded random buffers cover long runs, odd lengths and unaligned sources. The tests share no
 * state, and the seed is part of the failure output of the random ones, so a failing run can be
 * repeated.
 */
#include "kernel/audio/qzaudiosamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Integer kinds take the stored number, not a fraction of full scale, so 8-bit values are given
// with their offset: silence is 128 and half scale is 192. The caller must pass a value that fits
// the type, since nothing is clamped here.
std::vector<uint8_t> Bytes(QzSampleType type, double value) {
  // The value written through the routine from double is what the test checks
  // against independently computed integers below, so build sources by hand.
  std::vector<uint8_t> b(QzAudio_SampleBytes(type));
  switch (type) {
    case QZSAMPLE_PCM8: b[0] = uint8_t(int(value)); break;
    case QZSAMPLE_PCM16: { int16_t v = int16_t(value); std::memcpy(b.data(), &v, 2); break; }
    // Stores the low three bytes of the two's complement value, lowest first: -8388608 is
    // 0xFF800000 and becomes 00 00 80.
    case QZSAMPLE_PCM24: { int32_t v = int32_t(value); b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); b[2] = uint8_t(v >> 16); break; }
    case QZSAMPLE_PCM32: { int32_t v = int32_t(value); std::memcpy(b.data(), &v, 4); break; }
    case QZSAMPLE_FLOAT32: { float v = float(value); std::memcpy(b.data(), &v, 4); break; }
    case QZSAMPLE_FLOAT64: std::memcpy(b.data(), &value, 8); break;
    default: break;
  }
  return b;
}

struct ConversionCase {
  QzSampleType from;
  double source;  // raw integer value, or the float value
  QzSampleType to;
  double expected;
  float gain;
};

TEST(QzAudioSamples, ConvertsBetweenEveryKindOfSampleWithScalingRoundingAndSaturation) {
  const double nan = std::nan("");
  // Expected values follow from full scale being 2^(bits-1). Float 0.5 to 8 bits is 0.5 x 128 +
  // 128 = 192; 16-bit -2 to 32 bits is -2 x 65536 = -131072. Float 1.0 would be 32768 in 16 bits,
  // one above the range, so it is held at 32767, while -1.0 fits exactly. The ties are 1/65536 x
  // 32768 = 0.5, which goes to 0, and 3/65536 x 32768 = 1.5, which goes to 2.
  const ConversionCase cases[] = {
      {QZSAMPLE_PCM16, -32768, QZSAMPLE_FLOAT32, -1.0, 1.0f},
      {QZSAMPLE_PCM16, 16384, QZSAMPLE_FLOAT32, 0.5, 1.0f},
      {QZSAMPLE_PCM16, 1000, QZSAMPLE_PCM16, 500, 0.5f},
      {QZSAMPLE_FLOAT32, 1.0, QZSAMPLE_PCM16, 32767, 1.0f},
      {QZSAMPLE_FLOAT32, -1.0, QZSAMPLE_PCM16, -32768, 1.0f},
      {QZSAMPLE_FLOAT32, -3.0, QZSAMPLE_PCM16, -32768, 1.0f},
      {QZSAMPLE_FLOAT32, 2.0, QZSAMPLE_PCM24, 8388607, 1.0f},
      {QZSAMPLE_FLOAT32, 0.5, QZSAMPLE_PCM8, 192, 1.0f},
      {QZSAMPLE_PCM8, 0, QZSAMPLE_FLOAT32, -1.0, 1.0f},
      {QZSAMPLE_PCM8, 128, QZSAMPLE_FLOAT64, 0.0, 1.0f},
      {QZSAMPLE_PCM24, -8388608, QZSAMPLE_FLOAT32, -1.0, 1.0f},
      {QZSAMPLE_PCM24, 4194304, QZSAMPLE_PCM16, 16384, 1.0f},
      {QZSAMPLE_PCM32, 0x40000000, QZSAMPLE_PCM16, 16384, 1.0f},
      {QZSAMPLE_PCM16, -2, QZSAMPLE_PCM32, -131072, 1.0f},
      {QZSAMPLE_FLOAT64, 0.25, QZSAMPLE_PCM32, 536870912, 1.0f},
      {QZSAMPLE_FLOAT32, 1.0 / 65536, QZSAMPLE_PCM16, 0, 1.0f},   // half a step rounds to even
      {QZSAMPLE_FLOAT32, 3.0 / 65536, QZSAMPLE_PCM16, 2, 1.0f},
      {QZSAMPLE_FLOAT32, nan, QZSAMPLE_PCM16, 0, 1.0f},
      {QZSAMPLE_FLOAT32, 0.5, QZSAMPLE_FLOAT64, 1.0, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " value " << c.source << " to " << c.to);
    std::vector<uint8_t> in = Bytes(c.from, c.source);
    // Nine bytes leave at least one marker byte after the widest sample, which is eight bytes
    // long.
    std::vector<uint8_t> out(9, 0xEE);
    ASSERT_EQ(S_OK, QzAudio_Copy(out.data(), c.to, in.data(), c.from, 1, 1, c.gain));
    std::vector<uint8_t> want = Bytes(c.to, c.expected);
    // Comparing bytes is stricter than comparing numbers: a floating-point result of -0.0 would
    // fail where 0.0 is expected.
    EXPECT_EQ(0, std::memcmp(want.data(), out.data(), want.size()));
    EXPECT_EQ(0xEE, out[want.size()]) << "wrote past the sample";
  }
}

// Doubles to every integer kind against the plain rule (nearbyint, then held to
// the kind's range), over values near the half steps, the range's ends and
// beyond them, infinities and NaN, for each seed of the table.
TEST(QzAudioSamples, DoublesToIntegersRoundAndSaturateAsThePlainRuleOverSeeds) {
  struct Kind {
    QzSampleType type;
    double scale;
  };
  const Kind kinds[] = {{QZSAMPLE_PCM8, 128.0}, {QZSAMPLE_PCM16, 32768.0}, {QZSAMPLE_PCM24, 8388608.0},
                        {QZSAMPLE_PCM32, 2147483648.0}};
  // The range is tested before the cast because infinity, or 1e12 times the scale of 32 bits, does
  // not fit an int64_t and converting it would be undefined. The limits are uneven, as in two's
  // complement: for 16 bits, 32767 at the top and -32768 at the bottom.
  const auto plain = [](double value, double scale) -> int64_t {
    // NaN differs from itself. It has to leave here, because both range tests below are false for
    // it and it would reach the cast.
    if (!(value == value)) return 0;
    const double v = std::nearbyint(value * scale);
    if (v >= scale - 1.0) return int64_t(scale - 1.0);
    if (v <= -scale) return int64_t(-scale);
    return int64_t(v);
  };
  // Gives the signed step count that the plain rule returns, so the 8-bit offset is taken off: a
  // stored 192 reads as 64.
  const auto read = [](QzSampleType type, const uint8_t* p) -> int64_t {
    switch (type) {
      case QZSAMPLE_PCM8: return int64_t(p[0]) - 128;
      case QZSAMPLE_PCM16: { int16_t v; std::memcpy(&v, p, 2); return v; }
      // The three bytes go into the top of a 32-bit word so that shifting back down by 8 copies
      // the sign: 00 00 80 becomes 0x80000000 and then -8388608.
      case QZSAMPLE_PCM24: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      default: { int32_t v; std::memcpy(&v, p, 4); return v; }
    }
  };
  for (uint32_t seed : {1u, 7u, 1234u, 99991u}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_real_distribution<double> unit(-1.5, 1.5);
    for (const Kind& k : kinds) {
      std::vector<double> in;
      for (int i = 0; i < 4000; ++i) {
        // A whole number of steps up to one and a half times full scale either way, so the ties
        // built from it also fall outside the range. It is drawn in each round, even when the
        // chosen case does not use it.
        const double step = std::floor(unit(rng) * k.scale);
        switch (pick(rng)) {
          case 0: in.push_back(unit(rng)); break;
          // The scale is a power of two, so multiplying by it again gives exactly step + 0.5. With
          // step 2 the product is 2.5, which must become 2.
          case 1: in.push_back((step + 0.5) / k.scale); break;                       // a tie
          // The next double above the tie must round up, so step 2 now gives 3. A conversion that
          // narrowed to float first would lose this difference and return 2.
          case 2: in.push_back(std::nextafter((step + 0.5) / k.scale, 2.0)); break;  // just past one
          // Lands from 2.5 steps below full scale to half a step above it; for 8 bits that is
          // 125.5 to 128.5, on both sides of the limit 127.
          case 3: in.push_back((k.scale - 1.0 + unit(rng)) / k.scale); break;       // near the top
          case 4: in.push_back((-k.scale + unit(rng)) / k.scale); break;            // near the bottom
          default: in.push_back(unit(rng) * 1e12); break;
        }
      }
      in.insert(in.end(), {HUGE_VAL, -HUGE_VAL, std::nan(""), 0.0, -0.0});
      const uint32_t bytes = QzAudio_SampleBytes(k.type);
      std::vector<uint8_t> out(in.size() * bytes);
      ASSERT_EQ(S_OK, QzAudio_Copy(out.data(), k.type, in.data(), QZSAMPLE_FLOAT64, uint32_t(in.size()), 1, 1.0f));
      for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(plain(in[i], k.scale), read(k.type, out.data() + i * bytes))
            << "seed " << seed << " kind " << k.type << " value " << in[i];
    }
  }
}

// A float holds 24 significant bits, so integers of up to 24 bits must come back bit for bit.
// 32-bit samples are absent from the list because their low bits can be lost on the way.
TEST(QzAudioSamples, IntegersSurviveARoundTripThroughFloatAndWideningInPlaceMatchesACopy) {
  const QzSampleType ints[] = {QZSAMPLE_PCM8, QZSAMPLE_PCM16, QZSAMPLE_PCM24};
  for (uint32_t seed : {1u, 2u, 3u, 77u}) {
    std::mt19937 rng(seed);
    for (QzSampleType t : ints) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " type " << t);
      // One more than 256, so a loop that takes samples in groups of a power of two has one left
      // over.
      const uint32_t n = 257;
      std::vector<uint8_t> in(n * QzAudio_SampleBytes(t));
      for (auto& b : in) b = uint8_t(rng());
      std::vector<float> f(n);
      std::vector<uint8_t> back(in.size());
      ASSERT_EQ(S_OK, QzAudio_Copy(f.data(), QZSAMPLE_FLOAT32, in.data(), t, n, 1, 1.0f));
      ASSERT_EQ(S_OK, QzAudio_Copy(back.data(), t, f.data(), QZSAMPLE_FLOAT32, n, 1, 1.0f));
      EXPECT_EQ(in, back);
      std::vector<uint8_t> inPlace(n * 4);
      std::memcpy(inPlace.data(), in.data(), in.size());
      // Source and destination start at the same address and the output samples are wider. For
      // 8-bit input, writing the first float covers the bytes of samples 0 to 3, so they must have
      // been read before that.
      ASSERT_EQ(S_OK, QzAudio_Copy(inPlace.data(), QZSAMPLE_FLOAT32, inPlace.data(), t, n, 1, 1.0f));
      EXPECT_EQ(0, std::memcmp(inPlace.data(), f.data(), n * 4));
    }
  }
}

// The value / 2^(bits-1) x gain rounded once to a float, computed here in
// double from the raw integer as the conversion promises.
float ReferenceToFloat(int64_t value, int bits, float gain) {
  // Dividing by a power of two is exact in double here, so at gain 1 the cast is the one rounding
  // step: 2147483647 at 32 bits becomes 1.0f.
  return float(double(value) / std::ldexp(1.0, bits - 1) * double(gain));
}

// Joins the bytes lowest first, then moves the sign bit to the top of the word and shifts back to
// extend it. Bytes FE FF give 0xFFFE, then 0xFFFE0000, then -2. The count must be 1 to 4, as 0
// would shift by the full word width.
int64_t RawInteger(const uint8_t* p, int bytes) {
  uint32_t u = 0;
  for (int k = 0; k < bytes; ++k) u |= uint32_t(p[k]) << (8 * k);
  const int shift = 32 - 8 * bytes;
  return int64_t(int32_t(u << shift) >> shift);
}

// The unity-gain integer-to-float routines run many samples at a time: every
// 16-bit value, and seeded random 24- and 32-bit ones at every length up to
// a few vectors and from every alignment, against the value computed here;
// a gain other than 1 and overlapping buffers take the one-by-one path and
// must agree with it too.
TEST(QzAudioSamples, IntegersToFloatsAtAnyLengthAndAlignmentGiveTheRoundedValue) {
  {
    std::vector<uint8_t> in(65536 * 2);
    for (int v = 0; v < 65536; ++v) {
      const int16_t x = int16_t(v - 32768);
      std::memcpy(&in[size_t(v) * 2], &x, 2);
    }
    std::vector<float> out(65536);
    ASSERT_EQ(S_OK, QzAudio_Copy(out.data(), QZSAMPLE_FLOAT32, in.data(), QZSAMPLE_PCM16, 65536, 1, 1.0f));
    for (int v = 0; v < 65536; ++v) ASSERT_EQ(ReferenceToFloat(v - 32768, 16, 1.0f), out[size_t(v)]) << v;
  }
  const struct { QzSampleType type; int bits; } types[] = {
      {QZSAMPLE_PCM16, 16}, {QZSAMPLE_PCM24, 24}, {QZSAMPLE_PCM32, 32}};
  for (uint32_t seed : {5u, 6u, 7u}) {
    std::mt19937 rng(seed);
    for (const auto& t : types) {
      const int bytes = t.bits / 8;
      // Length 0 is included: the call must succeed and leave both marker floats alone.
      for (uint32_t n = 0; n <= 70; ++n) {
        for (uint32_t skew = 0; skew < 4; ++skew) {
          SCOPED_TRACE(testing::Message() << "seed " << seed << " bits " << t.bits << " samples " << n << " skew "
                                          << skew);
          std::vector<uint8_t> in(size_t(n) * bytes + skew + 16);
          for (auto& b : in) b = uint8_t(rng());
          const uint8_t* src = in.data() + skew;
          for (float gain : {1.0f, 0.7f}) {
            // Converted samples stay within -1 to 1 at these gains, so -7 cannot be mistaken for
            // output. The samples are written from the second element, leaving one marker on each
            // side.
            std::vector<float> out(n + 2, -7.0f);
            ASSERT_EQ(S_OK, QzAudio_Copy(out.data() + 1, QZSAMPLE_FLOAT32, src, t.type, n, 1, gain));
            for (uint32_t i = 0; i < n; ++i)
              ASSERT_EQ(ReferenceToFloat(RawInteger(src + size_t(i) * bytes, bytes), t.bits, gain), out[i + 1])
                  << "sample " << i << " gain " << gain;
            EXPECT_EQ(-7.0f, out[0]);
            EXPECT_EQ(-7.0f, out[n + 1]) << "wrote past the samples";
          }
        }
      }
    }
  }
}

TEST(QzAudioSamples, NamesTheSampleTypeOfEachFormat) {
  struct Case { WORD tag; WORD bits; QzSampleType type; } cases[] = {
      {WAVE_FORMAT_PCM, 8, QZSAMPLE_PCM8},        {WAVE_FORMAT_PCM, 16, QZSAMPLE_PCM16},
      {WAVE_FORMAT_PCM, 24, QZSAMPLE_PCM24},       {WAVE_FORMAT_PCM, 32, QZSAMPLE_PCM32},
      {WAVE_FORMAT_PCM, 12, QZSAMPLE_NONE},        {WAVE_FORMAT_IEEE_FLOAT, 32, QZSAMPLE_FLOAT32},
      {WAVE_FORMAT_IEEE_FLOAT, 64, QZSAMPLE_FLOAT64}, {WAVE_FORMAT_IEEE_FLOAT, 16, QZSAMPLE_NONE},
      {WAVE_FORMAT_ADPCM, 4, QZSAMPLE_NONE},
  };
  for (const auto& c : cases) {
    // Byte rate and block alignment are left at zero, so the type has to come from the tag and the
    // bit count.
    WAVEFORMATEX f = {c.tag, 2, 48000, 0, 0, c.bits, 0};
    EXPECT_EQ(c.type, QzAudio_GetSampleType(&f)) << c.tag << "/" << c.bits;
  }
  WAVEFORMATEXTENSIBLE x = {};
  x.Format = {WAVE_FORMAT_EXTENSIBLE, 2, 48000, 384000, 8, 32, 22};
  // For an extensible format the kind comes from this GUID, whose first field holds the same
  // number as the plain float tag; the bit count then picks 32-bit float.
  x.SubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
  EXPECT_EQ(QZSAMPLE_FLOAT32, QzAudio_GetSampleType(&x.Format));
  EXPECT_EQ(QZSAMPLE_NONE, QzAudio_GetSampleType(nullptr));
  EXPECT_EQ(E_INVALIDARG, QzAudio_Copy(&x, QZSAMPLE_NONE, &x, QZSAMPLE_PCM16, 1, 1, 1.0f));
}

// Most helpers here work in place, so the buffer is refilled before each call and no result
// depends on the one before.
TEST(QzAudioSamples, ChannelHelpersMoveTheRightSamples) {
  // Three stereo float frames: (1,2) (3,4) (5,6).
  const std::vector<float> st = {1, 2, 3, 4, 5, 6};
  std::vector<float> b;
  b = st; QzAudio_SwapStereoChannels(b.data(), QZSAMPLE_FLOAT32, 3);
  EXPECT_EQ((std::vector<float>{2, 1, 4, 3, 6, 5}), b);
  // The chosen channel is packed at the front of the same buffer, so the rest is cut off before
  // comparing.
  b = st; QzAudio_ExtractChannel(b.data(), b.data(), QZSAMPLE_FLOAT32, 3, 2, 1); b.resize(3);
  EXPECT_EQ((std::vector<float>{2, 4, 6}), b);
  b = st; QzAudio_MuteChannel(b.data(), QZSAMPLE_FLOAT32, 3, 2, 0);
  EXPECT_EQ((std::vector<float>{0, 2, 0, 4, 0, 6}), b);
  b = st; QzAudio_MonoChannel(b.data(), b.data(), QZSAMPLE_FLOAT32, 3, 2);
  EXPECT_EQ((std::vector<float>{1.5, 1.5, 3.5, 3.5, 5.5, 5.5}), b);
  b = st; QzAudio_CopyChannelToChannel(b.data(), QZSAMPLE_FLOAT32, 3, 2, 1, 0);
  EXPECT_EQ((std::vector<float>{2, 2, 4, 4, 6, 6}), b);
  b.assign(6, 0); QzAudio_CopyChannelToAll(b.data(), st.data(), QZSAMPLE_FLOAT32, 3, 2, 0);
  EXPECT_EQ((std::vector<float>{1, 1, 3, 3, 5, 5}), b);
  // Frames change order, but left and right keep their places within each frame.
  b = st; QzAudio_Reverse(b.data(), b.data(), QZSAMPLE_FLOAT32, 3, 2);
  EXPECT_EQ((std::vector<float>{5, 6, 3, 4, 1, 2}), b);
  // Mono widened to four channels in place, and the average of six channels.
  b = {7, 8, 9}; b.resize(12); QzAudio_CopyChannelToMultiMono(b.data(), b.data(), QZSAMPLE_FLOAT32, 3, 1, 0, 4);
  // Widening in place means 8 and 9 must be read before the four copies of 7 cover them.
  EXPECT_EQ((std::vector<float>{7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9}), b);
  std::vector<float> six = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<float> avg(2);
  QzAudio_ChannelChangeAvg(avg.data(), six.data(), QZSAMPLE_FLOAT32, 2, 6);
  // The averages are 15 / 6 = 2.5 and 51 / 6 = 8.5.
  EXPECT_EQ((std::vector<float>{2.5, 8.5}), avg);
  std::vector<float> pair(4);
  // The last argument is the pair's first channel, not a pair number: 2 selects channels 2 and 3.
  QzAudio_ExtractChannelPair(pair.data(), six.data(), QZSAMPLE_FLOAT32, 2, 6, 2);
  EXPECT_EQ((std::vector<float>{2, 3, 8, 9}), pair);
  // Unsigned 8-bit silence is 0x80, also for a muted channel.
  uint8_t u8[4] = {1, 2, 3, 4};
  QzAudio_MuteChannel(u8, QZSAMPLE_PCM8, 2, 2, 1);
  EXPECT_EQ(0x80, u8[1]);
  EXPECT_EQ(0x80, u8[3]);
  EXPECT_EQ(3, u8[2]);
}

TEST(QzAudioSamples, InterleavingAndDeinterleavingAreInverse) {
  for (uint32_t seed : {5u, 6u}) {
    std::mt19937 rng(seed);
    const uint32_t frames = 33, channels = 3;
    std::vector<int32_t> in(frames * channels);
    for (auto& v : in) v = int32_t(rng());
    std::vector<std::vector<int32_t>> planes(channels, std::vector<int32_t>(frames));
    void* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    QzAudio_Deinterleave(p, in.data(), QZSAMPLE_PCM32, frames, channels);
    // Pins the layout itself: element 5 is frame 1, channel 2. The round trip below would still
    // pass if both routines mixed up the channels in the same way.
    EXPECT_EQ(in[1 * channels + 2], planes[2][1]) << "seed " << seed;
    std::vector<int32_t> back(in.size());
    const void* cp[3] = {p[0], p[1], p[2]};
    QzAudio_Interleave(back.data(), cp, QZSAMPLE_PCM32, frames, channels);
    EXPECT_EQ(in, back) << "seed " << seed;
  }
}

}  // namespace
