/*
 * Tests the audio side of the DV code: samples per frame, 12-bit coding, repair of invalid
 * samples, the shuffle, extraction and stream descriptions. Extraction tests build a frame
 * skeleton, scatter known samples with DVAudio_SamplePlace and read them back through the
 * extractors. An error shared by both directions of the shuffle would cancel out there, so a
 * separate test checks the placement by itself. Damaged and empty frames cover the fallback
 * results.
 */
#include "dv/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dv/difframe.h"

namespace {

TEST(DVAudio, SamplesPerFrameCycles) {
  struct Case {
    int rate;
    bool is625;
    DWORD frame;
    int count;
    // Samples in all frames before this one: at 48 kHz and 525 lines, frame 5 starts at 8008 and
    // holds 1600, so frame 6 starts at 9608.
    uint64_t first;
  } cases[] = {{48000, false, 5, 1600, 8008},  {48000, false, 6, 1602, 9608},   {44100, false, 63, 1471, 92703},
               {48000, true, 10, 1920, 19200}, {32000, false, 7, 1066, 7474},   {32000, false, 15, 1066, 16016},
               {44100, true, 3, 1764, 5292},   {32000, true, 2, 1280, 2560}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    int n = -1;
    uint64_t first = 0;
    ASSERT_EQ(S_OK, DVAudio_SamplesPerFrame(c.rate, c.frame, 0, c.is625, &n, &first));
    EXPECT_EQ(c.count, n);
    EXPECT_EQ(c.first, first);
  }
  int total = 0, n = 0;
  for (DWORD k = 0; k < 100; ++k) {
    DVAudio_SamplesPerFrame(44100, k, 0, false, &n, nullptr);
    EXPECT_TRUE(n == 1471 || n == 1472);
    total += n;
  }
  // 100 frames at 30000/1001 per second last long enough for exactly 147147 samples at 44.1 kHz,
  // that is 47 frames of 1472 and 53 of 1471.
  EXPECT_EQ(147147, total);
  EXPECT_EQ(DV_E_UNSUPPORTED, DVAudio_SamplesPerFrame(22050, 0, 0, false, &n, nullptr));
  // The count is cleared on failure; n still held the last loop value before the call.
  EXPECT_EQ(0, n);
}

TEST(DVAudio, TwelveBitCoding) {
  EXPECT_EQ(32704, DVAudio_Expand12(0x7FF));
  EXPECT_EQ(-32768, DVAudio_Expand12(0x800));
  EXPECT_EQ(0x7FF, DVAudio_Compress12(32767));
  EXPECT_EQ(0x801, DVAudio_Compress12(-32768));
  EXPECT_EQ(0, DVAudio_Expand12(0));
  EXPECT_EQ(-1, DVAudio_Expand12(0xFFF));
  // Every code but the invalid one survives expansion and compression.
  for (int code = 0; code < 4096; ++code) {
    // 0x800 expands to -32768, which compresses to 0x801, so it cannot make the round trip.
    if (code == 0x800) continue;
    EXPECT_EQ(code, DVAudio_Compress12(DVAudio_Expand12(code))) << code;
  }
  // Compression never yields the invalid code, and is monotonic.
  int prev = DVAudio_Expand12(DVAudio_Compress12(-32768));
  for (int x = -32768; x < 32768; x += 7) {
    const int c = DVAudio_Compress12(short(x));
    ASSERT_NE(0x800, c);
    // Order is checked on expanded values, because the codes of negative samples are numerically
    // larger than those of positive ones.
    const int e = DVAudio_Expand12(c);
    ASSERT_GE(e, prev);
    prev = e;
  }
  // Bytes from the top: high eight bits of the second code (CD), both low nibbles (C, E), high
  // eight bits of the first (AB), then zero.
  EXPECT_EQ(0xCDCEAB00u, DVAudio_Pack12Pair(0xABC, 0xCDE));
}

TEST(DVAudio, RepairInvalid) {
  const short X = short(0x8000);
  // The expected values fit a left-to-right pass: an invalid sample before another invalid one
  // becomes 0, otherwise it takes the mean of its neighbours, or the only neighbour at an end. In
  // {10, X, X, 30} the first gives 0 and the second (0 + 30) / 2 = 15.
  struct Case {
    std::vector<short> in, out;
  } cases[] = {{{X}, {0}},
               {{X, 10, 20}, {10, 10, 20}},
               {{X, X, 20}, {0, 10, 20}},
               {{10, X, 21, X}, {10, 15, 21, 21}},
               {{10, X, X, 30}, {10, 0, 15, 30}}};
  for (auto& c : cases) {
    std::vector<short> v = c.in;
    DVAudio_RepairInvalid(v.data(), 1, int(v.size()));
    EXPECT_EQ(c.out, v);
  }
  short stereo[6] = {1, X, 3, 5, 7, 9};  // right channel: X, 5, 9
  // Stride 2 starting at index 1 repairs the right channel alone; the left sample must stay 1.
  DVAudio_RepairInvalid(stereo + 1, 2, 3);
  EXPECT_EQ(5, stereo[1]);
  EXPECT_EQ(1, stereo[0]);
}

TEST(DVAudio, ShuffleCoversEverySlotOnce) {
  for (bool is625 : {false, true}) {
    // 324 samples per sequence equal 9 blocks of 36 slots, so a correct shuffle hits each counter
    // exactly once.
    const int s = is625 ? 6 : 5, total = 324 * s;
    std::vector<int> used(size_t(s) * 9 * 36, 0);
    for (int n = 0; n < total; ++n) {
      int d, b, j;
      DVAudio_SamplePlace(is625, n, &d, &b, &j);
      ASSERT_LT(j, 36);
      ++used[size_t(d * 9 + b) * 36 + j];
    }
    for (int u : used) ASSERT_EQ(1, u);
  }
  int d, b, j;
  // Many wrong permutations would also fill every slot once, so single entries are pinned too.
  DVAudio_SamplePlace(false, 15, &d, &b, &j);  // row 0 of the 525 table: 0 15 30 ...
  EXPECT_EQ(0, d);
  EXPECT_EQ(1, b);
  DVAudio_SamplePlace(true, 53, &d, &b, &j);  // 625 row 3 ends with 53
  EXPECT_EQ(3, d);
  EXPECT_EQ(8, b);
}

// A 32 kHz 12-bit frame made from the layout: pairs (left, right) in the first area.
std::vector<uint8_t> TwelveBitFrame(bool is625, const std::vector<short>& left, const std::vector<short>& right,
                                    int count) {
  DVPackSet ps;
  DV_InitPackSet(&ps, 0, is625);
  ps.flags = is625;
  // The low bits hold the count above the minimum, 1068 - 1053 = 15 for 525 lines, making the pack
  // 0xD100020F; for 625 lines it is 0xD1200210.
  ps.aauxSource = uint32_t(count - (is625 ? 1264 : 1053)) | (0x02u << 8) | ((is625 ? 0x20u : 0u) << 16) |
                  ((0xC0u | (2u << 3) | 1u) << 24);
  std::vector<uint8_t> f(ps.sequences * DV_SEQUENCE_BYTES, 0);
  DV_BuildFrameSkeleton(&ps, f.data());
  for (int n = 0; n < count; ++n) {
    int d, b, j;
    DVAudio_SamplePlace(is625, n, &d, &b, &j);
    uint8_t* p = const_cast<uint8_t*>(DV_AudioBlock(f.data() + d * DV_SEQUENCE_BYTES, b)) + 8 + 3 * j;
    const int a = DVAudio_Compress12(left[n]), c = DVAudio_Compress12(right[n]);
    const uint32_t packed = DVAudio_Pack12Pair(a, c);
    // The frame order differs from the packed word: high bits of left, high bits of right, then
    // the shared nibbles, so 0xABC and 0xCDE are stored as AB CD CE.
    p[0] = uint8_t(packed >> 8);
    p[1] = uint8_t(packed >> 24);
    p[2] = uint8_t(packed >> 16);
  }
  return f;
}

TEST(DVAudio, TwelveBitFramesExtractSampleExact) {
  for (bool is625 : {false, true}) {
    const int count = is625 ? 1280 : 1068;
    std::vector<short> left(count), right(count);
    for (int i = 0; i < count; ++i) {
      left[i] = short(30000 * std::sin(i * 0.05));
      // The ramp passes the short range at i = 1062, where 32782 is stored as -32754; expectations
      // are taken from the stored values.
      right[i] = short(i * 61 - 32000);
    }
    std::vector<uint8_t> f = TwelveBitFrame(is625, left, right, count);
    uint32_t first = 0;
    ASSERT_EQ(S_OK, DVAudio_FindAauxSourceInArea(f.data(), is625, 0, &first));
    EXPECT_EQ(1u, (first >> 24) & 7);
    EXPECT_EQ(count, int(first & 0x3F) + (is625 ? 1264 : 1053));
    std::vector<short> pair(2 * count), one(count), two(count);
    DVAudio_Extract12Pair(f.data(), is625, pair.data(), count);
    DVAudio_Extract12First(f.data(), is625, one.data(), count);
    DVAudio_Extract12Second(f.data(), is625, two.data(), count);
    for (int i = 0; i < count; ++i) {
      // Compression loses low bits, so the extracted samples are compared with the coded and
      // expanded input, not the input itself.
      const short l = DVAudio_Expand12(DVAudio_Compress12(left[i]));
      const short r = DVAudio_Expand12(DVAudio_Compress12(right[i]));
      ASSERT_EQ(l, pair[2 * i]) << i;
      ASSERT_EQ(r, pair[2 * i + 1]) << i;
      ASSERT_EQ(l, one[i]);
      ASSERT_EQ(r, two[i]);
    }
    // Room for the larger case, 6 sequences of 9 blocks; 525 lines use 45.
    const uint8_t* blocks[54];
    DVAudio_SequenceBlocks(f.data(), is625 ? 6 : 5, blocks);
    std::vector<short> part(20);
    int samples = 0, bytes = 0;
    ASSERT_EQ(S_OK, DVAudio_ExtractRange12(blocks, is625, 0x200, 100, 20, part.data(), &samples, &bytes));
    EXPECT_EQ(20, samples);
    EXPECT_EQ(38, bytes);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(two[100 + i], part[i]);
    EXPECT_EQ(E_INVALIDARG, DVAudio_ExtractRange12(blocks, is625, 0x400, 0, 1, part.data(), &samples, &bytes));
    // A start beyond the frame's samples succeeds with a count of zero, even with a null buffer.
    ASSERT_EQ(S_OK, DVAudio_ExtractRange16(blocks, is625, 4, 10000, 5, nullptr, &samples, &bytes));
    EXPECT_EQ(0, samples);
  }
}

TEST(DVAudio, SixteenBitMonoRepairsInvalidSamples) {
  DVPackSet ps;
  DV_InitPackSet(&ps, 0, false);
  std::vector<uint8_t> f(120000);
  DV_BuildFrameSkeleton(&ps, f.data());
  auto put = [&](int n, int v) {
    int d, b, j;
    DVAudio_SamplePlace(false, n, &d, &b, &j);
    // Audio blocks start at byte 480 of a sequence, 1280 bytes apart, and samples are stored high
    // byte first.
    uint8_t* p = f.data() + d * DV_SEQUENCE_BYTES + 480 + 1280 * b + 8 + 2 * j;
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
  };
  for (int n = 0; n < 1600; ++n) put(n, n * 10);
  put(0, 0x8000);
  put(500, 0x8000);
  std::vector<short> out(1600);
  DVAudio_Extract16Mono(f.data(), false, out.data(), 1600);
  // Sample 0 has no predecessor and copies its successor, 10; sample 500 becomes (4990 + 5010) / 2
  // = 5000.
  EXPECT_EQ(10, out[0]);
  EXPECT_EQ(5000, out[500]);
  EXPECT_EQ(15990, out[1599]);
}

TEST(DVAudio, AauxSourcesAndStreamDescriptions) {
  DVPackSet ps;
  DV_InitPackSet(&ps, 0, true);
  ps.flags = 1;
  std::vector<uint8_t> f(144000);
  DV_BuildFrameSkeleton(&ps, f.data());
  uint32_t a = 0, b = 0;
  EXPECT_EQ(S_OK, DVAudio_ReadAauxSources(f.data(), &a, &b));
  EXPECT_EQ(0xC0C01F40u, a);
  f[0] = 0x3F;
  EXPECT_EQ(DV_E_NOTDIF, DVAudio_ReadAauxSources(f.data(), &a, &b));
  // The header byte is restored first, so that the next result comes from the audio damage alone.
  f[0] = 0x1F;
  DV_AudioBlock(f.data() + 6 * DV_SEQUENCE_BYTES, 3)[3] = 0xFF;  // second area's first pack gone
  DV_AudioBlock(f.data() + 7 * DV_SEQUENCE_BYTES, 0)[1] = 0x00;  // and the next ID damaged
  EXPECT_EQ(S_FALSE, DVAudio_ReadAauxSources(f.data(), nullptr, &b));
  uint32_t found = 0;
  std::vector<uint8_t> empty(144000, 0xFF);
  EXPECT_EQ(DV_E_NOTFOUND, DVAudio_FindAauxSourceInArea(empty.data(), true, 1, &found));
  // The default source pack is delivered even when the search reports failure.
  EXPECT_EQ(0xC0C01F40u, found);

  // 16-bit stereo split over the two areas: one stream of two channels.
  const uint32_t split1 = 0xC0C00040 | 0x00200000, split2 = split1 | 0x100;
  EXPECT_EQ(1, DVAudio_StreamCount(split1, split2));
  DVAudioFormat fmt;
  int written = 0;
  ASSERT_EQ(S_OK, DVAudio_DescribeStream(split1, split2, 0, &fmt, sizeof(fmt), &written));
  EXPECT_EQ(34, written);
  EXPECT_EQ(0xFFCA, fmt.wfx.wFormatTag);
  EXPECT_EQ(2, fmt.wfx.nChannels);
  // 720 is 9 audio blocks of 80 bytes, so two areas of 6 sequences give 8640 bytes per frame, and
  // 25 frames give the byte rate.
  EXPECT_EQ(2 * 720 * 6, fmt.wfx.nBlockAlign);
  EXPECT_EQ(2u * 720 * 6 * 25, fmt.wfx.nAvgBytesPerSec);
  EXPECT_EQ(DV_LAYOUT_SPLIT_STEREO, fmt.layout);
  EXPECT_EQ(48000u, fmt.wfx.nSamplesPerSec);
  EXPECT_EQ(16, fmt.wfx.wBitsPerSample);
  EXPECT_EQ(1896, fmt.minSamples);
  EXPECT_EQ(E_INVALIDARG, DVAudio_DescribeStream(split1, split2, 1, &fmt, sizeof(fmt), &written));
  EXPECT_EQ(E_POINTER, DVAudio_DescribeStream(split1, split2, 0, nullptr, 0, nullptr));
  // 12-bit 32 kHz, two mono channels in the first area (layout 0x01002200).
  const uint32_t twelve = 0x01002200 | 0xD0000000 | 0x00C00000;
  EXPECT_EQ(2, DVAudio_ChannelsInArea(twelve));
  // A short buffer is no error: the description is cut to 10 bytes and that size reported. The
  // full call must follow before fields are checked.
  ASSERT_EQ(S_OK, DVAudio_DescribeStream(twelve, 0, 1, &fmt, 10, &written));
  EXPECT_EQ(10, written);
  ASSERT_EQ(S_OK, DVAudio_DescribeStream(twelve, 0, 1, &fmt, sizeof(fmt), &written));
  EXPECT_EQ(DV_LAYOUT_FIRST_AREA | DV_LAYOUT_PAIR_SECOND, fmt.layout);
  EXPECT_EQ(12, fmt.wfx.wBitsPerSample);
  EXPECT_EQ(32000u, fmt.wfx.nSamplesPerSec);
  EXPECT_EQ(5, fmt.sequencesPerArea);
}

}  // namespace
