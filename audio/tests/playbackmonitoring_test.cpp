// Input monitoring while the timeline plays, on the clocked silent output
// with the test-signal inputs: an armed track monitoring its input in mode 1
// ("always") puts the input of each played block on the output in that very
// block, at its fader and pan, frame for frame at the timeline place a
// recording keeps it at; in mode 2 ("while recording") it is silent through
// a plain play. A count-in before the start leaves it in step; a play that
// records has mode 2 heard and the recorder keep the same input, and so does
// a punch-in during a plain play, from the punch's first frame to the
// punch-out.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "audio/engine/enginetransport.h"
#include "audio/engine/recorder.h"
#include "audio/engine/recording/recordfile.h"
#include "audio/tests/monitoringfixture.h"
#include "audio/transportcountin.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/take.h"
#include "model/core/tempomap.h"

namespace {

using namespace monitoring;

constexpr size_t kPlayedBlocks = 40;  // several of the workers' chunks, past the play's start window

struct PlayedBlock {
  int64_t timeline;
  std::vector<float> out;
};

// The clock's render sink: the engine's live mix, then a copy of the block.
struct PlaySink final : IQzTransportRenderSink {
  QZPROJECT* volatile project = nullptr;
  std::mutex lock;
  std::vector<PlayedBlock> blocks;
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) override {
    EngineTransport_RenderHook(const_cast<QZPROJECT**>(&project), buffer, frames, channels, timeline, stream);
    std::lock_guard<std::mutex> guard(lock);
    blocks.push_back({timeline, std::vector<float>(buffer, buffer + size_t(frames) * channels)});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
};

struct PlaybackMonitoringPlayCase {
  const char* name;
  uint32_t mode;
  bool heard;
  bool countIn;  // a bar of count-in before bar 2, at a tempo whose bar is no whole number of blocks
};
void PrintTo(const PlaybackMonitoringPlayCase& c, std::ostream* os) { *os << c.name; }
const PlaybackMonitoringPlayCase kPlaybackMonitoringCases[] = {
    {"mode always is heard", kMonitorAlways, true, false},
    {"mode always is heard after a count in", kMonitorAlways, true, true},
    {"mode while recording is silent", kMonitorWhileRecording, false, false},
};
constexpr int64_t kQuarterTicks = 24576;
constexpr uint32_t kQuarterAt130 = 461538;  // microseconds: a 4/4 bar of 88,615.3 frames

class PlayedMonitoring : public MonitoringFixture {
 protected:
  void TearDown() override {
    TransportClient_Stop(project_, -1, QZTF_TIME);
    WaitStopped();
    EngineTransport_EndPlayback();
    Transport_InstallRenderSink(nullptr);
    g_transportCountInPrefs = savedCountIn_;
    MonitoringFixture::TearDown();
  }
  void InstallSink() {
    sink_.project = project_;
    Transport_InstallRenderSink(&sink_);
  }
  // Plays from the timeline's start, or from bar 2 after a bar of count-in,
  // until `blocks` blocks of the timeline were heard, then stops.
  void PlayBlocks(size_t blocks, bool countIn = false) {
    InstallSink();
    int64_t start = 0;
    uint32_t format = QZTF_TIME;
    if (countIn) {
      ASSERT_EQ(S_OK, TempoMap_Init(&project_->tempoMap, kQuarterAt130, 0, Meter_Make(4, 4)));
      project_->time.tempo = 130.0;
      g_transportCountInPrefs.metronomeFlags = kMetronomeCountInOn | kMetronomeCountInPlayback;
      g_transportCountInPrefs.countInBars = 1;
      g_appPrefs.metronomeActive = 0;
      start = 4 * kQuarterTicks;
      format = QZTF_TICKS;
      start_ = Transport_TimeToSamples(TempoMap_TicksToTime(&project_->tempoMap, start));
    }
    ASSERT_EQ(S_OK, TransportClient_Play(project_, start, -1, -1, -1, format, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitUntil([&] { return sink_.Count() >= blocks + size_t(start_) / QZTRANSPORT_BLOCK + 1; }));
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
  }
  // Every block heard holds what the tracks make of the input at its
  // timeline place (the count-in's frames before the start hold its clicks).
  void ExpectPlayed(const std::vector<TrackSetup>& heard) {
    std::lock_guard<std::mutex> guard(sink_.lock);
    ASSERT_GE(sink_.blocks.size(), kPlayedBlocks);
    // The count-in's blocks lie before the start, and its last one ends past it.
    ASSERT_LE(sink_.blocks[0].timeline, start_);
    if (start_ > 0) ASSERT_NE(0, (start_ - sink_.blocks[0].timeline) % int64_t(QZTRANSPORT_BLOCK));
    for (size_t b = 0; b < sink_.blocks.size(); ++b) {
      const PlayedBlock& block = sink_.blocks[b];
      if (b > 0) ASSERT_EQ(sink_.blocks[b - 1].timeline + int64_t(QZTRANSPORT_BLOCK), block.timeline);
      for (size_t f = 0; f < block.out.size() / 2; ++f)
        for (int ch = 0; ch < 2 && block.timeline + int64_t(f) >= start_; ++ch)
          ASSERT_NEAR(float(OutputAt(heard, ch, block.timeline + int64_t(f))), block.out[2 * f + size_t(ch)],
                      kTolerance)
              << "block " << b << " at " << block.timeline << ", frame " << f << ", channel " << ch;
    }
  }

  PlaySink sink_;
  int64_t start_ = 0;  // the timeline frame the play starts at
  TransportCountInPrefs savedCountIn_ = g_transportCountInPrefs;
};

class PlaybackMonitoring : public PlayedMonitoring, public ::testing::WithParamInterface<PlaybackMonitoringPlayCase> {};

TEST_P(PlaybackMonitoring, TheInputOfEachPlayedBlockIsHeardInItAtTheTracksFaderAndPan) {
  const PlaybackMonitoringPlayCase& c = GetParam();
  const TrackSetup setup = {1, 0.8f, 0.5f};
  ASSERT_NE(nullptr, MonitoredTrack(setup, c.mode));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(2));
  ASSERT_NO_FATAL_FAILURE(PlayBlocks(kPlayedBlocks, c.countIn));
  if (c.heard) ExpectPlayed({setup});
  else ExpectPlayed({});
}

INSTANTIATE_TEST_SUITE_P(Modes, PlaybackMonitoring, ::testing::ValuesIn(kPlaybackMonitoringCases),
                         [](const ::testing::TestParamInfo<PlaybackMonitoringPlayCase>& info) { return TestName(info.param.name); });

// A take recorded from the monitored input: mode 2 hears the input while it
// records, and the take holds the same frames (the input read once per block).
class RecordingMonitoring : public PlayedMonitoring {
 protected:
  void SetUp() override {
    if (FAILED(QzFileIOMgr_GetInstance(&previousManager_))) previousManager_ = nullptr;
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
    QzFileIOMgr_SetInstance(manager_);
    PlayedMonitoring::SetUp();
    if (HasFatalFailure()) return;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    folder_ = std::wstring(base) + L"tavromonrec" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    ASSERT_EQ(S_OK, Project_SetFolderPath(folder_.c_str(), project_, QZFOLDER_RECORD));
  }
  void TearDown() override {
    if (TransportClient_GetState() & kTransportRecording) TransportClient_StopRecording(project_, TRUE, FALSE);
    PlayedMonitoring::TearDown();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    RemoveDirectoryW(folder_.c_str());
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previousManager_);
    if (previousManager_) previousManager_->Release();
    manager_->Shutdown();
    manager_->Release();
  }

  std::wstring folder_;
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previousManager_ = nullptr;
};

TEST_F(RecordingMonitoring, ModeWhileRecordingIsHeardWhileTheTakeRecordsAndTheTakeHoldsTheSameInput) {
  constexpr int64_t kRecorded = 5000000;  // half a second
  const TrackSetup setup = {0, 1.0f, -0.5f};
  QZTRACK* track = MonitoredTrack(setup, kMonitorWhileRecording);
  ASSERT_NE(nullptr, track);
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(2));
  InstallSink();
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, kRecorded, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitUntil([&] {
    return !Playing() && !Recorder_IsRecording() && track->events && track->events->count == 1 &&
           Event_GetTakeCount(*QzList_Item<QZEVENT*>(track->events, 0)) == 1;
  }));
  ExpectPlayed({setup});

  QZTAKE* take = Event_GetTake(*QzList_Item<QZEVENT*>(track->events, 0), 0);
  ASSERT_TRUE(take && take->media);
  HANDLE file = CreateFileW(take->media->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const int64_t frames = Transport_TimeToSamples(kRecorded);
  constexpr int64_t kFrameBytes = 6;  // two 24-bit channels
  std::vector<uint8_t> data(size_t(frames * kFrameBytes));
  LARGE_INTEGER at;
  at.QuadPart = kRecordHeaderBytes;
  DWORD read = 0;
  ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
  ASSERT_TRUE(ReadFile(file, data.data(), DWORD(data.size()), &read, nullptr));
  CloseHandle(file);
  ASSERT_EQ(data.size(), size_t(read));
  for (int64_t f = 0; f < frames; ++f)
    for (uint32_t ch = 0; ch < 2; ++ch) {
      const uint8_t* p = &data[size_t(f * kFrameBytes + ch * 3)];
      const int32_t sample = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      ASSERT_EQ(QzTestSignal_InputSample(0, ch, f), sample) << "frame " << f << ", channel " << ch;
    }
}

TEST_F(RecordingMonitoring, ModeWhileRecordingIsHeardFromAPunchInToItsPunchOut) {
  constexpr size_t kBeforePunch = 30, kPunched = 30, kAfterPunch = 20;
  const TrackSetup setup = {1, 0.7f, 0.25f};
  ASSERT_NE(nullptr, MonitoredTrack(setup, kMonitorWhileRecording));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(2));
  InstallSink();
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitUntil([&] { return sink_.Count() >= kBeforePunch; }));
  ASSERT_EQ(S_OK, TransportClient_PunchIn(project_, -1, FALSE));
  int64_t punchFrom = -1;
  ASSERT_TRUE(Transport_GetPunchRecord(&punchFrom));
  const size_t punchedAt = sink_.Count();
  ASSERT_TRUE(WaitUntil([&] { return sink_.Count() >= punchedAt + kPunched; }));
  // The blocks mixed while the punch-out is made may still hear the input.
  const size_t outFrom = sink_.Count();
  ASSERT_EQ(S_OK, TransportClient_PunchOut(project_, 0));
  EXPECT_FALSE(Transport_GetPunchRecord(nullptr));
  const size_t silentFrom = sink_.Count() + 1;
  ASSERT_TRUE(WaitUntil([&] { return sink_.Count() >= silentFrom + kAfterPunch; }));
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());

  std::lock_guard<std::mutex> guard(sink_.lock);
  const std::vector<TrackSetup> heard = {setup}, none = {};
  size_t heardBlocks = 0;
  for (size_t b = 0; b < sink_.blocks.size(); ++b) {
    const PlayedBlock& block = sink_.blocks[b];
    const int64_t frames = int64_t(block.out.size() / 2);
    // Before the punch's first frame and after the punch-out: silent; between: the input.
    const bool before = block.timeline + frames <= punchFrom, after = b >= silentFrom;
    if (b >= outFrom && !after) continue;
    ASSERT_FALSE(block.timeline < punchFrom && !before) << "block " << b << ": the punch starts on a block's first frame";
    if (!before && !after) ++heardBlocks;
    const std::vector<TrackSetup>& expected = before || after ? none : heard;
    for (int64_t f = 0; f < frames; ++f)
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_NEAR(float(OutputAt(expected, ch, block.timeline + f)), block.out[size_t(2 * f + ch)], kTolerance)
            << "block " << b << " at " << block.timeline << " (punch from " << punchFrom << "), frame " << f
            << ", channel " << ch;
  }
  EXPECT_GE(heardBlocks, kPunched - 1) << "the input is heard while punched in";
}

}  // namespace
