// Rendering ahead of the mix: each track's chunks are rendered in order,
// once, by whichever thread holds the track; the mixer reads each chunk once
// it is there; the workers stay within the look-ahead; a mixer that may leave
// late chunks out never reads a half-rendered one and the workers skip what
// it has passed; a restart renders from the new place.
#include "audio/engine/graph/renderahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "framework/engineprefs.h"

namespace {

constexpr int32_t kRenderAheadChunk = STREAMWORKERS_CHUNK;
constexpr uint32_t kRenderAheadRate = 48000;
constexpr int32_t kTracks = 5;
constexpr int32_t kSlots = 4;
constexpr int32_t kWords = 64;  // written per chunk into the slot
constexpr DWORD kRenderAheadWatchdogMs = 20000;

// What the workers render: each slot holds the chunk's position in every
// word; each track remembers the last position rendered, to check the order.
struct Tracks {
  std::vector<std::vector<std::vector<int64_t>>> slots;  // track, slot, word
  std::vector<int64_t> last;
  std::atomic<int32_t> outOfOrder{0};
  std::atomic<int32_t> renders{0};
  Tracks() : slots(kTracks, std::vector<std::vector<int64_t>>(kSlots, std::vector<int64_t>(kWords, -1))),
             last(kTracks, INT64_MIN) {}
};

HRESULT RenderInto(void* context, int32_t track, const RenderAheadPlace& place, int32_t slot, bool, ConverterPool*) {
  auto* t = static_cast<Tracks*>(context);
  const int64_t position = place.position;
  // A render that does not follow the last one is allowed only forwards.
  if (position <= t->last[size_t(track)]) ++t->outOfOrder;
  t->last[size_t(track)] = position;
  std::vector<int64_t>& words = t->slots[size_t(track)][size_t(slot)];
  for (int64_t& w : words) {
    w = position;
    if ((position / kRenderAheadChunk + w) % 7 == 0) SwitchToThread();  // let another thread in half-way
  }
  ++t->renders;
  return S_OK;
}

struct PoolGuard {
  StreamWorkerPool* pool = nullptr;
  ~PoolGuard() { StreamWorkerPool_Destroy(&pool); }
};

bool WaitFor(const RenderAhead& ahead, int64_t chunks) {
  for (DWORD waited = 0; waited < kRenderAheadWatchdogMs; ++waited) {
    bool all = true;
    for (int32_t t = 0; t < kTracks; ++t) all = all && ahead.RenderedTo(t) >= chunks;
    if (all) return true;
    Sleep(1);
  }
  return false;
}

TEST(RenderAheadTest, EachTracksChunksAreRenderedInOrderOnceAndReadWhole) {
  struct Case {
    int32_t workers;
    bool lateAllowed;
    uint32_t seed;
  };
  const Case cases[] = {{1, false, 3}, {2, false, 17}, {5, false, 29}, {9, false, 41}, {3, true, 57}, {9, true, 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, late " << c.lateAllowed << ", seed " << c.seed);
    PoolGuard pool;
    ASSERT_EQ(S_OK, StreamWorkerPool_Create(c.workers, &pool.pool));
    Tracks tracks;
    RenderAhead ahead(kTracks, kSlots, &RenderInto, &tracks);
    std::minstd_rand random(c.seed);
    const int64_t start = 1000;
    ahead.Start(pool.pool, start, kRenderAheadRate);
    constexpr int64_t kChunks = 300;
    int32_t leftOut = 0;
    for (int64_t chunk = 0; chunk < kChunks; ++chunk) {
      for (int32_t t = 0; t < kTracks; ++t) {
        bool available = false;
        int32_t slot = -1;
        const bool late = c.lateAllowed && chunk > 0;
        ASSERT_EQ(S_OK, ahead.Acquire(t, chunk, late, true, nullptr, &available, &slot));
        ASSERT_EQ(chunk % kSlots, slot);
        if (!available) {
          ASSERT_TRUE(late) << "chunk " << chunk << " track " << t;
          ++leftOut;
          continue;
        }
        for (int64_t w : tracks.slots[size_t(t)][size_t(slot)])
          ASSERT_EQ(start + chunk * kRenderAheadChunk, w) << "chunk " << chunk << " track " << t;
      }
      // Workers never render beyond the look-ahead of the chunk being read.
      for (int32_t t = 0; t < kTracks; ++t) ASSERT_LE(ahead.RenderedTo(t), chunk + kSlots - 1);
      ahead.Consumed(pool.pool, chunk);
      if (random() % 4 == 0) Sleep(random() % 2);
    }
    ahead.Stop(pool.pool);
    EXPECT_EQ(0, tracks.outOfOrder.load());
    if (!c.lateAllowed) {
      EXPECT_EQ(0, leftOut);
      // Each chunk rendered once: those read and at most the look-ahead beyond them.
      EXPECT_GE(tracks.renders.load(), kTracks * kChunks);
      EXPECT_LE(tracks.renders.load(), kTracks * (kChunks + kSlots - 1));
    }
    // A restart renders from its own place, whatever was ahead before.
    for (int32_t t = 0; t < kTracks; ++t) tracks.last[size_t(t)] = INT64_MIN;
    ahead.Start(pool.pool, 0, kRenderAheadRate);
    if (c.workers > 1) {
      ASSERT_TRUE(WaitFor(ahead, kSlots - 1)) << "the workers did not fill the look-ahead";
    }
    for (int32_t t = 0; t < kTracks; ++t) {
      bool available = false;
      int32_t slot = -1;
      ASSERT_EQ(S_OK, ahead.Acquire(t, 0, false, true, nullptr, &available, &slot));
      ASSERT_TRUE(available);
      for (int64_t w : tracks.slots[size_t(t)][size_t(slot)]) ASSERT_EQ(0, w);
    }
    ahead.Stop(pool.pool);
    EXPECT_EQ(0, tracks.outOfOrder.load());
  }
}

// A failed render is the mixer's answer for that chunk.
TEST(RenderAheadTest, AChunksFailureIsAnsweredForThatChunk) {
  struct Failing {
    static HRESULT Render(void*, int32_t track, const RenderAheadPlace& place, int32_t, bool, ConverterPool*) {
      const int64_t position = place.position;
      return track == 1 && position == 2 * kRenderAheadChunk ? E_ACCESSDENIED : S_OK;
    }
  };
  for (int32_t workers : {1, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    PoolGuard pool;
    ASSERT_EQ(S_OK, StreamWorkerPool_Create(workers, &pool.pool));
    RenderAhead ahead(2, kSlots, &Failing::Render, nullptr);
    ahead.Start(pool.pool, 0, kRenderAheadRate);
    for (int64_t chunk = 0; chunk < 4; ++chunk)
      for (int32_t t = 0; t < 2; ++t) {
        bool available = false;
        int32_t slot = 0;
        EXPECT_EQ(t == 1 && chunk == 2 ? E_ACCESSDENIED : S_OK,
                  ahead.Acquire(t, chunk, false, true, nullptr, &available, &slot))
            << "chunk " << chunk << " track " << t;
        if (t == 1) ahead.Consumed(pool.pool, chunk);
      }
    ahead.Stop(pool.pool);
  }
}

// The engine mixer's workers fill the look-ahead beyond the chunk in hand and
// no further, and a jump renders ahead from the new place; rendered to a file
// the mix is the same with any worker count.
TEST(RenderAheadTest, TheMixersWorkersFillTheLookAheadAndAJumpStartsItAtTheNewPlace) {
  constexpr uint32_t kRenderAheadRate = 48000;
  FakeAudioStream a(10 * kRenderAheadRate, kRenderAheadRate, 2), b(10 * kRenderAheadRate, kRenderAheadRate, 2);
  DiskReader* reader = nullptr;
  DiskReaderSettings settings;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  MixPlan plan;
  plan.format = MixPlan_Format(kRenderAheadRate);
  plan.tracks = {MixPlanTrack_Default(), MixPlanTrack_Default()};
  plan.tracks[0].events = {MixPlanEvent_Make(&a, 0, 10 * kRenderAheadRate)};
  plan.tracks[1].events = {MixPlanEvent_Make(&b, 1000, 9 * kRenderAheadRate)};
  const int64_t jumpTo = 5 * kRenderAheadRate + 321;
  std::vector<std::vector<float>> mixes;
  const int32_t savedPrebuffer = g_enginePrefs.trackRenderPrebuffer;
  // Prebuffers below, at and above the look-ahead (0.25 s + the output's latency: 9 chunks).
  const struct {
    int32_t workers;
    int32_t prebuffer;  // samples
  } cases[] = {{1, 32768}, {4, 0}, {4, 9 * kRenderAheadChunk}, {4, 32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, prebuffer " << c.prebuffer);
    g_enginePrefs.trackRenderPrebuffer = c.prebuffer;
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, c.workers, &mixer));
    const int64_t steady = c.workers > 1 ? int64_t(mixer->LookAheadChunks()) : 0;
    // A start renders the larger of the prebuffer and the look-ahead; the
    // workers then stay the look-ahead ahead of the chunk in hand.
    const int64_t first = std::max<int64_t>(steady, (c.prebuffer + kRenderAheadChunk - 1) / kRenderAheadChunk);
    if (c.workers > 1) EXPECT_EQ(first, mixer->PrebufferChunks());
    int64_t inHand = 0;
    const auto full = [&] { return c.workers > 1 ? std::max(steady, first - 1 - inHand) * kRenderAheadChunk : 0; };
    // Nothing is rendered ahead without worker threads.
    if (c.workers > 1) EXPECT_GE(mixer->LookAheadChunks(), 2);
    else EXPECT_EQ(0, mixer->LookAheadChunks());
    auto settled = [&] {
      for (DWORD waited = 0; waited < kRenderAheadWatchdogMs; ++waited) {
        if (mixer->FramesRenderedAhead(0) == full() && mixer->FramesRenderedAhead(1) == full()) return true;
        Sleep(1);
      }
      return false;
    };
    std::vector<float> mix;
    std::vector<float> block(2 * 1000);
    for (int64_t at = 0; at < 3 * kRenderAheadChunk; at += 1000) {
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, block.data(), 1000, 2));
      mix.insert(mix.end(), block.begin(), block.end());
      inHand = (at + 999) / kRenderAheadChunk;
      ASSERT_TRUE(settled()) << "at " << at << ": " << mixer->FramesRenderedAhead(0) << " ahead";
    }
    ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, jumpTo, block.data(), 1000, 2));
    mix.insert(mix.end(), block.begin(), block.end());
    inHand = 0;
    ASSERT_TRUE(settled()) << "after the jump";
    Sleep(20);
    EXPECT_EQ(full(), mixer->FramesRenderedAhead(0)) << "rendered beyond the look-ahead";
    EXPECT_EQ(full(), mixer->FramesRenderedAhead(1)) << "rendered beyond the look-ahead";
    delete mixer;
    mixes.push_back(mix);
  }
  g_enginePrefs.trackRenderPrebuffer = savedPrebuffer;
  for (size_t m = 1; m < mixes.size(); ++m) {
    ASSERT_EQ(mixes[0].size(), mixes[m].size());
    EXPECT_EQ(0, std::memcmp(mixes[0].data(), mixes[m].data(), mixes[0].size() * sizeof(float))) << "case " << m;
  }
  // The jump's block is a fresh start's at the new place: nothing of the old one is left.
  EngineMixer* fresh = nullptr;
  ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 1, &fresh));
  std::vector<float> start(2 * 1000);
  ASSERT_EQ(S_OK, fresh->Render(MIXPLAN_MASTER, jumpTo, start.data(), 1000, 2));
  delete fresh;
  EXPECT_EQ(0, std::memcmp(mixes[0].data() + mixes[0].size() - start.size(), start.data(), start.size() * sizeof(float)));
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
}

// Chunks in step with the clock's blocks: each ends where the frames played
// reach a block's end (the first block shortened by the phase), or at the
// loop's end, and the next goes on with the frames played; a track rendered
// in step is rendered only as the mixer takes its chunk, however far the
// workers render the others.
TEST(RenderAheadTest, ChunksInStepEndWithTheBlocksThroughTheLoopAndTheirTracksAreNotRenderedAhead) {
  constexpr int32_t kBlock = 480;
  // 100-ns units of a frame count (exact for multiples of 48 frames at 48 kHz).
  auto timeOf = [](int64_t frames) { return frames * 10000000 / int64_t(kRenderAheadRate); };
  struct Case {
    int64_t start;
    int32_t phase;
    int64_t loopStart, loopEnd;  // frames; equal: no loop
  };
  const Case cases[] = {{0, 0, 0, 0}, {1000, 137, 0, 0}, {0, 0, 4800, 6240}, {300, 479, 1920, 9600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", phase " << c.phase << ", loop " << c.loopStart
                                    << " to " << c.loopEnd);
    PoolGuard pool;
    ASSERT_EQ(S_OK, StreamWorkerPool_Create(4, &pool.pool));
    QzTransportLoop loop = {-1, -1, -1, -1, -1, 0, 0, 0};
    if (c.loopEnd > c.loopStart) {
      loop.loopStart = timeOf(c.loopStart);
      loop.loopLength = timeOf(c.loopEnd - c.loopStart);
      loop.active = 1;
    }
    StreamWorkerPool_SetLoop(pool.pool, &loop);
    Tracks tracks;
    RenderAhead ahead(kTracks, kSlots, &RenderInto, &tracks);
    constexpr int32_t kInStep = 2;
    ahead.SetRenderedInStep(kInStep);
    ahead.Start(pool.pool, c.start, kRenderAheadRate, true, kBlock, c.phase);
    int64_t stream = 0, position = c.start;
    for (int64_t chunk = 0; chunk < 60; ++chunk) {
      const RenderAheadPlace place = ahead.Place(chunk);
      ASSERT_EQ(stream, place.stream) << "chunk " << chunk;
      ASSERT_EQ(position, place.position) << "chunk " << chunk;
      const int64_t end = place.position + place.frames;
      const bool atLoopEnd = c.loopEnd > c.loopStart && end == c.loopEnd;
      ASSERT_TRUE(atLoopEnd || (place.stream + place.frames + c.phase) % kBlock == 0) << "chunk " << chunk;
      ASSERT_LE(place.frames, kBlock);
      // The workers have the other tracks' look-ahead, never the in-step one's.
      ASSERT_TRUE(WaitFor(ahead, 0));
      EXPECT_EQ(chunk, ahead.RenderedTo(kInStep)) << "chunk " << chunk;
      for (int32_t t = 0; t < kTracks; ++t) {
        bool available = false;
        int32_t slot = -1;
        ASSERT_EQ(S_OK, ahead.Acquire(t, chunk, false, true, nullptr, &available, &slot));
        ASSERT_TRUE(available);
        for (int64_t w : tracks.slots[size_t(t)][size_t(slot)]) ASSERT_EQ(place.position, w);
      }
      ahead.Consumed(pool.pool, chunk);
      stream += place.frames;
      position = atLoopEnd ? c.loopStart : end;
    }
    ahead.Stop(pool.pool);
  }
}

}  // namespace
