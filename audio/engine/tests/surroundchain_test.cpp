// The 5.1 master's per-speaker gains and its effect chain over all six
// channels, before or after its fader, and the chain position of a bus that
// is panned over the master, checked sample by sample against the mix worked
// out here, with one and with four workers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kFrames = 9000;  // several chunks
constexpr int32_t kBlock = 1000;   // blocks cut across the chunks
constexpr int32_t kSix = 6;
// {5C2E8A17-93D4-4B61-A0F2-7E1B3C9D4A68}
const CLSID kSpreadClass = {0x5c2e8a17, 0x93d4, 0x4b61, {0xa0, 0xf2, 0x7e, 0x1b, 0x3c, 0x9d, 0x4a, 0x68}};

double Source(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0; }

// Each channel takes on half of the next channel's sample (the last half of
// the first's): what comes out shows which channels ran through together.
template <typename T>
void SpreadFrame(T* frame, uint32_t channels) {
  // The loop overwrites frame[0] before the last channel needs it, so its old value is kept; for
  // the others the next channel is still unchanged when read. The pair {0.4, 0.2} becomes {0.5,
  // 0.4}; without the copy the second would be 0.45.
  const T first = frame[0];
  for (uint32_t c = 0; c < channels; ++c) frame[c] += T(0.5) * (c + 1 < channels ? frame[c + 1] : first);
}
// Works in place on interleaved frames and keeps nothing between calls, so the result does not
// depend on how the mix is cut into chunks, and one graph can serve successive renders.
void Spread(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t f = 0; f < frames; ++f) SpreadFrame(data + size_t(f) * channels, channels);
}

// Holds the registered effect, a graph that was given just that effect, and the disk reader. gtest
// runs TearDown even when an assertion ends SetUp early, which is why the pointers start as null
// and the graph is tested before its release.
class SurroundChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class is registered before the graph is asked to add it by its ID, and unregistered
    // after the graph has been released.
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kSpreadClass, L"Spread", 1, FALSE, &Spread));
    ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
    ASSERT_EQ(S_OK, graph->Init());
    ASSERT_EQ(S_OK, graph->AddByClassId(kSpreadClass, L"Spread", -1));
    ASSERT_EQ(S_OK, graph->Commit());
    DiskReaderSettings s;
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
  }
  void TearDown() override {
    DiskReader_Purge(reader, &stream);
    DiskReader_Destroy(&reader);
    if (graph) graph->Release();
    QzPlugIn_UnregisterClass(kSpreadClass);
  }

  FakeAudioStream stream{kFrames, kRate, 2};
  DiskReader* reader = nullptr;
  CQzAudioGraph* graph = nullptr;
};

TEST_F(SurroundChainTest, TheMasterTakesItsSpeakersGainsAndRunsItsChainOverAllSixChannels) {
  enum Chain { kNone, kMasterPre, kMasterPost, kBusPre, kBusPost };
  const struct {
    const char* name;
    Chain chain;
    bool throughBus;
  } cases[] = {
      {"per-speaker gains, no chain", kNone, false},
      {"the master's chain before its fader", kMasterPre, false},
      {"the master's chain after its fader", kMasterPost, false},
      {"a bus's chain before its fader and surround pan", kBusPre, true},
      {"a bus's chain after its gains, before its surround pan", kBusPost, true},
      {"a bus without a chain, panned over the master", kNone, true},
  };
  // Front left, front right, centre, LFE, rear left, rear right.
  const float speakers[kSix] = {0.5f, 0.25f, 0.75f, 0.125f, 1.5f, 0.375f};
  const PanLawInput trackPan = {0.5f, 0.5f, 0.25f, 0.5f, 0.5f, 0.0f, 0x3f};
  // Unequal gains tell the two chain positions apart. For a pair {l, r} the left side comes out as
  // 0.5l + 0.25r with the chain first and as 0.5l + 0.125r with the gains first. The front
  // speakers' 0.5 and 0.25 do the same for the master's chain.
  const PanLawInput busPan = {0.5f, 0.25f, -0.5f, -0.25f, 0.5f, 0.0f, 0x37};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MixPlan plan;
    plan.format = MixPlan_Format(kRate);
    plan.surround = true;
    MixPlanBus& m = plan.master;
    m.volume = speakers[0], m.rightVolume = speakers[1], m.centreVolume = speakers[2], m.lfeVolume = speakers[3];
    m.rearLeftVolume = speakers[4], m.rearRightVolume = speakers[5];
    MixPlanTrack t = MixPlanTrack_Default();
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
    if (k.throughBus) {
      // Into the bus at unity; the bus pans it over the master.
      MixPlanBus bus = MixPlanBus_Default();
      bus.volume = busPan.gainA, bus.rightVolume = busPan.gainB, bus.panLaw = PANLAW_FILM;
      bus.pan = busPan.x, bus.panY = busPan.y, bus.centre = busPan.centre, bus.speakerMask = busPan.enableMask;
      if (k.chain == kBusPre || k.chain == kBusPost) bus.fxGraph = graph, bus.fxPostVolume = k.chain == kBusPost;
      plan.buses.push_back(bus);
      t.panLaw = PANLAW_ADD_CHANNELS;
      t.output = 0;
    } else {
      // One volume drives both sides of the track, so trackPan's two gains must stay equal for the
      // reference to match.
      t.panLaw = PANLAW_CONSTANT_POWER, t.volume = trackPan.gainA;
      t.pan = trackPan.x, t.panY = trackPan.y, t.centre = trackPan.centre, t.speakerMask = trackPan.enableMask;
      if (k.chain == kMasterPre || k.chain == kMasterPost) m.fxGraph = graph, m.fxPostVolume = k.chain == kMasterPost;
    }
    plan.tracks.push_back(t);
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = MixRender_Master(plan, reader, workers, kFrames, kSix, kBlock);
      double worst = 0;
      int64_t at = 0;
      int worstChannel = -1;
      for (int64_t n = 0; n < kFrames; ++n) {
        double left = Source(n, 0), right = Source(n, 1), six[kSix];
        if (!k.throughBus) {
          MixRender_PanSix(trackPan, PANLAW_CONSTANT_POWER, left, right, six);
        } else {
          PanLawInput pan = busPan;
          if (k.chain == kBusPost) {
            // The gains go in ahead of the chain here, so the pan law gets gains of 1; leaving
            // them in the pan input would apply them twice.
            left *= busPan.gainA, right *= busPan.gainB;
            pan.gainA = pan.gainB = 1.0f;
          }
          double pair[2] = {left, right};
          // A bus's chain runs on two channels: the right side takes half of the left, and nothing
          // reaches the centre or the rears before the pan.
          if (k.chain == kBusPre || k.chain == kBusPost) SpreadFrame(pair, 2);
          MixRender_PanSix(pan, PANLAW_FILM, pair[0], pair[1], six);
        }
        if (k.chain == kMasterPre) SpreadFrame(six, kSix);
        // These gains stand between the two possible spreads: a neighbour's half is scaled by the
        // receiving speaker's gain when the chain comes first, and by the neighbour's own gain
        // when it comes last.
        for (int c = 0; c < kSix; ++c) six[c] *= speakers[c];
        if (k.chain == kMasterPost) SpreadFrame(six, kSix);
        for (int c = 0; c < kSix; ++c) {
          const double error = std::fabs(out[size_t(kSix * n + c)] - six[c]);
          // Keeping the largest error and its place gives one message per render instead of up to
          // 54000.
          if (error > worst) worst = error, at = n, worstChannel = c;
        }
      }
      EXPECT_LT(worst, 2e-6) << workers << " workers, worst at frame " << at << " channel " << worstChannel;
    }
  }
}

}  // namespace
