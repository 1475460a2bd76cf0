// The line-21 waveform: every pair drawn and read back, the template's
// geometry, lines placed anywhere the decoder searches, and lines without a
// waveform (blank, a short run-in, seeded noise) reported as not found.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "captions/line21/line21waveform.h"

namespace {

std::vector<uint8_t> BlankLine() {
  std::vector<uint8_t> line(kLine21LineBytes);
  for (int x = 0; x < kLine21Pixels; ++x) {
    line[2 * x] = kLine21Chroma;
    line[2 * x + 1] = kLine21Low;
  }
  return line;
}

TEST(Line21Waveform, EveryPairSurvivesEncodeAndDecode) {
  CCLib::CaptionFrameState state;
  for (int pair = 0; pair < 65536; ++pair) {
    state.EncodePair(static_cast<uint8_t>(pair >> 8), static_cast<uint8_t>(pair));
    uint8_t first = 0, second = 0;
    ASSERT_EQ(CCLib::DecodeLine21(state.Line(), &first, &second), S_OK) << std::hex << pair;
    ASSERT_EQ(first << 8 | second, pair) << std::hex << pair;
  }
}

TEST(Line21Waveform, TheNullPairAndTheTemplateGeometry) {
  CCLib::CaptionFrameState state;
  state.EncodePair(0x80, 0x80);
  const uint8_t* line = state.Line();
  EXPECT_EQ(state.DataStart(), 277);
  for (int x = 0; x < kLine21Pixels; ++x) ASSERT_EQ(line[2 * x], kLine21Chroma) << x;
  // Blank lead-in, then the first run-in cycle: 6 low, 44, 98, 11 high, 99, 43.
  for (int x = 0; x < 19; ++x) EXPECT_EQ(line[2 * x + 1], kLine21Low) << x;
  EXPECT_EQ(line[2 * 19 + 1], 44);
  EXPECT_EQ(line[2 * 20 + 1], 98);
  for (int x = 21; x < 32; ++x) EXPECT_EQ(line[2 * x + 1], kLine21High) << x;
  EXPECT_EQ(line[2 * 32 + 1], 99);
  EXPECT_EQ(line[2 * 33 + 1], 43);
  // Byte 1 of 0x80: bits 0-6 low, bit 7 high (25 pixels a bit after the transition pixels).
  const int bit0 = state.DataStart() + 1;
  for (int k = 0; k < 7; ++k) EXPECT_EQ(line[2 * (bit0 + 27 * k + 12) + 1], kLine21Low) << k;
  EXPECT_EQ(line[2 * (bit0 + 27 * 7 + 12) + 1], kLine21High);
  uint8_t first = 0, second = 0;
  EXPECT_EQ(CCLib::DecodeLine21(line, &first, &second), S_OK);
  EXPECT_EQ(first, 0x80);
  EXPECT_EQ(second, 0x80);
}

TEST(Line21Waveform, LinesStartingAnywhereTheDecoderSearchesDecode) {
  std::mt19937 random(21);
  // The template's first rising edge sits at lead-in + 12; the decoder looks at 10 to 34.
  for (int leadIn = 0; leadIn <= 22; ++leadIn) {
    CCLib::CaptionFrameState state;
    state.BuildTemplate(leadIn);
    for (int round = 0; round < 50; ++round) {
      const uint8_t a = static_cast<uint8_t>(random()), b = static_cast<uint8_t>(random());
      state.EncodePair(a, b);
      uint8_t first = 0, second = 0;
      ASSERT_EQ(CCLib::DecodeLine21(state.Line(), &first, &second), S_OK) << "lead-in " << leadIn;
      ASSERT_EQ(first, a) << "lead-in " << leadIn;
      ASSERT_EQ(second, b) << "lead-in " << leadIn;
    }
  }
}

TEST(Line21Waveform, LinesWithoutAWaveformAreNotFound) {
  uint8_t first = 0, second = 0;
  std::vector<uint8_t> line = BlankLine();
  EXPECT_EQ(CCLib::DecodeLine21(line.data(), &first, &second), S_FALSE);
  EXPECT_EQ(first, 0x80);
  EXPECT_EQ(second, 0x80);
  EXPECT_EQ(CCLib::DecodeLine21(nullptr, &first, &second), E_INVALIDARG);
  EXPECT_EQ(CCLib::DecodeLine21(line.data(), nullptr, &second), E_INVALIDARG);

  // A run-in of six cycles: the seventh is blanked.
  CCLib::CaptionFrameState state;
  state.EncodePair(0x94, 0x20);
  line.assign(state.Line(), state.Line() + kLine21LineBytes);
  for (int x = 13 + 6 * 27; x < 13 + 7 * 27; ++x) line[2 * x + 1] = kLine21Low;
  first = second = 0;
  EXPECT_EQ(CCLib::DecodeLine21(line.data(), &first, &second), S_FALSE);
  EXPECT_EQ(first, 0x80);
  EXPECT_EQ(second, 0x80);

  // Without the high start bit.
  line.assign(state.Line(), state.Line() + kLine21LineBytes);
  for (int x = 249; x < 277; ++x) line[2 * x + 1] = kLine21Low;
  EXPECT_EQ(CCLib::DecodeLine21(line.data(), &first, &second), S_FALSE);

  // Seeded noise passes neither the run-in nor the start bits.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    for (int x = 0; x < kLine21Pixels; ++x) line[2 * x + 1] = static_cast<uint8_t>(random());
    first = second = 0;
    const HRESULT hr = CCLib::DecodeLine21(line.data(), &first, &second);
    ASSERT_EQ(hr, S_FALSE) << "seed " << seed;
    ASSERT_EQ(first, 0x80) << "seed " << seed;
    ASSERT_EQ(second, 0x80) << "seed " << seed;
  }
}

}  // namespace
