// The intra encoder against plain references: the DCT against its defining
// sum, the code table as a prefix code, the headers read back field by
// field, the rate control's average and buffer over seeded pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mpeg2/intraencoder.h"
#include "kernel/base/qzcpu.h"
#include "mpeg2/intraslices.h"
#include "mpeg2/vlctables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reads bits most significant first from a byte vector.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes, size_t at = 0) : bytes_(bytes), bit_(at * 8) {}
  uint32_t Get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) v = v << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1);
    return v;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t bit_;
};

// Offsets of the bytes after each start code 00 00 01 xx (at the xx).
std::vector<size_t> StartCodes(const std::vector<uint8_t>& s, uint8_t code) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 3 < s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == code) at.push_back(i + 4);
  return at;
}

TEST(Mpeg2Dct, MatchesTheDefiningSum) {
  for (unsigned seed : {1u, 7u, 42u}) {
    std::mt19937 random(seed);
    int16_t block[64];
    for (int16_t& v : block) v = int16_t(random() % 256);
    float ours[64];
    Mpeg2_ForwardDct(block, ours);
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) {
        double sum = 0;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x)
            sum += block[y * 8 + x] * std::cos((2 * x + 1) * u * kPi / 16) * std::cos((2 * y + 1) * v * kPi / 16);
        const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
        EXPECT_NEAR(ours[v * 8 + u], 0.25 * cu * cv * sum, 0.01) << "seed " << seed << " u " << u << " v " << v;
      }
  }
}

// The encoder's fast transform, its factors taken back, is the reference's;
// where the processor has AVX2 its eight-column transform gives the same
// coefficients bit for bit, and its quantiser the SSE2 loop's levels.
TEST(Mpeg2Dct, TheFastTransformMatchesTheReference) {
  const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  for (unsigned seed : {2u, 9u, 77u, 1234u}) {
    std::mt19937 random(seed);
    uint8_t pixels[8 * 12];
    int16_t block[64];
    for (uint8_t& p : pixels) p = uint8_t(random() % 256);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) block[y * 8 + x] = pixels[y * 12 + x];
    float reference[64];
    alignas(16) float fast[64];
    Mpeg2_ForwardDct(block, reference);
    Mpeg2_ForwardDctScaled(pixels, 12, fast);
    for (int i = 0; i < 64; ++i)
      EXPECT_NEAR(fast[i] * Mpeg2_FastDctFactor(i), reference[i], 0.01) << "seed " << seed << " coefficient " << i;
    if (!avx2) continue;
    float wide[64];
    Mpeg2_ForwardDctScaled_Avx2(pixels, 12, wide);
    EXPECT_EQ(std::memcmp(wide, fast, sizeof wide), 0) << "seed " << seed;
    // Steps of every size, coefficients of either sign and the rounding's edge.
    float steps[64];
    for (int i = 0; i < 64; ++i) steps[i] = float(random() % 1000) / 4000.0f;
    steps[5] = 1.0f, fast[5] = -2.625f;  // a magnitude of 2.625 + 0.375 lands on 3 exactly
    int32_t levels[64];
    const uint64_t marked = Mpeg2_QuantiseLevels_Avx2(fast, steps, 0.375f, levels);
    for (int i = 0; i < 64; ++i) {
      const float scaled = fast[i] * steps[i];
      const int32_t magnitude = int32_t(std::fabs(scaled) + 0.375f);
      EXPECT_EQ(levels[i], scaled < 0 ? -magnitude : magnitude) << "seed " << seed << " coefficient " << i;
      EXPECT_EQ((marked >> i) & 1, magnitude != 0 ? 1u : 0u) << "seed " << seed << " coefficient " << i;
    }
    EXPECT_EQ(levels[5], -3);
  }
}

// Every code of table zero, the end of block and the escape: none is the
// start of another (with each table code's sign bit either way).
TEST(Mpeg2Codes, TableZeroIsAPrefixCode) {
  std::vector<std::string> codes;
  auto text = [](Mpeg2Code c) {
    std::string s;
    for (int i = c.length - 1; i >= 0; --i) s += ((c.bits >> i) & 1) ? '1' : '0';
    return s;
  };
  int pairs = 0;
  for (int run = 0; run < kMpeg2TableRuns; ++run)
    for (int level = 1; level < kMpeg2TableLevels; ++level) {
      const Mpeg2Code c = Mpeg2_AcCode(run, level);
      if (!c.length) continue;
      ++pairs;
      codes.push_back(text(c) + "0");
      codes.push_back(text(c) + "1");
    }
  EXPECT_EQ(pairs, 111);  // every pair of the table but the first-coefficient form
  codes.push_back(text(kMpeg2EndOfBlock));
  codes.push_back(text(kMpeg2Escape));
  for (size_t i = 0; i < codes.size(); ++i)
    for (size_t j = 0; j < codes.size(); ++j)
      if (i != j) EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " starts " << codes[j];
  // The DC size codes likewise.
  for (const Mpeg2Code* table : {kMpeg2DcSizeLuma, kMpeg2DcSizeChroma}) {
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j)
        if (i != j) EXPECT_NE(text(table[j]).rfind(text(table[i]), 0), 0u) << i << " starts " << j;
  }
}

std::vector<uint8_t> Picture(int width, int height, unsigned seed, int detail) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bgr(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        bgr[(size_t(y) * width + x) * 3 + c] =
            uint8_t(std::clamp(128 + int(60 * std::sin((x + 3 * c) * 0.05 + y * 0.03)) +
                                   int(random() % unsigned(2 * detail + 1)) - detail,
                               16, 235));
  return bgr;
}

struct HeaderCase {
  int width, height;
  uint32_t rateCode, aspect;
  bool progressive, topFirst;
  uint8_t profileLevel;
};

TEST(Mpeg2Headers, CarryTheSettings) {
  const HeaderCase cases[] = {{720, 576, 3, 2, false, false, 0x48},
                              {720, 480, 4, 3, false, false, 0x48},
                              {1920, 1080, 1, 3, true, false, 0x44},
                              {1440, 1080, 3, 3, false, true, 0x46}};
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Mpeg2StreamSettings s;
    s.width = c.width, s.height = c.height, s.frameRateCode = c.rateCode, s.aspectCode = c.aspect;
    s.progressive = c.progressive, s.topFieldFirst = c.topFirst, s.profileLevel = c.profileLevel;
    s.bitRate = 25000000, s.vbvBufferBits = 9781248;
    Mpeg2IntraEncoder encoder;
    ASSERT_TRUE(encoder.Start(s));
    const std::vector<uint8_t> bgr = Picture(c.width, c.height, 3, 4);
    std::vector<uint8_t> coded;
    ASSERT_TRUE(encoder.EncodeFrame(bgr.data(), c.width * 3, 24, &coded));
    encoder.Finish(&coded);

    const std::vector<size_t> sequence = StartCodes(coded, 0xB3);
    ASSERT_EQ(sequence.size(), 1u);
    BitReader h(coded, sequence[0]);
    EXPECT_EQ(h.Get(12), uint32_t(c.width));
    EXPECT_EQ(h.Get(12), uint32_t(c.height));
    EXPECT_EQ(h.Get(4), c.aspect);
    EXPECT_EQ(h.Get(4), c.rateCode);
    EXPECT_EQ(h.Get(18), 25000000u / 400 & 0x3FFFF);
    EXPECT_EQ(h.Get(1), 1u);
    EXPECT_EQ(h.Get(10), 9781248u / 16384);
    const std::vector<size_t> extensions = StartCodes(coded, 0xB5);
    ASSERT_EQ(extensions.size(), 3u);
    BitReader e(coded, extensions[0]);
    EXPECT_EQ(e.Get(4), 1u);
    EXPECT_EQ(e.Get(8), c.profileLevel);
    EXPECT_EQ(e.Get(1), c.progressive ? 1u : 0u);
    EXPECT_EQ(e.Get(2), 1u);  // 4:2:0
    BitReader p(coded, extensions[2]);
    EXPECT_EQ(p.Get(4), 8u);
    EXPECT_EQ(p.Get(16), 0xFFFFu);
    EXPECT_EQ(p.Get(2), 1u);  // 9-bit DC
    EXPECT_EQ(p.Get(2), 3u);  // frame picture
    EXPECT_EQ(p.Get(1), c.topFirst ? 1u : 0u);
    // One slice per macroblock row, numbered from 1.
    int slices = 0;
    for (int row = 1; row <= (c.height + 15) / 16; ++row) slices += int(StartCodes(coded, uint8_t(row)).size());
    EXPECT_EQ(slices, (c.height + 15) / 16);
    ASSERT_GE(coded.size(), 4u);
    EXPECT_EQ(coded[coded.size() - 1], 0xB7);
  }
}

// Groups of several pictures (a DVD's units): the sequence and group
// headers come before every groupLength-th picture only, the group's time
// code names its first frame and the pictures count up from 0 within it.
TEST(Mpeg2Headers, GroupsOfSeveralPicturesNumberTheirPictures) {
  for (int group : {1, 12, 15}) {
    SCOPED_TRACE(group);
    Mpeg2StreamSettings s;
    s.width = 64, s.height = 48, s.groupLength = group;
    Mpeg2IntraEncoder encoder;
    ASSERT_TRUE(encoder.Start(s));
    const std::vector<uint8_t> bgr = Picture(64, 48, 5, 2);
    std::vector<uint8_t> coded;
    const int pictures = 31;
    for (int f = 0; f < pictures; ++f) ASSERT_TRUE(encoder.EncodeFrame(bgr.data(), 64 * 3, 24, &coded));
    encoder.Finish(&coded);
    const size_t groups = size_t((pictures + group - 1) / group);
    EXPECT_EQ(StartCodes(coded, 0xB3).size(), groups);
    const std::vector<size_t> gops = StartCodes(coded, 0xB8);
    ASSERT_EQ(gops.size(), groups);
    for (size_t g = 0; g < gops.size(); ++g) {
      BitReader t(coded, gops[g]);
      t.Get(1);  // drop frame
      const uint32_t hours = t.Get(5), minutes = t.Get(6);
      t.Get(1);
      const uint32_t seconds = t.Get(6), frames = t.Get(6);
      EXPECT_EQ(((hours * 60 + minutes) * 60 + seconds) * 25 + frames, uint32_t(g * size_t(group)));
      EXPECT_EQ(t.Get(1), 1u) << "closed";
    }
    const std::vector<size_t> headers = StartCodes(coded, 0x00);
    ASSERT_EQ(headers.size(), size_t(pictures));
    for (int f = 0; f < pictures; ++f) {
      BitReader p(coded, headers[size_t(f)]);
      EXPECT_EQ(p.Get(10), uint32_t(f % group)) << "picture " << f;
      EXPECT_EQ(p.Get(3), 1u) << "intra";
    }
  }
}

// Film for a DVD: progressive pictures in an interlaced sequence at
// 30,000/1,001, shown for three fields and two in turn (top first and
// repeated, bottom first, bottom first and repeated, top first); the time
// codes count the whole frames shown before each group (38 fields before
// the 16th picture: 19), and the rate holds at 24,000/1,001 pictures a
// second, the buffer filled by the fields each picture before showed.
TEST(Mpeg2Headers, PulldownShowsFilmAtTheNtscRate) {
  Mpeg2StreamSettings s;
  s.width = 176, s.height = 144, s.frameRateCode = 4, s.progressive = true, s.pulldown = true;
  s.groupLength = 15, s.bitRate = 1000000, s.vbvBufferBits = 1835008;
  Mpeg2IntraEncoder encoder;
  ASSERT_TRUE(encoder.Start(s));
  constexpr int kPictures = 48;
  std::vector<uint8_t> coded;
  double buffer = s.vbvBufferBits, lowest = buffer;
  const double fieldBits = double(s.bitRate) * 1001.0 / 60000.0;
  size_t before = 0;
  for (int f = 0; f < kPictures; ++f) {
    const std::vector<uint8_t> bgr = Picture(176, 144, 3u + unsigned(f), 12);
    ASSERT_TRUE(encoder.EncodeFrame(bgr.data(), 176 * 3, 24, &coded));
    if (f > 0) buffer = std::min(buffer + fieldBits * (f % 2 == 1 ? 3 : 2), double(s.vbvBufferBits));
    buffer -= double(coded.size() - before) * 8;
    lowest = std::min(lowest, buffer);
    before = coded.size();
  }
  encoder.Finish(&coded);
  EXPECT_GE(lowest, 0.0) << "the decoder's buffer ran dry";
  EXPECT_NEAR(double(coded.size()) * 8 / kPictures / (double(s.bitRate) * 1001.0 / 24000.0), 1.0, 0.05);

  const std::vector<size_t> sequence = StartCodes(coded, 0xB3);
  ASSERT_FALSE(sequence.empty());
  BitReader h(coded, sequence[0]);
  h.Get(28);
  EXPECT_EQ(h.Get(4), 4u) << "frame_rate_code";
  const std::vector<size_t> extensions = StartCodes(coded, 0xB5);
  BitReader e(coded, extensions[0]);
  EXPECT_EQ(e.Get(4), 1u);
  e.Get(8);
  EXPECT_EQ(e.Get(1), 0u) << "progressive_sequence";

  const std::vector<size_t> gops = StartCodes(coded, 0xB8);
  ASSERT_EQ(gops.size(), size_t((kPictures + 14) / 15));
  const uint32_t shownAtGroup[] = {0, 19, 37, 56};  // whole frames shown before pictures 0, 15, 30, 45
  for (size_t g = 0; g < gops.size(); ++g) {
    BitReader t(coded, gops[g]);
    t.Get(1);
    const uint32_t hours = t.Get(5), minutes = t.Get(6);
    t.Get(1);
    const uint32_t seconds = t.Get(6), frames = t.Get(6);
    EXPECT_EQ(((hours * 60 + minutes) * 60 + seconds) * 30 + frames, shownAtGroup[g]) << "group " << g;
  }
  // Each picture's coding extension follows its header.
  std::vector<size_t> pictureExtensions;
  for (size_t at : extensions)
    if ((coded[at] >> 4) == 8) pictureExtensions.push_back(at);
  ASSERT_EQ(pictureExtensions.size(), size_t(kPictures));
  const uint32_t kTopFirst[4] = {1, 0, 0, 1}, kRepeat[4] = {1, 0, 1, 0};
  uint32_t fields = 0;
  for (int f = 0; f < kPictures; ++f) {
    BitReader p(coded, pictureExtensions[size_t(f)]);
    p.Get(4 + 16 + 2);
    EXPECT_EQ(p.Get(2), 3u) << "frame picture " << f;
    EXPECT_EQ(p.Get(1), kTopFirst[f % 4]) << "top_field_first " << f;
    p.Get(5);
    const uint32_t repeat = p.Get(1);
    EXPECT_EQ(repeat, kRepeat[f % 4]) << "repeat_first_field " << f;
    EXPECT_EQ(p.Get(1), 1u) << "chroma_420_type " << f;
    EXPECT_EQ(p.Get(1), 1u) << "progressive_frame " << f;
    fields += 2 + repeat;
  }
  EXPECT_EQ(fields, uint32_t(kPictures / 4 * 10));

  s.frameRateCode = 1;  // pulldown is coded at the NTSC rate only
  EXPECT_FALSE(encoder.Start(s));
}

// Over seeded pictures of changing detail the stream keeps its rate within
// 5%, and the decoder's buffer (1,835,008 bits, filled at the rate up to its
// size, a picture taken out whole when it is decoded) never runs dry.
TEST(Mpeg2RateControl, KeepsTheAverageRateAndTheBuffer) {
  for (unsigned seed : {5u, 11u}) {
    Mpeg2StreamSettings s;
    s.width = 352, s.height = 288, s.frameRateCode = 3, s.bitRate = 4000000, s.vbvBufferBits = 1835008;
    Mpeg2IntraEncoder encoder;
    ASSERT_TRUE(encoder.Start(s));
    constexpr int kFrames = 50;
    const double share = double(s.bitRate) / 25.0;
    double total = 0, largest = 0, buffer = s.vbvBufferBits, lowest = buffer;
    for (int f = 0; f < kFrames; ++f) {
      const std::vector<uint8_t> bgr = Picture(s.width, s.height, seed + unsigned(f), 4 + (f / 10) * 8);
      std::vector<uint8_t> coded;
      ASSERT_TRUE(encoder.EncodeFrame(bgr.data(), s.width * 3, 24, &coded));
      total += double(coded.size()) * 8;
      largest = std::max(largest, double(coded.size()) * 8);
      buffer = std::min(buffer + share, double(s.vbvBufferBits)) - double(coded.size()) * 8;
      lowest = std::min(lowest, buffer);
    }
    EXPECT_GE(lowest, 0.0) << "seed " << seed << ": the decoder's buffer ran dry";
    EXPECT_NEAR(total / kFrames / share, 1.0, 0.05) << "seed " << seed;
    EXPECT_LT(largest, 0.8 * s.vbvBufferBits) << "seed " << seed;
  }
}

TEST(Mpeg2Settings, RefusesWhatTheStreamCannotCarry) {
  Mpeg2StreamSettings good;
  Mpeg2IntraEncoder encoder;
  EXPECT_TRUE(encoder.Start(good));
  Mpeg2StreamSettings s = good;
  s.width = 0;
  EXPECT_FALSE(encoder.Start(s));
  s = good;
  s.width = 4096;
  EXPECT_FALSE(encoder.Start(s));
  s = good;
  s.frameRateCode = 9;
  EXPECT_FALSE(encoder.Start(s));
  s = good;
  s.bitRate = 0;
  EXPECT_FALSE(encoder.Start(s));
  EXPECT_EQ(Mpeg2_FrameRateCode(30000.0 / 1001.0), 4u);
  EXPECT_EQ(Mpeg2_FrameRateCode(12.5), 0u);
  EXPECT_EQ(Mpeg2_AspectCode(720, 576, 16.0 / 15.0), 2u);
  EXPECT_EQ(Mpeg2_AspectCode(720, 576, 64.0 / 45.0), 3u);
  EXPECT_EQ(Mpeg2_AspectCode(1440, 1080, 4.0 / 3.0), 3u);
  EXPECT_EQ(Mpeg2_AspectCode(1920, 1080, 1.0), 3u);
  EXPECT_EQ(Mpeg2_AspectCode(640, 480, 1.0), 2u);
}

}  // namespace
