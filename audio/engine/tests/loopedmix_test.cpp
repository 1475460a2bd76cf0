// A play that goes round a loop: the workers render on through the wrap, so
// every pass of the loop sounds exactly as the loop's range mixed once from a
// start at the loop's start (and the part before the loop as a mix from the
// play's start), bit for bit, with one worker and with several, on a stereo
// and on a 5.1 master (whose chunks cut at the loop's end keep their pairs
// where a whole chunk's would be); a loop that changes while playing is
// followed from the chunks not yet laid out.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"

namespace {

constexpr uint32_t kLoopedMixRate = 48000;
constexpr int64_t kTicks = 10000000;
constexpr int32_t kLoopedMixChunk = STREAMWORKERS_CHUNK;
constexpr int64_t kMediaFrames = 4 * kLoopedMixRate;

// The loop the test's play goes round (frames at kRate, kept exact in time).
QzTransportLoop g_loop = {};
bool TestLoop(QzTransportLoop* loop) {
  *loop = g_loop;
  return g_loop.active != 0;
}
QzTransportLoop LoopOf(int64_t start, int64_t length) {
  QzTransportLoop loop = {};
  loop.loopStart = start * kTicks / kLoopedMixRate;
  loop.loopLength = length * kTicks / kLoopedMixRate;
  loop.active = 1;
  return loop;
}

// Frames whose value names their frame, distinct across the whole media.
int16_t Ramp(int64_t frame, int channel) { return int16_t((frame * 7 + channel * 5) % 32000 - 16000); }

struct Project {
  FakeAudioStream a{kMediaFrames, kLoopedMixRate, 2}, b{kMediaFrames, kLoopedMixRate, 2}, c{kMediaFrames, kLoopedMixRate, 2};
  DiskReader* reader = nullptr;
  MixPlan plan;
  int32_t channels = 2;  // six on a 5.1 master
  Project() {
    a.sample = b.sample = c.sample = &Ramp;
    DiskReaderSettings settings;
    EXPECT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
    plan.format = MixPlan_Format(kLoopedMixRate);
    plan.tracks = {MixPlanTrack_Default(), MixPlanTrack_Default(), MixPlanTrack_Default()};
    plan.tracks[0].events = {MixPlanEvent_Make(&a, 0, kMediaFrames)};
    plan.tracks[1].events = {MixPlanEvent_Make(&b, 3333, kMediaFrames - 3333)};
    plan.tracks[1].volume = 0.5f;
    plan.tracks[1].pan = -0.4f;
    MixPlanEvent faded = MixPlanEvent_Make(&c, 20000, 60000);
    faded.fadeIn = 9000;
    faded.fadeOut = 15000;
    plan.tracks[2].events = {faded};
  }
  ~Project() {
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
  }
  // The master's tracks panned over the three pairs of a 5.1 master, its six channels read.
  void Surround() {
    plan.surround = true;
    for (MixPlanTrack& t : plan.tracks) t.panY = -0.5f, t.centre = 1.0f;
    channels = 6;
  }
  // `frames` frames mixed once from a fresh start at `from`, no loop.
  std::vector<float> Once(int64_t from, int64_t frames) {
    std::vector<float> out(size_t(channels * frames));
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader, 1, &mixer));
    if (mixer) EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, from, out.data(), int32_t(frames), channels));
    delete mixer;
    return out;
  }
};

// The index of the first frame where the two differ, or -1.
int64_t FirstDifference(const float* a, const float* b, int64_t frames, int32_t channels = 2) {
  for (int64_t f = 0; f < frames; ++f)
    if (std::memcmp(a + channels * f, b + channels * f, channels * sizeof(float)) != 0) return f;
  return -1;
}

TEST(LoopedMixTest, EveryPassOfTheLoopSoundsAsItsRangeMixedOnce) {
  struct Case {
    int32_t workers;
    uint32_t seed;
    bool surround = false;
  };
  const Case cases[] = {{1, 5},  {1, 23}, {3, 31},       {4, 47},      {9, 61},
                        {4, 83}, {1, 5, true}, {4, 47, true}, {3, 97, true}};
  for (const Case& c : cases) {
    Project project;
    if (c.surround) project.Surround();
    const int32_t channels = project.channels;
    std::mt19937 random(c.seed);
    // Loops shorter than a chunk, of whole chunks and cut anywhere; plays
    // from the loop's start, before it and inside it.
    const int64_t loopStart = std::uniform_int_distribution<int64_t>(0, 40000)(random);
    const int64_t lengths[] = {700, kLoopedMixChunk, 3 * kLoopedMixChunk, 5 * kLoopedMixChunk + 1234, 11 * kLoopedMixChunk + 77};
    const int64_t length = lengths[std::uniform_int_distribution<size_t>(0, 4)(random)];
    const int64_t playStart = std::max<int64_t>(0, loopStart - std::uniform_int_distribution<int64_t>(-300, 9000)(random));
    const int32_t block = std::uniform_int_distribution<int32_t>(100, 1500)(random);
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.workers << " workers, " << channels
                                    << " channels, loop " << loopStart << "+" << length << ", play from "
                                    << playStart << ", blocks of " << block);
    const int64_t loopEnd = loopStart + length;
    g_loop = LoopOf(loopStart, length);
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&project.plan, project.reader, c.workers, &mixer));
    mixer->SetLoopSource(&TestLoop);
    // Played in blocks that cross the wrap anywhere, each asked for at the
    // timeline frame the play stands at.
    const int64_t first = loopEnd - playStart, passes = 4;
    const int64_t total = first + passes * length;
    std::vector<float> played(size_t(channels * total));
    int64_t at = playStart;
    for (int64_t done = 0; done < total;) {
      const int32_t n = int32_t(std::min<int64_t>(block, total - done));
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, played.data() + channels * done, n, channels))
          << "at " << done;
      done += n;
      at = playStart + done < loopEnd ? playStart + done : loopStart + (playStart + done - loopEnd) % length;
    }
    delete mixer;
    const std::vector<float> before = project.Once(playStart, first);
    EXPECT_EQ(-1, FirstDifference(played.data(), before.data(), first, channels)) << "before the first wrap";
    const std::vector<float> once = project.Once(loopStart, length);
    for (int64_t pass = 0; pass < passes; ++pass)
      EXPECT_EQ(-1, FirstDifference(played.data() + channels * (first + pass * length), once.data(), length,
                                    channels))
          << "pass " << pass;
  }
  g_loop = {};
}

// The chunks a play lays out follow the loop: cut at its end, the next one at
// its start and marked as a wrap; a loop set while playing is followed from
// the first chunk not yet laid out, where the play will be by then.
TEST(LoopedMixTest, ChunksAreLaidOutAlongTheLoopAndALoopChangeIsFollowedFromWhereThePlayWillBe) {
  for (int32_t workers : {1, 4}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    StreamWorkerPool* pool = nullptr;
    ASSERT_EQ(S_OK, StreamWorkerPool_Create(workers, &pool));
    struct Nothing {
      static HRESULT Render(void*, int32_t, const RenderAheadPlace&, int32_t, bool, ConverterPool*) { return S_OK; }
    };
    constexpr int32_t kSlots = 4;
    RenderAhead ahead(1, kSlots, &Nothing::Render, nullptr);
    const QzTransportLoop loop = LoopOf(10000, 5000);
    StreamWorkerPool_SetLoop(pool, &loop);
    ahead.Start(pool, 9000, kLoopedMixRate);
    // 9000, 11048, 13096 cut at the loop's end, then round: 10000 (a wrap), 12048, 14096 cut.
    const struct {
      int64_t position;
      int32_t frames;
      bool wrapped;
    } expected[] = {{9000, 2048, false},  {11048, 2048, false}, {13096, 1904, false},
                    {10000, 2048, true}, {12048, 2048, false}, {14096, 904, false}};
    int64_t stream = 0;
    for (int64_t k = 0; k < 6; ++k) {
      ASSERT_GT(ahead.Laid(), k);
      const RenderAheadPlace p = ahead.Place(k);
      EXPECT_EQ(expected[k].position, p.position) << "chunk " << k;
      EXPECT_EQ(expected[k].frames, p.frames) << "chunk " << k;
      EXPECT_EQ(expected[k].wrapped, p.wrapped) << "chunk " << k;
      EXPECT_EQ(stream, p.stream) << "chunk " << k;
      stream += p.frames;
      if (k < 2) ahead.Consumed(pool, k);
    }
    // Standing at chunk 2 (13096), the loop becomes 12000 +3000: the chunks
    // laid out stay, the next lies where the play is by then along the new
    // loop, and the ones after it go round the new loop.
    const int64_t laid = ahead.Laid();
    const RenderAheadPlace last = ahead.Place(laid - 1), now = ahead.Place(2);
    const QzTransportLoop moved = LoopOf(12000, 3000);
    StreamWorkerPool_SetLoop(pool, &moved);
    StreamWorkerPool_SetLoopChanged(pool);
    ahead.Consumed(pool, 2);
    const int64_t distance = last.stream + last.frames - now.stream;
    ASSERT_GE(13096 + distance, 15000) << "the walk goes round the new loop";
    const int64_t walked = 12000 + (13096 - 12000 + distance) % 3000;
    EXPECT_EQ(walked, ahead.Place(laid).position);
    EXPECT_TRUE(ahead.Place(laid).wrapped);
    EXPECT_EQ(walked, StreamWorker_ApplyLoopChange(&moved, kLoopedMixRate, 13096, 13096, distance));
    for (int64_t k = laid; k < ahead.Laid(); ++k) {
      const RenderAheadPlace p = ahead.Place(k);
      EXPECT_GE(p.position, 12000) << "chunk " << k;
      EXPECT_LE(p.position + p.frames, 15000) << "chunk " << k;
      if (k > laid) {
        const RenderAheadPlace b = ahead.Place(k - 1);
        EXPECT_EQ(b.position + b.frames == 15000 ? 12000 : b.position + b.frames, p.position) << "chunk " << k;
      }
    }
    ahead.Stop(pool);
    StreamWorkerPool_Destroy(&pool);
  }
}

// The walk through a loop, piece by piece: a table of places, distances and loops.
TEST(LoopedMixTest, TheWalkThroughALoopEndsWhereThePlayWillStand) {
  const struct {
    const char* name;
    int64_t loopStart, loopLength, playStart, timeline, distance, expected;
  } cases[] = {
      {"inside, no wrap", 1000, 5000, 0, 2000, 1000, 3000},
      {"onto the loop's end", 1000, 5000, 0, 2000, 4000, 1000},
      {"round once", 1000, 5000, 0, 2000, 6500, 3500},
      {"round many times", 1000, 5000, 0, 2000, 5000 * 7 + 10, 2010},
      {"a play that started past the end never wraps", 1000, 5000, 7000, 8000, 2500, 10500},
      {"backwards stays", 1000, 5000, 0, 2000, -300, 2000},
  };
  for (const auto& c : cases) {
    const QzTransportLoop loop = LoopOf(c.loopStart, c.loopLength);
    EXPECT_EQ(c.expected, StreamWorker_ApplyLoopChange(&loop, kLoopedMixRate, c.playStart, c.timeline, c.distance)) << c.name;
  }
  const QzTransportLoop none = {};
  EXPECT_EQ(12345, StreamWorker_ApplyLoopChange(&none, kLoopedMixRate, 0, 2345, 10000)) << "without a loop";
}

}  // namespace
