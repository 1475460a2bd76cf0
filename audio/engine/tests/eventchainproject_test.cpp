// A project's events through the engine's mixdown as they are stored: loop
// media (a WAV file with its loop information chunk) of the loop-tempo
// stretch method follow the tempo of their rate, an event plays through its
// own plug-ins, an event's phase switch inverts it; the mix is the same with
// one and four workers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/tests/projectmixdown.h"
#include "kernel/audio/qzaudiofx.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int32_t kBeats = 4;
constexpr int64_t kBeatFrames = kRate / 2;  // 120 beats per minute
constexpr int64_t kLoopFrames = kBeats * kBeatFrames;
constexpr int64_t kClickFrames = 200;
// {7C1D9E52-3A64-4B8F-B0D7-15E9A2C64F38}
const CLSID kHalfClass = {0x7c1d9e52, 0x3a64, 0x4b8f, {0xb0, 0xd7, 0x15, 0xe9, 0xa2, 0xc6, 0x4f, 0x38}};

void Half(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

// Beat k of the loop: a click of level (k + 1) / 8 for its first 200 frames.
int16_t LoopSample(int64_t frame) {
  const int64_t beat = frame / kBeatFrames;
  return frame % kBeatFrames < kClickFrames ? int16_t((beat + 1) * 4096) : int16_t(0);
}


// Frames that name their place: a different value at every frame of the loop.
int16_t PlaceSample(int64_t frame) { return int16_t((frame * 37) % 20011 - 10005); }

// A mono 16-bit WAV of the loop's length, with its loop information (a loop
// of four beats) when asked.
std::vector<uint8_t> LoopWav(int16_t (*sample)(int64_t) = &LoopSample, bool acidChunk = true) {
  RiffBytes acid;
  acid.U32(0), acid.U16(60), acid.U16(0x8000), acid.U32(0), acid.U32(kBeats), acid.U16(4), acid.U16(4);
  const float tempo = 120.0f;
  acid.b.insert(acid.b.end(), reinterpret_cast<const uint8_t*>(&tempo), reinterpret_cast<const uint8_t*>(&tempo) + 4);
  RiffBytes chunk;
  if (acidChunk) chunk.Chunk("acid", acid.b);
  return ProjectMixdown_Wav(kRate, 1, kLoopFrames, [sample](int64_t f, int) { return sample(f); }, chunk.b);
}

class EventChainProjectTest : public ProjectMixdownTest {
 protected:
  void SetUp() override {
    ProjectMixdownTest::SetUp();
    path_ = WriteFile(L"loop", LoopWav());
    placePath_ = WriteFile(L"place", LoopWav(&PlaceSample, false));
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kHalfClass, L"Half", 1, FALSE, &Half));
  }
  void TearDown() override {
    ProjectMixdownTest::TearDown();
    QzPlugIn_UnregisterClass(kHalfClass);
  }
  QZMEDIA* LoopMedia() { return Open(path_); }

  std::wstring path_, placePath_;
};

TEST_F(EventChainProjectTest, LoopMediaFollowTheirTempoAndEventsPlayThroughTheirOwnPlugInsAndPhase) {
  QZMEDIA* media = LoopMedia();
  ASSERT_NE(nullptr, media);
  ASSERT_EQ(1, media->streamCount);
  QZTRACK* loops = nullptr;
  QZTRACK* plain = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&loops, project, QZTRACK_AUDIO, -1, L"loops", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&plain, project, QZTRACK_AUDIO, -1, L"plain", FALSE)));
  // The loop at 1.25 times its own 120 BPM: 150 BPM, a beat every 19,200 frames, looping.
  constexpr int64_t kTargetBeat = 19200;
  QZEVENT* loop = AddEvent(loops, 0, Time(kLoopFrames), media);
  ASSERT_NE(nullptr, loop);
  ASSERT_TRUE(loop->flags & QZEVENT_F_LOOP);
  loop->rate = 1.25;
  loop->audio.stretch = 0x1 << 2;  // stretch method 1, the rate not a speed change
  // Two plain events of the loop file after it: through plug-ins, then phase-inverted.
  constexpr int64_t kWetAt = 100000, kInvertedAt = 130000, kPlainLength = 25000, kFrames = 160000;
  QZEVENT* wet = AddEvent(plain, Time(kWetAt), Time(kPlainLength), media);
  QZEVENT* inverted = AddEvent(plain, Time(kInvertedAt), Time(kPlainLength), media);
  ASSERT_TRUE(wet && inverted);
  const std::vector<float> dry = Mixdown(kFrames, 1);

  // Each beat of the output starts its loop beat's click at the click's own
  // pitch, then silence; after four beats the loop starts again, until the
  // event ends.
  const float unit = dry[0] / (LoopSample(0) / 32768.0f);
  ASSERT_GT(unit, 0.1f);
  for (int64_t n = 0; n < kWetAt; ++n) {
    const int64_t beat = n / kTargetBeat, into = n % kTargetBeat;
    const int64_t ofLoop = beat % kBeats;
    const bool sounds = n < kLoopFrames && into < kClickFrames;
    const float want = sounds ? unit * float(LoopSample(ofLoop * kBeatFrames)) / 32768.0f : 0.0f;
    ASSERT_NEAR(want, dry[size_t(2 * n)], 1e-6) << "frame " << n;
    ASSERT_NEAR(want, dry[size_t(2 * n + 1)], 1e-6) << "frame " << n;
  }

  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&graph));
  ASSERT_EQ(S_OK, graph->Init());
  ASSERT_EQ(S_OK, graph->AddByClassId(kHalfClass, L"Half", -1));
  ASSERT_EQ(S_OK, graph->Commit());
  wet->audio.fxGraph = graph;  // the event owns it now
  inverted->audio.stretch |= 0x1;
  const std::vector<float> one = Mixdown(kFrames, 1);
  for (int64_t n = 0; n < kFrames; ++n)
    for (int c = 0; c < 2; ++c) {
      const size_t i = size_t(2 * n + c);
      const float want = n >= kInvertedAt ? -dry[i] : n >= kWetAt ? 0.5f * dry[i] : dry[i];
      ASSERT_NEAR(want, one[i], 1e-6) << "frame " << n << " channel " << c;
    }
  const std::vector<float> four = Mixdown(kFrames, 4);
  EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float))) << "one and four workers";
}

// A looped event longer than its media and the same media reversed (the
// event's reverse command) null against the file's samples.
TEST_F(EventChainProjectTest, ALoopedAndAReversedEventNullAgainstTheFilesSamples) {
  QZMEDIA* media = Open(placePath_);
  ASSERT_NE(nullptr, media);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"t", FALSE)));
  constexpr int64_t kLoopedAt = 1000, kLoopedLength = 2 * kLoopFrames + 30000, kOffset = 7000;
  constexpr int64_t kReversedAt = kLoopedAt + kLoopedLength + 5000, kReversedLength = 60000;
  constexpr int64_t kFrames = kReversedAt + kReversedLength + 2000;
  QZEVENT* looped = AddEvent(track, Time(kLoopedAt), Time(kLoopedLength), media, Time(kOffset));
  QZEVENT* reversed = AddEvent(track, Time(kReversedAt), Time(kReversedLength), media, Time(kOffset));
  ASSERT_TRUE(looped && reversed);
  ASSERT_TRUE(looped->flags & QZEVENT_F_LOOP);
  reversed->flags &= ~QZEVENT_F_LOOP;
  ASSERT_EQ(S_OK, Event_Reverse(project, reversed));
  // The reversed take starts where the forward span ended, playing towards the media's start.
  const int64_t reversedFrom = kOffset + kReversedLength;
  const std::vector<float> one = Mixdown(kFrames, 1);
  const float unit = one[size_t(2 * (kLoopedAt))] / (PlaceSample(kOffset) / 32768.0f);
  ASSERT_GT(unit, 0.1f);
  for (int64_t n = 0; n < kFrames; ++n) {
    float want = 0;
    if (n >= kLoopedAt && n < kLoopedAt + kLoopedLength) want = PlaceSample((kOffset + n - kLoopedAt) % kLoopFrames);
    if (n >= kReversedAt && n < kReversedAt + kReversedLength) want = PlaceSample(reversedFrom - 1 - (n - kReversedAt));
    want *= unit / 32768.0f;
    ASSERT_NEAR(want, one[size_t(2 * n)], 1e-6) << "frame " << n;
    ASSERT_NEAR(want, one[size_t(2 * n + 1)], 1e-6) << "frame " << n;
  }
  const std::vector<float> four = Mixdown(kFrames, 4);
  EXPECT_EQ(0, std::memcmp(one.data(), four.data(), one.size() * sizeof(float))) << "one and four workers";
}

}  // namespace
