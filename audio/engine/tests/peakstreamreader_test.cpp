/*
 * Reads a fake audio stream through a real disk reader and checks how CQzAudioPeakStreamReader
 * divides it into blocks. A caller asks for frames from a position, gets at most the rest of one
 * disk block, and moves on by the count returned. One test fixes the limits of a single read, the
 * other walks the whole stream and then makes it fail.
 */
#include "audio/engine/peakstreamreader.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr int32_t kPeakStreamReaderBlockBytes = 4096;
constexpr int32_t kBlockFrames = kPeakStreamReaderBlockBytes / 4;  // 16-bit stereo

// The stream is ten whole blocks and 100 frames, 10340 in all, so the last block is a partial one.
struct Fixture {
  DiskReader* reader = nullptr;
  FakeAudioStream stream{10 * kBlockFrames + 100, 48000, 2};
  std::unique_ptr<CQzAudioPeakStreamReader> peaks;
  Fixture() {
    DiskReaderSettings s;
    s.bufferBytes = kPeakStreamReaderBlockBytes;
    s.poolMinBytes = kPeakStreamReaderBlockBytes * 32;
    s.poolLimitBytes = kPeakStreamReaderBlockBytes * 64;
    EXPECT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
    peaks.reset(PeakStreamReader_Create(reader, &stream, -1, L"C:\\media\\take.wav"));
  }
  // The peak reader goes first because it reads through the disk reader. The stream is a member
  // and so lives until after this body, past the purge.
  ~Fixture() {
    peaks.reset();
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
  }
};

// A read gives at most the rest of the disk block its first frame lies in,
// the stream's own samples, and nothing at or past the end.
TEST(PeakStreamReader, AReadEndsWithItsBlockAndTheStream) {
  Fixture f;
  ASSERT_NE(nullptr, f.peaks);
  const int64_t length = 10 * kBlockFrames + 100;
  EXPECT_EQ(length, f.peaks->Length());
  EXPECT_EQ(-1, f.peaks->StreamIndex());
  EXPECT_EQ(4, f.peaks->Format()->blockAlign);
  // The expected count is the smallest of the frames asked, the capacity, the rest of the block
  // and the rest of the stream. From frame 100 that is 1024 - 100 = 924; from frame 10280 it is
  // 60.
  const struct {
    const char* name;
    int64_t first;
    int32_t frames, capacity, expected;
  } cases[] = {
      {"a whole block", 0, kBlockFrames, kBlockFrames, kBlockFrames},
      {"inside a block: its rest", 100, 4 * kBlockFrames, 8 * kBlockFrames, kBlockFrames - 100},
      {"limited by the capacity", 3 * kBlockFrames + 10, 500, 200, 200},
      {"limited by the frames asked", 2 * kBlockFrames, 300, 4000, 300},
      {"the last partial block", 10 * kBlockFrames + 40, 1000, 1000, 60},
      {"at the end", length, 10, 10, 0},
      {"past the end", length + 5000, 10, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> out(size_t(2 * std::max(1, c.capacity)), 0x5555);
    int32_t read = -1;
    ASSERT_EQ(S_OK, f.peaks->Read(c.first, c.frames, out.data(), c.capacity, &read));
    ASSERT_EQ(c.expected, read);
    for (int32_t i = 0; i < read; ++i)
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ(FakeSample(c.first + i, ch), out[size_t(2 * i + ch)]) << "frame " << i;
    if (read < c.capacity) EXPECT_EQ(0x5555, out[size_t(2 * read)]) << "written past what was read";
  }
  wchar_t path[64];
  EXPECT_EQ(S_OK, f.peaks->SourcePath(path, 64));
  EXPECT_STREQ(L"C:\\media\\take.wav", path);
  // The path needs 18 characters with its terminator. A buffer too small gets an empty string and
  // not a cut-off path.
  EXPECT_EQ(E_UNEXPECTED, f.peaks->SourcePath(path, 5));
  EXPECT_EQ(L'\0', path[0]);
}

// Reading on block by block the whole stream gives each frame once, in
// order, with the following blocks requested ahead, and a failing stream
// passes its error on.
TEST(PeakStreamReader, ReadsOnThroughTheWholeStreamAndPassesFailuresOn) {
  Fixture f;
  ASSERT_NE(nullptr, f.peaks);
  std::vector<int16_t> out(2 * 3000);
  int64_t at = 0;
  for (int32_t read = 0; at < f.peaks->Length(); at += read) {
    ASSERT_EQ(S_OK, f.peaks->Read(at, 3000, out.data(), 3000, &read));
    // A read of 0 frames would keep `at` in place and loop forever.
    ASSERT_GT(read, 0) << "at " << at;
    for (int32_t i = 0; i < read; ++i) ASSERT_EQ(FakeSample(at + i, 1), out[size_t(2 * i + 1)]) << at + i;
  }
  EXPECT_EQ(f.peaks->Length(), at);
  EXPECT_EQ(11, f.stream.reads.load()) << "each block read once";
  f.peaks->Close();
  // Drops the blocks already read, so the next read has to go to the stream and meet its error.
  DiskReader_Purge(f.reader, nullptr);
  f.stream.failWith = E_ACCESSDENIED;
  int32_t read = -1;
  EXPECT_EQ(E_ACCESSDENIED, f.peaks->Read(0, 10, out.data(), 10, &read));
  // On failure the count is set to 0, not left at the -1 it had.
  EXPECT_EQ(0, read);
}

}  // namespace
