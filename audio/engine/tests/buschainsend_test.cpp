// A bus's sends beside its effect chain: a send after the fader of a bus
// whose chain runs after its fader takes what the chain made of the faded
// bus (before the bus's pan), a send before the fader takes the bus's input,
// and a chain before the fader reaches both; checked sample by sample on
// what the send bus is fed and on the master.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr uint32_t kChainSendRate = 48000;
constexpr int64_t kChainSendFrames = 9000;  // several chunks
constexpr int32_t kChainSendBlock = 1000;   // blocks cut across the chunks
constexpr float kLeftGain = 0.5f, kRightGain = 0.25f, kSendLevel = 0.5f;
// {8B41C0D2-5E73-4A19-B6F8-2C9D7E3A1F04}
const CLSID kCrossClass = {0x8b41c0d2, 0x5e73, 0x4a19, {0xb6, 0xf8, 0x2c, 0x9d, 0x7e, 0x3a, 0x1f, 0x04}};

double ChainSendSource(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0; }

// Each channel takes on half of the other's: what comes out shows whether the
// chain ran, and over which gains.
void CrossFrame(double* frame) {
  const double left = frame[0];
  frame[0] += 0.5 * frame[1];
  frame[1] += 0.5 * left;
}
void Cross(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t f = 0; f < frames; ++f) {
    float* frame = data + size_t(f) * channels;
    const float left = frame[0];
    frame[0] += 0.5f * frame[1];
    frame[1] += 0.5f * left;
  }
}

class BusChainSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kCrossClass, L"Cross", 1, FALSE, &Cross));
    ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
    ASSERT_EQ(S_OK, graph->Init());
    ASSERT_EQ(S_OK, graph->AddByClassId(kCrossClass, L"Cross", -1));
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
    QzPlugIn_UnregisterClass(kCrossClass);
  }

  // What `destination` (a bus's feed, or the master's output) holds over the whole stream.
  std::vector<float> Render(const MixPlan& plan, int32_t workers, int32_t destination) {
    EngineMixer* mixer = nullptr;
    std::vector<float> out(size_t(2 * kChainSendFrames), -9.0f);
    HRESULT hr = EngineMixer::Create(&plan, reader, workers, &mixer);
    EXPECT_EQ(S_OK, hr);
    for (int64_t at = 0; SUCCEEDED(hr) && at < kChainSendFrames; at += kChainSendBlock)
      hr = mixer->Render(destination, at, out.data() + 2 * at, int32_t(std::min<int64_t>(kChainSendBlock, kChainSendFrames - at)), 2);
    EXPECT_EQ(S_OK, hr);
    delete mixer;
    return out;
  }

  FakeAudioStream stream{kChainSendFrames, kChainSendRate, 2};
  DiskReader* reader = nullptr;
  CQzAudioGraph* graph = nullptr;
};

TEST_F(BusChainSendTest, ASendAfterTheFaderTakesTheChainPlacedAfterTheFader) {
  // Bus 0 (gains 0.5 and 0.25, panned full right by adding channels) into the
  // master and sending to bus 1, which plays into the master at unity.
  const struct {
    const char* name;
    bool chain, chainAfterFader, sendPreFader, sendUnpanned, muted;
  } cases[] = {
      {"send after the fader, chain after the fader", true, true, false, true, false},
      {"the same send panned as the bus", true, true, false, false, false},
      {"send before the fader, chain after the fader", true, true, true, true, false},
      {"send after the fader, chain before the fader", true, false, false, true, false},
      {"send after the fader, no chain", false, false, false, true, false},
      {"a muted bus's send after the fader and its chain", true, true, false, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MixPlan plan;
    plan.format = MixPlan_Format(kChainSendRate);
    for (int b = 0; b < 2; ++b) {
      plan.buses.push_back(MixPlanBus_Default());
      plan.buses.back().panLaw = PANLAW_ADD_CHANNELS;
    }
    MixPlanBus& bus = plan.buses[0];
    bus.volume = kLeftGain, bus.rightVolume = kRightGain, bus.pan = 1.0f, bus.mute = k.muted;
    if (k.chain) bus.fxGraph = graph, bus.fxPostVolume = k.chainAfterFader;
    MixPlanSend send = {1, kSendLevel, 0.0f};
    send.preFader = k.sendPreFader;
    send.unpanned = k.sendUnpanned;
    bus.sends.push_back(send);
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.output = 0;
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kChainSendFrames));
    plan.tracks.push_back(t);
    for (int32_t workers : {1, 4}) {
      const std::vector<float> fed = Render(plan, workers, 1), master = Render(plan, workers, MIXPLAN_MASTER);
      double worstFed = 0, worstMaster = 0;
      int64_t atFed = 0, atMaster = 0;
      for (int64_t n = 0; n < kChainSendFrames; ++n) {
        double in[2] = {ChainSendSource(n, 0), ChainSendSource(n, 1)};
        if (k.chain && !k.chainAfterFader) CrossFrame(in);
        const double gains[2] = {k.muted ? 0.0 : kLeftGain, k.muted ? 0.0 : kRightGain};
        double faded[2] = {in[0] * gains[0], in[1] * gains[1]};
        if (k.chain && k.chainAfterFader) CrossFrame(faded);
        // Full right by adding channels: the left channel moves over to the
        // right, at the right gain in the bus's one routine, after the gains
        // and the chain when the chain runs in between.
        const bool between = k.chain && k.chainAfterFader;
        const double out[2] = {0.0, between ? faded[0] + faded[1] : gains[1] * (in[0] + in[1])};
        const double* sent = k.sendPreFader ? in : faded;
        double send[2] = {kSendLevel * sent[0], kSendLevel * sent[1]};
        if (k.muted) send[0] = send[1] = 0.0;
        if (!k.sendUnpanned) send[1] += send[0], send[0] = 0.0;
        for (int c = 0; c < 2; ++c) {
          const double e = std::fabs(fed[size_t(2 * n + c)] - send[c]);
          if (e > worstFed) worstFed = e, atFed = n;
          const double m = std::fabs(master[size_t(2 * n + c)] - (out[c] + send[c]));
          if (m > worstMaster) worstMaster = m, atMaster = n;
        }
      }
      EXPECT_LT(worstFed, 1e-6) << workers << " workers: the send bus's feed, worst at frame " << atFed;
      EXPECT_LT(worstMaster, 1e-6) << workers << " workers: the master, worst at frame " << atMaster;
    }
  }
}

}  // namespace
