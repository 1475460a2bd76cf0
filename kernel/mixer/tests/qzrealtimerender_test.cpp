// The real-time render source: it keeps exactly the frames of its time range
// from the blocks the clock hands over, gives them to the reader in order,
// and tells the reader the end only once everything was taken.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/mixer/qzrealtimerender.h"
#include "kernel/transport/qztransportclock.h"

namespace {

constexpr int64_t kSecond = 10000000;

// A block whose frame f holds the timeline sample it plays at on both channels.
std::vector<float> BlockAt(int64_t timeline, uint32_t frames) {
  std::vector<float> block(size_t(frames) * QZTRANSPORT_CHANNELS);
  for (uint32_t f = 0; f < frames; ++f) block[2 * f] = block[2 * f + 1] = float(timeline + f);
  return block;
}

std::vector<float> ReadAll(QzRealTimeRenderSource* source) {
  std::vector<float> all, chunk(2 * 300);
  for (;;) {
    uint32_t got = 0;
    const HRESULT hr = source->Read(chunk.data(), 300, &got, 0);
    if (hr == S_FALSE || FAILED(hr) || got == 0) break;
    all.insert(all.end(), chunk.begin(), chunk.begin() + 2 * got);
  }
  return all;
}

TEST(QzRealTimeRender, TheSourceKeepsTheFramesOfItsRangeInOrder) {
  struct Case {
    const char* name;
    int64_t start, length;         // the render's range (time)
    std::vector<int64_t> blocks;   // the timeline sample of each handed block of 480 frames
    int64_t first, count;          // the samples kept
  };
  const int64_t s = QZTRANSPORT_RATE;  // samples in a second
  const Case cases[] = {
      {"from the start", 0, kSecond / 100, {0, 480, 960}, 0, 480},
      {"a range inside the blocks", kSecond / 200, kSecond / 100, {0, 480, 960}, 240, 480},
      {"count-in frames before the start", 0, -1, {-480, 0, 480}, 0, 960},
      {"no end", kSecond, -1, {s - 480, s, s + 480}, s, 960},
      {"blocks outside the range", 2 * kSecond, kSecond / 100, {0, 480, 3 * s}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzRealTimeRenderSource* source = nullptr;
    ASSERT_EQ(S_OK, QzRealTimeRender_Begin(c.start, c.length, &source));
    EXPECT_TRUE(QzRealTimeRender_IsActive());
    for (int64_t at : c.blocks) {
      const std::vector<float> block = BlockAt(at, 480);
      QzRealTimeRender_OnBlock(block.data(), 480, QZTRANSPORT_CHANNELS, at);
    }
    EXPECT_EQ(c.count, source->GetCapturedFrames());
    ASSERT_EQ(S_OK, QzRealTimeRender_End());
    EXPECT_FALSE(QzRealTimeRender_IsActive());
    const std::vector<float> kept = ReadAll(source);
    ASSERT_EQ(size_t(c.count) * 2, kept.size());
    for (int64_t f = 0; f < c.count; ++f) ASSERT_EQ(float(c.first + f), kept[size_t(2 * f)]) << "frame " << f;
    uint32_t got = 7;
    float frame[2];
    EXPECT_EQ(S_FALSE, source->Read(frame, 1, &got, 0)) << "the end once everything was taken";
    EXPECT_EQ(0u, got);
    source->Release();
  }
}

TEST(QzRealTimeRender, OneRenderAtATimeAndNothingIsKeptOutsideOne) {
  QzRealTimeRenderSource* source = nullptr;
  EXPECT_EQ(E_POINTER, QzRealTimeRender_Begin(0, -1, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzRealTimeRender_Begin(-1, -1, &source));
  EXPECT_EQ(S_FALSE, QzRealTimeRender_End());
  const std::vector<float> block = BlockAt(0, 480);
  QzRealTimeRender_OnBlock(block.data(), 480, QZTRANSPORT_CHANNELS, 0);  // no render: dropped
  ASSERT_EQ(S_OK, QzRealTimeRender_Begin(0, -1, &source));
  QzRealTimeRenderSource* second = nullptr;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_BUSY), QzRealTimeRender_Begin(0, -1, &second));
  EXPECT_EQ(nullptr, second);
  EXPECT_EQ(0, source->GetCapturedFrames());
  // A reader waiting for frames hears of none while none come.
  uint32_t got = 9;
  float frame[2];
  EXPECT_EQ(S_OK, source->Read(frame, 1, &got, 10));
  EXPECT_EQ(0u, got);
  QzRealTimeRender_OnBlock(block.data(), 480, 1, 0);  // not the clock's channel count: dropped
  EXPECT_EQ(0, source->GetCapturedFrames());
  EXPECT_EQ(S_OK, QzRealTimeRender_End());
  source->Release();
}

}  // namespace
