// The loop-tempo stage: loop media rendered at a target tempo by their beats,
// once or repeating, over the whole loop or a region of it, pulled through
// the event's chain and checked frame by frame against the loop's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/engine/graph/converterchain.h"
#include "audio/engine/graph/looptempostage.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kLoopTempoRate = 48000;
// Media times count 100 ns units, so kLoopTempoSecond / 2 is half a second: 24,000 frames, or one
// beat of the loop at its own tempo.
constexpr int64_t kLoopTempoSecond = 10000000;
constexpr int64_t kBeat = 24000;  // frames of one beat at the loop's 120 BPM
constexpr uint32_t kBeats = 4;
constexpr int64_t kLoopFrames = kBeat * kBeats;
constexpr int32_t kLoopTempoStereo = 2;

// A ramp that repeats after 9973 frames, which does not divide a beat (24,000 % 9973 is 4054), so
// a read that is off by one frame or by a whole beat gives another value. The second channel falls
// where the first rises, which tells them apart, and the added 0.001 keeps frame 0 from looking
// like silence.
float Loop(int64_t frame, int channel) { return float(frame % 9973) / 9973.0f * (channel ? -1.0f : 1.0f) + 0.001f; }

class LoopTempoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frames.resize(size_t(kLoopFrames) * kLoopTempoStereo);
    for (int64_t f = 0; f < kLoopFrames; ++f)
      for (int c = 0; c < kLoopTempoStereo; ++c) frames[size_t(f * kLoopTempoStereo + c)] = Loop(f, c);
    loop.beats = kBeats;
    loop.tempo = 0;  // taken from the beats over the length: 120 BPM
    // The loop only points into the vector, so frames must not be resized while a test uses it.
    loop.frames = frames.data();
    loop.frameCount = kLoopFrames;
    loop.format = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, kLoopTempoRate);
    DiskReaderSettings s;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_PLAYBACK, &s, &reader));
    ASSERT_EQ(S_OK, ConverterPool_Create(&pool));
  }
  void TearDown() override {
    ConverterPool_Destroy(pool);
    DiskReader_Destroy(&reader);
  }

  std::vector<float> frames;
  QzLoopSource loop = {};
  FakeAudioStream stream{kLoopFrames, kLoopTempoRate, 2};
  DiskReader* reader = nullptr;
  ConverterPool* pool = nullptr;
};

TEST_F(LoopTempoTest, TheLoopPlaysItsBeatsAtTheTargetTempo) {
  using Expect = std::function<float(int64_t, int)>;
  // The loop frame that plays at output frame q of the loop's own beat grid.
  const auto at = [](int64_t frame, int c) { return Loop(((frame % kLoopFrames) + kLoopFrames) % kLoopFrames, c); };
  // Each expectation works out the due sample from the position alone, without the stage. A
  // regionLength of 0 stands for the whole loop.
  const struct {
    const char* name;
    double tempo;
    bool looping;
    int64_t mediaStart, regionStart, regionLength;  // 100 ns
    Expect expect;                                  // at chain position p
  } cases[] = {
      {"its own tempo: the loop as it is, repeating", 120, true, 0, 0, 0,
       [&](int64_t p, int c) { return at(p, c); }},
      {"its own tempo from half a second in", 120, true, kLoopTempoSecond / 2, 0, 0,
       [&](int64_t p, int c) { return at(p + kBeat, c); }},
      {"twice as fast: the first half of every beat", 240, true, 0, 0, 0,
       [&](int64_t p, int c) {
         // A beat gets 12,000 output frames here and the loop 48,000: p = 13,000 is 1,000 frames
         // into beat 1, so loop frame 25,000 is due.
         const int64_t q = p % (kLoopFrames / 2), beat = q / (kBeat / 2);
         return at(beat * kBeat + q % (kBeat / 2), c);
       }},
      {"twice as fast from half a second in: the grid stays on the loop's beats", 240, true, kLoopTempoSecond / 2, 0, 0,
       [&](int64_t p, int c) {
         // The media start is half a second of the loop's own time, which is beat 1; at twice the
         // tempo that beat lies 12,000 output frames in, so p = 0 gives loop frame 24,000.
         const int64_t q = (p + kBeat / 2) % (kLoopFrames / 2), beat = q / (kBeat / 2);
         return at(beat * kBeat + q % (kBeat / 2), c);
       }},
      {"half as fast: every beat, then silence as long", 60, true, 0, 0, 0,
       [&](int64_t p, int c) {
         // A beat now has 48,000 output frames but only 24,000 of sound: p = 30,000 is silent, and
         // p = 50,000 is 2,000 frames into beat 1, loop frame 26,000.
         const int64_t q = p % (kLoopFrames * 2), beat = q / (kBeat * 2), into = q % (kBeat * 2);
         return into < kBeat ? at(beat * kBeat + into, c) : 0.0f;
       }},
      {"once: silence after the loop's end", 120, false, 0, 0, 0,
       [&](int64_t p, int c) { return p < kLoopFrames ? at(p, c) : 0.0f; }},
      {"once from a beat in: the rest of the loop", 120, false, kLoopTempoSecond / 2, 0, 0,
       [&](int64_t p, int c) { return p + kBeat < kLoopFrames ? at(p + kBeat, c) : 0.0f; }},
      {"a region of two beats from the second, repeating", 120, true, kLoopTempoSecond / 2, kLoopTempoSecond / 2, kLoopTempoSecond,
       [&](int64_t p, int c) { return at(kBeat + p % (2 * kBeat), c); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ConverterChain chain(reader);
    const WAVEFORMATEX out = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, kLoopTempoRate);
    ConverterRequest r = ConverterRequest_Make(&stream, &out);
    r.loopInformation = &loop;
    r.tempoFactor = k.tempo;
    r.loopFlag = k.looping;
    r.mediaStart = k.mediaStart;
    r.loopRegionStart = k.regionStart;
    r.loopRegionLength = k.regionLength;
    r.effectChain = nullptr;
    ASSERT_EQ(S_OK, chain.Build(&r));
    ConverterStageKind kinds[4];
    // Stream, loop and output share rate and format, so no converter may join the chain and the
    // samples below come from the loop-tempo stage unaltered.
    ASSERT_EQ(1, chain.GetStageKinds(kinds, 4)) << "the loop-tempo stage alone";
    EXPECT_EQ(STAGE_LOOPTEMPO, kinds[0]);
    constexpr int32_t kPull = 3000;  // pulls that cut across beats and the loop's end
    // Starts 6,000 frames before the event and goes on to output frame 288,000: six passes of the
    // loop at 240 BPM, three at 120, one and a half at 60.
    for (int64_t p = -2 * kPull; p < 3 * kLoopFrames; p += kPull) {
      void* data = nullptr;
      int32_t got = 0;
      ASSERT_EQ(S_OK, chain.Pull(pool, p, 0, kPull, 0, &data, &got));
      ASSERT_EQ(kPull, got);
      const float* s = static_cast<const float*>(data);
      for (int32_t f = 0; f < kPull; ++f)
        for (int c = 0; c < kLoopTempoStereo; ++c) {
          const int64_t n = p + f;
          // Before position 0 a single play is silent, while a repeating loop extends backwards.
          // Adding 100 loops (9,600,000 frames) keeps % and / off negative numbers and changes no
          // phase, as it is a multiple of every period in the table, 192,000 being the longest. At
          // 120 BPM n = -1 becomes the loop's last frame, 95,999.
          const float want = n < 0 && !k.looping ? 0.0f : k.expect(n < 0 ? n + 100 * kLoopFrames : n, c);
          ASSERT_NEAR(want, s[kLoopTempoStereo * f + c], 1e-6) << "frame " << n << " channel " << c;
        }
    }
  }
}

TEST_F(LoopTempoTest, EightBeatsAt120BpmLast176400FramesAndPlayOnce) {
  std::vector<float> eight(size_t(176400) * kLoopTempoStereo, 0.5f);
  QzLoopSource source = {8, 0, eight.data(), 176400, ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 44100)};
  const WAVEFORMATEX w = ConverterFormat_Make(QZSAMPLE_FLOAT32, 2, 44100);
  CQzKemaWorker stage;
  // 500,000 microseconds a beat is 120 BPM, the loop's own tempo (8 beats in 4 seconds), so output
  // frames and loop frames match one to one.
  const QzLoopTempo tempo = {500000, {}};
  ASSERT_EQ(S_OK, stage.Init(&w, &source, 1.0, tempo, false, 44100, 1.0, 1.0, 0, 0));
  EXPECT_EQ(176400, stage.LoopLength());
  EXPECT_EQ(44100, stage.StartOffset());
  EXPECT_DOUBLE_EQ(120.0, stage.TargetTempo());
  EXPECT_DOUBLE_EQ(120.0, stage.MediaTempo());
  // Sized in bytes: 1024 frames of two 4-byte samples.
  ASSERT_EQ(S_OK, ConverterPool_EnsureBufferSize(pool, 1024 * 8));
  int32_t got = 0;
  ConverterBufferDesc* out = nullptr;
  // Positions count from the start offset of 44,100, so 132,300 is loop frame 176,400, the first
  // one past the end.
  ASSERT_EQ(S_OK, stage.Process(pool, 176400 - 44100, 0, 1024, 0, &got, &out));
  ASSERT_EQ(1024, got);
  for (int i = 0; i < 1024 * kLoopTempoStereo; ++i) ASSERT_EQ(0.0f, static_cast<const float*>(out->data)[i]) << i;
  // Starting 512 frames earlier puts the loop's end in the middle of the buffer: frames 0 to 511
  // still sound.
  ASSERT_EQ(S_OK, stage.Process(pool, 176400 - 44100 - 512, 0, 1024, 0, &got, &out));
  EXPECT_FLOAT_EQ(0.5f, static_cast<const float*>(out->data)[2 * 511]) << "the loop's last frame";
  EXPECT_EQ(0.0f, static_cast<const float*>(out->data)[2 * 512]) << "then silence";
  // A region of half the media is half as long; a loop it cannot play is silence.
  ASSERT_EQ(S_OK, stage.Init(&w, &source, 1.0, tempo, true, 0, 1.0, 1.0, 0, 88200));
  EXPECT_EQ(88200, stage.LoopLength());
  const QzLoopTempo none = {0, {}};
  EXPECT_EQ(E_INVALIDARG, stage.Init(&w, &source, 1.0, none, true, 0, 1.0, 1.0, 0, 0));
  // The failed Init must not leave the region set just before it playing, which would give 0.5
  // here; the stage still delivers the full count, all zeros.
  ASSERT_EQ(S_OK, stage.Process(pool, 0, 0, 16, 0, &got, &out));
  EXPECT_EQ(16, got);
  EXPECT_EQ(0.0f, static_cast<const float*>(out->data)[0]);
}

}  // namespace
