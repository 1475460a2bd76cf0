// The read-ahead's window around the play position, its priorities, what its
// tracks keep between passes, the strobe and its share of the reader's pool.
#include "audio/engine/graph/enginepreroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kEnginePrerollRate = 48000;
constexpr int64_t kEnginePrerollMediaFrames = 20 * kEnginePrerollRate;
constexpr int32_t kBlockBytes = 16384;
constexpr int64_t kEnginePrerollBlockFrames = kBlockBytes / 4;  // 16-bit stereo

DWORD g_now = 0;
DWORD TestClock() { return g_now; }

class EnginePrerollTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeReader(kBlockBytes * 256); }
  void TearDown() override {
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
  }
  void MakeReader(int32_t poolBytes) {
    if (reader) DiskReader_Destroy(&reader);
    DiskReaderSettings s;
    s.bufferBytes = s.renderBufferBytes = kBlockBytes;
    s.poolMinBytes = kBlockBytes * 4;
    s.poolLimitBytes = s.renderPoolLimitBytes = poolBytes;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
  }
  MixPlan Plan(int32_t tracks) {
    MixPlan plan;
    plan.format = MixPlan_Format(kEnginePrerollRate);
    for (int32_t t = 0; t < tracks; ++t) {
      plan.tracks.push_back(MixPlanTrack_Default());
      plan.tracks.back().events.push_back(MixPlanEvent_Make(&streams[t], 0, kEnginePrerollMediaFrames));
    }
    return plan;
  }
  // Whether the reader holds a block of the stream covering the frame; its priority.
  bool Cached(FakeAudioStream* stream, int64_t frame, uint32_t* priority = nullptr) {
    ReadBuffer* b = DiskReader_FindBlock(0, reader, stream, 0, frame, UINT32_MAX);
    if (!b) return false;
    if (priority) *priority = b->priority;
    DiskReader_ReleaseBlock(b);
    return true;
  }

  FakeAudioStream streams[3] = {{kEnginePrerollMediaFrames, kEnginePrerollRate, 2}, {kEnginePrerollMediaFrames, kEnginePrerollRate, 2}, {kEnginePrerollMediaFrames, kEnginePrerollRate, 2}};
  DiskReader* reader = nullptr;
};

TEST_F(EnginePrerollTest, TheWindowReachesBehindAndAheadOfThePlayPosition) {
  const int64_t p = 5 * kEnginePrerollRate;
  const struct {
    const char* name;
    bool render;
    double speed;
    int64_t behind, ahead;  // frames
  } cases[] = {
      {"playback", false, 1.0, kEnginePrerollRate / 4, kEnginePrerollRate},
      {"render to a file", true, 1.0, kEnginePrerollRate / 4, 4 * kEnginePrerollRate},
      {"reverse: the ahead length behind", false, -1.0, kEnginePrerollRate, kEnginePrerollRate / 4},
  };
  for (const auto& k : cases) {
    DiskReader_Purge(reader, nullptr);
    const MixPlan plan = Plan(1);
    EnginePreroll preroll(&plan, reader, k.render);
    EXPECT_GT(preroll.Run({0}, p, k.speed), 0) << k.name;
    const int64_t first = (p - k.behind) / kEnginePrerollBlockFrames * kEnginePrerollBlockFrames;
    const int64_t end = p - k.behind + k.behind + k.ahead;  // the window's end
    EXPECT_TRUE(Cached(&streams[0], p - k.behind)) << k.name;
    EXPECT_TRUE(Cached(&streams[0], end - 1)) << k.name;
    EXPECT_FALSE(Cached(&streams[0], first - 1)) << k.name << ": a block before the window";
    EXPECT_FALSE(Cached(&streams[0], end + 2 * kEnginePrerollBlockFrames)) << k.name << ": a block past the window";
    const size_t blocks = size_t((end - first + kEnginePrerollBlockFrames) / kEnginePrerollBlockFrames);
    EXPECT_NEAR(double(blocks), double(preroll.HeldBlocks(0)), 1.0) << k.name;
    // The nearest block is the most urgent.
    uint32_t nearest = 0, farthest = 0;
    ASSERT_TRUE(Cached(&streams[0], p, &nearest));
    ASSERT_TRUE(Cached(&streams[0], k.speed < 0 ? p - k.behind : end - 1, &farthest));
    EXPECT_LT(nearest, farthest) << k.name;
    EXPECT_LE(nearest, uint32_t(kEnginePrerollBlockFrames)) << k.name;
  }
}

// The output's latency lengthens each track's window by its share: of n
// tracks, track i reads latency x (n - i) / n further, in its own window
// only (a track that is not listed reads nothing, whatever its place).
TEST_F(EnginePrerollTest, TheOutputsLatencyIsSpreadOverTheTracksWindowsTheFirstReadingFurthest) {
  MakeReader(kBlockBytes * 1024);  // room for every window
  const int64_t p = 5 * kEnginePrerollRate;
  const int64_t windowEnd = p + kEnginePrerollRate;  // 1 s ahead
  const struct {
    const char* name;
    int64_t latency;
    std::vector<int32_t> listed;
  } cases[] = {
      {"no latency", 0, {0, 1, 2}},
      {"2 s over three tracks", 2 * kEnginePrerollRate, {0, 1, 2}},
      {"an odd latency", 12345, {0, 1, 2}},
      {"the last two tracks", 2 * kEnginePrerollRate, {1, 2}},
  };
  for (const auto& k : cases) {
    DiskReader_Purge(reader, nullptr);
    const MixPlan plan = Plan(3);
    EnginePrerollSettings settings;
    settings.latencyFrames = k.latency;
    EnginePreroll preroll(&plan, reader, false, settings);
    EXPECT_GT(preroll.Run(k.listed, p), 0) << k.name;
    for (int32_t i = 0; i < 3; ++i) {
      const bool listed = std::find(k.listed.begin(), k.listed.end(), i) != k.listed.end();
      const int64_t end = windowEnd + k.latency * (3 - i) / 3;
      // Blocks start at multiples of their length: the window's last frame
      // lies in the last block read, and the block after that is not read.
      const int64_t lastBlock = (end - 1) / kEnginePrerollBlockFrames * kEnginePrerollBlockFrames;
      EXPECT_EQ(listed, Cached(&streams[i], end - 1)) << k.name << ", track " << i;
      EXPECT_FALSE(Cached(&streams[i], lastBlock + kEnginePrerollBlockFrames)) << k.name << ", track " << i << ": past its window";
      const int64_t firstBlock = (p - kEnginePrerollRate / 4) / kEnginePrerollBlockFrames * kEnginePrerollBlockFrames;
      const size_t blocks = listed ? size_t((lastBlock - firstBlock) / kEnginePrerollBlockFrames + 1) : 0;
      EXPECT_EQ(blocks, preroll.HeldBlocks(i)) << k.name << ", track " << i;
    }
  }
}

// A loop from 1 s to 3 s.
bool OneToThreeSeconds(QzTransportLoop* loop) {
  *loop = {};
  loop->loopStart = 10000000;
  loop->loopLength = 20000000;
  loop->active = 1;
  return true;
}

TEST_F(EnginePrerollTest, AWindowThatReachesTheLoopsEndGoesOnFromTheLoopsStart) {
  constexpr int64_t kLoopStart = kEnginePrerollRate, kLoopEnd = 3 * kEnginePrerollRate;
  const MixPlan plan = Plan(1);
  EnginePreroll preroll(&plan, reader, false);
  preroll.SetLoopSource(&OneToThreeSeconds);
  preroll.SetPlayStart(0);
  // 83 ms before the loop's end: the window's last 917 ms come from the loop's start.
  const int64_t p = kLoopEnd - 4000;
  EXPECT_GT(preroll.Run({0}, p), 0);
  EXPECT_TRUE(Cached(&streams[0], p - kEnginePrerollRate / 4));
  EXPECT_TRUE(Cached(&streams[0], kLoopEnd - 1));
  EXPECT_TRUE(Cached(&streams[0], kLoopStart));
  EXPECT_TRUE(Cached(&streams[0], kLoopStart + kEnginePrerollRate - 4000 - 1));
  EXPECT_FALSE(Cached(&streams[0], kLoopEnd + 2 * kEnginePrerollBlockFrames)) << "past the loop's end";
  EXPECT_FALSE(Cached(&streams[0], kLoopStart + kEnginePrerollRate + 2 * kEnginePrerollBlockFrames)) << "past the window in the loop";
  // The loop's start is nearer than its later blocks: its priority says so.
  uint32_t atStart = 0, later = 0;
  ASSERT_TRUE(Cached(&streams[0], kLoopStart, &atStart));
  ASSERT_TRUE(Cached(&streams[0], kLoopStart + kEnginePrerollRate - 4000 - 1, &later));
  EXPECT_LT(atStart, later);
  EXPECT_LE(atStart, uint32_t(4000 + kEnginePrerollBlockFrames));
  // A play that started after the loop's end does not go round it.
  DiskReader_Purge(reader, nullptr);
  EnginePreroll after(&plan, reader, false);
  after.SetLoopSource(&OneToThreeSeconds);
  after.SetPlayStart(kLoopEnd + kEnginePrerollRate);
  EXPECT_GT(after.Run({0}, kLoopEnd + 2 * kEnginePrerollRate), 0);
  EXPECT_TRUE(Cached(&streams[0], kLoopEnd + 2 * kEnginePrerollRate + kEnginePrerollRate / 2));
  EXPECT_FALSE(Cached(&streams[0], kLoopStart + kEnginePrerollBlockFrames));
}

TEST_F(EnginePrerollTest, APassLetsGoOfWhatItNoLongerTouchesAndSkipsWhatIsNotPlayed) {
  MixPlan plan = Plan(3);
  plan.tracks[1].events[0].muted = true;
  EnginePreroll preroll(&plan, reader, false);
  preroll.Run({0, 1}, 0);  // track 2 is not heard: not listed
  const size_t atStart = preroll.HeldBlocks(0);
  EXPECT_GT(atStart, 0u);
  EXPECT_EQ(0u, preroll.HeldBlocks(1)) << "a muted event";
  EXPECT_EQ(0u, preroll.HeldBlocks(2)) << "a track not heard";
  EXPECT_FALSE(Cached(&streams[1], 0));
  EXPECT_FALSE(Cached(&streams[2], 0));
  // Ten seconds on, the blocks of the start are let go; the same window twice asks for nothing new.
  EXPECT_GT(preroll.Run({0, 1}, 10 * kEnginePrerollRate), 0);
  EXPECT_EQ(0, preroll.Run({0, 1}, 10 * kEnginePrerollRate));
  EXPECT_NEAR(double(atStart) + kEnginePrerollRate / 4 / kEnginePrerollBlockFrames, double(preroll.HeldBlocks(0)), 1.0);
  ReadBuffer* old = DiskReader_FindBlock(0, reader, &streams[0], 0, 0, UINT32_MAX);
  if (old) {
    EXPECT_EQ(1, old->references) << "the read-ahead let go of it: only this reference";
    DiskReader_ReleaseBlock(old);
  }
  // An event past the end of the window, or ended before it, asks for nothing.
  plan.tracks[0].events[0].start = 30 * kEnginePrerollRate;
  EnginePreroll later(&plan, reader, false);
  EXPECT_EQ(0, later.Run({0}, 0));
}

TEST_F(EnginePrerollTest, PlaybackRunsAtMostOncePerStrobeAndRenderingOncePerStrobeOfMix) {
  const MixPlan plan = Plan(1);
  EnginePreroll playback(&plan, reader, false);
  playback.SetClock(&TestClock);
  g_now = 1000;
  EXPECT_GT(playback.Schedule({0}, 0), 0);
  g_now = 1099;
  EXPECT_EQ(0, playback.Schedule({0}, 3 * kEnginePrerollRate)) << "within the strobe";
  EXPECT_FALSE(Cached(&streams[0], 4 * kEnginePrerollRate - 1));
  g_now = 1100;
  EXPECT_GT(playback.Schedule({0}, 3 * kEnginePrerollRate), 0);
  EXPECT_TRUE(Cached(&streams[0], 4 * kEnginePrerollRate - 1));
  EnginePreroll render(&plan, reader, true);
  render.SetClock(&TestClock);
  const int64_t strobe = kEnginePrerollRate / 10;  // 100 ms of mix
  EXPECT_GT(render.Schedule({0}, 8 * kEnginePrerollRate), 0);
  EXPECT_EQ(0, render.Schedule({0}, 8 * kEnginePrerollRate + strobe - 1)) << "within a strobe of mix";
  EXPECT_GT(render.Schedule({0}, 14 * kEnginePrerollRate), 0) << "at the same clock, far enough on";
  EXPECT_GT(render.Schedule({0}, 2 * kEnginePrerollRate), 0) << "a new range before the last";
  EXPECT_TRUE(Cached(&streams[0], 2 * kEnginePrerollRate));
}

TEST_F(EnginePrerollTest, TheReadAheadLeavesHalfOfTheReadersPoolToTheMix) {
  MakeReader(kBlockBytes * 16);
  const MixPlan plan = Plan(3);
  EnginePreroll preroll(&plan, reader, true);
  preroll.Run({0, 1, 2}, 0);
  const size_t held = preroll.HeldBlocks(0) + preroll.HeldBlocks(1) + preroll.HeldBlocks(2);
  EXPECT_EQ(size_t(DiskReader_GetMaxBlocks(reader) / 2), held);
  // The mix still finds a free block for a read of its own.
  HRESULT result = S_OK;
  ReadBuffer* own = DiskReader_RequestBlock(2, reader, &streams[2], 0, DISKREADER_LOAD_CALLER, 15 * kEnginePrerollRate, 0,
                                            DISKREADER_WAIT_LOADED, &result);
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(S_OK, own->result);
  DiskReader_ReleaseBlock(own);
}

// A window whose blocks do not all fit in the read-ahead's share goes to
// every track's nearest blocks first: each track has the blocks around the
// play position, and none holds more than a slice of the window beyond
// another's.
TEST_F(EnginePrerollTest, AWindowTooLargeForItsShareReadsEveryTracksNearestBlocksFirst) {
  MakeReader(kBlockBytes * 48);
  const MixPlan plan = Plan(3);
  EnginePreroll preroll(&plan, reader, true);  // rendering: a 4 s window, 47 blocks a track
  const int64_t position = 5 * kEnginePrerollRate;
  preroll.Run({0, 1, 2}, position);
  size_t least = SIZE_MAX, most = 0;
  for (int32_t t = 0; t < 3; ++t) {
    for (int64_t frame = position - kEnginePrerollRate / 4; frame < position + kEnginePrerollRate / 4; frame += kEnginePrerollBlockFrames)
      EXPECT_TRUE(Cached(&streams[t], frame)) << "track " << t << ", frame " << frame;
    least = std::min(least, preroll.HeldBlocks(t));
    most = std::max(most, preroll.HeldBlocks(t));
  }
  const size_t sliceBlocks = size_t(kEnginePrerollRate / 2 / kEnginePrerollBlockFrames) + 2;
  EXPECT_LE(most - least, sliceBlocks);
  EXPECT_EQ(size_t(DiskReader_GetMaxBlocks(reader) / 2), preroll.HeldBlocks(0) + preroll.HeldBlocks(1) +
                                                             preroll.HeldBlocks(2));
}

// With threaded read scheduling the passes run on the preroll's own thread:
// the caller only posts them, and after a sync the reader and the tracks hold
// what the same passes leave on the caller's thread.
TEST_F(EnginePrerollTest, ThreadedPassesRunOnTheirOwnThreadAndLeaveWhatTheCallersThreadWould) {
  MakeReader(kBlockBytes * 1024);  // room for every window: the pool's share never cuts a pass short
  const MixPlan plan = Plan(2);
  const std::vector<int32_t> tracks = {0, 1};
  const int64_t positions[] = {0, kEnginePrerollRate / 2, 3 * kEnginePrerollRate, 3 * kEnginePrerollRate + 100, 9 * kEnginePrerollRate};
  std::vector<size_t> expected;
  {
    EnginePreroll direct(&plan, reader, true);
    for (int64_t p : positions) direct.Schedule(tracks, p);
    expected = {direct.HeldBlocks(0), direct.HeldBlocks(1)};
  }
  DiskReader_Purge(reader, nullptr);
  EnginePrerollSettings settings;
  settings.threaded = true;
  EnginePreroll threaded(&plan, reader, true, settings);
  ASSERT_TRUE(threaded.IsThreaded());
  for (int64_t p : positions) EXPECT_EQ(0, threaded.Schedule(tracks, p)) << "posted, not run here";
  threaded.Sync();
  EXPECT_GE(threaded.ThreadPasses(), 1);
  EXPECT_LE(threaded.ThreadPasses(), int32_t(std::size(positions)));
  EXPECT_EQ(expected[0], threaded.HeldBlocks(0)) << "the last pass decides what is held";
  EXPECT_EQ(expected[1], threaded.HeldBlocks(1));
  EXPECT_TRUE(Cached(&streams[0], 9 * kEnginePrerollRate));
  EXPECT_TRUE(Cached(&streams[1], 9 * kEnginePrerollRate + kEnginePrerollRate));
}


// What a preroll holds and what its reader caches, to compare two of them.
struct Holdings {
  std::vector<size_t> held;
  std::vector<bool> cached;
  bool operator==(const Holdings& o) const { return held == o.held && cached == o.cached; }
};

// Random sequences of every message kind, once on the caller's thread and
// once through the thread (each preroll with its own reader): after each step
// both hold the same blocks and their readers cache the same places.
TEST_F(EnginePrerollTest, EveryMessageThroughTheThreadLeavesWhatTheCallersThreadWould) {
  DiskReaderSettings s;
  s.bufferBytes = s.renderBufferBytes = kBlockBytes;
  s.poolMinBytes = kBlockBytes * 4;
  s.poolLimitBytes = s.renderPoolLimitBytes = kBlockBytes * 2048;  // no pass is cut short
  DiskReader* readers[2] = {};
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &readers[0]));
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &readers[1]));
  const MixPlan plan = Plan(3);
  const std::vector<int32_t> tracks = {0, 1, 2};
  EnginePrerollSettings threaded;
  threaded.threaded = true;
  for (uint32_t seed : {3u, 17u, 29u, 41u, 57u, 77u}) {
    for (DiskReader* r : readers) DiskReader_Purge(r, nullptr);
    EnginePreroll direct(&plan, readers[0], true);
    EnginePreroll viaThread(&plan, readers[1], true, threaded);
    ASSERT_TRUE(viaThread.IsThreaded());
    std::mt19937 rng(seed);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    auto holdings = [&](EnginePreroll& p, DiskReader* r) {
      Holdings h;
      for (int32_t t = 0; t < 3; ++t) h.held.push_back(p.HeldBlocks(t));
      for (int64_t frame = 0; frame < kEnginePrerollMediaFrames; frame += kEnginePrerollRate / 2)
        for (FakeAudioStream& stream : streams) {
          ReadBuffer* b = DiskReader_FindBlock(0, r, &stream, 0, frame, UINT32_MAX);
          h.cached.push_back(b != nullptr);
          DiskReader_ReleaseBlock(b);
        }
      return h;
    };
    for (int step = 0; step < 24; ++step) {
      const int op = int(pick(0, 9));
      const int64_t position = pick(0, kEnginePrerollMediaFrames);
      const int32_t track = int32_t(pick(-1, 2));
      FakeAudioStream* stream = pick(0, 3) == 0 ? nullptr : &streams[pick(0, 2)];
      const int32_t kind = int32_t(pick(0, 2));
      for (EnginePreroll* p : {&direct, &viaThread}) {
        switch (op) {
          case 0: case 1: p->Schedule(tracks, position); break;
          case 2: p->ClearTrack(track); break;
          case 3: p->ClearStream(track, stream ? stream : &streams[0]); break;
          case 4: p->ResetLists(); break;
          case 5: p->ResetAndRun(tracks, position); break;
          case 6: p->DrainReads(); break;
          case 7: p->FlushReads(); break;
          case 8: p->ReleaseMediaStream(stream); break;
          case 9: {
            HRESULT result = E_FAIL;
            ReadBuffer* b = p->RequestBlock(2, &streams[1], 0, DISKREADER_LOAD_THREAD, position, 0, kind, &result);
            if (kind == DISKREADER_QUEUE_ONLY) {
              EXPECT_EQ(nullptr, b) << "seed " << seed << " step " << step;
              p->Sync();  // the load was started on the thread
            } else {
              ASSERT_NE(nullptr, b) << "seed " << seed << " step " << step << " kind " << kind;
              EXPECT_EQ(S_OK, DiskReader_WaitBlock(b)) << "seed " << seed << " step " << step;
              EXPECT_LE(b->firstSample, position);
              ASSERT_LT(position, b->firstSample + b->samples) << "seed " << seed << " step " << step;
              const int16_t* pcm = reinterpret_cast<const int16_t*>(b->begin);
              EXPECT_EQ(FakeSample(position, 1), pcm[2 * (position - b->firstSample) + 1])
                  << "seed " << seed << " step " << step;
              DiskReader_ReleaseBlock(b);
            }
            break;
          }
        }
      }
      // Loads the thread started finish before the caches are compared (and
      // before a later flush could cancel some on one side only).
      viaThread.Sync();
      DiskReader_Drain(readers[0]);
      DiskReader_Drain(readers[1]);
      EXPECT_TRUE(holdings(direct, readers[0]) == holdings(viaThread, readers[1]))
          << "seed " << seed << " step " << step << " op " << op;
    }
  }
  for (DiskReader*& r : readers) {
    DiskReader_Purge(r, nullptr);
    DiskReader_Destroy(&r);
  }
}

// A pass whose reads wait stays in progress: the thread visits it at every
// strobe until nothing waits any more; any other message ends it.
TEST_F(EnginePrerollTest, APassWithReadsOutstandingIsVisitedAtEachStrobeUntilNothingWaits) {
  const MixPlan plan = Plan(1);
  const std::vector<int32_t> tracks = {0};
  EnginePrerollSettings settings;
  settings.threaded = true;
  settings.strobeMs = 5;
  EnginePreroll preroll(&plan, reader, true, settings);
  auto waitFor = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) Sleep(5);
    return done();
  };
  DiskReader_SetBusy(reader, 1);  // the reader's thread takes no load
  preroll.Schedule(tracks, kEnginePrerollRate);
  EXPECT_TRUE(waitFor([&] { return preroll.ThreadRevisits() >= 3; })) << "visited at the strobe";
  EXPECT_TRUE(preroll.ReadAheadInProgress());
  EXPECT_GT(DiskReader_GetOutstanding(reader), 0);
  DiskReader_SetBusy(reader, 0);
  EXPECT_TRUE(waitFor([&] { return !preroll.ReadAheadInProgress(); })) << "ends once the reads are done";
  EXPECT_EQ(0, DiskReader_GetOutstanding(reader));
  const int32_t visits = preroll.ThreadRevisits();
  Sleep(50);
  EXPECT_EQ(visits, preroll.ThreadRevisits()) << "no visits after the end";
  // A sync ends a read-ahead in progress at once.
  DiskReader_SetBusy(reader, 1);
  preroll.Schedule(tracks, 6 * kEnginePrerollRate);
  EXPECT_TRUE(waitFor([&] { return preroll.ReadAheadInProgress(); }));
  preroll.Sync();
  EXPECT_FALSE(preroll.ReadAheadInProgress());
  DiskReader_SetBusy(reader, 0);
  preroll.DrainReads();
  EXPECT_EQ(0, DiskReader_GetOutstanding(reader));
}

// A pass that found the reader without a free block asks again at its
// visits, and gets the blocks once the mix lets go of its own.
TEST_F(EnginePrerollTest, AStarvedPassGetsItsBlocksWhenTheMixLetsGoOfItsOwn) {
  MakeReader(kBlockBytes * 16);
  const MixPlan plan = Plan(1);
  const std::vector<int32_t> tracks = {0};
  std::vector<ReadBuffer*> mixOwn;
  for (int64_t at = 0; int32_t(mixOwn.size()) < DiskReader_GetMaxBlocks(reader); at += kEnginePrerollBlockFrames) {
    HRESULT result = S_OK;
    const DiskReadRequest q = {2, reader, &streams[2], 0, DISKREADER_LOAD_CALLER, at, 0, &result};
    ReadBuffer* b = DiskReader_GetBlock(&q);
    ASSERT_NE(nullptr, b);
    mixOwn.push_back(b);
  }
  EnginePrerollSettings settings;
  settings.threaded = true;
  settings.strobeMs = 5;
  EnginePreroll preroll(&plan, reader, true, settings);
  preroll.Schedule(tracks, 0);
  for (int i = 0; i < 1000 && preroll.ThreadPasses() < 1; ++i) Sleep(5);
  ASSERT_EQ(1, preroll.ThreadPasses());
  // Visits come and find nothing free either.
  const int32_t visits = preroll.ThreadRevisits();
  for (int i = 0; i < 1000 && preroll.ThreadRevisits() < visits + 2; ++i) Sleep(5);
  ASSERT_GE(preroll.ThreadRevisits(), visits + 2) << "the thread visited at the strobe";
  EXPECT_FALSE(Cached(&streams[0], 0)) << "no block was free";
  EXPECT_TRUE(preroll.ReadAheadInProgress());
  for (ReadBuffer* b : mixOwn) DiskReader_ReleaseBlock(b);
  bool got = false;
  for (int i = 0; i < 1000 && !(got = Cached(&streams[0], 0)); ++i) Sleep(5);
  EXPECT_TRUE(got) << "asked again at a visit";
  EXPECT_GT(preroll.HeldBlocks(0), 0u);
}

// Threaded read scheduling switched off while messages wait: they are still
// handled (on the thread), and later operations run on the caller.
TEST_F(EnginePrerollTest, SwitchingTheThreadOffStillHandlesWhatWasQueued) {
  const MixPlan plan = Plan(2);
  const std::vector<int32_t> tracks = {0, 1};
  EnginePrerollSettings settings;
  settings.threaded = true;
  EnginePreroll preroll(&plan, reader, true, settings);
  ASSERT_TRUE(preroll.IsThreaded());
  DiskReader_SetBusy(reader, 1);
  EXPECT_EQ(0, preroll.Schedule(tracks, 2 * kEnginePrerollRate));
  preroll.ResetAndRun(tracks, 7 * kEnginePrerollRate, false);
  preroll.SetThreaded(false);
  EXPECT_FALSE(preroll.IsThreaded());
  EXPECT_TRUE(Cached(&streams[1], 7 * kEnginePrerollRate)) << "the queued reset and pass were handled";
  DiskReader_SetBusy(reader, 0);
  EXPECT_GT(preroll.Schedule(tracks, 15 * kEnginePrerollRate), 0) << "runs on the caller now";
  preroll.SetThreaded(true);
  EXPECT_TRUE(preroll.IsThreaded());
  EXPECT_EQ(0, preroll.Schedule(tracks, 17 * kEnginePrerollRate));
  preroll.Sync();
  EXPECT_TRUE(Cached(&streams[0], 17 * kEnginePrerollRate + kEnginePrerollRate / 2));
}

}  // namespace
