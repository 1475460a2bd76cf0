// The pixel aspect of an MP4 or QuickTime file's video track as its "pasp"
// box records it or, without one, as its H.264 stream's parameter set names
// it, and the reader's stream taking it (the system's decoders under Wine
// name none): a table of the fixtures, then seed tables of byte mutations of
// a "moov" box and of a parameter set, each parsed or refused, never read
// past its end.
#include "kernel/fileio/systemdecoders/mp4pixelaspect.h"

#include "kernel/fileio/systemdecoders/h264sps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/mp4boxes.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"

namespace {

using decodertest::Fixture;

constexpr uint64_t kPixelAspectMutationSeeds[] = {1ull, 2ull, 3ull, 17ull, 99ull, 1234ull, 65537ull, 987654321ull};
constexpr int kPixelAspectMutationRounds = 200;
constexpr uint32_t kPixelAspectMostRatio = 8;

struct PixelAspectCase {
  const wchar_t* file;
  bool recorded;  // the file has a "pasp" box
  uint32_t x, y;  // the stream's pixel aspect
};

const PixelAspectCase kPixelAspectCases[] = {
    {L"sar10_11.mp4", true, 10, 11},
    {L"sar40_33.mov", true, 40, 33},
    {L"sar40_33_stream.mp4", true, 40, 33},  // named by the stream alone
    {L"sar59_54_stream.mp4", true, 59, 54},
    {L"h264_aac.mp4", true, 1, 1},  // square pixels, as ffmpeg records them
    {L"vp8_vorbis.webm", false, 1, 1},  // no MP4 file
};

TEST(Mp4PixelAspect, TheReaderGivesTheStreamThePixelAspectTheFileRecords) {
  REQUIRE_DECODER_FIXTURES();
  for (const PixelAspectCase& c : kPixelAspectCases) {
    const std::string name = decodertest::Narrow(c.file);
    QzPixelAspect aspect;
    EXPECT_EQ(QzMp4_ReadPixelAspect(Fixture(c.file).c_str(), &aspect), c.recorded) << name;
    if (c.recorded) {
      EXPECT_EQ(aspect.x, c.x) << name;
      EXPECT_EQ(aspect.y, c.y) << name;
    }
    QzMfSourceReader reader;
    ASSERT_EQ(reader.Open(Fixture(c.file).c_str()), S_OK) << name;
    QzDecodedStreamInfo info;
    ASSERT_EQ(reader.GetStreamInfo(reader.FindStream(QZ_STREAMTYPE_VIDEO, 0), &info), S_OK) << name;
    EXPECT_EQ(double(info.aspectX) / info.aspectY, double(c.x) / c.y) << name;
  }
  QzPixelAspect aspect;
  EXPECT_FALSE(QzMp4_ReadPixelAspect(Fixture(L"noise_aac.m4a").c_str(), &aspect)) << "a file of sound only";
}

TEST(Mp4PixelAspect, MutatedBoxesAreReadOrRefusedAndNeverReadPastTheirEnd) {
  REQUIRE_DECODER_FIXTURES();
  std::vector<uint8_t> moov;
  ASSERT_TRUE(QzMp4_ReadMoov(Fixture(L"sar10_11.mp4").c_str(), &moov));
  QzPixelAspect aspect;
  ASSERT_TRUE(QzMp4_ParsePixelAspect(moov.data(), moov.size(), &aspect));
  for (uint64_t seed : kPixelAspectMutationSeeds) {
    decodertest::SplitMix random(seed);
    for (int round = 0; round < kPixelAspectMutationRounds; ++round) {
      // An exact copy on the heap for each round, so that a read past its end shows.
      std::vector<uint8_t> bytes = moov;
      const int changes = 1 + int(random.Below(8));
      for (int c = 0; c < changes; ++c) bytes[size_t(random.Below(int64_t(bytes.size())))] = uint8_t(random.Below(256));
      if (random.Below(4) == 0) bytes.resize(size_t(random.Below(int64_t(bytes.size()))));
      QzPixelAspect mutated;
      if (!QzMp4_ParsePixelAspect(bytes.data(), bytes.size(), &mutated)) continue;
      ASSERT_GT(mutated.x, 0u) << "seed " << seed << " round " << round;
      ASSERT_GT(mutated.y, 0u) << "seed " << seed << " round " << round;
      ASSERT_LE(mutated.x, uint64_t(kPixelAspectMostRatio) * mutated.y) << "seed " << seed << " round " << round;
      ASSERT_LE(mutated.y, uint64_t(kPixelAspectMostRatio) * mutated.x) << "seed " << seed << " round " << round;
    }
  }
}

// The parameter set of the 59:54 stream, found in its "avcC" box.
std::vector<uint8_t> PixelAspectParameterSet(const std::vector<uint8_t>& moov) {
  for (size_t at = 0; at + 8 < moov.size(); ++at) {
    if (std::memcmp(moov.data() + at, "avcC", 4) != 0) continue;
    const size_t length = size_t(moov[at + 10]) << 8 | moov[at + 11];
    if (at + 12 + length > moov.size()) return {};
    return {moov.begin() + ptrdiff_t(at + 12), moov.begin() + ptrdiff_t(at + 12 + length)};
  }
  return {};
}

TEST(Mp4PixelAspect, MutatedParameterSetsAreReadOrRefusedAndNeverReadPastTheirEnd) {
  REQUIRE_DECODER_FIXTURES();
  std::vector<uint8_t> moov;
  ASSERT_TRUE(QzMp4_ReadMoov(Fixture(L"sar59_54_stream.mp4").c_str(), &moov));
  const std::vector<uint8_t> set = PixelAspectParameterSet(moov);
  QzPixelAspect aspect;
  ASSERT_TRUE(QzH264_ParseSpsAspect(set.data(), set.size(), &aspect));
  EXPECT_EQ(aspect.x, 59u);
  EXPECT_EQ(aspect.y, 54u);
  // Its profile, level, set id and the start of its frame fields: cut before its aspect.
  constexpr size_t kPixelAspectCutSet = 6;
  EXPECT_FALSE(QzH264_ParseSpsAspect(set.data(), kPixelAspectCutSet, &aspect));
  std::vector<uint8_t> picture = set;
  picture[0] = (picture[0] & 0xE0) | 8;  // a picture parameter set's header
  EXPECT_FALSE(QzH264_ParseSpsAspect(picture.data(), picture.size(), &aspect));
  for (uint64_t seed : kPixelAspectMutationSeeds) {
    decodertest::SplitMix random(seed);
    for (int round = 0; round < kPixelAspectMutationRounds; ++round) {
      std::vector<uint8_t> bytes = set;
      const int changes = 1 + int(random.Below(3));
      for (int c = 0; c < changes; ++c) bytes[size_t(random.Below(int64_t(bytes.size())))] = uint8_t(random.Below(256));
      if (random.Below(4) == 0) bytes.resize(size_t(random.Below(int64_t(bytes.size()))));
      QzPixelAspect mutated;
      if (!QzH264_ParseSpsAspect(bytes.data(), bytes.size(), &mutated)) continue;
      ASSERT_GT(mutated.x, 0u) << "seed " << seed << " round " << round;
      ASSERT_GT(mutated.y, 0u) << "seed " << seed << " round " << round;
    }
  }
}

}  // namespace
