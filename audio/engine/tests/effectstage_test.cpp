// The effect-chain stage: an event's chain built with its effect graph last,
// a graph that processes in place, a graph that delays its output (the stage
// then reads ahead of its output by the delay), discontinuities, pass-through
// pulls and a source that runs dry, against the samples worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "audio/engine/graph/converterchain.h"
#include "audio/engine/graph/effectstage.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kEffectStageRate = 48000;
constexpr int32_t kStereo = 2;
constexpr float kScale16 = 32768.0f;
// {2A91D4E7-6B0C-4F83-9E15-C7A3B8F20D56}
const CLSID kHalfClass = {0x2a91d4e7, 0x6b0c, 0x4f83, {0x9e, 0x15, 0xc7, 0xa3, 0xb8, 0xf2, 0x0d, 0x56}};

// A ramp that repeats every 10,007 frames, out of step with the 1,024-frame pulls, so data from a
// wrong position shows. The right channel is negated to reveal swapped channels: frame 1024 gives
// 0.0625 and -0.0625. Dividing by a power of two keeps the values, and their halves, exact in a
// float.
float Value(int64_t frame, int channel) { return float(frame % 10007) * (channel ? -1.0f : 1.0f) / 16384.0f; }

void Half(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  // Samples are interleaved, so one loop over frames * channels covers all channels. The result
  // replaces the input in the same buffer.
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

// A head stage whose frame p holds Value(p), up to `length` frames, then nothing.
class ValueSource final : public CQzDataConverterWorker {
 public:
  explicit ValueSource(int64_t length) : length_(length) { format = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, kEffectStageRate); }
  HRESULT Process(ConverterPool* pool, int64_t position, int32_t, int32_t frames, uint32_t, int32_t* framesOut,
                  ConverterBufferDesc** out) override {
    // The position is noted even when nothing is left to deliver, so tests can see where the stage
    // tried to read.
    pulls.push_back(position);
    ConverterPool_PickScratch(pool, nullptr, &output);
    // The subtraction is done in 64 bits and clamped before narrowing. With a length of 300, a
    // pull of 1024 at 0 gives 300, and a position past the end gives a negative difference that
    // becomes 0. Running dry is still S_OK with a short count.
    const int32_t n = int32_t(std::clamp<int64_t>(length_ - position, 0, frames));
    auto* data = static_cast<float*>(output.data);
    for (int32_t f = 0; f < n; ++f)
      for (int c = 0; c < kStereo; ++c) data[kStereo * f + c] = Value(position + f, c);
    *framesOut = n;
    *out = &output;
    return S_OK;
  }
  ConverterStageKind GetKind() const override { return STAGE_READER; }
  std::vector<int64_t> pulls;

 private:
  int64_t length_;
};

// A graph that halves its input and holds the last `delay` frames it was
// given back (its latency), in place or streamed; it records what it was told.
class DelayGraph final : public IQzEventFxGraph {
 public:
  explicit DelayGraph(uint32_t delay) : delay_(delay) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzEventFxGraph) return E_NOINTERFACE;
    *out = static_cast<IQzEventFxGraph*>(this);
    AddRef();
    return S_OK;
  }
  // The count is kept but never frees the object, because the tests create it as a local variable.
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }  // on the test's stack
  HRESULT STDMETHODCALLTYPE Prepare(const WAVEFORMATEX*, int64_t time, DWORD, void*) override {
    blockTime = time;
    ++prepared;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Start(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Flush() override {
    // Empties the queue without raising `discontinuities`, which counts only input that was
    // flagged as discontinuous.
    held_.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetNotify(int32_t (*)(void*, DWORD), void*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ProcessInPlace(float* data, uint32_t, uint32_t frames, BOOL discontinuity, DWORD, double,
                                           uint32_t* framesOut, DWORD) override {
    // The input is copied into the queue before `Give` writes, so the same buffer can serve as
    // source and destination.
    Take(data, frames, discontinuity);
    *framesOut = Give(data, frames);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PutInput(uint32_t, DWORD, const float* data, DWORD, uint32_t frames, BOOL discontinuity,
                                     double, uint32_t* framesOut, DWORD) override {
    // Queues the input and reports how many frames `GetOutput` could deliver now. With a delay of
    // 512, the first 1,024 frames make 512 ready, and 512 more make it 1,024.
    Take(data, frames, discontinuity);
    *framesOut = uint32_t(held_.size() / kStereo > delay_ ? held_.size() / kStereo - delay_ : 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOutput(float* destination, uint32_t frames, uint32_t* framesOut) override {
    *framesOut = Give(destination, frames);
    return S_OK;
  }
  int refs = 1;
  int prepared = 0;
  int64_t blockTime = 0;
  int discontinuities = 0;

 private:
  void Take(const float* data, uint32_t frames, BOOL discontinuity) {
    if (discontinuity) {
      ++discontinuities;
      held_.clear();  // a fresh start
    }
    // Halving happens on the way in, so the queue already holds finished output. It counts
    // samples, two to a frame, hence the divisions by `kStereo` elsewhere.
    for (uint32_t i = 0; i < frames * kStereo; ++i) held_.push_back(0.5f * data[i]);
  }
  // Everything beyond the delay's worth still held back, at most `frames`.
  uint32_t Give(float* destination, uint32_t frames) {
    // The comparison comes first because the subtraction is unsigned: with 100 frames queued and a
    // delay of 512 it would wrap to a huge count instead of giving 0.
    const size_t ready = held_.size() / kStereo > delay_ ? held_.size() / kStereo - delay_ : 0;
    const uint32_t n = uint32_t(std::min<size_t>(ready, frames));
    for (uint32_t i = 0; i < n * kStereo; ++i) {
      destination[i] = held_.front();
      held_.pop_front();
    }
    return n;
  }
  uint32_t delay_;
  std::deque<float> held_;
};

// Gives each test a fresh converter pool. The helpers use ASSERT macros and so return void; a
// failed one leaves the helper but does not by itself end the test that called it.
class EffectStageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, ConverterPool_Create(&pool)); }
  void TearDown() override { ConverterPool_Destroy(pool); }
  // Pulls `frames` at `at` through the stage and checks them against `expect`.
  void ExpectPull(CQzGraphWorker& stage, int64_t at, int32_t frames, float (*expect)(int64_t, int), uint32_t flags = 0) {
    // Eight bytes a frame are two float channels, so 1,024 frames need 8,192 bytes.
    ASSERT_EQ(S_OK, ConverterPool_EnsureBufferSize(pool, size_t(frames) * 8));
    int32_t got = 0;
    ConverterBufferDesc* out = nullptr;
    ASSERT_EQ(S_OK, stage.Process(pool, at, 0, frames, flags, &got, &out));
    // The full count is required, so a source that ends early passes only if the stage fills the
    // rest itself.
    ASSERT_EQ(frames, got);
    const float* data = static_cast<const float*>(out->data);
    for (int32_t f = 0; f < frames; ++f)
      for (int c = 0; c < kStereo; ++c)
        ASSERT_FLOAT_EQ(expect(at + f, c), data[kStereo * f + c]) << "frame " << at + f << " channel " << c;
  }
  // The stage over the source, opened with the graph (may be null) for blocks of `blockTime`.
  static void Open(CQzGraphWorker& stage, ValueSource& source, IQzEventFxGraph* graph, int64_t blockTime = 1) {
    // The stage gets plain pointers to locals of the test. Tests declare the source and the graph
    // before the stage, so the stage is destroyed first.
    stage.source = &source;
    const WAVEFORMATEX format = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, kEffectStageRate);
    ASSERT_EQ(S_OK, stage.Init(&format, graph, blockTime));
  }
  ConverterPool* pool = nullptr;
};

// Expected output at the same frame number with or without a delay, because the stage has to make
// up for the graph's latency.
float HalfValue(int64_t frame, int channel) { return 0.5f * Value(frame, channel); }

TEST_F(EffectStageTest, AGraphThatDelaysItsOutputMakesTheStageReadAheadByTheDelay) {
  const struct {
    const char* name;
    uint32_t delay;
    float (*expect)(int64_t, int);
    int64_t lead;
  } cases[] = {{"in place, no delay", 0, &HalfValue, 0}, {"a 512-frame delay", 512, &HalfValue, 512}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // 1,048,576 frames, far more than the 4,096 pulled plus the lead, so the source cannot run dry
    // here.
    ValueSource source(1 << 20);
    DelayGraph graph(k.delay);
    CQzGraphWorker stage;
    Open(stage, source, &graph, 123);
    EXPECT_EQ(1, graph.prepared);
    EXPECT_EQ(123, graph.blockTime);
    // The four pulls follow one another without a gap, which is why one discontinuity, from the
    // first pull, is expected below.
    for (int64_t at = 0; at < 4096; at += 1024) ExpectPull(stage, at, 1024, k.expect);
    EXPECT_EQ(k.lead, stage.Lead());
    EXPECT_EQ(k.delay > 0, stage.Streaming());
    EXPECT_EQ(1, graph.discontinuities) << "only the first pull starts afresh";
    // With a delay of 512, the pulls before the last have read the source up to 3584, so the last
    // pull, for output from 3072, starts reading there. With no delay it reads at 3072 itself.
    EXPECT_EQ(3072 + k.lead, source.pulls.back()) << "the source is read up to the lead";
  }
}

TEST_F(EffectStageTest, AJumpStartsTheGraphAfreshAndAPassThroughPullIsUntouched) {
  ValueSource source(1 << 20);
  DelayGraph graph(512);
  CQzGraphWorker stage;
  Open(stage, source, &graph, 1);
  ExpectPull(stage, 0, 1024, &HalfValue);
  // Frame 1024 would have continued the first pull, so 10000 is a jump and the frames queued from
  // before it must not be heard.
  ExpectPull(stage, 10000, 1024, &HalfValue);
  EXPECT_EQ(2, graph.discontinuities);
  // The jump takes two source reads, as the first leaves 512 frames held back in the graph. The
  // one before the last is therefore where the jump began.
  EXPECT_EQ(10000, source.pulls[source.pulls.size() - 2]) << "the jump reads from its own position again";
  // Through the graph untouched, from the position asked for.
  ExpectPull(stage, 20000, 256, &Value, CONVERTER_FLAG_PASSTHROUGH);
  // No lead is added to the position here, although the graph has a delay of 512.
  EXPECT_EQ(20000, source.pulls.back());
}

TEST_F(EffectStageTest, ASourceThatRunsDryEndsTheBlockWithSilenceOrItsOwnCount) {
  // Without a graph: only what the source delivered is reported.
  {
    ValueSource source(300);
    CQzGraphWorker stage;
    Open(stage, source, nullptr, 1);
    // Starts at -1 so a count the stage never wrote cannot be taken for a result. The stage is
    // called directly because `ExpectPull` insists on a full block.
    int32_t got = -1;
    ConverterBufferDesc* out = nullptr;
    ASSERT_EQ(S_OK, stage.Process(pool, 0, 0, 1024, 0, &got, &out));
    EXPECT_EQ(300, got);
  }
  // A graph with a latency gets silence in the source's place past its end.
  ValueSource source(1024 + 100);
  DelayGraph graph(512);
  CQzGraphWorker stage;
  Open(stage, source, &graph, 1);
  // Already reaches past the source's end: 1,024 output frames need 1,536 in the graph, the source
  // has 1,124, and silence makes up the other 412.
  ExpectPull(stage, 0, 1024, &HalfValue);
  // Frames 1024 to 1123 are the last real ones; from 1124 on the output is zero, yet the block is
  // still full.
  ExpectPull(stage, 1024, 1024, [](int64_t f, int c) { return f < 1124 ? HalfValue(f, c) : 0.0f; });
  EXPECT_EQ(512, stage.Lead());
}

TEST_F(EffectStageTest, AnEventsChainRunsItsPlugInGraphLast) {
  // The class has to be registered before the graph can add it by its id.
  QzPlugIn_RegisterClass(kHalfClass, L"Half", 1, FALSE, &Half);
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
  ASSERT_EQ(S_OK, graph->Init());
  ASSERT_EQ(S_OK, graph->AddByClassId(kHalfClass, L"Half", -1));
  ASSERT_EQ(S_OK, graph->Commit());
  IQzEventFxGraph* events = nullptr;
  ASSERT_EQ(S_OK, QzEventFxGraph_FromAudioGraph(graph, &events));
  DiskReaderSettings s;
  s.bufferBytes = 8192;
  s.poolMinBytes = 8192 * 16;
  DiskReader* reader = nullptr;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
  // A stream at 44,100 Hz against an output of 48,000 Hz makes the chain include a resampling
  // stage. Its 20,000 frames last for about 21,768 output frames, well beyond the 8,192 pulled.
  FakeAudioStream stream(20000, 44100, 2);
  {
    // Both chains live in this inner scope, so they are gone before the reader, the stream's
    // cached blocks and the effect graph they use are released.
    ConverterChain chain(reader);
    const WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, kEffectStageRate);
    ConverterRequest request = ConverterRequest_Make(&stream, &out);
    request.effectChain = events;
    ASSERT_EQ(S_OK, chain.Build(&request));
    ConverterStageKind kinds[8];
    ASSERT_EQ(3, chain.GetStageKinds(kinds, 8));
    // The kinds are listed from the output end backwards, so index 0 is the stage that runs last:
    // the effects work on samples that are already resampled.
    EXPECT_EQ(STAGE_EFFECTS, kinds[0]);
    EXPECT_EQ(STAGE_RESAMPLE, kinds[1]);
    // The same chain without the graph gives twice the samples.
    ConverterChain dry(reader);
    request.effectChain = nullptr;
    ASSERT_EQ(S_OK, dry.Build(&request));
    for (int64_t at = 0; at < 8192; at += 2048) {
      void* wet = nullptr;
      int32_t got = 0;
      ASSERT_EQ(S_OK, chain.Pull(pool, at, 0, 2048, CONVERTER_FLAG_WAITDISK, &wet, &got));
      ASSERT_EQ(2048, got);
      // Copied because the dry chain pulls through the same pool next and may reuse the buffer
      // `wet` points into.
      const std::vector<float> w(static_cast<float*>(wet), static_cast<float*>(wet) + 2 * 2048);
      void* plain = nullptr;
      ASSERT_EQ(S_OK, dry.Pull(pool, at, 0, 2048, CONVERTER_FLAG_WAITDISK, &plain, &got));
      const float* d = static_cast<const float*>(plain);
      for (int i = 0; i < 2 * 2048; ++i) ASSERT_FLOAT_EQ(0.5f * d[i], w[size_t(i)]) << at << " sample " << i;
    }
  }
  DiskReader_Purge(reader, &stream);
  DiskReader_Destroy(&reader);
  // Both graph references are given back before the class is unregistered, so no graph held by
  // this test still uses `Half` at that point.
  events->Release();
  graph->Release();
  QzPlugIn_UnregisterClass(kHalfClass);
}

}  // namespace
