// The track render's two converter chains (a pair keeps its chains, the
// track record lends its own, an edit's flush from another thread), and the
// reader stages' block requests through the read-ahead's thread.
#include "audio/engine/graph/trackrender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/enginemixer.h"
#include "audio/engine/graph/enginepreroll.h"
#include "audio/engine/streamrelease.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "framework/engineprefs.h"
#include "model/core/track.h"

namespace {

constexpr uint32_t kTrackRenderRate = 48000;
constexpr uint32_t kMediaRate = 44100;
constexpr int32_t kTrackRenderChunk = 2048;
constexpr int64_t kTrackRenderMediaFrames = 4 * kMediaRate;
constexpr int32_t kTrackRenderBlockBytes = 16384;

using Frames = std::vector<float>;

class TrackRenderTest : public ::testing::Test {
 public:
  // A faded event of `stream` over [start, start + length).
  static MixPlanEvent Faded(IQzReadAudioStream* stream, int64_t start, int64_t length, int64_t mediaFrame) {
    MixPlanEvent e = MixPlanEvent_Make(stream, start, length);
    e.mediaOffset = mediaFrame * 10000000 / kMediaRate;
    e.fadeIn = e.fadeOut = 1500;
    e.fadeInCurve = e.fadeOutCurve = 1;
    e.gain = 0.75f;
    return e;
  }

 protected:
  void SetUp() override {
    DiskReaderSettings s;
    s.bufferBytes = s.renderBufferBytes = kTrackRenderBlockBytes;
    s.poolMinBytes = kTrackRenderBlockBytes * 16;
    s.poolLimitBytes = s.renderPoolLimitBytes = kTrackRenderBlockBytes * 1024;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    ASSERT_EQ(S_OK, ConverterPool_Create(&pool));
  }
  void TearDown() override {
    ConverterPool_Destroy(pool);
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
  }
  // Chunks of `kChunk` frames from `from` on, `chunks` of them.
  Frames Render(TrackRenderer& r, int64_t from, int32_t chunks, HRESULT* failed = nullptr) {
    Frames out(size_t(chunks) * kTrackRenderChunk * 2), scratch(size_t(kTrackRenderChunk) * 2);
    for (int32_t c = 0; c < chunks; ++c) {
      const HRESULT hr = r.RenderChunk(pool, from + int64_t(c) * kTrackRenderChunk, kTrackRenderChunk, out.data() + size_t(c) * kTrackRenderChunk * 2,
                                       scratch.data());
      if (failed && FAILED(hr)) *failed = hr;
      EXPECT_EQ(S_OK, hr) << "chunk " << c;
    }
    return out;
  }
  const WAVEFORMATEX format = MixPlan_Format(kTrackRenderRate);
  DiskReader* reader = nullptr;
  ConverterPool* pool = nullptr;
  FakeAudioStream media[3] = {{kTrackRenderMediaFrames, kMediaRate, 2}, {kTrackRenderMediaFrames, kMediaRate, 2}, {kTrackRenderMediaFrames, kMediaRate, 2}};
};

// Three events in a row, each overlapping the next (two crossfades), of 44.1
// kHz media in a 48 kHz mix: an event's resampler must go on from one chunk
// to the next, so the track's render equals the sum of each event rendered
// alone on a track of its own, to the bit; each event's chain is built once.
TEST_F(TrackRenderTest, APairKeepsItsChainsAndTheTrackSoundsAsItsEventsAlone) {
  MixPlanTrack track = MixPlanTrack_Default();
  track.events = {Faded(&media[0], 500, 9000, 100), Faded(&media[1], 6000, 11000, 20000),
                  Faded(&media[2], 14000, 12000, 7)};
  constexpr int32_t kChunks = 14;
  TrackRenderer together(&track, reader, format);
  const Frames mix = Render(together, 0, kChunks);
  EXPECT_EQ(3, together.Builds()) << "an event keeps its chain while it plays";
  Frames sum(mix.size(), 0.0f);
  for (const MixPlanEvent& e : track.events) {
    MixPlanTrack alone = MixPlanTrack_Default();
    alone.events = {e};
    TrackRenderer single(&alone, reader, format);
    const Frames one = Render(single, 0, kChunks);
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += one[i];
  }
  size_t audible = 0;
  for (size_t i = 0; i < mix.size(); ++i) {
    ASSERT_EQ(sum[i], mix[i]) << "frame " << i / 2 << " channel " << i % 2;
    audible += mix[i] != 0.0f;
  }
  EXPECT_GT(audible, mix.size() / 2);
}

// A render that does not go on from the last one starts its chains afresh:
// what it gives equals a new renderer's render from there.
TEST_F(TrackRenderTest, AJumpStartsTheChainsAfreshAtTheNewPlace) {
  MixPlanTrack track = MixPlanTrack_Default();
  track.events = {Faded(&media[0], 0, 30000, 0), Faded(&media[1], 25000, 20000, 500)};
  for (const int64_t jump : {int64_t(20000), int64_t(3000), int64_t(26001)}) {
    TrackRenderer played(&track, reader, format);
    Render(played, 0, 3);
    const Frames after = Render(played, jump, 4);
    TrackRenderer fresh(&track, reader, format);
    EXPECT_EQ(Render(fresh, jump, 4), after) << "jump to " << jump;
  }
}

// A track record that lends its two converters, and a plan track of its two
// plain (unresampled) events, with the same track without a record.
struct LendingTrack {
  LendingTrack(int64_t firstLength, int64_t secondStart, int64_t secondLength) {
    owner->converters[0] = converters[0];
    owner->converters[1] = converters[1];
    track.owner = owner.get();
    track.events = {TrackRenderTest::Faded(&plain[0], 0, firstLength, 0),
                    TrackRenderTest::Faded(&plain[1], secondStart, secondLength, 333)};
    ownless = track;
    ownless.owner = nullptr;
  }
  ~LendingTrack() {
    delete converters[0];
    delete converters[1];
  }
  FakeAudioStream plain[2] = {{kTrackRenderMediaFrames, kTrackRenderRate, 2}, {kTrackRenderMediaFrames, kTrackRenderRate, 2}};
  std::unique_ptr<QZTRACK> owner = std::make_unique<QZTRACK>();
  ConverterChain* converters[2] = {new ConverterChain(nullptr), new ConverterChain(nullptr)};
  MixPlanTrack track = MixPlanTrack_Default();
  MixPlanTrack ownless;
};

// The track record's two converters are the chains its events play through
// (one renderer at a time has them); a flush of them, as an edit makes, lets
// them be built again from the same request, and the render ends holding
// nothing of its reader.
TEST_F(TrackRenderTest, TheTracksOwnConvertersPlayItsEventsAndAFlushRebuildsThem) {
  LendingTrack lending(12000, 9000, 15000);
  const MixPlanTrack& track = lending.track;
  const MixPlanTrack& ownless = lending.ownless;
  ConverterChain* const* converters = lending.converters;
  QZTRACK* owner = lending.owner.get();
  Frames reference;
  {
    TrackRenderer r(&ownless, reader, format);
    EXPECT_FALSE(r.UsesTrackConverters());
    reference = Render(r, 0, 12);
  }
  {
    TrackRenderer r(&track, reader, format);
    ASSERT_TRUE(r.UsesTrackConverters());
    EXPECT_EQ(converters[0], r.Chain(0));
    EXPECT_EQ(converters[1], r.Chain(1));
    TrackRenderer second(&track, reader, format);
    EXPECT_FALSE(second.UsesTrackConverters()) << "lent to the first renderer";
    Frames played = Render(r, 0, 5);
    EXPECT_TRUE(converters[0]->IsBuilt());
    EXPECT_TRUE(converters[1]->IsBuilt()) << "the crossfade's second event in the other chain";
    for (CQzReaderDataConverter* c : owner->converters) c->Flush();
    EXPECT_FALSE(converters[0]->IsBuilt());
    const Frames rest = Render(r, 5 * kTrackRenderChunk, 7);
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_EQ(reference, played);
    EXPECT_EQ(4, r.Builds());
  }
  EXPECT_FALSE(converters[0]->IsBuilt());
  EXPECT_EQ(nullptr, converters[0]->GetReader()) << "the track keeps no reader of the render";
  {
    TrackRenderer again(&track, reader, format);
    EXPECT_TRUE(again.UsesTrackConverters()) << "given back";
  }
}

// An edit flushes the track's converters on the GUI thread while a worker
// renders: the render never fails, and every chunk sounds as without the
// flushes (plain media: a rebuilt chain reads the same frames).
TEST_F(TrackRenderTest, FlushesFromAnotherThreadWhileTheTrackRendersChangeNothingHeard) {
  LendingTrack lending(40000, 30000, 60000);
  const MixPlanTrack& track = lending.track;
  const MixPlanTrack& ownless = lending.ownless;
  QZTRACK* owner = lending.owner.get();
  constexpr int32_t kChunks = 40;
  TrackRenderer alone(&ownless, reader, format);
  const Frames reference = Render(alone, 0, kChunks);
  for (int round = 0; round < 3; ++round) {
    TrackRenderer r(&track, reader, format);
    ASSERT_TRUE(r.UsesTrackConverters());
    std::atomic<bool> done{false};
    std::atomic<int> flushes{0};
    std::thread edits([&] {
      while (!done) {
        owner->converters[flushes % 2]->Flush();
        ++flushes;
        SwitchToThread();
      }
    });
    while (flushes == 0) SwitchToThread();
    HRESULT failed = S_OK;
    Frames played;
    for (int32_t c = 0; c < kChunks; ++c) {
      const Frames chunk = Render(r, int64_t(c) * kTrackRenderChunk, 1, &failed);
      played.insert(played.end(), chunk.begin(), chunk.end());
      Sleep(1);  // the edits get their turn between the chunks too
    }
    done = true;
    edits.join();
    EXPECT_EQ(S_OK, failed) << "round " << round;
    EXPECT_GT(r.Builds(), 2) << "round " << round << ": the flushes let the chains go while it played";
    EXPECT_TRUE(reference == played) << "round " << round;
  }
}

// A reader stage given the read-ahead as its requester has its loads made on
// the read-ahead's thread (or the reader's), never on the thread that pulls,
// and reads the media's frames.
TEST_F(TrackRenderTest, AChainsBlockRequestsGoThroughTheReadAheadsThread) {
  FakeAudioStream plain(kTrackRenderMediaFrames, kTrackRenderRate, 2);
  plain.watchedThread = GetCurrentThreadId();
  MixPlan plan;
  plan.format = format;
  plan.tracks.push_back(MixPlanTrack_Default());
  EnginePrerollSettings settings;
  settings.threaded = true;
  EnginePreroll preroll(&plan, reader, true, settings);
  ASSERT_TRUE(preroll.IsThreaded());
  ConverterChain chain(reader, &preroll);
  ConverterRequest request = ConverterRequest_Make(&plain, &format);
  ASSERT_EQ(S_OK, chain.Build(&request));
  const int64_t blockFrames = kTrackRenderBlockBytes / 4;
  for (const int64_t at : {int64_t(0), blockFrames - 10, 7 * blockFrames + 3, int64_t(100)}) {
    void* data = nullptr;
    int32_t got = 0;
    ASSERT_EQ(S_OK, chain.Pull(pool, at, 0, 64, CONVERTER_FLAG_WAITDISK, &data, &got)) << at;
    ASSERT_EQ(64, got);
    const float* f = static_cast<const float*>(data);
    for (int32_t i = 0; i < got; ++i)
      ASSERT_EQ(float(FakeSample(at + i, 1)) / 32768.0f, f[2 * i + 1]) << "frame " << at + i;
  }
  EXPECT_GT(plain.reads.load(), 0);
  EXPECT_EQ(0, plain.readsOnWatched.load()) << "a load ran on the pulling thread";
}

// The mix with threaded read scheduling equals the mix without it, and its
// one worker (the caller's thread) never reads the media itself.
TEST_F(TrackRenderTest, TheMixThroughTheReadAheadsThreadEqualsTheMixWithout) {
  const AppEnginePrefs saved = g_enginePrefs;
  MixPlan plan;
  plan.format = format;
  for (int t = 0; t < 3; ++t) {
    plan.tracks.push_back(MixPlanTrack_Default());
    plan.tracks.back().events = {Faded(&media[t], 200 * t, 20000, 50 * t), Faded(&media[(t + 1) % 3], 18000, 9000, 9)};
  }
  std::vector<Frames> mixes;
  for (const int32_t threaded : {0, 1}) {
    g_enginePrefs.useThreadedReadScheduling = threaded;
    DiskReader_Purge(reader, nullptr);
    for (FakeAudioStream& m : media) {
      m.watchedThread = GetCurrentThreadId();
      m.readsOnWatched = 0;
    }
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 1, &mixer));
    Frames out(size_t(30000) * 2);
    for (int64_t at = 0; at < 30000; at += 1000)
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, out.data() + 2 * at, 1000, 2));
    delete mixer;
    mixes.push_back(out);
    if (threaded)
      for (FakeAudioStream& m : media) EXPECT_EQ(0, m.readsOnWatched.load()) << "the worker read its own blocks";
  }
  g_enginePrefs = saved;
  EXPECT_TRUE(mixes[0] == mixes[1]);
}

// A media stream's reader goes away: the engine's disk reader keeps none of
// its blocks (other streams' stay), and null drops every stream's.
TEST(StreamRelease, TheEnginesReaderDropsTheStreamsBlocks) {
  AudioEngineSettings settings = AudioEngineSettings_Default();
  settings.systemOutput = false;
  settings.reader.bufferBytes = kTrackRenderBlockBytes;
  settings.reader.poolMinBytes = kTrackRenderBlockBytes * 8;
  ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
  DiskReader* reader = AudioEngine_Current()->GetDiskReader();
  FakeAudioStream streams[2] = {{kTrackRenderMediaFrames, kTrackRenderRate, 2}, {kTrackRenderMediaFrames, kTrackRenderRate, 2}};
  auto cached = [&](FakeAudioStream* s) {
    ReadBuffer* b = DiskReader_FindBlock(0, reader, s, 0, 10, UINT32_MAX);
    DiskReader_ReleaseBlock(b);
    return b != nullptr;
  };
  auto load = [&] {
    for (FakeAudioStream& s : streams) {
      HRESULT hr = E_FAIL;
      DiskReader_ReleaseBlock(
          DiskReader_RequestBlock(2, reader, &s, 0, DISKREADER_LOAD_CALLER, 0, 0, DISKREADER_WAIT_LOADED, &hr));
      EXPECT_EQ(S_OK, hr);
    }
  };
  load();
  ASSERT_TRUE(cached(&streams[0]) && cached(&streams[1]));
  AudioEngine_ReleaseMediaStream(&streams[0]);
  EXPECT_FALSE(cached(&streams[0]));
  EXPECT_TRUE(cached(&streams[1])) << "another stream's block";
  load();
  AudioEngine_ReleaseMediaStream(nullptr);
  EXPECT_FALSE(cached(&streams[0]));
  EXPECT_FALSE(cached(&streams[1]));
  AudioEngine_Shutdown();
}

}  // namespace
