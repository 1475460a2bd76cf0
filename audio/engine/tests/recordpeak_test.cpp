// The peaks a take keeps while it records: checked block by block against
// minima and maxima computed here from the samples fed, through the ring's
// growth and its limit, and the peak file read back by the kernel's reader.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/recording/recordpeak.h"
#include "kernel/audio/qzaudiopeak.h"

namespace {

struct PeakCase {
  uint32_t seed;
  uint16_t channels;
  uint16_t bits;
  uint32_t ringStep;   // bytes
  size_t ringLimit;    // bytes, 0 none
  int64_t frames;      // fed in pieces of `piece` frames
  uint32_t piece;
};

// The 16-bit value of a frame's channel; 24-bit files carry it in the top bits.
int16_t Sample(uint32_t seed, int64_t frame, uint32_t channel) {
  uint32_t x = seed * 2654435761u ^ uint32_t(frame) * 40503u ^ channel * 977u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return int16_t(x & 0xFFFF);
}

std::vector<uint8_t> Samples(const PeakCase& c) {
  const uint32_t bytes = c.bits / 8;
  std::vector<uint8_t> data(size_t(c.frames) * c.channels * bytes);
  for (int64_t f = 0; f < c.frames; ++f)
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      const int32_t v = int32_t(Sample(c.seed, f, ch)) * (c.bits == 24 ? 256 : 1);
      std::memcpy(&data[(size_t(f) * c.channels + ch) * bytes], &v, bytes);  // little-endian low bytes
    }
  return data;
}

// The reference: each whole block's minimum and maximum per channel.
std::vector<int16_t> Reference(const PeakCase& c) {
  std::vector<int16_t> out;
  for (int64_t b = 0; b < c.frames / kRecordPeakFrames; ++b)
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      int16_t lo = kQzPeakEmptyMin, hi = kQzPeakEmptyMax;
      for (int64_t f = b * kRecordPeakFrames; f < (b + 1) * kRecordPeakFrames; ++f) {
        lo = std::min(lo, Sample(c.seed, f, ch));
        hi = std::max(hi, Sample(c.seed, f, ch));
      }
      out.push_back(lo);
      out.push_back(hi);
    }
  return out;
}

WAVEFORMATEX Format(const PeakCase& c) {
  WAVEFORMATEX w = {};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = c.channels;
  w.nSamplesPerSec = 48000;
  w.wBitsPerSample = c.bits;
  w.nBlockAlign = WORD(c.channels * c.bits / 8);
  w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
  return w;
}

void Feed(RecordPeak& peak, const PeakCase& c, const std::vector<uint8_t>& data) {
  const uint32_t align = c.channels * c.bits / 8u;
  for (int64_t f = 0; f < c.frames; f += c.piece) {
    const uint32_t n = uint32_t(std::min<int64_t>(c.piece, c.frames - f));
    ASSERT_EQ(S_OK, peak.AddSamples(&data[size_t(f) * align], n, f));
  }
}

std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

// Samples after a gap in the positions land at their own blocks: the block
// the gap began in keeps what came before it, the blocks inside it stay empty
// (0 and 0) and the frames received end with the last samples.
TEST(RecordPeakPositions, SamplesAfterAGapLandAtTheirPosition) {
  const PeakCase c = {7, 2, 16, kRecordPeakRingStep, 0, 10 * int64_t(kRecordPeakFrames), 300};
  RecordPeak peak;
  const WAVEFORMATEX format = Format(c);
  ASSERT_EQ(S_OK, peak.Init(&format, c.ringStep));
  const std::vector<uint8_t> data = Samples(c);
  const uint32_t align = c.channels * c.bits / 8u;
  // Fed up to the middle of block 4, then from block 7 on.
  const int64_t gapFrom = 4 * int64_t(kRecordPeakFrames) + 100, gapTo = 7 * int64_t(kRecordPeakFrames);
  for (int64_t f = 0; f < c.frames;) {
    if (f >= gapFrom && f < gapTo) f = gapTo;
    const int64_t end = std::min<int64_t>(f + c.piece, f < gapFrom ? gapFrom : c.frames);
    ASSERT_EQ(S_OK, peak.AddSamples(&data[size_t(f) * align], uint32_t(end - f), f));
    f = end;
  }
  EXPECT_EQ(c.frames, peak.FramesReceived());
  std::vector<int16_t> expected = Reference(c);
  // Block 4 holds its first 100 frames only; blocks 5 and 6 nothing.
  for (uint32_t ch = 0; ch < c.channels; ++ch) {
    int16_t lo = kQzPeakEmptyMin, hi = kQzPeakEmptyMax;
    for (int64_t f = 4 * int64_t(kRecordPeakFrames); f < gapFrom; ++f) {
      lo = std::min(lo, Sample(c.seed, f, ch));
      hi = std::max(hi, Sample(c.seed, f, ch));
    }
    expected[size_t(4 * 2 * c.channels + 2 * ch)] = lo;
    expected[size_t(4 * 2 * c.channels + 2 * ch + 1)] = hi;
    for (int b = 5; b < 7; ++b) expected[size_t(b * 2 * c.channels + 2 * ch)] = expected[size_t(b * 2 * c.channels + 2 * ch + 1)] = 0;
  }
  const int32_t blocks = int32_t(c.frames / kRecordPeakFrames);
  std::vector<int16_t> records(size_t(blocks) * 2 * c.channels);
  ASSERT_EQ(blocks, peak.GetPeaks(0, int64_t(blocks) * kRecordPeakFrames, records.data(), blocks));
  EXPECT_EQ(expected, records);
}

class RecordPeakCases : public ::testing::TestWithParam<PeakCase> {};

// With room to grow the ring keeps every block: one pixel per block answers
// that block's own minimum and maximum (4-byte records mono, 8-byte stereo),
// and the peak file holds the same entries as the kernel's reader sees them.
TEST_P(RecordPeakCases, EveryBlockIsKeptAndTheKernelReadsThePeakFile) {
  const PeakCase c = GetParam();
  SCOPED_TRACE(testing::Message() << "seed " << c.seed);
  RecordPeak peak;
  const WAVEFORMATEX format = Format(c);
  ASSERT_EQ(S_OK, peak.Init(&format, c.ringStep));
  int16_t none[4];
  EXPECT_EQ(0, peak.GetPeaks(0, kRecordPeakFrames, none, 1)) << "nothing before the first buffer";
  const std::vector<uint8_t> data = Samples(c);
  Feed(peak, c, data);
  EXPECT_EQ(c.frames, peak.FramesReceived());
  const std::vector<int16_t> expected = Reference(c);
  const int32_t blocks = int32_t(c.frames / kRecordPeakFrames);
  std::vector<int16_t> records(size_t(blocks) * 2 * c.channels);
  ASSERT_EQ(blocks, peak.GetPeaks(0, int64_t(blocks) * kRecordPeakFrames, records.data(), blocks));
  EXPECT_EQ(expected, records);

  // A pixel narrower than a block still covers the whole block.
  int16_t narrow[4];
  ASSERT_EQ(1, peak.GetPeaks(kRecordPeakFrames + 3, 5, narrow, 1));
  EXPECT_EQ(0, std::memcmp(narrow, &expected[2 * c.channels], 4 * c.channels));

  const std::wstring recorded = TempPath(L"tavro_recordpeak.wav");
  HANDLE file = CreateFileW(recorded.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(S_OK, peak.WritePeakFile(recorded.c_str(), c.frames));
  wchar_t peakPath[MAX_PATH];
  RecordPeak_PeakFilePath(recorded.c_str(), peakPath, MAX_PATH);
  uint32_t dosLocal = 0, dosUtc = 0;
  ASSERT_EQ(S_OK, QzAudioPeak_SourceStamp(recorded.c_str(), &dosLocal, &dosUtc));
  int16_t* entries = nullptr;
  uint64_t count = 0;
  ASSERT_EQ(S_OK, QzAudioPeak_ReadFile(peakPath, c.channels, uint64_t(c.frames), dosUtc, &entries, &count));
  ASSERT_EQ(expected.size(), size_t(count));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), entries));
  delete[] entries;
  DeleteFileW(peakPath);
  DeleteFileW(recorded.c_str());
}

// A ring that may not grow keeps the newest blocks: the lost ones draw the
// alternating placeholder, the kept ones their own peaks, and no peak file
// is written (the media scans the file itself).
TEST_P(RecordPeakCases, ARingThatCannotGrowKeepsTheNewestBlocksAndWritesNoPeakFile) {
  PeakCase c = GetParam();
  SCOPED_TRACE(testing::Message() << "seed " << c.seed);
  const uint32_t keep = 4;
  c.ringStep = keep * 4 * c.channels;
  c.ringLimit = c.ringStep;
  RecordPeak peak;
  const WAVEFORMATEX format = Format(c);
  ASSERT_EQ(S_OK, peak.Init(&format, c.ringStep, c.ringLimit));
  Feed(peak, c, Samples(c));
  const std::vector<int16_t> expected = Reference(c);
  const int32_t blocks = int32_t(c.frames / kRecordPeakFrames);
  ASSERT_GT(blocks, int32_t(keep));
  std::vector<int16_t> records(size_t(blocks) * 2 * c.channels);
  ASSERT_EQ(blocks, peak.GetPeaks(0, int64_t(blocks) * kRecordPeakFrames, records.data(), blocks));
  for (int32_t b = 0; b < blocks; ++b)
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
      const size_t at = (size_t(b) * c.channels + ch) * 2;
      if (b < blocks - int32_t(keep)) {
        const int16_t height = (b & 1) ? kRecordPeakLostHeight : 0;
        EXPECT_EQ(-height, records[at]) << "block " << b;
        EXPECT_EQ(height, records[at + 1]) << "block " << b;
      } else {
        EXPECT_EQ(expected[at], records[at]) << "block " << b;
        EXPECT_EQ(expected[at + 1], records[at + 1]) << "block " << b;
      }
    }
  const std::wstring recorded = TempPath(L"tavro_recordpeak_lost.wav");
  wchar_t peakPath[MAX_PATH];
  RecordPeak_PeakFilePath(recorded.c_str(), peakPath, MAX_PATH);
  DeleteFileW(peakPath);
  EXPECT_EQ(S_FALSE, peak.WritePeakFile(recorded.c_str(), c.frames));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(peakPath));
}

// A take whose waveform is not drawn while it records answers empty records.
TEST(RecordPeak, ATakeNotDrawnAnswersEmptyRecords) {
  const PeakCase c = {5, 2, 16, kRecordPeakRingStep, 0, 4 * kRecordPeakFrames, 300};
  RecordPeak peak;
  const WAVEFORMATEX format = Format(c);
  ASSERT_EQ(S_OK, peak.Init(&format));
  peak.SetDrawn(false);
  Feed(peak, c, Samples(c));
  int16_t records[4 * 4];
  ASSERT_EQ(4, peak.GetPeaks(0, 4 * kRecordPeakFrames, records, 4));
  for (int i = 0; i < 16; i += 2) {
    EXPECT_EQ(kQzPeakEmptyMin, records[i]);
    EXPECT_EQ(kQzPeakEmptyMax, records[i + 1]);
  }
}

// Over a loop only the pass being recorded is drawn: the event's blocks
// (its first pass, after the pre-roll) read the same blocks of the current
// pass, flat where the pass has not reached yet; the scaled query steps by
// the pixel's width in 100-ns units at the file's rate.
TEST(RecordPeak, ALoopDrawsThePassBeingRecorded) {
  constexpr int64_t kPreroll = 2 * kRecordPeakFrames, kLoop = 8 * kRecordPeakFrames;
  // Two whole passes and three blocks of the third.
  const PeakCase c = {9, 2, 16, kRecordPeakRingStep, 0, kPreroll + 2 * kLoop + 3 * kRecordPeakFrames, 700};
  RecordPeak peak;
  const WAVEFORMATEX format = Format(c);
  ASSERT_EQ(S_OK, peak.Init(&format));
  peak.SetLoop(kPreroll, kLoop);
  Feed(peak, c, Samples(c));
  const std::vector<int16_t> expected = Reference(c);
  constexpr int32_t kPixels = int32_t(kLoop / kRecordPeakFrames);
  std::vector<int16_t> records(size_t(kPixels) * 4);
  ASSERT_EQ(kPixels, peak.GetPeaks(kPreroll, kLoop, records.data(), kPixels));
  const int64_t passStart = (kPreroll + 2 * kLoop) / kRecordPeakFrames - kPreroll / kRecordPeakFrames;
  for (int32_t i = 0; i < kPixels; ++i) {
    const int64_t queried = kPreroll / kRecordPeakFrames + i;
    for (int k = 0; k < 4; ++k) {
      const int16_t want = queried <= 4 ? expected[size_t(passStart + queried) * 4 + k] : int16_t(0);
      EXPECT_EQ(want, records[size_t(i) * 4 + k]) << "pixel " << i;
    }
  }
  std::vector<int16_t> scaled(records.size());
  int32_t filled = 0;
  const double unitsPerBlock = kRecordPeakFrames * 1e7 / format.nSamplesPerSec;
  ASSERT_EQ(S_OK, peak.GetPeaksScaled(kPreroll, kLoop, scaled.data(), kPixels, 0, 0, unitsPerBlock, &filled));
  EXPECT_EQ(kPixels, filled);
  EXPECT_EQ(records, scaled);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordPeakCases,
                         ::testing::Values(PeakCase{1, 1, 16, 32, 0, 23 * kRecordPeakFrames + 100, 333},
                                           PeakCase{2, 2, 16, 64, 0, 17 * kRecordPeakFrames + 511, 1024},
                                           PeakCase{3, 2, 24, 48, 0, 30 * kRecordPeakFrames, 97},
                                           PeakCase{4, 1, 24, 16, 0, 12 * kRecordPeakFrames + 1, 512}));

}  // namespace
