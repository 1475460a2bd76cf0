// Playback started anywhere in a project of 64 tracks of WAV media (one file
// each, 16- and 24-bit, events cross-fading into each other) plays its first
// second on the clocked silent output, through the kernel's playback graph as
// the program plays, without a gap: no track's chunk is left
// out for want of the stream workers, no read plays silent for want of its
// disk block, and no output chunk is silent. Each start is counted on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audio/engine/audiomixer.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/graph/playbackgaps.h"
#include "audio/tests/enginetransportfixture.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/mixer/qzmixernodegraph.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr int kTracks = 64;
constexpr int64_t kFileFrames = 6 * int64_t(kRate);
constexpr int64_t kChunk = 2048;
constexpr double kPi = 3.14159265358979323846;

// A tone over noise, different on every track and channel: the tone from a
// sine table at a phase step of its own, the noise from a hash of the frame.
struct SineTable {
  static constexpr int kSize = 4096;
  float values[kSize];
  SineTable() {
    for (int i = 0; i < kSize; ++i) values[i] = float(std::sin(2 * kPi * i / kSize));
  }
};
int32_t Signal(const SineTable& table, int track, int64_t frame, int channel, int bits) {
  const uint32_t step = uint32_t((90 + 23 * track + 40 * channel) * 4096ull * 65536 / kRate);
  const float tone = table.values[(uint32_t(frame) * step >> 16) & (SineTable::kSize - 1)];
  uint32_t noise = uint32_t(frame * 2654435761u) ^ uint32_t(track * 40503u + channel * 9973u);
  noise ^= noise >> 13;
  const double v = 0.3 * tone + 0.1 * (double(noise & 0xFFFF) / 32768.0 - 1.0);
  return int32_t(std::lround(v * double((1 << (bits - 1)) - 1)));
}

bool WriteWav(const std::wstring& path, int track, int bits) {
  static const SineTable table;
  const uint16_t channels = 2, bytes = uint16_t(bits / 8);
  const uint32_t data = uint32_t(kFileFrames) * channels * bytes;
  std::vector<uint8_t> b(44 + size_t(data));
  auto u32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
  auto u16 = [&](size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
  std::memcpy(&b[0], "RIFF", 4), u32(4, 36 + data), std::memcpy(&b[8], "WAVEfmt ", 8), u32(16, 16), u16(20, 1),
      u16(22, channels), u32(24, kRate), u32(28, kRate * channels * bytes), u16(32, uint16_t(channels * bytes)),
      u16(34, uint16_t(bits)), std::memcpy(&b[36], "data", 4), u32(40, data);
  size_t at = 44;
  for (int64_t f = 0; f < kFileFrames; ++f)
    for (int c = 0; c < channels; ++c) {
      const int32_t v = Signal(table, track, f, c, bits);
      for (int i = 0; i < bytes; ++i) b[at++] = uint8_t(v >> (8 * i));
    }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(file, b.data(), DWORD(b.size()), &done, nullptr) && done == b.size();
  CloseHandle(file);
  return ok;
}

struct PlaybackStartHeard {
  std::mutex lock;
  AudioMixerContext context;
  std::vector<float> frames;  // stereo, by stream frame from the play's start
};
PlaybackStartHeard* g_playbackStartHeard = nullptr;

// The playback graph's node callback, as the program installs it; the
// metronome's node comes last in a block, so the block is whole there.
int32_t Capture(const QzMixNodeRequest* node, int32_t message, void* context, LONG_PTR index, void* buffer,
                int32_t frames, void* out, uint32_t flags) {
  const int32_t answer = AudioMixer_NodeCallback(node, message, context, index, buffer, frames, out, flags);
  if (message == QZMIXNODE_METRONOME && buffer && frames > 0) {
    std::lock_guard<std::mutex> guard(g_playbackStartHeard->lock);
    std::vector<float>& heard = g_playbackStartHeard->frames;
    const size_t end = size_t(node->stream + frames) * 2;
    if (heard.size() < end) heard.resize(end);
    std::copy(static_cast<float*>(buffer), static_cast<float*>(buffer) + size_t(frames) * 2,
              heard.begin() + ptrdiff_t(node->stream * 2));
  }
  return answer;
}

class PlaybackStart : public EngineTransportFixture {
 protected:
  void SetUp() override {
    if (FAILED(QzFileIOMgr_GetInstance(&previousManager_))) previousManager_ = nullptr;
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
    QzFileIOMgr_SetInstance(manager_);
    g_appPrefs.audioQuickFadeOn = 0;
    EngineTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro_playstart_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    const DWORD made = GetTickCount();
    for (int t = 0; t < kTracks; ++t) AddTrack(t);
    std::printf("64 files written and opened in %lu ms\n", (unsigned long)(GetTickCount() - made));
    // Played as the program plays: the clock's blocks go through the kernel's playback graph.
    heard_.context.project = project_;
    g_playbackStartHeard = &heard_;
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, Mixer_SetActive(mixer_));
    Transport_InstallRenderSink(nullptr);
    Mixer_SetNodeCallback(&Capture, &heard_.context);
  }
  void TearDown() override {
    StopAndReleaseStreams();
    Mixer_SetNodeCallback(nullptr, nullptr);
    TransportFixture::TearDown();
    Mixer_SetActive(nullptr);
    if (mixer_) mixer_->Release();
    EndEngine();
    g_playbackStartHeard = nullptr;
    MediaList_GetGlobal()->Clear();
    for (const std::wstring& path : files_) DeleteFileW(path.c_str());
    RemoveDirectoryW(folder_.c_str());
    QzFileIOMgr_SetInstance(previousManager_);
    if (previousManager_) previousManager_->Release();
    manager_->Shutdown();
    manager_->Release();
  }
  // Track t plays its own file twice in two events that cross-fade, the
  // tracks' event edges spread over the timeline.
  void AddTrack(int t) {
    const std::wstring path = folder_ + L"\\track" + std::to_wstring(t) + L".wav";
    ASSERT_TRUE(WriteWav(path, t, t % 2 ? 24 : 16));
    files_.push_back(path);
    QZMEDIA* media = nullptr;
    int added = 0;
    ASSERT_EQ(S_OK, project_->mediaList.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0));
    ASSERT_TRUE(media && media->streamCount > 0);
    mediaStreams_.push_back(media->GetStream(0));
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    track->audio.volume = 1.0f / kTracks;
    const int64_t file = kFileFrames * kSecond / kRate;
    const int64_t first = file / 2 + (t % 8) * kSecond / 8, fade = kSecond / 4;
    const int64_t starts[2] = {0, first - fade}, lengths[2] = {first, file};
    for (int e = 0; e < 2; ++e) {
      QZEVENT* event = nullptr;
      ASSERT_EQ(S_OK, Track_AddEvent(&event, project_, track, starts[e], lengths[e]));
      QZTAKE pattern{};
      pattern.offset = e * kSecond / 3;
      pattern.length = lengths[e];
      ASSERT_EQ(S_OK, Event_AddTake(project_, event, media, &pattern, TRUE, TRUE));
    }
  }
  std::vector<float> HeardFrames() {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return heard_.frames;
  }

  PlaybackStartHeard heard_;
  QzMixerEngine* mixer_ = nullptr;
  std::wstring folder_;
  std::vector<std::wstring> files_;
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previousManager_ = nullptr;
};

TEST_F(PlaybackStart, TheFirstSecondOfAStartAnywherePlaysWithoutASilentChunk) {
  // Starts at the timeline's start, inside the first events, on the
  // cross-fades and late in the second events.
  const int64_t starts[] = {0, 13 * kSecond / 10, 29 * kSecond / 10, 31 * kSecond / 10, 47 * kSecond / 10};
  for (int64_t start : starts) {
    SCOPED_TRACE(testing::Message() << "start at " << double(start) / kSecond << " s");
    ClearSeen();  // the last start's and stop's messages
    {
      std::lock_guard<std::mutex> guard(heard_.lock);
      heard_.frames.clear();
    }
    const PlaybackGaps before = PlaybackGaps_Read();
    const DWORD began = GetTickCount();
    ASSERT_EQ(S_OK, TransportClient_Play(project_, start, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitUntil([&] { return HeardFrames().size() >= size_t(2 * kRate + 2 * kChunk); }));
    const PlaybackGaps after = PlaybackGaps_Read();
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
    EngineTransport_EndPlayback();
    const std::vector<float> heard = HeardFrames();
    int silentChunks = 0;
    for (size_t chunk = 0; chunk + 2 * kChunk <= size_t(2 * kRate); chunk += 2 * kChunk) {
      double energy = 0;
      for (size_t i = chunk; i < chunk + 2 * kChunk; ++i) energy += double(heard[i]) * heard[i];
      silentChunks += energy == 0.0;
    }
    std::printf("start at %.1f s: %lld late track chunks, %lld late disk blocks, %d silent output chunks (%lu ms)\n",
                double(start) / kSecond, (long long)(after.lateChunks - before.lateChunks),
                (long long)(after.lateBlocks - before.lateBlocks), silentChunks,
                (unsigned long)(GetTickCount() - began));
    EXPECT_EQ(0, after.lateChunks - before.lateChunks) << "track chunks the workers had not rendered in time";
    EXPECT_EQ(0, after.lateBlocks - before.lateBlocks) << "reads whose disk block had not loaded";
    EXPECT_EQ(0, silentChunks) << "output chunks of the first second that are silent";
  }
}

}  // namespace
