// What an event tells its chain: the request and stages its rate, pitch,
// stretch method, loop, channel mode, effect graph and reversal give; looped,
// reversed and remapped events mixed through the engine against their media
// sample by sample; stretched and pitched events by their tone and timing.
#include "audio/engine/graph/eventchain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/engine/graph/effectstage.h"
#include "audio/engine/graph/looptempostage.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/engine/graph/timestretchstage.h"
#include "model/core/event.h"

namespace {

constexpr uint32_t kEventChainRate = 48000;
// Event and media times count 100-ns units.
constexpr int64_t kEventChainSecond = 10000000;
// Brings 16-bit samples into the float range, so that full scale is 1.
constexpr double kEventChainScale16 = 32768.0;
// One 16-bit step is about 3e-5, thirty times this bound, so a media sample that is off by a
// single step already fails.
constexpr double kEventChainMinus120Db = 1e-6;
constexpr double kEventChainPi = 3.14159265358979323846;
// {5B7E0C3A-91D2-4F6B-8A3E-2C4D6F8A0B17}
const CLSID kHalfClass = {0x5b7e0c3a, 0x91d2, 0x4f6b, {0x8a, 0x3e, 0x2c, 0x4d, 0x6f, 0x8a, 0x0b, 0x17}};

// Works in place on the interleaved samples and ignores the separate input pointer.
void Half(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

// A plug-in graph of the one plug-in that halves what it is given (its class registered).
CQzAudioGraph* HalfGraph() {
  CQzAudioGraph* graph = nullptr;
  if (FAILED(QzPlugIn_RegisterClass(kHalfClass, L"Half", 1, FALSE, &Half)) || FAILED(QzAudio_CreateGraphObject(&graph)))
    return nullptr;
  // The graph is initialised, given its plug-in and then committed, in that order; a failure on
  // the way releases it and returns null. On success the caller owns the reference, and the tests
  // unregister the class after releasing it.
  if (FAILED(graph->Init()) || FAILED(graph->AddByClassId(kHalfClass, L"Half", -1)) || FAILED(graph->Commit())) {
    graph->Release();
    return nullptr;
  }
  return graph;
}

// Before its first frame a media counts as silence; other frames are the fake stream's samples
// scaled to floats.
double EventChainFake(int64_t frame, int channel) { return frame < 0 ? 0.0 : FakeSample(frame, channel) / kEventChainScale16; }

// 100-ns time of a frame, rounded to nearest.
int64_t TimeOf(int64_t frame) { return (frame * kEventChainSecond + kEventChainRate / 2) / kEventChainRate; }

uint32_t MethodFlags(uint32_t method) { return method << EVENTCHAIN_STRETCH_SHIFT; }

// A tone of 441 Hz at 0.4 whose level halves from frame 60,000 on.
int16_t Tone(int64_t frame, int) {
  // The drop in level marks media frame 60,000, so a test can find when that frame is heard
  // however the event was stretched.
  const double level = frame < 60000 ? 0.4 : 0.2;
  // The channel argument is ignored, so left and right carry the same tone.
  return int16_t(std::lround(level * 32767.0 * std::sin(2 * kEventChainPi * 441.0 * double(frame) / kEventChainRate)));
}

// Gives each test a disk reader and the media it plays. Streams made through Stream belong to the
// fixture and stay valid until TearDown, so tests keep plain pointers to them.
class EventChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    // A stereo 16-bit frame takes 4 bytes, so a block holds 4,096 frames and the events below run
    // across several blocks.
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
  }
  void TearDown() override {
    // The reader has to let go of a stream before that stream is deleted, and it must still exist
    // to do so. Hence the order: purge, delete the streams, destroy the reader.
    for (FakeAudioStream* stream : streams) DiskReader_Purge(reader, stream);
    for (FakeAudioStream* stream : streams) delete stream;
    DiskReader_Destroy(&reader);
  }
  FakeAudioStream* Stream(int64_t frames, uint16_t channels = 2) {
    streams.push_back(new FakeAudioStream(frames, kEventChainRate, channels));
    return streams.back();
  }
  // One track on the master at unity, added as it is (the add-channels law at the centre).
  static MixPlan PlanOf(const std::vector<MixPlanEvent>& events) {
    MixPlan plan;
    plan.format = MixPlan_Format(kEventChainRate);
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.events = events;
    plan.tracks.push_back(t);
    return plan;
  }
  DiskReader* reader = nullptr;
  std::vector<FakeAudioStream*> streams;
};

TEST_F(EventChainTest, TheRequestTakesTheEventsFactorsAndTheChainItsStages) {
  FakeAudioStream* stream = Stream(100000);
  // Four beats over 96,000 frames at 48 kHz take two seconds, which is 120 a minute. At a rate of
  // 1.25 the loop case therefore expects a tempo of 150.
  std::vector<float> loopFrames(size_t(96000) * 2, 0.25f);
  const QzLoopSource loop = {4, 0, loopFrames.data(), 96000, ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, kEventChainRate)};
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
  IQzEventFxGraph* fx = nullptr;
  ASSERT_EQ(S_OK, QzEventFxGraph_FromAudioGraph(graph, &fx));
  using K = ConverterStageKind;
  const struct Case {
    const char* name;
    std::function<void(EventChainState&)> set;
    // For stretched events the tempo factor is the change in length, so twice the rate gives 0.5.
    // A speed change puts the rate into the pitch factor and leaves the tempo 0, meaning no
    // stretch. Loop media carry beats a minute there instead, and a reversed event has a negative
    // pitch factor.
    double pitch, tempo;
    bool loopInformation;
    std::vector<K> kinds;  // head first
  } cases[] = {
      {"as it is", [](EventChainState&) {}, 1.0, 1.0, false, {STAGE_READER}},
      {"half speed as a speed change", [](EventChainState& s) { s.rate = 0.5, s.flags = EVENTCHAIN_F_VARISPEED; },
       0.5, 0.0, false, {STAGE_RESAMPLE, STAGE_READER}},
      {"twice the rate stretched", [](EventChainState& s) { s.rate = 2.0; }, 1.0, 0.5, false,
       {STAGE_TIMESTRETCH, STAGE_READER}},
      {"an octave up at its length", [](EventChainState& s) { s.pitchSemitones = 12; }, 2.0, 1.0, false,
       {STAGE_RESAMPLE, STAGE_TIMESTRETCH, STAGE_READER}},
      {"formants alone are stretched", [](EventChainState& s) { s.flags = EVENTCHAIN_F_FORMANT, s.formantFactor = 1.5; },
       1.0, 1.0, false, {STAGE_TIMESTRETCH, STAGE_READER}},
      {"method 3 plays as it is at any rate", [](EventChainState& s) { s.rate = 2.0, s.flags = MethodFlags(3); }, 1.0,
       0.0, false, {STAGE_READER}},
      {"loop media at the rate times their tempo",
       [&](EventChainState& s) { s.rate = 1.25, s.flags = MethodFlags(1), s.loop = &loop; }, 1.0, 150.0, true,
       {STAGE_LOOPTEMPO}},
      {"loop media as a speed change are no loop",
       [&](EventChainState& s) { s.rate = 1.5, s.flags = MethodFlags(1) | EVENTCHAIN_F_VARISPEED, s.loop = &loop; },
       1.5, 0.0, false, {STAGE_RESAMPLE, STAGE_READER}},
      {"looped, swapped and through its effects",
       [&](EventChainState& s) { s.flags = EVENTCHAIN_F_LOOP, s.channelMode = CHANNELMODE_SWAPPED, s.effectChain = fx; },
       1.0, 1.0, false, {STAGE_EFFECTS, STAGE_REMAP, STAGE_READER}},
      {"reversed", [](EventChainState& s) { s.reversed = true, s.flags = EVENTCHAIN_F_VARISPEED; }, -1.0, 0.0, false,
       {STAGE_REVERSE, STAGE_READER}},
  };
  const WAVEFORMATEX mix = MixPlan_Format(kEventChainRate);
  // Two different words, so that the first one can be recognised in the request.
  const uint32_t key[2] = {3, 0};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EventChainState state;
    k.set(state);
    const ConverterRequest r = AudioEvent_MakeRequest(stream, state, mix, TimeOf(480), key);
    EXPECT_DOUBLE_EQ(k.pitch, r.pitchFactor);
    EXPECT_DOUBLE_EQ(k.tempo, r.tempoFactor);
    EXPECT_EQ(k.loopInformation, r.loopInformation != nullptr);
    EXPECT_EQ((state.flags & EVENTCHAIN_F_LOOP) ? 1u : 0u, r.loopFlag);
    // Reads the method back out of the flags, undoing the shift made by MethodFlags.
    EXPECT_EQ(EventChain_StretchMethod(state.flags), r.stretchMethod);
    EXPECT_EQ(3u, r.eventKey[0]);
    EXPECT_EQ(TimeOf(480), r.mediaStart);
    // Each case builds a new chain, so no stage of an earlier case can be left in it. The chain
    // also goes out of scope before the effect graph is released below.
    ConverterChain chain(reader);
    ASSERT_TRUE(SUCCEEDED(chain.Build(&r)));
    K kinds[8];
    const int32_t n = chain.GetStageKinds(kinds, 8);
    // The stage count is capped at the size of the array before it is used as the end of the
    // range.
    EXPECT_EQ(k.kinds, std::vector<K>(kinds, kinds + std::min(n, 8)));
    if (!k.kinds.empty() && k.kinds.size() > 1 && k.kinds[1] == STAGE_TIMESTRETCH) {
      // Without a pitch-shifting stretcher the pitch is resampled and the stretch makes up the length.
      auto* stretch = static_cast<CQzTimeStretchStage*>(chain.GetHead()->source);
      // Resampling an octave up would halve the length, so the stage below first stretches to
      // twice the length. The head is the resampler and its source is the stretch.
      EXPECT_DOUBLE_EQ(2.0, stretch->TimeFactor());
    }
  }
  fx->Release();
  graph->Release();
}

// Looped, reversed and remapped events against their media's samples, mixed
// through the engine in blocks across its chunks, with one and four workers.
TEST_F(EventChainTest, LoopedReversedAndRemappedEventsNullAgainstTheirMedia) {
  constexpr int64_t kFrames = 30000;
  FakeAudioStream* shortMedia = Stream(10000);
  FakeAudioStream* longMedia = Stream(40000);
  using Expect = std::function<double(int64_t, int)>;  // at the event's frame and channel
  const struct Case {
    const char* name;
    FakeAudioStream* media;
    int64_t start, length, mediaFrame;
    std::function<void(EventChainState&)> set;
    // The looped event begins at media frame 3,000 and is back at frame 0 after 7,000 frames. The
    // reversed one treats its media frame as an exclusive end: it plays 24,999 first and frame
    // 1,000 last.
    Expect expect;
  } cases[] = {
      {"looped round a short media", shortMedia, 700, 26000, 3000,
       [](EventChainState& s) { s.flags = EVENTCHAIN_F_LOOP; },
       [](int64_t k, int c) { return EventChainFake((3000 + k) % 10000, c); }},
      {"without the loop it ends with its media", shortMedia, 700, 26000, 3000, [](EventChainState&) {},
       [](int64_t k, int c) { return 3000 + k < 10000 ? EventChainFake(3000 + k, c) : 0.0; }},
      {"reversed from its media start backwards", longMedia, 1000, 24000, 25000,
       [](EventChainState& s) { s.reversed = true, s.flags = EVENTCHAIN_F_VARISPEED; },
       [](int64_t k, int c) { return EventChainFake(25000 - 1 - k, c); }},
      {"left and right swapped", longMedia, 0, 20000, 500,
       [](EventChainState& s) { s.channelMode = CHANNELMODE_SWAPPED; },
       [](int64_t k, int c) { return EventChainFake(500 + k, 1 - c); }},
      {"the left alone on both", longMedia, 0, 20000, 500,
       [](EventChainState& s) { s.channelMode = CHANNELMODE_LEFT_ONLY; },
       [](int64_t k, int) { return EventChainFake(500 + k, 0); }},
      {"the mono mix on both", longMedia, 0, 20000, 500,
       [](EventChainState& s) { s.channelMode = CHANNELMODE_MONO_MIX; },
       [](int64_t k, int) { return 0.5 * (EventChainFake(500 + k, 0) + EventChainFake(500 + k, 1)); }},
      {"the left muted", longMedia, 0, 20000, 500, [](EventChainState& s) { s.channelMode = CHANNELMODE_LEFT_MUTED; },
       [](int64_t k, int c) { return c == 0 ? 0.0 : EventChainFake(500 + k, 1); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MixPlanEvent e = MixPlanEvent_Make(k.media, k.start, k.length);
    // Frame 500 becomes 104,167 units, rounded up from 104,166.67. The chain must land on exactly
    // that frame again, as an offset of one frame would fail the comparison.
    e.mediaOffset = TimeOf(k.mediaFrame);
    e.gain = 0.75f;
    k.set(e.chain);
    const MixPlan plan = PlanOf({e});
    const std::vector<float> one = MixRender_Master(plan, reader, 1, kFrames, 2, 777);
    double worst = 0;
    for (int64_t n = 0; n < kFrames; ++n)
      for (int c = 0; c < 2; ++c) {
        const int64_t at = n - k.start;
        // Outside the event silence is expected, so a frame too early or too late counts as an
        // error too.
        const double want = at >= 0 && at < k.length ? 0.75 * k.expect(at, c) : 0.0;
        worst = std::max(worst, std::fabs(one[size_t(2 * n + c)] - want));
      }
    EXPECT_LT(worst, kEventChainMinus120Db);
    const std::vector<float> four = MixRender_Master(plan, reader, 4, kFrames, 2, 1000);
    // The two renders also differ in their last argument, 777 and 1000, and still have to agree in
    // every bit.
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float))) << "one and four workers";
  }
}

// The frequency of the left channel over [from, to) from its rising zero crossings.
double Frequency(const std::vector<float>& s, int64_t from, int64_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (int64_t i = from + 1; i < to; ++i) {
    const float a = s[size_t(2 * (i - 1))], b = s[size_t(2 * i)];
    if (a < 0 && b >= 0) {
      // Places the crossing between two samples by a straight line: from -0.1 to 0.3 it lies 0.25
      // of the way. This gives a much finer reading than whole frames over a short stretch.
      const double at = double(i - 1) + a / (a - b);
      // The first crossing only opens the measurement, so the count is the number of whole periods
      // between the first and the last.
      if (first < 0) first = at;
      else ++crossings;
      last = at;
    }
  }
  // Fewer than two crossings give no period and return 0, which the callers' comparison then
  // rejects.
  return crossings > 0 ? crossings * double(kEventChainRate) / (last - first) : 0;
}

// The first frame from `from` on where the left channel's level over 480
// frames falls below `threshold` (within a window of where it falls).
int64_t LevelDrop(const std::vector<float>& s, int64_t from, int64_t frames, double threshold) {
  // The window moves 48 frames at a time, so the answer is a multiple of that step from the
  // starting frame. If the level never falls, -1 is returned and the comparison with the expected
  // frame fails.
  for (int64_t at = from; at + 480 <= frames; at += 48) {
    double sum = 0;
    for (int64_t i = at; i < at + 480; ++i) sum += double(s[size_t(2 * i)]) * s[size_t(2 * i)];
    if (std::sqrt(sum / 480) < threshold) return at;
  }
  return -1;
}

TEST_F(EventChainTest, StretchedEventsKeepTheirPitchAndPitchedEventsTheirPace) {
  constexpr int64_t kFrames = 48000;
  FakeAudioStream* media = Stream(200000);
  // Replaces the stream's usual samples by the tone, whose pitch and drop in level can still be
  // measured after stretching.
  media->sample = &Tone;
  const struct Case {
    const char* name;
    std::function<void(EventChainState&)> set;
    // A stretch keeps 441 Hz and moves the drop: 60,000 / 2 is 30,000, and 60,000 / (2/3) is
    // 90,000. A pitch shift doubles the tone and leaves the drop at 60,000. A speed change does
    // both.
    double hz;        // the tone heard
    int64_t drop;     // the output frame where media frame 60,000 plays
    // Stretching may shift the drop by up to 2,400 frames, or 50 ms; plain resampling is held to
    // 480.
    int64_t tolerance;
  } cases[] = {
      {"twice the rate, stretched", [](EventChainState& s) { s.rate = 2.0; }, 441.0, 30000, 2400},
      {"two thirds of the rate, smoothly stretched",
       [](EventChainState& s) { s.rate = 2.0 / 3.0, s.flags = MethodFlags(2); }, 441.0, 90000, 2400},
      {"an octave up", [](EventChainState& s) { s.pitchSemitones = 12; }, 882.0, 60000, 2400},
      {"twice the rate as a speed change", [](EventChainState& s) { s.rate = 2.0, s.flags = EVENTCHAIN_F_VARISPEED; },
       882.0, 30000, 480},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The render goes at least 12,000 frames past the drop, so the lower level is there to be
    // found even in the slowest case.
    const int64_t frames = std::max(kFrames, k.drop + 12000);
    MixPlanEvent e = MixPlanEvent_Make(media, 0, frames);
    k.set(e.chain);
    const MixPlan plan = PlanOf({e});
    const std::vector<float> one = MixRender_Master(plan, reader, 1, frames, 2, 1000);
    // Measuring from 4,800 frames after the start to 4,800 before the drop keeps the start and the
    // change of level out of the reading.
    EXPECT_NEAR(k.hz, Frequency(one, 4800, std::min<int64_t>(k.drop, frames) - 4800), k.hz * 0.003);
    // The tone's level is 0.4 x 0.7071 before the drop and half that after it, so three quarters
    // lies midway. The measuring window starts before the drop when it crosses this, which puts
    // the reading roughly 200 frames early, within the tightest tolerance.
    EXPECT_NEAR(double(k.drop), double(LevelDrop(one, 4800, frames, 0.75 * 0.4 * 0.7071)), double(k.tolerance));
    const std::vector<float> four = MixRender_Master(plan, reader, 4, frames, 2, 1000);
    EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float))) << "one and four workers";
  }
}

// An event's plug-in graph shapes what it plays, and only its own frames.
TEST_F(EventChainTest, AnEventPlaysThroughItsOwnPlugIns) {
  CQzAudioGraph* graph = HalfGraph();
  ASSERT_NE(nullptr, graph);
  IQzEventFxGraph* fx = nullptr;
  ASSERT_EQ(S_OK, QzEventFxGraph_FromAudioGraph(graph, &fx));
  FakeAudioStream* media = Stream(40000);
  MixPlanEvent wet = MixPlanEvent_Make(media, 1000, 15000);
  wet.chain.effectChain = fx;
  // This event is on the same track and has no graph, so it shows whether the first event's
  // plug-in reaches beyond its own frames.
  MixPlanEvent dry = MixPlanEvent_Make(media, 18000, 10000);
  dry.mediaOffset = TimeOf(2000);
  const MixPlan plan = PlanOf({wet, dry});
  constexpr int64_t kFrames = 30000;
  for (int32_t workers : {1, 4}) {
    const std::vector<float> out = MixRender_Master(plan, reader, workers, kFrames);
    double worst = 0;
    for (int64_t n = 0; n < kFrames; ++n)
      for (int c = 0; c < 2; ++c) {
        double want = 0;
        // The first event plays media frame 0 at output frame 1,000; the second starts from media
        // frame 2,000 at output frame 18,000.
        if (n >= 1000 && n < 16000) want = 0.5 * EventChainFake(n - 1000, c);
        if (n >= 18000 && n < 28000) want = EventChainFake(2000 + n - 18000, c);
        worst = std::max(worst, std::fabs(out[size_t(2 * n + c)] - want));
      }
    EXPECT_LT(worst, kEventChainMinus120Db) << workers << " workers";
  }
  // The plan's event refers to this graph, so it is released only after the last render.
  fx->Release();
  graph->Release();
  QzPlugIn_UnregisterClass(kHalfClass);
}

// The chain's effect stage is retargeted in place: its next pulls run the new
// graph (or none); the graph it has and a chain without the stage change nothing.
TEST_F(EventChainTest, AChainsEffectStageTakesAnotherGraphInPlace) {
  CQzAudioGraph* graph = HalfGraph();
  ASSERT_NE(nullptr, graph);
  IQzEventFxGraph* half = nullptr;
  ASSERT_EQ(S_OK, QzEventFxGraph_FromAudioGraph(graph, &half));
  FakeAudioStream* media = Stream(40000);
  ConverterPool* pool = nullptr;
  ASSERT_EQ(S_OK, ConverterPool_Create(&pool));
  const WAVEFORMATEX mix = MixPlan_Format(kEventChainRate);
  EventChainState state;
  const uint32_t key[2] = {0, 0};
  ConverterChain chain(reader);
  ConverterRequest request = AudioEvent_MakeRequest(media, state, mix, 0, key);
  request.effectChain = nullptr;
  ASSERT_EQ(S_OK, chain.Build(&request));
  // A chain built without a graph has no stage to receive one, and the call reports S_FALSE. The
  // request has to be built again with the graph to get the stage.
  EXPECT_EQ(S_FALSE, chain.SetEffectGraph(half)) << "no effect stage to retarget";
  state.effectChain = half;
  request = AudioEvent_MakeRequest(media, state, mix, 0, key);
  ASSERT_EQ(S_OK, chain.Build(&request));
  // Returns the gain the chain applied, read from one sample in the middle of the pull against the
  // same media frame.
  auto pullScale = [&](int64_t at) {
    void* data = nullptr;
    int32_t got = 0;
    // The flag makes the pull wait for the disk, so the sample is there when it is read.
    EXPECT_EQ(S_OK, chain.Pull(pool, at, 0, 1000, CONVERTER_FLAG_WAITDISK, &data, &got));
    const float* f = static_cast<const float*>(data);
    return double(f[2 * 500]) / EventChainFake(at + 500, 0);
  };
  EXPECT_DOUBLE_EQ(0.5, pullScale(0));
  EXPECT_EQ(S_FALSE, chain.SetEffectGraph(half)) << "the graph it has";
  EXPECT_EQ(S_OK, chain.SetEffectGraph(nullptr));
  // The pulls at 0, 1,000 and 2,000 follow one another, so the graph changes in the middle of
  // continuous playback and without a new Build.
  EXPECT_DOUBLE_EQ(1.0, pullScale(1000));
  EXPECT_EQ(S_OK, chain.SetEffectGraph(half));
  EXPECT_DOUBLE_EQ(0.5, pullScale(2000));
  // The chain object lives to the end of the scope, past the pool and the graph, so it is reset
  // while both still exist.
  chain.Reset();
  ConverterPool_Destroy(pool);
  half->Release();
  graph->Release();
  QzPlugIn_UnregisterClass(kHalfClass);
}

TEST(EventPitchFactor, AnAudioEventsSemitonesAsAFactor) {
  // A zeroed block the size of an event stands in for a full one; the test fills in just the type
  // and the pitch.
  std::vector<uint8_t> bytes(sizeof(QZEVENT), 0);
  auto* event = reinterpret_cast<QZEVENT*>(bytes.data());
  event->type = 2;
  for (double semitones : {0.0, 12.0, -12.0, 7.0, -3.5}) {
    event->audio.pitch = semitones;
    // Compared exactly: the factor is the power worked out in double and rounded to float once. An
    // octave up gives 2, an octave down 0.5.
    EXPECT_EQ(float(std::pow(2.0, semitones / 12.0)), Event_GetPitchFactor(event)) << semitones;
  }
  event->type = 3;
  // The pitch of -3.5 from the last pass is still stored, so the result of 1 comes from the type
  // alone. A null event gives 1 as well.
  EXPECT_EQ(1.0f, Event_GetPitchFactor(event));
  EXPECT_EQ(1.0f, Event_GetPitchFactor(nullptr));
}

}  // namespace
