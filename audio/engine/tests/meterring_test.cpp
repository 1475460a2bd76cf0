// The mix's meter readings of one destination: a reading is the loudest
// block of the last 1/20 s before its time, of the run played last (blocks
// the mix wrote ahead of the time, and those of a pass before a jump back,
// are passed over); a clear forgets everything; and readers on other
// threads never see half of an entry the writer is overwriting.
#include "audio/engine/signal/meterring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kMeterRingRate = 48000;
constexpr int64_t kMeterRingSecond = 10000000;
constexpr int64_t kWindow = kMeterRingRate / METERRING_WINDOW_DIVISOR;  // 2400 frames

int64_t TimeOf(int64_t frame, uint32_t rate = kMeterRingRate) { return frame * kMeterRingSecond / rate; }

// A stereo chunk of `frames` frames, silent but for one frame at `loudAt` of the given levels.
std::vector<float> Chunk(int32_t frames, int32_t loudAt, float left, float right) {
  std::vector<float> s(size_t(2) * frames, 0.0f);
  if (loudAt >= 0) {
    s[size_t(2) * loudAt] = -left;  // the peak is the magnitude
    s[size_t(2) * loudAt + 1] = right;
  }
  return s;
}

TEST(MeterRingTest, AReadingIsTheLoudestBlockOfTheWindowBeforeItsTime) {
  MeterRing ring;
  MeterRingReading r;
  EXPECT_FALSE(ring.ReadAt(0, &r)) << "nothing posted";
  EXPECT_FALSE(ring.HasEntries());
  // Frames 0..8191 with one loud frame: 0.5/0.25 at 1000, 0.75/0.125 at 5000.
  std::vector<float> chunk(size_t(2) * 8192, 0.0f);
  chunk[2 * 1000] = 0.5f, chunk[2 * 1000 + 1] = -0.25f;
  chunk[2 * 5000] = 0.75f, chunk[2 * 5000 + 1] = 0.125f;
  ring.PostChunk(0, chunk.data(), 8192, 1, chunk.size(), kMeterRingRate);
  EXPECT_TRUE(ring.HasEntries());
  EXPECT_EQ(kMeterRingRate, ring.Rate());
  const struct {
    const char* name;
    int64_t frame;
    bool found;
    float left, right;
  } cases[] = {
      {"the block of the loud frame", 1000, true, 0.5f, 0.25f},
      {"the window reaches back 1/20 s", 1000 + kWindow - 1, true, 0.5f, 0.25f},
      {"blocks before the window are left out", 4000, true, 0.0f, 0.0f},
      {"the second peak", 5100, true, 0.75f, 0.125f},
      {"the window's first frame is the loud block's last", 1023 + kWindow, true, 0.5f, 0.25f},
      {"one frame on, that block is out", 1024 + kWindow, true, 0.0f, 0.0f},
      {"the last frame mixed", 8191, true, 0.0f, 0.0f},
      {"past what was mixed, the window still covers the end", 8191 + kWindow / 2, true, 0.0f, 0.0f},
      {"far past what was mixed", 8192 + kWindow + 10, false, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.found, ring.ReadAt(TimeOf(c.frame), &r));
    if (!c.found) continue;
    EXPECT_EQ(1, r.pairs);
    EXPECT_EQ(c.left, r.peaks[0]);
    EXPECT_EQ(c.right, r.peaks[1]);
  }
  // The newest reading, wherever it lies.
  ASSERT_TRUE(ring.ReadAt(-1, &r));
  EXPECT_EQ(0.0f, r.peaks[0]);
  ring.Clear();
  EXPECT_FALSE(ring.HasEntries());
  EXPECT_FALSE(ring.ReadAt(TimeOf(1000), &r)) << "cleared";
  EXPECT_FALSE(ring.ReadAt(-1, &r));
}

TEST(MeterRingTest, ThreePairsAndFullScaleLightTheClipFlags) {
  MeterRing ring;
  // Three pairs one after the other, each its own levels.
  const size_t stride = 2 * METERRING_BLOCK;
  std::vector<float> pairs(3 * stride, 0.0f);
  const float levels[6] = {1.0f, 0.5f, 0.25f, 1.5f, 0.125f, 0.999f};
  for (int p = 0; p < 3; ++p)
    for (int c = 0; c < 2; ++c) pairs[p * stride + 2 * 7 + c] = levels[2 * p + c];
  ring.PostChunk(0, pairs.data(), METERRING_BLOCK, 3, stride, kMeterRingRate);
  MeterRingReading r;
  ASSERT_TRUE(ring.ReadAt(TimeOf(100), &r));
  EXPECT_EQ(3, r.pairs);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(levels[c], r.peaks[c]) << "channel " << c;
    EXPECT_EQ(levels[c] >= 1.0f, r.clips[c] != 0) << "channel " << c;
  }
  // A silent chunk (no samples) posts zeros.
  ring.PostChunk(METERRING_BLOCK, nullptr, METERRING_BLOCK, 3, stride, kMeterRingRate);
  ASSERT_TRUE(ring.ReadAt(TimeOf(METERRING_BLOCK + kWindow), &r));
  for (int c = 0; c < 6; ++c) EXPECT_EQ(0.0f, r.peaks[c]);
}

// Played ahead of the time, looped back, or jumped: the reading is the run
// the time lies in, never a pass from before the jump over the same frames.
TEST(MeterRingTest, TheRunPlayedLastAnswersAfterAJumpBack) {
  MeterRing ring;
  constexpr int32_t kChunk = 4096;
  // First pass over frames 0..12287 at 0.25, then back to 0 at 0.75 for one chunk.
  for (int32_t c = 0; c < 3; ++c) {
    const std::vector<float> s = Chunk(kChunk, 10, 0.25f, 0.25f);
    ring.PostChunk(int64_t(c) * kChunk, s.data(), kChunk, 1, s.size(), kMeterRingRate);
  }
  MeterRingReading r;
  ASSERT_TRUE(ring.ReadAt(TimeOf(kChunk + 100), &r));
  EXPECT_EQ(0.25f, r.peaks[0]);
  const std::vector<float> again = Chunk(kChunk, 10, 0.75f, 0.75f);
  ring.PostChunk(0, again.data(), kChunk, 1, again.size(), kMeterRingRate);
  ASSERT_TRUE(ring.ReadAt(TimeOf(100), &r));
  EXPECT_EQ(0.75f, r.peaks[0]) << "the pass after the jump";
  // A time the new pass has not reached still finds the pass before (the play
  // position never runs ahead of the mix).
  ASSERT_TRUE(ring.ReadAt(TimeOf(2 * kChunk + 100), &r));
  EXPECT_EQ(0.25f, r.peaks[0]);
  // The mix runs a chunk ahead of the play position: its blocks beyond the time are passed over.
  const std::vector<float> ahead = Chunk(kChunk, 10, 1.0f, 1.0f);
  ring.PostChunk(kChunk, ahead.data(), kChunk, 1, ahead.size(), kMeterRingRate);
  ASSERT_TRUE(ring.ReadAt(TimeOf(kChunk - 1), &r));
  EXPECT_EQ(0.0f, r.peaks[0]) << "the blocks of the window before the loud one ahead";
}

// One writer posts entries whose every field names the post; readers on two
// other threads read at times where exactly one entry answers (a window of
// one frame at 20 Hz) and check that each reading is one post whole.
TEST(MeterRingStress, ReadersOnOtherThreadsNeverSeeATornReading) {
  constexpr uint32_t kSlowRate = METERRING_WINDOW_DIVISOR;  // a window of one frame
  constexpr uint64_t kPosts = 400000;
  constexpr uint64_t kReadings = 300000;
  // Posts are numbered within whole laps of the ring, so that a float holds the number exactly.
  constexpr uint64_t kLaps = uint64_t(METERRING_ENTRIES) * 4096;
  MeterRing ring;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> readings{0}, torn{0};
  auto reader = [&](uint32_t seed) {
    uint32_t x = seed;
    while (!done.load()) {
      x = x * 1664525u + 1013904223u;
      const int64_t slot = int64_t(x >> 8) % METERRING_ENTRIES;
      // Never a block's first frame, which the block before also reaches.
      const int64_t frame = slot * METERRING_BLOCK + 1 + int64_t(x % (METERRING_BLOCK - 1));
      MeterRingReading r;
      if (!ring.ReadAt(TimeOf(frame, kSlowRate) + 1, &r)) continue;
      ++readings;
      const double post = double(r.peaks[0]) / 8.0;
      bool whole = r.pairs == METERRING_PAIRS && post == double(int64_t(post)) &&
                   int64_t(post) % METERRING_ENTRIES == slot;
      for (int c = 1; c < METERRING_CHANNELS; ++c) whole = whole && r.peaks[c] == r.peaks[0] + float(c);
      if (!whole) ++torn;
    }
  };
  std::thread a(reader, 17u), b(reader, 29u);
  // The writer goes on past its posts until the readers have read a good many.
  float peaks[METERRING_CHANNELS];
  for (uint64_t i = 0; i < kPosts || readings.load() < kReadings; ++i) {
    for (int c = 0; c < METERRING_CHANNELS; ++c) peaks[c] = float((i % kLaps) * 8 + uint64_t(c));
    ring.Post(int64_t(i % METERRING_ENTRIES) * METERRING_BLOCK, METERRING_BLOCK, peaks, METERRING_PAIRS, kSlowRate);
  }
  done = true;
  a.join();
  b.join();
  EXPECT_GT(readings.load(), 0u);
  EXPECT_EQ(0u, torn.load()) << "of " << readings.load() << " readings";
}

}  // namespace

namespace {

// A sine whose period (64 frames) divides the ring's blocks, so every block
// holds whole periods: its mean square is exactly A^2/2 and its mean
// magnitude A cot(pi/64)/32 (the mean of |sin| over the period's 64 samples).
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSinePeriod = 64;
double Sine(int64_t frame, double amplitude) { return amplitude * std::sin(2.0 * kPi * double(frame) / kSinePeriod); }
double SineMeanMagnitude(double amplitude) { return amplitude / std::tan(kPi / kSinePeriod) / 32.0; }

// Every meter mode reads its level from the blocks the mix posted: a sine
// of 0.5 on the left and a square of 0.25 on the right (a second of each),
// then a second of silence, read while they play and after.
TEST(MeterRingModeTest, EachModeReadsTheLevelOfKnownTones) {
  constexpr int64_t kTone = kMeterRingRate;
  constexpr double kSine = 0.5, kSquare = 0.25;
  std::vector<float> mix(size_t(2) * 2 * kTone, 0.0f);
  for (int64_t n = 0; n < kTone; ++n) {
    mix[size_t(2 * n)] = float(Sine(n, kSine));
    mix[size_t(2 * n + 1)] = (n / 7) % 2 ? float(kSquare) : float(-kSquare);
  }
  MeterRing ring;
  // Posted in chunks of the mixer's size, as the mix posts them.
  for (int64_t at = 0; at < 2 * kTone; at += 2048)
    ring.PostChunk(at, mix.data() + 2 * at, int32_t(std::min<int64_t>(2048, 2 * kTone - at)), 1, 0, kMeterRingRate);
  // A VU reading covers the 300 ms before its frame, weighing each block it
  // touches by its frames.
  const int64_t vuWindow = int64_t(kMeterRingRate) * METERRING_VU_WINDOW_MS / 1000;
  const auto toneShare = [&](int64_t frame) {
    const int64_t first = (frame - vuWindow) / METERRING_BLOCK * METERRING_BLOCK;  // first block touched
    const int64_t end = (frame / METERRING_BLOCK + 1) * METERRING_BLOCK;
    return double(std::clamp<int64_t>(kTone - first, 0, end - first)) / double(end - first);
  };
  const struct {
    const char* name;
    int32_t rmsMode, vuType;
    int64_t frame;
    double left, right;  // the levels expected
  } cases[] = {
      {"peak meters read the tones' peaks", 1, 0, kMeterRingRate / 2, kSine, kSquare},
      {"peak meters whatever the RMS flag", 0, 0, kMeterRingRate / 2, kSine, kSquare},
      {"RMS VU meters read the root mean square", 1, 1, kMeterRingRate / 2, kSine / std::sqrt(2.0), kSquare},
      {"any VU type other than 0 is a VU meter", 1, 2, kMeterRingRate / 2, kSine / std::sqrt(2.0), kSquare},
      {"average VU meters read the mean magnitude", 0, 1, kMeterRingRate / 2, SineMeanMagnitude(kSine), kSquare},
      {"60 ms after the tones a peak meter reads silence", 1, 0, kTone + 2880, 0.0, 0.0},
      {"while an RMS VU meter still holds part of them", 1, 1, kTone + 2880,
       kSine / std::sqrt(2.0) * std::sqrt(toneShare(kTone + 2880)), kSquare * std::sqrt(toneShare(kTone + 2880))},
      {"and an average one its share of the mean", 0, 1, kTone + 2880,
       SineMeanMagnitude(kSine) * toneShare(kTone + 2880), kSquare * toneShare(kTone + 2880)},
      {"400 ms after the tones a VU meter reads silence too", 1, 1, kTone + 19200, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeterMode mode = MeterMode_Of(c.rmsMode, c.vuType);
    MeterRingReading r;
    ASSERT_TRUE(ring.ReadAt(TimeOf(c.frame), &r, mode));
    ASSERT_EQ(1, r.pairs);
    EXPECT_NEAR(c.left, r.levels[0], 2e-6);
    EXPECT_NEAR(c.right, r.levels[1], 2e-6);
    // The peaks (and clip flags) are those of the blocks the mode's window covers.
    const int64_t window = mode == MeterMode::kPeak ? kWindow : vuWindow;
    const bool heard = c.frame - window < kTone;
    EXPECT_NEAR(heard ? kSine : 0.0, r.peaks[0], 1e-6);
    EXPECT_NEAR(heard ? kSquare : 0.0, r.peaks[1], 1e-6);
    EXPECT_EQ(0, r.clips[0] + r.clips[1]);
  }
}

}  // namespace
