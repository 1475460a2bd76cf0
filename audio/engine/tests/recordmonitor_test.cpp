/*
 * Checks the path that live input takes to the output: blocks are written into a ring buffer
 * registered per device and kind, and a converter chain pulls them out as float stereo at chain
 * positions. The first pull after a reset ties the chain's position to the oldest frame held, and
 * later pulls keep that tie, so most tests reset, write known frames and then pull. The input
 * registry is shared by the whole process, which is why the fixture empties it after each test.
 * Other cases cover the ring alone, channel modes, effects and the track renderer that mixes the
 * input in.
 */
#include "audio/engine/graph/recordmonitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/graph/effectstage.h"
#include "audio/engine/graph/formatstages.h"
#include "audio/engine/graph/trackrender.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzaudioringbuffer.h"

namespace {

constexpr int32_t kDevice = 3, kKind = 8;
constexpr uint32_t kRecordMonitorBlock = 256;
// Dividing a 16-bit value by a power of two is exact in float, so the tests can compare many
// samples for equality without a tolerance.
constexpr float kRecordMonitorScale16 = 32768.0f;

// Live input frame f: left f % 20000, right its negative, so every frame names itself.
int16_t Input(int64_t frame, int channel) {
  // The added 1 keeps the value between 1 and 20000: it fits 16 bits and is never zero, so a real
  // frame can't be mistaken for silence.
  const int16_t v = int16_t(frame % 20000 + 1);
  return channel == 0 ? v : int16_t(-v);
}

// {4F1A7C93-2D6E-4B58-8E07-B3C9A1D2E5F6}
const CLSID kMonitorHalfClass = {0x4f1a7c93, 0x2d6e, 0x4b58, {0x8e, 0x07, 0xb3, 0xc9, 0xa1, 0xd2, 0xe5, 0xf6}};
// Halves every sample: the live input through it shows the graph ran.
void MonitorHalf(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  // Samples are interleaved and changed in place, so one loop over frames * channels covers both
  // sides.
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

std::vector<int16_t> Block(int64_t first, uint32_t frames) {
  std::vector<int16_t> b(size_t(frames) * 2);
  for (uint32_t f = 0; f < frames; ++f)
    for (int c = 0; c < 2; ++c) b[size_t(f) * 2 + c] = Input(first + f, c);
  return b;
}

TEST(AudioRingBufferTest, HoldsTheNewestFramesAndReadsWhereTheyLie) {
  QzAudioRingBuffer* ring = nullptr;
  ASSERT_EQ(E_INVALIDARG, QzAudioRingBuffer::Create(4, 0, &ring));
  ASSERT_EQ(S_OK, QzAudioRingBuffer::Create(sizeof(int32_t), 10, &ring));
  std::vector<int32_t> seq(25);
  for (int i = 0; i < 25; ++i) seq[size_t(i)] = i;
  ASSERT_EQ(S_OK, ring->Append(seq.data(), 7));
  // Positions keep counting up while slots are reused: after 7 + 6 frames the end is 13, and a
  // ring of 10 holds positions 3 to 12.
  ASSERT_EQ(S_OK, ring->Append(seq.data() + 7, 6));  // wraps, drops 0..2
  EXPECT_EQ(3, ring->GetFirst());
  EXPECT_EQ(13, ring->GetEnd());
  std::vector<int32_t> got;
  auto collect = [](void* c, const void* frames, uint32_t n) {
    auto* v = static_cast<std::vector<int32_t>*>(c);
    const auto* f = static_cast<const int32_t*>(frames);
    v->insert(v->end(), f, f + n);
  };
  // Contiguous up to the wrap, then the rest.
  EXPECT_EQ(7u, ring->ReadAt(3, 100, collect, &got));
  // The first read stopped after 7 frames because position 9 lies in the last slot. Position 10 is
  // back in slot 0, so a reader has to call again from where the last call ended.
  EXPECT_EQ(3u, ring->ReadAt(10, 100, collect, &got));
  EXPECT_EQ(std::vector<int32_t>({3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), got);
  // Position 2 has been overwritten and 13 is not written yet. Both give zero frames and leave the
  // collected list alone.
  EXPECT_EQ(0u, ring->ReadAt(2, 100, collect, &got));
  EXPECT_EQ(0u, ring->ReadAt(13, 100, collect, &got));
  ring->DiscardBefore(11);
  EXPECT_EQ(11, ring->GetFirst());
  ring->DiscardBefore(5);  // never moves back
  EXPECT_EQ(11, ring->GetFirst());
  // The end moves by all 25 frames, from 13 to 38, although just the last ten are stored.
  ASSERT_EQ(S_OK, ring->Append(seq.data(), 25));  // more than it holds: the newest ten
  EXPECT_EQ(28, ring->GetFirst());
  EXPECT_EQ(38, ring->GetEnd());
  got.clear();
  ring->ReadAt(28, 1, collect, &got);
  // Position 28 is 15 frames after the append began at 13, so it holds element 15 of the sequence.
  EXPECT_EQ(15, got[0]);
  // Clearing empties the ring but does not restart the count: the first position moves up to the
  // end.
  ring->Clear();
  EXPECT_EQ(38, ring->GetFirst());
  EXPECT_EQ(38, ring->GetEnd());
  delete ring;
}

class RecordMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, ConverterPool_Create(&pool));
    // A buffer left behind by an earlier test would change what a lookup finds, so the registry
    // has to be empty here.
    ASSERT_EQ(0, RecordMonitor_GetInputCount());
    input = ConverterFormat_Make(QZSAMPLE_PCM16, 2, 48000);
  }
  void TearDown() override {
    // Each call removes one buffer of the device, and a test may register several kinds, so this
    // repeats until the call fails.
    while (RecordMonitor_UnregisterInput(kDevice) == S_OK) {
    }
    ConverterPool_Destroy(pool);
  }
  void Write(int64_t first, uint32_t frames) {
    auto b = Block(first, frames);
    ASSERT_EQ(S_OK, RecordMonitor_WriteInput(kDevice, kKind, b.data(), frames));
  }
  // Pulls stereo and insists on the full count, so a short answer fails even where silence is
  // expected. passOffset is how many frames of the pass lie before `at`. The samples are copied
  // out, so a result stays valid whatever later pulls do to the chain's memory.
  std::vector<float> Pull(ConverterChain& c, int64_t at, int32_t frames, int32_t passOffset = 0) {
    void* data = nullptr;
    int32_t got = 0;
    EXPECT_EQ(S_OK, c.Pull(pool, at, passOffset, frames, 0, &data, &got));
    EXPECT_EQ(frames, got);
    const float* f = static_cast<const float*>(data);
    return std::vector<float>(f, f + size_t(got) * 2);
  }
  ConverterPool* pool = nullptr;
  WAVEFORMATEX input = {};
};

TEST_F(RecordMonitorTest, TheFirstPullAfterARestartStartsAtTheOldestFrame) {
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  ConverterChain chain(nullptr);
  ConverterRequest r = RecordMonitor_MakeRequest(kDevice, kKind, 0, 48000, 1);
  ASSERT_EQ(S_OK, chain.Build(&r));
  ConverterStageKind kinds[8];
  ASSERT_EQ(2, chain.GetStageKinds(kinds, 8));
  EXPECT_EQ(STAGE_EFFECTS, kinds[0]) << "the effect stage ends the chain, without a graph";
  EXPECT_EQ(STAGE_RECORDMONITOR, kinds[1]);
  // Old input, then a restart clears it; three blocks arrive, two are kept.
  Write(0, kRecordMonitorBlock);
  RecordMonitor_ResetAll();
  // The blocks start at frames 1000, 1256 and 1512. With room for two, the ring ends up holding
  // 1256 to 1767.
  for (int b = 0; b < 3; ++b) Write(1000 + b * kRecordMonitorBlock, kRecordMonitorBlock);
  // The pass began 10 frames before this pull: the pass's start is the oldest frame held.
  std::vector<float> out = Pull(chain, 5000, 300, 10);
  const int64_t oldest = 1000 + kRecordMonitorBlock;
  for (int32_t f = 0; f < 300; ++f) {
    // The pass began at position 4990, which is tied to frame 1256. Position 5000 is therefore
    // frame 1266, and the 300 frames pulled end at 1565.
    const int64_t frame = oldest + 10 + f;
    const bool held = frame < 1000 + 3 * kRecordMonitorBlock;
    ASSERT_EQ(held ? Input(frame, 0) / kRecordMonitorScale16 : 0.0f, out[size_t(f) * 2]) << f;
    ASSERT_EQ(held ? Input(frame, 1) / kRecordMonitorScale16 : 0.0f, out[size_t(f) * 2 + 1]) << f;
  }
  // The next pull continues in step; the alignment is kept, not redone.
  Write(1000 + 3 * kRecordMonitorBlock, kRecordMonitorBlock);
  // Position 5300 is 310 after the pass start, hence frame 1566. Aligning again would instead
  // start at 1512, the oldest frame after this write.
  out = Pull(chain, 5300, 100);
  for (int32_t f = 0; f < 100; ++f) ASSERT_EQ(Input(oldest + 310 + f, 0) / kRecordMonitorScale16, out[size_t(f) * 2]) << f;
  // Before the ring's range: silence, then the frames held. The oldest frame
  // now is 1000 + 2 blocks, at chain position 5000 - 10 + (that - oldest).
  const int64_t nowOldest = 1000 + 2 * kRecordMonitorBlock, at = 5000 - 10 + (nowOldest - oldest);
  out = Pull(chain, at - 6, 20);
  for (int32_t f = 0; f < 20; ++f)
    ASSERT_EQ(f < 6 ? 0.0f : Input(nowOldest + f - 6, 0) / kRecordMonitorScale16, out[size_t(f) * 2]) << f;
}

// A buffer the clock feeds takes no other copies of its input (the recorder
// copies what it records too) until the feeds end; then the others write again.
TEST_F(RecordMonitorTest, ABufferTheClockFeedsTakesItsBlocksFromTheClockAlone) {
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  ConverterChain chain(nullptr);
  ConverterRequest r = RecordMonitor_MakeRequest(kDevice, kKind, 0, 48000, 1);
  ASSERT_EQ(S_OK, chain.Build(&r));
  RecordMonitor_ResetAll();
  auto b = Block(0, kRecordMonitorBlock);
  // The first feed claims the buffer for the clock. From then on a plain write answers S_FALSE,
  // which is not an error: the block is simply not taken.
  ASSERT_EQ(S_OK, RecordMonitor_FeedInput(kDevice, kKind, b.data(), kRecordMonitorBlock));
  EXPECT_EQ(S_FALSE, RecordMonitor_WriteInput(kDevice, kKind, b.data(), kRecordMonitorBlock)) << "the same block again";
  b = Block(kRecordMonitorBlock, kRecordMonitorBlock);
  ASSERT_EQ(S_OK, RecordMonitor_FeedInput(kDevice, kKind, b.data(), kRecordMonitorBlock));
  std::vector<float> out = Pull(chain, 0, 2 * kRecordMonitorBlock);
  for (uint32_t f = 0; f < 2 * kRecordMonitorBlock; ++f) ASSERT_EQ(Input(f, 0) / kRecordMonitorScale16, out[size_t(f) * 2]) << f;
  // Ending the feeds gives the buffer back to plain writes without clearing it, so the pull below
  // carries on at position 512 with the block the recorder's route wrote.
  RecordMonitor_EndFeeds();
  b = Block(2 * kRecordMonitorBlock, kRecordMonitorBlock);
  EXPECT_EQ(S_OK, RecordMonitor_WriteInput(kDevice, kKind, b.data(), kRecordMonitorBlock));
  out = Pull(chain, 2 * kRecordMonitorBlock, kRecordMonitorBlock);
  for (uint32_t f = 0; f < kRecordMonitorBlock; ++f) ASSERT_EQ(Input(2 * kRecordMonitorBlock + f, 0) / kRecordMonitorScale16, out[size_t(f) * 2]) << f;
}

TEST_F(RecordMonitorTest, ChannelModesAndRatesShapeTheMonitorChain) {
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  struct Case {
    // Mode 0 keeps both sides, 1 takes the left for both, 2 the right, and 3 their mean. The
    // single-source modes need the two mapping stages, and a rate other than the input's adds a
    // resampler.
    int32_t recordMode;
    uint32_t rate;
    std::vector<ConverterStageKind> kinds;  // head first
    int leftFrom, rightFrom;                 // input channel of each side, -1 mean
  } cases[] = {
      {0, 48000, {STAGE_EFFECTS, STAGE_RECORDMONITOR}, 0, 1},
      {1, 48000, {STAGE_EFFECTS, STAGE_MONOMAPPER, STAGE_REMAP, STAGE_RECORDMONITOR}, 0, 0},
      {2, 48000, {STAGE_EFFECTS, STAGE_MONOMAPPER, STAGE_REMAP, STAGE_RECORDMONITOR}, 1, 1},
      {3, 48000, {STAGE_EFFECTS, STAGE_MONOMAPPER, STAGE_REMAP, STAGE_RECORDMONITOR}, -1, -1},
      {0, 44100, {STAGE_EFFECTS, STAGE_RESAMPLE, STAGE_RECORDMONITOR}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordMode);
    SCOPED_TRACE(c.rate);
    ConverterChain chain(nullptr);
    ConverterRequest r = RecordMonitor_MakeRequest(kDevice, kKind, c.recordMode, c.rate, 1);
    ASSERT_EQ(S_OK, chain.Build(&r));
    ConverterStageKind kinds[8];
    const int32_t n = chain.GetStageKinds(kinds, 8);
    EXPECT_EQ(c.kinds, std::vector<ConverterStageKind>(kinds, kinds + n));
    // Resampled output has no one-to-one match with the input frames, so for that case just the
    // order of the stages is checked.
    if (c.rate != input.nSamplesPerSec) continue;
    RecordMonitor_ResetAll();
    Write(0, kRecordMonitorBlock);
    std::vector<float> out = Pull(chain, 0, 64);
    for (int f = 0; f < 64; ++f) {
      auto side = [&](int from) {
        // As the right side is the negative of the left, the mean is zero: frame 0 gives 0.5 * (1
        // - 1).
        return from < 0 ? 0.5f * (Input(f, 0) / kRecordMonitorScale16 + Input(f, 1) / kRecordMonitorScale16) : Input(f, from) / kRecordMonitorScale16;
      };
      ASSERT_FLOAT_EQ(side(c.leftFrom), out[size_t(f) * 2]) << f;
      ASSERT_FLOAT_EQ(side(c.rightFrom), out[size_t(f) * 2 + 1]) << f;
    }
  }
}

// The effect stage at the end of a monitor chain runs the graph it is handed
// over the live input, and hands it on dry again once the graph is taken away.
TEST_F(RecordMonitorTest, TheMonitorChainsEffectStageRunsTheGraphItIsHanded) {
  ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kMonitorHalfClass, L"Half", 1, FALSE, &MonitorHalf));
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
  ASSERT_EQ(S_OK, graph->Init());
  ASSERT_EQ(S_OK, graph->AddByClassId(kMonitorHalfClass, L"Half", -1));
  ASSERT_EQ(S_OK, graph->Commit());
  IQzEventFxGraph* events = nullptr;
  ASSERT_EQ(S_OK, QzEventFxGraph_FromAudioGraph(graph, &events));
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  {
    ConverterChain chain(nullptr);
    ConverterRequest r = RecordMonitor_MakeRequest(kDevice, kKind, 0, 48000, 1);
    ASSERT_EQ(S_OK, chain.Build(&r));
    const struct {
      const char* name;
      IUnknown* graph;
      // SetEffectGraph tells a change from a repeat: S_OK when the graph differs from the one set,
      // S_FALSE when it is the same, including null over null.
      HRESULT set;
      float gain;
    } steps[] = {
        {"no graph: the input as it came", nullptr, S_FALSE, 1.0f},
        {"the graph handed to it", events, S_OK, 0.5f},
        {"the same graph again", events, S_FALSE, 0.5f},
        {"the graph taken away", nullptr, S_OK, 1.0f},
    };
    int64_t at = 0;
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      EXPECT_EQ(step.set, chain.SetEffectGraph(step.graph));
      // The reset drops the old alignment, so frame 0 is the first frame of each pull although
      // `at` keeps growing.
      RecordMonitor_ResetAll();
      Write(0, kRecordMonitorBlock);
      const std::vector<float> out = Pull(chain, at, 64);
      for (int f = 0; f < 64; ++f)
        for (int c = 0; c < 2; ++c)
          ASSERT_FLOAT_EQ(step.gain * Input(f, c) / kRecordMonitorScale16, out[size_t(f) * 2 + c]) << f;
      at += 1000;  // each pull a new start, as after a restart
    }
  }
  events->Release();
  graph->Release();
  QzPlugIn_UnregisterClass(kMonitorHalfClass);
}

TEST_F(RecordMonitorTest, APullPastTheLiveInputIsSilentAndFull) {
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  ConverterChain chain(nullptr);
  ConverterRequest r = RecordMonitor_MakeRequest(kDevice, kKind, 0, 48000, 1);
  ASSERT_EQ(S_OK, chain.Build(&r));
  RecordMonitor_ResetAll();
  Write(0, 100);
  // Just 100 frames are there, yet the pull has to return all 400: running out of live input must
  // not shorten the output or fail it.
  std::vector<float> out = Pull(chain, 0, 400);
  EXPECT_EQ(Input(99, 0) / kRecordMonitorScale16, out[99 * 2]);
  for (int f = 100; f < 400; ++f) ASSERT_EQ(0.0f, out[size_t(f) * 2]) << f;
}

TEST_F(RecordMonitorTest, RegistryKeysAndFailures) {
  WAVEFORMATEX f;
  EXPECT_EQ(E_INVALIDARG, RecordMonitor_RegisterInput(kDevice, kKind, nullptr, kRecordMonitorBlock));
  EXPECT_EQ(E_INVALIDARG, RecordMonitor_RegisterInput(kDevice, kKind, &input, 0));
  // Device and kind together form the key, so one device can have two buffers side by side.
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, 1, &input, kRecordMonitorBlock));
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  EXPECT_TRUE(RecordMonitor_GetInputFormat(kDevice, kKind, &f));
  EXPECT_FALSE(RecordMonitor_GetInputFormat(kDevice, 2, &f));
  int16_t one[2] = {1, 1};
  EXPECT_EQ(E_INVALIDARG, RecordMonitor_WriteInput(4, kKind, one, 1));
  // A chain holds its buffer after the input goes.
  ConverterChain chain(nullptr);
  ConverterRequest r = RecordMonitor_MakeRequest(kDevice, kKind, 0, 48000, 1);
  ASSERT_EQ(S_OK, chain.Build(&r));
  // The first buffer of the device goes, whatever its kind.
  EXPECT_EQ(S_OK, RecordMonitor_UnregisterInput(kDevice));
  // Kind 1 was registered first and so goes first, even though the chain was built on the other
  // kind.
  EXPECT_FALSE(RecordMonitor_GetInputFormat(kDevice, 1, &f));
  EXPECT_TRUE(RecordMonitor_GetInputFormat(kDevice, kKind, &f));
  EXPECT_EQ(S_OK, RecordMonitor_UnregisterInput(kDevice));
  EXPECT_EQ(E_INVALIDARG, RecordMonitor_UnregisterInput(kDevice));
  EXPECT_EQ(0, RecordMonitor_GetInputCount());
  // The registry is empty by now, so the chain's own hold on the buffer is what keeps this pull
  // valid.
  Pull(chain, 0, 64);  // the buffer is still alive
  // Without an input the chain is built to the output's shape and plays silence.
  ConverterChain orphan(nullptr);
  // Build reports the missing input but still leaves a chain that can be pulled, so a caller gets
  // silence of the right length.
  EXPECT_EQ(E_INVALIDARG, orphan.Build(&r));
  std::vector<float> out = Pull(orphan, 0, 64);
  for (float v : out) ASSERT_EQ(0.0f, v);
}

TEST_F(RecordMonitorTest, TheTrackRenderAddsTheLiveInputByMonitorMode) {
  ASSERT_EQ(S_OK, RecordMonitor_RegisterInput(kDevice, kKind, &input, kRecordMonitorBlock));
  struct Case {
    const char* name;
    // This flag outranks the mode: the last case is set to monitor always and is recording, yet
    // nothing is heard.
    bool active;
    int32_t mode;
    bool recording, invert;
    float gain;  // of the input in the render
  } cases[] = {
      {"always", true, MIXPLAN_MONITOR_ALWAYS, false, false, 1.0f},
      {"phase inverted", true, MIXPLAN_MONITOR_ALWAYS, false, true, -1.0f},
      {"while recording, recording", true, MIXPLAN_MONITOR_WHILE_RECORDING, true, false, 1.0f},
      {"while recording, playing", true, MIXPLAN_MONITOR_WHILE_RECORDING, false, false, 0.0f},
      {"other mode", true, 3, true, false, 0.0f},
      {"not armed or not monitored", false, MIXPLAN_MONITOR_ALWAYS, true, false, 0.0f},
  };
  constexpr int32_t kFrames = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixPlanTrack track = MixPlanTrack_Default();
    track.monitor.active = c.active;
    track.monitor.inputDevice = kDevice;
    track.monitor.inputKind = kKind;
    track.monitor.mode = c.mode;
    track.monitor.phaseInvert = c.invert;
    TrackRenderer render(&track, nullptr, ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 48000));
    // Each case has a new renderer. After the reset its first pull starts at the oldest frame, so
    // position 96000 gives frame 0.
    RecordMonitor_ResetAll();
    Write(0, kRecordMonitorBlock);
    // Filling the output with 5 shows that the renderer overwrites it. Where the expected gain is
    // 0, leftover values would fail the test.
    std::vector<float> out(kFrames * 2, 5.0f), scratch(kFrames * 2);
    ASSERT_EQ(S_OK, render.RenderChunk(pool, 96000, kFrames, out.data(), scratch.data(), c.recording));
    for (int32_t f = 0; f < kFrames; ++f)
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ(c.gain * (Input(f, ch) / kRecordMonitorScale16), out[size_t(f) * 2 + ch]) << f;
  }
}

}  // namespace
