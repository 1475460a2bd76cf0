// A track effect graph that delays the sound and says by how much: the track
// reads its input that far ahead, so what the mix hears lines up with the
// timeline sample for sample, from a start, after a jump and with any worker
// count; a graph that delays without saying so is heard late by its delay.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr uint32_t kFxLatencyRate = 48000;
constexpr int32_t kStereo = 2;
constexpr int64_t kFxLatencyMediaFrames = 3 * kFxLatencyRate;
// {5B1E2C0A-7D43-4F6B-9C2E-1A8D3F4B5C6D}
constexpr CLSID kDelayClass = {0x5b1e2c0a, 0x7d43, 0x4f6b, {0x9c, 0x2e, 0x1a, 0x8d, 0x3f, 0x4b, 0x5c, 0x6d}};

// The test plug-in: a delay line of g_delay frames per channel (one instance
// plays at a time).
int32_t g_delay = 0;
std::vector<float> g_line;  // interleaved stereo, a ring
size_t g_at = 0;

void DelayFrames(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  if (g_delay == 0 || channels != kStereo) return;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < kStereo; ++c) std::swap(g_line[kStereo * g_at + c], data[kStereo * f + c]);
    g_at = (g_at + 1) % size_t(g_delay);
  }
}

class FxLatencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kDelayClass, L"Delay", 0, FALSE, &DelayFrames));
    DiskReaderSettings s;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
    ASSERT_EQ(S_OK, graph->Init());
  }
  void TearDown() override {
    if (graph) graph->Release();
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
    QzPlugIn_UnregisterClass(kDelayClass);
  }
  // The plug-in delays by `delay` frames and says it has `reported` of latency.
  void UseDelay(int32_t delay, uint32_t reported) {
    g_delay = delay;
    g_line.assign(size_t(kStereo) * size_t(delay), 123.0f);  // what comes out first is no silence
    g_at = 0;
    ASSERT_EQ(S_OK, QzPlugIn_SetClassLatency(kDelayClass, reported));
    ASSERT_EQ(S_OK, graph->AddByClassId(kDelayClass, L"Delay", -1));
    ASSERT_EQ(S_OK, graph->Commit());
  }
  // Two tracks of the stream, one through the graph (or without one), mixed
  // from each place in `from` for `frames` frames.
  std::vector<float> Mix(bool withGraph, int32_t workers, const std::vector<int64_t>& from, int32_t frames) {
    MixPlan plan;
    plan.format = MixPlan_Format(kFxLatencyRate);
    MixPlanTrack wet = MixPlanTrack_Default(), dry = MixPlanTrack_Default();
    wet.panLaw = dry.panLaw = PANLAW_ADD_CHANNELS;
    wet.events = {MixPlanEvent_Make(&a, 1000, kFxLatencyMediaFrames)};
    dry.events = {MixPlanEvent_Make(&b, 0, kFxLatencyMediaFrames)};
    if (withGraph) wet.fxGraph = graph;
    plan.tracks = {wet, dry};
    std::vector<float> out;
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
    if (!mixer) return out;
    constexpr int32_t kBlock = 1500;
    std::vector<float> block(size_t(kStereo) * kBlock);
    for (int64_t start : from)
      for (int32_t done = 0; done < frames; done += kBlock) {
        EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, start + done, block.data(), kBlock, kStereo));
        out.insert(out.end(), block.begin(), block.end());
      }
    delete mixer;
    return out;
  }

  FakeAudioStream a{kFxLatencyMediaFrames, kFxLatencyRate, 2}, b{kFxLatencyMediaFrames, kFxLatencyRate, 2};
  DiskReader* reader = nullptr;
  CQzAudioGraph* graph = nullptr;
};

TEST_F(FxLatencyTest, AReportedLatencyIsCompensatedSampleForSample) {
  // Places: a start, a jump forwards into the events, one back before them.
  const std::vector<int64_t> from = {0, 40000, 700};
  constexpr int32_t kFrames = 15000;
  for (int32_t delay : {300, 2048, 5000}) {
    for (int32_t workers : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "delay " << delay << ", " << workers << " workers");
      UseDelay(delay, uint32_t(delay));
      EXPECT_EQ(DWORD(delay), graph->GetProperty(QZAUDIOGRAPH_PROP_LATENCY));
      const std::vector<float> wet = Mix(true, workers, from, kFrames);
      const std::vector<float> dry = Mix(false, workers, from, kFrames);
      ASSERT_EQ(dry.size(), wet.size());
      for (size_t i = 0; i < dry.size(); ++i) ASSERT_EQ(dry[i], wet[i]) << "sample " << i;
      IQzAudioFilter* filter = nullptr;
      CQzAudioFilterEnum* filters = nullptr;
      ASSERT_EQ(S_OK, graph->EnumFilters(&filters));
      ULONG got = 0;
      ASSERT_EQ(S_OK, filters->Next(1, &filter, &got));
      filters->Release();
      // Bypassed, the plug-in neither delays nor says it does.
      ASSERT_EQ(S_OK, filter->SetBypass(TRUE));
      EXPECT_EQ(0u, graph->GetProperty(QZAUDIOGRAPH_PROP_LATENCY));
      ASSERT_EQ(S_OK, graph->RemoveFilter(filter));
      filter->Release();
    }
  }
}

TEST_F(FxLatencyTest, ALatencyNotReportedIsHeardLateByTheDelay) {
  constexpr int32_t kDelayFrames = 700;
  constexpr int32_t kFrames = 9000;
  UseDelay(kDelayFrames, 0);
  const std::vector<float> wet = Mix(true, 1, {0}, kFrames);
  // The dry mix: the graph's track (event at 1000) and the other track, each
  // sample computed here from the media.
  auto media = [](int64_t frame, int channel) {
    return frame >= 0 && frame < kFxLatencyMediaFrames ? FakeSample(frame, channel) / 32768.0f : 0.0f;
  };
  for (int32_t f = 0; f < kFrames; ++f)
    for (int c = 0; c < kStereo; ++c) {
      const float late = f < kDelayFrames ? 123.0f : media(f - kDelayFrames - 1000, c);
      ASSERT_EQ(late + media(f, c), wet[size_t(kStereo) * f + c]) << "frame " << f << " channel " << c;
    }
}

}  // namespace
