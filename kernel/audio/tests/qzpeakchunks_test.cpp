// A peak build's pass over its stream: every chunk is read once, in order
// and one read at a time, and found with the stream's frames (a short stream
// silent at its end); progress only ever reports frames whose chunks are all
// found and can end the pass; a failing read or find ends it with its error.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "kernel/audio/qzpeakchunks.h"

namespace {

constexpr uint32_t kAlign = 4;  // 16-bit stereo

// Frame f holds the 32-bit value f + 1; past `has` frames the stream ends.
class CountingReader final : public CQzAudioPeakStreamReader {
 public:
  CountingReader(int64_t length, int64_t has) : length_(length), has_(has) {}
  HRESULT Read(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) override {
    const int32_t inFlight = ++inFlight_;
    maxInFlight_ = std::max(maxInFlight_.load(), inFlight);
    if (first != expected_.load()) outOfOrder_ = true;
    const int32_t n = int32_t(std::max<int64_t>(0, std::min<int64_t>({frames, capacity, has_ - first})));
    // A reader may hand out fewer frames than asked for: at most 1000 a call.
    const int32_t given = std::min(n, 1000);
    for (int32_t i = 0; i < given; ++i) {
      const uint32_t v = uint32_t(first + i + 1);
      std::memcpy(static_cast<uint8_t*>(destination) + size_t(i) * kAlign, &v, kAlign);
    }
    *read = given;
    expected_ = first + given;
    if (given == 0) expected_ = first + frames;  // the caller goes on past the end
    Sleep(sleepMs_);
    --inFlight_;
    return failAt_ >= 0 && first + given > failAt_ ? E_ACCESSDENIED : S_OK;
  }
  HRESULT Close() override { return S_OK; }
  const _qzwaveformat* Format() override { return nullptr; }
  int32_t StreamIndex() override { return -1; }
  int64_t Length() override { return length_; }
  HRESULT SourcePath(wchar_t*, int32_t) override { return E_NOTIMPL; }

  int64_t failAt_ = -1;
  DWORD sleepMs_ = 0;  // each read takes at least this long
  std::atomic<int32_t> maxInFlight_{0};
  std::atomic<bool> outOfOrder_{false};

 private:
  int64_t length_, has_;
  std::atomic<int32_t> inFlight_{0};
  std::atomic<int64_t> expected_{0};
};

struct Seen {
  std::mutex lock;
  std::map<int64_t, std::vector<uint32_t>> chunks;  // by first frame: the values found
  std::vector<int64_t> progress;
  std::atomic<int32_t> threads{0};
};

HRESULT RunPass(CountingReader* reader, int64_t total, int32_t chunkFrames, Seen* seen, int64_t stopAfter = -1,
            int64_t failFindAt = -1, bool holdFirstFindForASecondThread = false) {
  const DWORD caller = GetCurrentThreadId();
  std::vector<DWORD> ids;
  return QzPeakChunks_Run(
      reader, kAlign, total, chunkFrames,
      [&](const QzPeakChunk& c) {
        std::vector<uint32_t> values(size_t(c.frames));
        std::memcpy(values.data(), c.bytes, values.size() * kAlign);
        {
          std::lock_guard<std::mutex> hold(seen->lock);
          if (std::find(ids.begin(), ids.end(), GetCurrentThreadId()) == ids.end()) ids.push_back(GetCurrentThreadId());
          seen->threads = int32_t(ids.size());
          seen->chunks[c.first] = values;
        }
        // A find that takes long (bounded): the other thread, however late it
        // starts, takes the next read's turn meanwhile.
        if (holdFirstFindForASecondThread && c.first == 0)
          for (int waited = 0; seen->threads.load() < 2 && waited < 10000; ++waited) Sleep(1);
        return failFindAt >= 0 && c.first >= failFindAt ? E_FAIL : S_OK;
      },
      [&](int64_t frames) {
        EXPECT_EQ(caller, GetCurrentThreadId()) << "progress on another thread";
        std::lock_guard<std::mutex> hold(seen->lock);
        // Every chunk before the frames reported is found.
        for (int64_t first = 0; first < frames; first += chunkFrames)
          EXPECT_TRUE(seen->chunks.count(first)) << "reported " << frames << " before chunk " << first;
        seen->progress.push_back(frames);
        return stopAfter < 0 || frames < stopAfter;
      });
}

TEST(QzPeakChunks, EveryChunkIsReadOnceInOrderAndFoundWithItsFramesAShortStreamSilent) {
  const struct {
    int64_t total, has;
    int32_t chunk;
  } cases[] = {{0, 0, 4096}, {100, 100, 4096}, {4096, 4096, 4096}, {50000, 50000, 4096}, {50000, 31000, 4096},
               {65537, 65537, 8192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " frames (" << c.has << " there), chunks of " << c.chunk);
    CountingReader reader(c.total, c.has);
    Seen seen;
    ASSERT_EQ(S_OK, RunPass(&reader, c.total, c.chunk, &seen));
    EXPECT_LE(reader.maxInFlight_.load(), 1) << "two reads at once";
    EXPECT_FALSE(reader.outOfOrder_.load()) << "reads out of order";
    EXPECT_EQ(size_t((c.total + c.chunk - 1) / c.chunk), seen.chunks.size());
    for (const auto& [first, values] : seen.chunks) {
      ASSERT_EQ(size_t(std::min<int64_t>(c.chunk, c.total - first)), values.size()) << first;
      for (size_t i = 0; i < values.size(); ++i) {
        const int64_t frame = first + int64_t(i);
        ASSERT_EQ(frame < c.has ? uint32_t(frame + 1) : 0u, values[i]) << "frame " << frame;
      }
    }
    ASSERT_TRUE(std::is_sorted(seen.progress.begin(), seen.progress.end()));
    if (c.total > 0) EXPECT_EQ(c.total, seen.progress.back());
  }
  // A first find that lasts until the pass's own thread has found a chunk:
  // the chunks are shared between the two threads.
  CountingReader slow(40000, 40000);
  slow.sleepMs_ = 1;
  Seen seen;
  ASSERT_EQ(S_OK, RunPass(&slow, 40000, 1000, &seen, -1, -1, true));
  EXPECT_EQ(2, seen.threads.load());
  EXPECT_EQ(1, slow.maxInFlight_.load());
}

TEST(QzPeakChunks, AFailingReadOrFindOrAStopEndsThePassAndNothingPastItIsReported) {
  constexpr int64_t kTotal = 200000;
  constexpr int32_t kChunk = 4096;
  {
    CountingReader reader(kTotal, kTotal);
    reader.failAt_ = 50000;
    Seen seen;
    EXPECT_EQ(E_ACCESSDENIED, RunPass(&reader, kTotal, kChunk, &seen));
    for (const auto& chunk : seen.chunks) EXPECT_LT(chunk.first, 50000) << "found after the failing read";
    if (!seen.progress.empty()) EXPECT_LE(seen.progress.back(), 50000);
  }
  {
    CountingReader reader(kTotal, kTotal);
    Seen seen;
    EXPECT_EQ(E_FAIL, RunPass(&reader, kTotal, kChunk, &seen, -1, 20 * kChunk));
    if (!seen.progress.empty()) EXPECT_LE(seen.progress.back(), 20 * kChunk) << "reported past the failed chunk";
  }
  {
    CountingReader reader(kTotal, kTotal);
    Seen seen;
    EXPECT_EQ(S_FALSE, RunPass(&reader, kTotal, kChunk, &seen, 10 * kChunk));
    ASSERT_FALSE(seen.progress.empty());
    EXPECT_GE(seen.progress.back(), 10 * kChunk);
    EXPECT_EQ(1, std::count_if(seen.progress.begin(), seen.progress.end(), [](int64_t f) { return f >= 10 * kChunk; }))
        << "progress asked again after it answered stop";
  }
}

}  // namespace
