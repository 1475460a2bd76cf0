// The mix-wide effect bypass: every effect graph (a track's, a bus's, the
// master's) is heard dry while it is on, sample for sample the mix without
// graphs, also a graph that delays the sound and says so; switched on and off
// during a play, each chunk sounds as the switch stood when it was rendered
// (with one worker, when it was mixed).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/engine/graph/effectstage.h"
#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr uint32_t kFxBypassRate = 48000;
constexpr int32_t kFxBypassStereo = 2;
constexpr int32_t kFxBypassBlock = STREAMWORKERS_CHUNK;  // each render mixes one chunk
constexpr int64_t kFxBypassMediaFrames = 2 * kFxBypassRate;
// {3C9A7E21-58D4-4B0F-A6E3-72B1C4D5E6F7}
constexpr CLSID kFxBypassHalfClass = {0x3c9a7e21, 0x58d4, 0x4b0f, {0xa6, 0xe3, 0x72, 0xb1, 0xc4, 0xd5, 0xe6, 0xf7}};
// {3C9A7E22-58D4-4B0F-A6E3-72B1C4D5E6F7}
constexpr CLSID kFxBypassDelayClass = {0x3c9a7e22, 0x58d4, 0x4b0f, {0xa6, 0xe3, 0x72, 0xb1, 0xc4, 0xd5, 0xe6, 0xf7}};
constexpr int32_t kDelayFrames = 900;

void HalfFrames(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

// A delay of kDelayFrames per channel (one instance plays at a time).
std::vector<float> g_fxBypassLine;
size_t g_fxBypassAt = 0;
void FxBypassDelayFrames(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  if (channels != kFxBypassStereo) return;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < kFxBypassStereo; ++c) std::swap(g_fxBypassLine[kFxBypassStereo * g_fxBypassAt + c], data[kFxBypassStereo * f + c]);
    g_fxBypassAt = (g_fxBypassAt + 1) % size_t(kDelayFrames);
  }
}

// {3C9A7E23-58D4-4B0F-A6E3-72B1C4D5E6F7}
constexpr CLSID kSwitchClass = {0x3c9a7e23, 0x58d4, 0x4b0f, {0xa6, 0xe3, 0x72, 0xb1, 0xc4, 0xd5, 0xe6, 0xf7}};

// An event's effect that leaves the sound alone and, once it has passed
// g_switchAfter frames, sets the global bypass to g_switchTo: it runs while
// its track renders a chunk, between the chunk's start and its graph's run.
int64_t g_switchAfter = -1;  // -1: never
bool g_switchTo = false;
int64_t g_switchSeen = 0;
void SwitchFrames(const float*, float*, uint32_t frames, uint32_t, uint32_t) {
  const int64_t before = g_switchSeen;
  g_switchSeen += frames;
  if (g_switchAfter >= 0 && before < g_switchAfter && g_switchSeen >= g_switchAfter) TrackFx_SetGlobalBypass(g_switchTo);
}

enum Place { kOnTrack, kOnBus, kOnMaster };

class FxBypassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kFxBypassHalfClass, L"Half", 0, FALSE, &HalfFrames));
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kFxBypassDelayClass, L"Delay", 0, FALSE, &FxBypassDelayFrames));
    ASSERT_EQ(S_OK, QzPlugIn_SetClassLatency(kFxBypassDelayClass, kDelayFrames));
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kSwitchClass, L"Switch", 0, FALSE, &SwitchFrames));
    DiskReaderSettings s;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
    ASSERT_EQ(S_OK, graph->Init());
  }
  void TearDown() override {
    TrackFx_SetGlobalBypass(false);
    if (graph) graph->Release();
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
    QzPlugIn_UnregisterClass(kFxBypassHalfClass);
    QzPlugIn_UnregisterClass(kFxBypassDelayClass);
    QzPlugIn_UnregisterClass(kSwitchClass);
  }
  void UseGraphOf(const CLSID& plugIn) {
    g_fxBypassLine.assign(size_t(kFxBypassStereo) * kDelayFrames, 77.0f);  // what a delay gives first is no silence
    g_fxBypassAt = 0;
    ASSERT_EQ(S_OK, graph->AddByClassId(plugIn, L"Effect", -1));
    ASSERT_EQ(S_OK, graph->Commit());
  }
  // Two tracks of the streams (the first on a bus), the graph at `place`
  // (none with `withGraph` false), mixed from frame 0 for `blocks` blocks;
  // `bypassAt` says per block whether the global bypass is on while it mixes.
  // With `eventFx` the first track's event plays through it, and `bypassAt`
  // only gives the switch its first state.
  std::vector<float> Mix(Place place, bool withGraph, int32_t workers, const std::vector<bool>& bypassAt,
                         IUnknown* eventFx = nullptr) {
    MixPlan plan;
    plan.format = MixPlan_Format(kFxBypassRate);
    MixPlanTrack first = MixPlanTrack_Default(), second = MixPlanTrack_Default();
    first.panLaw = second.panLaw = PANLAW_ADD_CHANNELS;
    first.events = {MixPlanEvent_Make(&a, 700, kFxBypassMediaFrames)};
    second.events = {MixPlanEvent_Make(&b, 0, kFxBypassMediaFrames)};
    first.events[0].chain.effectChain = eventFx;
    first.output = 0;
    MixPlanBus bus = MixPlanBus_Default();
    bus.panLaw = PANLAW_ADD_CHANNELS;
    plan.master.panLaw = PANLAW_ADD_CHANNELS;
    if (withGraph && place == kOnTrack) first.fxGraph = graph;
    if (withGraph && place == kOnBus) bus.fxGraph = graph;
    if (withGraph && place == kOnMaster) plan.master.fxGraph = graph;
    plan.tracks = {first, second};
    plan.buses = {bus};
    std::vector<float> out;
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
    if (!mixer) return out;
    prebufferChunks = mixer->PrebufferChunks();
    std::vector<float> block(size_t(kFxBypassStereo) * kFxBypassBlock);
    for (size_t i = 0; i < bypassAt.size(); ++i) {
      if (!eventFx || i == 0) TrackFx_SetGlobalBypass(bypassAt[i]);
      EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, int64_t(i) * kFxBypassBlock, block.data(), kFxBypassBlock, kFxBypassStereo));
      out.insert(out.end(), block.begin(), block.end());
    }
    delete mixer;
    TrackFx_SetGlobalBypass(false);
    return out;
  }

  FakeAudioStream a{kFxBypassMediaFrames, kFxBypassRate, 2}, b{kFxBypassMediaFrames, kFxBypassRate, 2};
  DiskReader* reader = nullptr;
  CQzAudioGraph* graph = nullptr;
  int32_t prebufferChunks = 0;  // of the last mix's render-ahead
};

void ExpectSame(const std::vector<float>& want, const std::vector<float>& got, size_t from, size_t to) {
  ASSERT_GE(want.size(), to);
  ASSERT_GE(got.size(), to);
  for (size_t i = from; i < to; ++i) ASSERT_EQ(want[i], got[i]) << "sample " << i;
}

TEST_F(FxBypassTest, EveryGraphBypassedIsHeardDrySampleForSample) {
  struct Case {
    const char* name;
    Place place;
    const CLSID* plugIn;
    bool changesTheMix;  // a track's reported delay is compensated: heard, the mix is the dry one
  } cases[] = {
      {"a track's gain", kOnTrack, &kFxBypassHalfClass, true},
      {"a bus's gain", kOnBus, &kFxBypassHalfClass, true},
      {"the master's gain", kOnMaster, &kFxBypassHalfClass, true},
      {"a track's reported delay (read ahead only while it plays)", kOnTrack, &kFxBypassDelayClass, false},
      {"a bus's delay", kOnBus, &kFxBypassDelayClass, true},
  };
  const std::vector<bool> allBypassed(12, true), none(12, false);
  for (const Case& c : cases)
    for (int32_t workers : {1, 3}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
      UseGraphOf(*c.plugIn);
      const std::vector<float> dry = Mix(c.place, false, workers, none);
      const std::vector<float> wet = Mix(c.place, true, workers, none);
      const std::vector<float> bypassed = Mix(c.place, true, workers, allBypassed);
      ExpectSame(dry, bypassed, 0, dry.size());
      EXPECT_EQ(c.changesTheMix, dry != wet);  // the graph is heard while the bypass is off
      IQzAudioFilter* filter = nullptr;
      CQzAudioFilterEnum* filters = nullptr;
      ASSERT_EQ(S_OK, graph->EnumFilters(&filters));
      ULONG got = 0;
      ASSERT_EQ(S_OK, filters->Next(1, &filter, &got));
      filters->Release();
      ASSERT_EQ(S_OK, graph->RemoveFilter(filter));
      filter->Release();
    }
}

TEST_F(FxBypassTest, SwitchedDuringAPlayEachChunkSoundsAsTheSwitchStood) {
  UseGraphOf(kFxBypassHalfClass);
  const std::vector<bool> none(10, false);
  const std::vector<bool> switched = {false, false, false, true, true, true, true, false, false, false};
  for (Place place : {kOnTrack, kOnBus, kOnMaster}) {
    SCOPED_TRACE(testing::Message() << "place " << place);
    const std::vector<float> dry = Mix(place, false, 1, none);
    const std::vector<float> wet = Mix(place, true, 1, none);
    const std::vector<float> got = Mix(place, true, 1, switched);
    const size_t perBlock = size_t(kFxBypassStereo) * kFxBypassBlock;
    ExpectSame(wet, got, 0, 3 * perBlock);
    ExpectSame(dry, got, 3 * perBlock, 7 * perBlock);
    ExpectSame(wet, got, 7 * perBlock, 10 * perBlock);
  }
}

// A graph that delays the sound and says so, switched at a chunk's start or
// while its track renders a chunk: every chunk is heard whole, either through
// the graph (lined up with the timeline) or dry, never one read ahead by the
// latency and played dry or one run through the graph without its read-ahead.
TEST_F(FxBypassTest, ALatencyGraphSwitchedAtOrWithinAChunkShiftsNoChunk) {
  CQzAudioGraph* eventGraph = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&eventGraph));
  ASSERT_EQ(S_OK, eventGraph->Init());
  ASSERT_EQ(S_OK, eventGraph->AddByClassId(kSwitchClass, L"Switch", -1));
  ASSERT_EQ(S_OK, eventGraph->Commit());
  IQzEventFxGraph* eventFx = nullptr;
  ASSERT_EQ(S_OK, QzEventFxGraph_FromAudioGraph(eventGraph, &eventFx));
  eventGraph->Release();
  g_fxBypassLine.assign(size_t(kFxBypassStereo) * kDelayFrames, 77.0f);
  g_fxBypassAt = 0;
  ASSERT_EQ(S_OK, graph->AddByClassId(kFxBypassDelayClass, L"Delay", -1));
  ASSERT_EQ(S_OK, graph->AddByClassId(kFxBypassHalfClass, L"Half", -1));
  ASSERT_EQ(S_OK, graph->Commit());
  // The play outlasts the render-ahead: with several workers the chunks
  // after the switch block plus the prebuffer are rendered after the switch.
  constexpr size_t kBlocks = 40, kSwitchBlock = 5;
  const size_t perBlock = size_t(kFxBypassStereo) * kFxBypassBlock;
  const struct Case {
    const char* name;
    bool from, to;
    bool withinAChunk;
  } cases[] = {
      {"on at a chunk's start", false, true, false},
      {"off at a chunk's start", true, false, false},
      {"on within a chunk", false, true, true},
      {"off within a chunk", true, false, true},
  };
  for (int32_t workers : {1, 3}) {
    g_switchAfter = -1;
    const std::vector<float> dry = Mix(kOnTrack, true, workers, std::vector<bool>(kBlocks, true), eventFx);
    const std::vector<float> wet = Mix(kOnTrack, true, workers, std::vector<bool>(kBlocks, false), eventFx);
    ASSERT_EQ(kBlocks * perBlock, dry.size());
    ASSERT_EQ(kBlocks * perBlock, wet.size());
    ASSERT_LT(kSwitchBlock + size_t(prebufferChunks) + 1, kBlocks) << "the workers could render the whole play ahead";
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << workers << " workers");
      std::vector<bool> bypassAt(kBlocks, c.from);
      g_switchSeen = 0;
      g_switchTo = c.to;
      g_switchAfter = -1;
      if (c.withinAChunk)  // half a chunk into the event's sound of block kSwitchBlock
        g_switchAfter = int64_t(kSwitchBlock) * kFxBypassBlock + kFxBypassBlock / 2;
      else
        for (size_t i = kSwitchBlock; i < kBlocks; ++i) bypassAt[i] = c.to;
      const std::vector<float> got = Mix(kOnTrack, true, workers, bypassAt, c.withinAChunk ? eventFx : nullptr);
      ASSERT_EQ(kBlocks * perBlock, got.size());
      // Each chunk is the dry or the wet one; the switch happens once.
      std::vector<int> heardBypassed;
      for (size_t i = 0; i < kBlocks; ++i) {
        const auto at = [&](const std::vector<float>& v) { return v.begin() + ptrdiff_t(i * perBlock); };
        const bool isDry = std::equal(at(got), at(got) + ptrdiff_t(perBlock), at(dry));
        const bool isWet = std::equal(at(got), at(got) + ptrdiff_t(perBlock), at(wet));
        ASSERT_TRUE(isDry || isWet) << "chunk " << i << " is neither the dry nor the wet one";
        heardBypassed.push_back(isDry ? 1 : 0);
      }
      EXPECT_EQ(int(c.from), heardBypassed.front());
      EXPECT_EQ(int(c.to), heardBypassed.back());
      size_t changes = 0, firstChanged = 0;
      for (size_t i = 1; i < kBlocks; ++i)
        if (heardBypassed[i] != heardBypassed[i - 1]) changes++, firstChanged = firstChanged ? firstChanged : i;
      EXPECT_EQ(1u, changes);
      if (c.withinAChunk) {
        EXPECT_GE(g_switchSeen, g_switchAfter) << "the event's effect switched";
      } else if (workers == 1) {
        EXPECT_EQ(kSwitchBlock, firstChanged);  // more workers render chunks ahead with the switch as it stood
      }
    }
  }
  g_switchAfter = -1;
  eventFx->Release();
}

}  // namespace
