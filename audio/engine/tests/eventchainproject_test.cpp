// A project's events through the engine's mixdown as they are stored: loop
// media (a WAV file with its loop information chunk) of the loop-tempo
// stretch method follow the tempo of their rate, an event plays through its
// own plug-ins, an event's phase switch inverts it; the mix is the same with
// one and four workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/enginemixdown.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/qzaudiofx.h"
#include "media/mediarecord.h"
#include "model/mixer/audioproperties.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int32_t kBeats = 4;
constexpr int64_t kBeatFrames = kRate / 2;  // 120 beats per minute
constexpr int64_t kLoopFrames = kBeats * kBeatFrames;
constexpr int64_t kClickFrames = 200;
constexpr int32_t kBlock = 1000;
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

struct Bytes {
  std::vector<uint8_t> b;
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
  void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void Chunk(const char* tag, const std::vector<uint8_t>& body) {
    Tag(tag);
    U32(uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
  }
};

// Frames that name their place: a different value at every frame of the loop.
int16_t PlaceSample(int64_t frame) { return int16_t((frame * 37) % 20011 - 10005); }

// A mono 16-bit WAV of the loop's length, with its loop information (a loop
// of four beats) when asked.
std::vector<uint8_t> LoopWav(int16_t (*sample)(int64_t) = &LoopSample, bool acidChunk = true) {
  Bytes fmt;
  fmt.U16(1), fmt.U16(1), fmt.U32(kRate), fmt.U32(kRate * 2), fmt.U16(2), fmt.U16(16);
  Bytes acid;
  acid.U32(0), acid.U16(60), acid.U16(0x8000), acid.U32(0), acid.U32(kBeats), acid.U16(4), acid.U16(4);
  const float tempo = 120.0f;
  acid.b.insert(acid.b.end(), reinterpret_cast<const uint8_t*>(&tempo), reinterpret_cast<const uint8_t*>(&tempo) + 4);
  Bytes data;
  for (int64_t f = 0; f < kLoopFrames; ++f) data.U16(uint16_t(sample(f)));
  Bytes body;
  body.Tag("WAVE");
  body.Chunk("fmt ", fmt.b);
  if (acidChunk) body.Chunk("acid", acid.b);
  body.Chunk("data", data.b);
  Bytes file;
  file.Chunk("RIFF", body.b);
  return file.b;
}

class EventChainProjectTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
    QzFileIOMgr_SetInstance(manager_);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"tavro_loop_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    placePath_ = std::wstring(folder) + L"tavro_place_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    Write(path_, LoopWav());
    Write(placePath_, LoopWav(&PlaceSample, false));
    ASSERT_NE(nullptr, project->audioProps);
    project->audioProps->sampleRate = kRate;
    EngineMixdown_Reset();
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kHalfClass, L"Half", 1, FALSE, &Half));
  }
  void TearDown() override {
    EngineMixdown_Reset();
    ModelTest::TearDown();
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
    DeleteFileW(path_.c_str());
    DeleteFileW(placePath_.c_str());
    EngineMixdown_SetWorkerCount(0);
    QzPlugIn_UnregisterClass(kHalfClass);
  }
  static void Write(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  QZMEDIA* Open(const std::wstring& path) {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(S_OK, project->mediaList.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0));
    return media;
  }
  QZMEDIA* LoopMedia() { return Open(path_); }
  static int64_t Time(int64_t frames) { return frames * kSecond / kRate; }
  std::vector<float> Mixdown(int64_t frames, int32_t workers) {
    EngineMixdown_SetWorkerCount(workers);
    std::vector<float> out(size_t(frames) * 2, 9.0f);
    for (int64_t at = 0; at < frames; at += kBlock)
      EXPECT_EQ(S_OK, EngineMixdown_Callbacks()->render(nullptr, project, -1, at, out.data() + 2 * at,
                                                        int32_t(std::min<int64_t>(kBlock, frames - at)), 2))
          << at;
    EngineMixdown_Callbacks()->finished(project);
    return out;
  }

  std::wstring path_, placePath_;

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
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
