#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/engine/enginetransport.h"
#include "audio/engine/recordfile.h"
#include "audio/engine/recordpeak.h"
#include "audio/engine/recordmonitor.h"
#include "framework/appprefs.h"
#include "audio/tests/transportfixture.h"
#include "audio/mixerhold.h"
#include "audio/recordinputsmodelservice.h"
#include "audio/transportresume.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/audio/qzaudioinput.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/take.h"
#include "model/automation/automation.h"
#include "model/automation/trackautomation.h"
#include "model/core/track.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr uint32_t kInputBlockAlign = 6;  // the test signal: two 24-bit channels
const wchar_t kChildEnv[] = L"TAVRO_RECORD_CHILD";
const wchar_t kChildFlushedEvent[] = L"TavroRecordChildFlushed";

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t S24(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8; }

// The recorded sample of a channel mode: 0 both channels, 1 the first, 2 the second.
int32_t SignalOf(int32_t mode, uint32_t channel, int64_t position) {
  return QzTestSignal_Sample(mode == 2 ? 1 : channel, position);
}

// The first frame whose samples differ from the signal, or -1.
int64_t FirstMismatch(const uint8_t* data, int64_t frames, uint32_t channels, int32_t mode, int64_t firstSample) {
  for (int64_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c)
      if (S24(data + (f * channels + c) * 3) != SignalOf(mode, c, firstSample + f)) return f;
  return -1;
}

// Reads the samples of a recorded file (24-bit PCM after its fixed header)
// for a media peak object and counts the frames it was asked for.
class RecordedFileReader : public CQzAudioPeakStreamReader {
 public:
  RecordedFileReader(std::wstring path, std::vector<uint8_t> file, uint32_t channels, int64_t frames)
      : path_(std::move(path)), file_(std::move(file)), frames_(frames) {
    format_.Init(QZSAMPLE_PCM24, 48000, static_cast<uint16_t>(channels));
  }
  HRESULT Read(int64_t first, int32_t frames, void* destination, int32_t capacity, int32_t* read) override {
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>({frames, capacity, frames_ - first}));
    std::memcpy(destination, &file_[kRecordHeaderBytes + first * format_.blockAlign], size_t(n) * format_.blockAlign);
    *read = static_cast<int32_t>(n);
    InterlockedExchangeAdd64(framesRead, n);
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  const _qzwaveformat* Format() override { return &format_; }
  int32_t StreamIndex() override { return -1; }
  int64_t Length() override { return frames_; }
  HRESULT SourcePath(wchar_t* buffer, int32_t capacity) override {
    return wcscpy_s(buffer, capacity, path_.c_str()) == 0 ? S_OK : E_INVALIDARG;
  }
  volatile LONG64* framesRead = nullptr;

 private:
  std::wstring path_;
  std::vector<uint8_t> file_;
  int64_t frames_;
  _qzwaveformat format_{};
};

std::wstring TempFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + name + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void EmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// The peer check (tests/recordpeer_check.sh) reads what lands in this folder.
std::wstring PeerFolder() {
  wchar_t folder[MAX_PATH] = {};
  return GetEnvironmentVariableW(L"TAVRO_RECORD_PEER_DIR", folder, MAX_PATH) ? folder : L"";
}

// Copies a recording for the peer with the signal it must decode to and what ffprobe must say.
void HandToPeer(const std::string& name, const std::wstring& path, uint32_t channels, int32_t mode, int64_t first,
                int64_t frames, int64_t timeReference) {
  const std::wstring folder = PeerFolder();
  if (folder.empty()) return;
  const std::wstring base = folder + L"\\" + std::wstring(name.begin(), name.end());
  const std::wstring ext = path.substr(path.size() - 4);
  CopyFileW(path.c_str(), (base + ext).c_str(), FALSE);
  std::vector<uint8_t> raw;
  for (int64_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t v = SignalOf(mode, c, first + f);
      raw.push_back(uint8_t(v));
      raw.push_back(uint8_t(v >> 8));
      raw.push_back(uint8_t(v >> 16));
    }
  FILE* out = _wfopen((base + L".s24").c_str(), L"wb");
  if (!out) return;
  fwrite(raw.data(), 1, raw.size(), out);
  fclose(out);
  out = _wfopen((base + L".expect").c_str(), L"wb");
  if (!out) return;
  std::fprintf(out, "%s %u %lld %lld\n", std::string(ext.begin() + 1, ext.end()).c_str(), channels,
               static_cast<long long>(frames), static_cast<long long>(timeReference));
  fclose(out);
}

class RecorderFixture : public TransportFixture {
 protected:
  // The file-I/O manager with the built-in readers opens the recorded files as media.
  void SetUp() override {
    if (FAILED(QzFileIOMgr_GetInstance(&previousManager_))) previousManager_ = nullptr;
    ASSERT_EQ(S_OK, QzFileIOMgr_Create(0, &manager_));
    QzFileIOMgr_SetInstance(manager_);
    TransportFixture::SetUp();
    folder_ = TempFolder(L"tavrorec");
    EmptyFolder(folder_);
    ASSERT_EQ(S_OK, Project_SetFolderPath(folder_.c_str(), project_, QZFOLDER_RECORD));
  }
  void TearDown() override {
    TransportFixture::TearDown();
    Recorder_InstallWriter(nullptr);
    if (recorder_) Recorder_Destroy(recorder_);
    recorder_ = nullptr;
    QzErrorHandler_InstallBox(nullptr);
    EmptyFolder(folder_);
    RemoveDirectoryW(folder_.c_str());
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previousManager_);
    if (previousManager_) previousManager_->Release();
    manager_->Shutdown();
    manager_->Release();
  }

  void UseRecorder(const RecorderSettings& settings) {
    ASSERT_EQ(S_OK, Recorder_Create(settings, &recorder_));
    Recorder_SetCurrent(recorder_);
  }

  QZTRACK* ArmedTrack(const wchar_t* name, int32_t channelMode) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, name, FALSE)));
    track->flags |= QZTRACK_F_ARMED;
    track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
    track->audio.recordInputKind = 8;
    track->audio.recordChannelMode = channelMode;
    return track;
  }

  // Waits until the take has landed on the track as an event with a take.
  bool WaitForTake(QZTRACK* track) {
    return WaitUntil([&] {
      return !Playing() && !Recorder_IsRecording() && track->events && track->events->count == 1 &&
             Event_GetTakeCount(*QzList_Item<QZEVENT*>(track->events, 0)) == 1;
    });
  }

  std::wstring folder_;
  CRecordInstance* recorder_ = nullptr;
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previousManager_ = nullptr;
};

struct RecordCase {
  const char* name;
  int64_t start, end;
  int32_t channelMode;
  int64_t wavLimit;
  BOOL bext;
  bool wave64;
};

class RecorderFormats : public RecorderFixture, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecorderFormats, TheTakeHoldsExactlyTheTestSignalAndLandsAsAnEventWithATake) {
  const RecordCase& c = GetParam();
  RecorderSettings settings = RecorderSettings_Default();
  settings.wavSizeLimit = c.wavLimit;
  settings.broadcastWave = c.bext;
  UseRecorder(settings);
  QZTRACK* track = ArmedTrack(L"Voice", c.channelMode);
  ASSERT_EQ(S_OK, TransportClient_Record(project_, c.start, c.end, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitStarted());
  EXPECT_TRUE(TransportClient_GetState() & kTransportRecording);
  ASSERT_TRUE(WaitForTake(track));
  EXPECT_FALSE(TransportClient_GetState() & kTransportRecording);

  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  QZTAKE* take = Event_GetTake(event, 0);
  ASSERT_NE(nullptr, take);
  ASSERT_NE(nullptr, take->media);
  const std::wstring path = take->media->path;
  EXPECT_EQ(c.wave64 ? L".w64" : L".wav", path.substr(path.size() - 4));
  EXPECT_EQ(std::wstring(L"Voice - 1"), take->name ? take->name : L"");
  EXPECT_EQ(c.start, event->start);
  EXPECT_EQ(c.end - c.start, event->length);
  EXPECT_EQ(c.end - c.start, take->length);

  const uint32_t channels = c.channelMode ? 1 : 2;
  const int64_t frames = Transport_TimeToSamples(c.end - c.start);
  const int64_t first = Transport_TimeToSamples(c.start);
  const std::vector<uint8_t> file = ReadAll(path);
  const int64_t dataBytes = frames * channels * 3;
  ASSERT_EQ(size_t(kRecordHeaderBytes + dataBytes + (c.wave64 ? (8 - dataBytes % 8) % 8 : dataBytes & 1)),
            file.size());
  if (!c.wave64) {
    EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
    EXPECT_EQ(uint32_t(dataBytes), U32(&file[1020]));
    EXPECT_EQ(c.bext ? 0 : 1, std::memcmp(&file[38], "bext", 4) != 0 ? 1 : 0);
    if (c.bext) {
      EXPECT_EQ(uint32_t(first), U32(&file[38 + 8 + 338]));
    }
  } else {
    EXPECT_EQ(0, std::memcmp(file.data(), "riff", 4));
  }
  EXPECT_EQ(-1, FirstMismatch(&file[kRecordHeaderBytes], frames, channels, c.channelMode, first));

  // The peak file: 512 frames per peak, whole blocks only.
  wchar_t peakPath[MAX_PATH];
  RecordPeak_PeakFilePath(path.c_str(), peakPath, MAX_PATH);
  const std::vector<uint8_t> peaks = ReadAll(peakPath);
  const int64_t blocks = frames / kRecordPeakFrames;
  ASSERT_EQ(size_t(kPeakFileHeaderBytes + blocks * channels * 4), peaks.size());
  EXPECT_EQ(0, std::memcmp(peaks.data(), "QZPK", 4));
  EXPECT_EQ(channels, U32(&peaks[20]));
  EXPECT_EQ(uint32_t(frames), U32(&peaks[28]));
  int16_t minimum = 0, maximum = 0;
  std::memcpy(&minimum, &peaks[64], 2);
  std::memcpy(&maximum, &peaks[66], 2);
  int32_t lo = 1 << 30, hi = -(1 << 30);
  for (int64_t f = 0; f < kRecordPeakFrames; ++f) {
    lo = std::min(lo, SignalOf(c.channelMode, 0, first + f) >> 8);
    hi = std::max(hi, SignalOf(c.channelMode, 0, first + f) >> 8);
  }
  EXPECT_EQ(lo, minimum);
  EXPECT_EQ(hi, maximum);
  // The media's peak object takes the file as valid for the recording: it
  // reads at most the last partial block of the audio, not the whole take.
  {
    volatile LONG64 framesRead = 0;
    auto* reader = new RecordedFileReader(path, file, channels, frames);
    reader->framesRead = &framesRead;
    IQzAudioPeak* peak = nullptr;
    ASSERT_EQ(S_OK, QzAudioPeak_CreateInstance(reader, path.c_str(), 0, L"", &peak));
    EXPECT_EQ(S_OK, peak->Build(FALSE, nullptr));
    EXPECT_EQ(frames % kRecordPeakFrames, framesRead);
    EXPECT_EQ(S_OK, peak->IsComplete());
    int16_t record[4] = {};
    int32_t filled = 0;
    EXPECT_EQ(S_OK, peak->GetPeaks(0, kRecordPeakFrames, record, 1, &filled));
    EXPECT_EQ(1, filled);
    EXPECT_EQ(minimum, record[0]);
    EXPECT_EQ(maximum, record[1]);
    peak->Release();
    EXPECT_EQ(peaks, ReadAll(peakPath));  // the loaded file was not rewritten
  }
  EXPECT_GE(Count(WM_RECORDER_NEW_MEDIA), 1);
  HandToPeer(c.name, path, channels, c.channelMode, first, frames, c.bext && !c.wave64 ? first : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecorderFormats,
    ::testing::Values(RecordCase{"bwf", kSecond, kSecond + kSecond / 2, 0, kDefaultWavSizeLimit, TRUE, false},
                      RecordCase{"wav", 0, kSecond / 4, 0, kDefaultWavSizeLimit, FALSE, false},
                      RecordCase{"w64", kSecond / 2, kSecond, 0, 10000, TRUE, true},
                      RecordCase{"mono_right", kSecond / 10, kSecond / 2, 2, kDefaultWavSizeLimit, TRUE, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills after this many bytes of samples.
constexpr DWORD kQuotaBytes = 100000;
volatile LONG g_quotaUsed = 0;

struct QuotaWrite final : IRecordFileWriter {
  BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written) override {
    const DWORD room = kQuotaBytes - DWORD(g_quotaUsed);
    const DWORD n = size < room ? size : room;
    *written = 0;
    if (n && !WriteFile(file, data, n, written, nullptr)) return FALSE;
    InterlockedExchangeAdd(&g_quotaUsed, LONG(*written));
    if (n < size) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return TRUE;
  }
} g_quotaWrite;

// Counts the error boxes and keeps the last one's text.
struct BoxSeen final : IQzErrorBox {
  int Show(HWND, const wchar_t*, const wchar_t* shown, UINT) override {
    ++count;
    text = shown ? shown : L"";
    return IDOK;
  }
  int count = 0;
  std::wstring text;
};

using RecorderFailures = RecorderFixture;

// A disk that fills while recording: the engine's error path (message 1937 to
// the frame, whose answer stops everything) or, for a recorder without an
// engine, the recorder itself stops the take; either way one box names the
// file and the reason, and the file keeps every whole frame that reached the disk.
TEST_F(RecorderFailures, ADiskFullStopsTheRecordingWithTheErrorBoxAndKeepsWhatWasWritten) {
  const struct {
    const char* name;
    bool engine;
  } cases[] = {{"through the engine's error path", true}, {"a recorder without an engine", false}};
  UseRecorder(RecorderSettings_Default());
  struct TransportStop final : IAudioEngineStop {
    void StopAll() override { TransportClient_StopAll(FALSE, TRUE, TRUE); }
  } stop;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.engine) {
      AudioEngineSettings engineSettings = AudioEngineSettings_Default();
      engineSettings.systemOutput = false;
      ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &engineSettings));
      AudioEngineHost_SetNotifyWindow(frame_);
      AudioEngineHost_InstallStop(&stop);
    }
    ClearSeen();
    g_quotaUsed = 0;
    Recorder_InstallWriter(&g_quotaWrite);
    BoxSeen box;
    QzErrorHandler_InstallBox(&box);
    const std::string name = c.engine ? "Full" : "Full alone";
    QZTRACK* track = ArmedTrack(std::wstring(name.begin(), name.end()).c_str(), 0);
    ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
    ASSERT_TRUE(WaitForTake(track));
    ASSERT_TRUE(WaitUntil([&] { return box.count > 0; }));
    PumpPending();
    EXPECT_EQ(1, box.count);
    EXPECT_EQ(c.engine ? 1 : 0, Count(WM_AUDIOENGINE_ERROR));
    if (c.engine) {
      CQZAudio5Engine* engine = AudioEngine_Current();
      ASSERT_NE(nullptr, engine);
      EXPECT_EQ(0, engine->GetHost()->IsErrorPending()) << "the frame's answer cleared the latch";
    }
    wchar_t reason[512] = {};
    QzErrorHandler_GetHresultString(HRESULT_FROM_WIN32(ERROR_DISK_FULL), reason, 512);
    ASSERT_NE(L'\0', reason[0]);
    EXPECT_NE(std::wstring::npos, box.text.find(reason)) << std::string(box.text.begin(), box.text.end());
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    const std::wstring path = Event_GetTake(event, 0)->media->path;
    EXPECT_NE(std::wstring::npos, box.text.find(path));
    const int64_t kept = kQuotaBytes / kInputBlockAlign;  // whole frames of what reached the disk
    const std::vector<uint8_t> file = ReadAll(path);
    ASSERT_EQ(size_t(kRecordHeaderBytes + kept * kInputBlockAlign), file.size());
    EXPECT_EQ(uint32_t(kept * kInputBlockAlign), U32(&file[1020]));
    EXPECT_EQ(-1, FirstMismatch(&file[kRecordHeaderBytes], kept, 2, 0, 0));
    EXPECT_EQ(Transport_SamplesToTime(kept), event->length);
    QzErrorHandler_InstallBox(nullptr);
    Recorder_InstallWriter(nullptr);
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
    if (c.engine) {
      AudioEngineHost_InstallStop(nullptr);
      AudioEngineHost_SetNotifyWindow(nullptr);
      EngineTransport_EndPlayback();
      AudioEngine_Shutdown();
    }
  }
}

// A take whose file cannot be opened as media at its end is reported as
// record media ("Unable to open record media" and the code), not as a write
// failure of its file.
TEST_F(RecorderFailures, ATakeThatCannotBecomeMediaIsReportedAsRecordMedia) {
  UseRecorder(RecorderSettings_Default());
  BoxSeen box;
  QzErrorHandler_InstallBox(&box);
  QZTRACK* track = ArmedTrack(L"Unread", 0);
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitUntil([&] { return Recorder_GetBytesWritten(track) >= 2 * 12288; }));
  QzFileIOMgr_SetInstance(nullptr);  // no reader opens the finished file
  ASSERT_EQ(S_OK, TransportClient_StopRecording(project_, TRUE, FALSE));
  ASSERT_TRUE(WaitUntil([&] { return box.count > 0 && !Recorder_IsRecording(); }));
  QzFileIOMgr_SetInstance(manager_);
  PumpPending();
  EXPECT_EQ(1, box.count);
  const std::string shown(box.text.begin(), box.text.end());
  EXPECT_NE(std::wstring::npos, box.text.find(L"Unable to open record media")) << shown;
  EXPECT_NE(std::wstring::npos, box.text.find(L"0x8004E007")) << shown;
  EXPECT_EQ(std::wstring::npos, box.text.find(L"could not be written")) << shown;
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
}

// Punching in and out while playback runs: the take starts where playback stood
// and holds the signal from there, and playback goes on after it.
TEST_F(RecorderFailures, PunchingInAndOutRecordsFromThePlayingPositionWhilePlaybackRunsOn) {
  const struct {
    const char* name;
    int64_t punchLength;  // negative: open until the punch-out
  } cases[] = {{"open punch", -1}, {"punch with an end", kSecond / 5}};
  UseRecorder(RecorderSettings_Default());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    QZTRACK* track = ArmedTrack(std::wstring(name.begin(), name.end()).c_str(), 0);
    ClearSeen();
    ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitBlocks(4));
    uint32_t format = QZTF_TIME;
    const int64_t before = TransportClient_GetPositionAs(&format);
    const int64_t punchEnd = c.punchLength < 0 ? -1 : before + kSecond / 2 + c.punchLength;  // past the start's set-up
    ASSERT_EQ(S_OK, TransportClient_PunchIn(project_, punchEnd, FALSE));
    EXPECT_TRUE(TransportClient_IsPunchedIn());
    EXPECT_TRUE(TransportClient_GetState() & kTransportRecording);
    EXPECT_EQ(kTransportNotDone, TransportClient_PunchIn(project_, -1, FALSE)) << "one punch at a time";
    ASSERT_TRUE(WaitUntil([&] { return Recorder_GetBytesWritten(track) >= 2 * 12288; }));
    if (c.punchLength >= 0) {
      ASSERT_TRUE(WaitUntil([&] { return TransportClient_GetPositionAs(&format) > punchEnd; }));
    }
    ASSERT_EQ(S_OK, TransportClient_PunchOut(project_, 0));
    EXPECT_FALSE(TransportClient_IsPunchedIn());
    EXPECT_FALSE(TransportClient_GetState() & kTransportRecording);
    EXPECT_TRUE(Playing()) << "playback runs on after the punch-out";
    ASSERT_TRUE(WaitBlocks(2));
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());

    ASSERT_TRUE(track->events && track->events->count == 1);
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    ASSERT_EQ(1, Event_GetTakeCount(event));
    EXPECT_GE(event->start, before);
    if (c.punchLength >= 0) {
      EXPECT_EQ(punchEnd - event->start, event->length);
    }
    const std::wstring path = Event_GetTake(event, 0)->media->path;
    const std::vector<uint8_t> file = ReadAll(path);
    const int64_t frames = Transport_TimeToSamples(event->length);
    ASSERT_GT(frames, 0);
    ASSERT_EQ(size_t(kRecordHeaderBytes + frames * kInputBlockAlign), file.size());
    EXPECT_EQ(-1, FirstMismatch(&file[kRecordHeaderBytes], frames, 2, 0, Transport_TimeToSamples(event->start)));
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
  }
}

// Each start, relocation, punch, stop and record of the transport lets go of
// the volume fader a user holds while writing automation: the parameter is
// armed again with no touch holder, so touch and latch start afresh.
TEST_F(RecorderFailures, EveryStartStopRecordAndPunchStartsTouchWritingAfresh) {
  UseRecorder(RecorderSettings_Default());
  QZTRACK* track = ArmedTrack(L"Automated", 0);
  ASSERT_EQ(S_OK, Track_CreateAutomationInterface(track));
  CAutomationInterface* automation = track->automation;
  automation->SetAutomationState(kAutomationWrite, FALSE);
  QZPROJECT* const savedCurrent = App_CurrentProject;
  App_CurrentProject = project_;
  uint32_t format = QZTF_TIME;
  const struct Step {
    const char* name;
    std::function<HRESULT()> run;
    std::function<bool()> settled;  // what the step waits for before the next
  } steps[] = {
      {"play", [&] { return TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr); },
       [&] { return WaitStarted() && WaitBlocks(2); }},
      {"relocate", [&] { return TransportClient_Relocate(project_, kSecond, -1, -1, -1, QZTF_TIME, FALSE, nullptr); },
       [&] { return WaitBlocks(2); }},
      {"punch in", [&] { return TransportClient_PunchIn(project_, -1, FALSE); },
       [&] { return WaitUntil([&] { return Recorder_GetBytesWritten(track) > 0; }); }},
      {"punch out", [&] { return TransportClient_PunchOut(project_, 0); }, [&] { return WaitBlocks(2); }},
      {"stop", [&] { return TransportClient_Stop(project_, -1, QZTF_TIME); }, [&] { return WaitStopped(); }},
      {"record",
       [&] {
         ClearSeen();
         return TransportClient_Record(project_, 2 * kSecond, -1, -1, -1, QZTF_TIME, FALSE, 0);
       },
       [&] { return WaitStarted() && WaitBlocks(2); }},
      {"stop recording", [&] { return TransportClient_StopRecording(project_, TRUE, FALSE); },
       [&] { return WaitUntil([&] { return !Playing() && !Recorder_IsRecording(); }); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int64_t now = TransportClient_GetPositionAs(&format);
    ASSERT_EQ(S_OK, automation->Touch(kParamVolume, 0, 6, TRUE, FALSE, now));
    ASSERT_EQ(kParamStateWriting, automation->GetParamType(kParamVolume, 0));
    ASSERT_NE(0, automation->GetParamRecord(kParamVolume, 0)->touchHolder);
    ASSERT_EQ(S_OK, step.run());
    EXPECT_EQ(kParamStateArmed, automation->GetParamType(kParamVolume, 0));
    EXPECT_EQ(0, automation->GetParamRecord(kParamVolume, 0)->touchHolder);
    ASSERT_TRUE(step.settled());
  }
  App_CurrentProject = savedCurrent;
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
  Track_FreeAutomationInterface(track);
}

// A monitored track's input reaches the record monitor while the take runs;
// the monitor lets the input go with the track's file.
TEST_F(RecorderFailures, TheRecorderFeedsTheRecordMonitorOfMonitoredTracks) {
  UseRecorder(RecorderSettings_Default());
  const int32_t saved = g_appPrefs.enableRecordInputMonitoring;
  g_appPrefs.enableRecordInputMonitoring = 1;
  QZTRACK* track = ArmedTrack(L"Monitored", 0);
  track->audio.monitorPhase |= 0x2;
  const int32_t device = QzAudioInput_GetTestSignalIndex();
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitStarted());
  CQzRecordMonitorBuffer* monitor = RecordMonitor_FindInput(device, 8);
  ASSERT_NE(nullptr, monitor) << "the prepared track registered its input";
  ASSERT_TRUE(WaitUntil([&] { return Recorder_GetBytesWritten(track) >= 2 * 12288; }));
  ASSERT_EQ(S_OK, TransportClient_StopRecording(project_, TRUE, FALSE));
  ASSERT_TRUE(WaitForTake(track));
  // The ring holds the newest input frames; the take started at 0, so ring
  // positions are timeline samples.
  QzAudioRingBuffer* ring = monitor->ring;
  ASSERT_GT(ring->GetEnd(), ring->GetFirst());
  std::vector<uint8_t> newest;
  for (int64_t at = ring->GetFirst(); at < ring->GetEnd();) {
    const uint32_t read = ring->ReadAt(at, uint32_t(ring->GetEnd() - at),
                                       [](void* context, const void* frames, uint32_t count) {
                                         auto* out = static_cast<std::vector<uint8_t>*>(context);
                                         const auto* bytes = static_cast<const uint8_t*>(frames);
                                         out->insert(out->end(), bytes, bytes + size_t(count) * kInputBlockAlign);
                                       },
                                       &newest);
    ASSERT_GT(read, 0u);
    at += read;
  }
  const int64_t frames = int64_t(newest.size() / kInputBlockAlign);
  EXPECT_EQ(ring->GetEnd() - ring->GetFirst(), frames);
  EXPECT_EQ(-1, FirstMismatch(newest.data(), frames, 2, 0, ring->GetFirst()));
  monitor->Release();
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
  EXPECT_EQ(nullptr, RecordMonitor_FindInput(device, 8)) << "the last monitoring track let the input go";
  g_appPrefs.enableRecordInputMonitoring = saved;
}

// The take's peaks are there while it is recorded, block by block as the
// signal's own minima and maxima, before any peak file is written.
TEST_F(RecorderFailures, ThePeaksOfTheTakeAreAnsweredWhileItIsRecorded) {
  UseRecorder(RecorderSettings_Default());
  QZTRACK* track = ArmedTrack(L"Peaks", 0);
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitStarted());
  RecordPeak* peaks = Recorder_GetPeaks(track);
  ASSERT_NE(nullptr, peaks);
  constexpr int32_t kBlocks = 40;
  ASSERT_TRUE(WaitUntil([&] { return peaks->FramesReceived() >= int64_t(kBlocks) * kRecordPeakFrames; }));
  EXPECT_TRUE(TransportClient_GetState() & kTransportRecording) << "still recording";
  wchar_t path[MAX_PATH] = {}, peakPath[MAX_PATH] = {};
  ASSERT_EQ(S_OK, Recorder_GetFilePath(track, path, MAX_PATH));
  RecordPeak_PeakFilePath(path, peakPath, MAX_PATH);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(peakPath)) << "the peak file comes with the take's end";
  std::vector<int16_t> records(size_t(kBlocks) * 4);
  ASSERT_EQ(kBlocks, peaks->GetPeaks(0, int64_t(kBlocks) * kRecordPeakFrames, records.data(), kBlocks));
  for (int32_t block = 0; block < kBlocks; ++block)
    for (uint32_t channel = 0; channel < 2; ++channel) {
      int32_t lo = 1 << 30, hi = -(1 << 30);
      for (int64_t f = int64_t(block) * kRecordPeakFrames; f < int64_t(block + 1) * kRecordPeakFrames; ++f) {
        lo = std::min(lo, SignalOf(0, channel, f) >> 8);
        hi = std::max(hi, SignalOf(0, channel, f) >> 8);
      }
      ASSERT_EQ(lo, records[size_t(block) * 4 + channel * 2]) << "block " << block << " channel " << channel;
      ASSERT_EQ(hi, records[size_t(block) * 4 + channel * 2 + 1]) << "block " << block << " channel " << channel;
    }
  ASSERT_EQ(S_OK, TransportClient_StopRecording(project_, TRUE, FALSE));
  ASSERT_TRUE(WaitForTake(track));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(peakPath));
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
}

// The armed track's input meter reads the input being recorded: the test
// signal's own peaks on each channel (half of full scale), and nothing once
// the input is no longer read.
TEST_F(RecorderFailures, TheInputMeterReadsTheTestSignalWhileItIsRecorded) {
  UseRecorder(RecorderSettings_Default());
  ModelServices_SetRecordInputs(RecordInputs_ModelService());
  QZTRACK* track = ArmedTrack(L"Meter", 0);
  const int32_t device = QzAudioInput_GetTestSignalIndex();
  float levels[2] = {}, peaks[2] = {};
  int32_t clips[2] = {};
  EXPECT_EQ(S_FALSE, AudioInput_GetLevels(device, levels, clips)) << "the input is not read yet";
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(10));
  float expected[2] = {};
  for (uint32_t channel = 0; channel < 2; ++channel)
    for (int64_t f = 0; f < 480; ++f)
      expected[channel] = std::max(expected[channel], std::fabs(float(SignalOf(0, channel, f)) / 8388608.0f));
  ASSERT_GT(expected[0], 0.49f);
  ASSERT_EQ(S_OK, AudioInput_GetLevels(device, levels, clips));
  ASSERT_EQ(S_OK, AudioInput_GetPeaks(device, peaks));
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(expected[c], levels[c]) << "channel " << c;
    EXPECT_EQ(expected[c], peaks[c]) << "channel " << c;
    EXPECT_EQ(0, clips[c]) << "channel " << c;
  }
  EXPECT_EQ(S_FALSE, AudioInput_GetLevels(device + 1, levels, clips)) << "another input is not read";
  ASSERT_EQ(S_OK, TransportClient_StopRecording(project_, TRUE, FALSE));
  ASSERT_TRUE(WaitForTake(track));
  EXPECT_EQ(S_FALSE, AudioInput_GetLevels(device, levels, clips)) << "the input is no longer read";
  ModelServices_SetRecordInputs(nullptr);
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
}

// The child of the test below: records until it is killed.
TEST_F(RecorderFailures, ChildRecordsUntilKilled) {
  wchar_t folder[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(kChildEnv, folder, MAX_PATH)) GTEST_SKIP() << "run by KillingTheProgram...";
  RecorderSettings settings = RecorderSettings_Default();
  settings.bufferTime = kSecond / 10;  // flushes every 2,048 frames
  UseRecorder(settings);
  ASSERT_EQ(S_OK, Project_SetFolderPath(folder, project_, QZFOLDER_RECORD));
  QZTRACK* track = ArmedTrack(L"Killed", 0);
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitUntil([&] { return Recorder_GetBytesWritten(track) >= 5 * 12288; }));
  HANDLE flushed = OpenEventW(EVENT_MODIFY_STATE, FALSE, kChildFlushedEvent);
  ASSERT_NE(nullptr, flushed);
  SetEvent(flushed);
  WaitUntil([] { return false; });  // recording on until the parent kills the process
}

TEST_F(RecorderFailures, KillingTheProgramWhileRecordingLeavesAFileWithEverythingUpToTheLastFlush) {
  const std::wstring childFolder = TempFolder(L"tavrokill");
  EmptyFolder(childFolder);
  HANDLE flushed = CreateEventW(nullptr, TRUE, FALSE, kChildFlushedEvent);
  ASSERT_NE(nullptr, flushed);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=RecorderFailures.ChildRecordsUntilKilled";
  SetEnvironmentVariableW(kChildEnv, childFolder.c_str());
  // The child writes to the null device: a child that outlives its kill
  // (a slow machine) must not hold the test runner's output pipe open.
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, nul);
  STARTUPINFOW startup = {sizeof startup};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION child = {};
  const BOOL started =
      CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(kChildEnv, nullptr);
  CloseHandle(nul);
  ASSERT_TRUE(started);
  HANDLE waits[2] = {flushed, child.hProcess};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 4 * kWaitMs);
  TerminateProcess(child.hProcess, 9);
  WaitForSingleObject(child.hProcess, kWaitMs);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(flushed);
  ASSERT_EQ(WAIT_OBJECT_0, woke) << "the child ended before it flushed";

  const std::wstring path = childFolder + L"\\Killed - 1.wav";
  const std::vector<uint8_t> file = ReadAll(path);
  ASSERT_GE(file.size(), size_t(kRecordHeaderBytes));
  EXPECT_EQ(0, std::memcmp(file.data(), "RIFF", 4));
  const uint32_t data = U32(&file[1020]);
  EXPECT_GE(data, 5u * 12288u);
  EXPECT_EQ(0u, data % kInputBlockAlign);
  ASSERT_GE(file.size(), size_t(kRecordHeaderBytes) + data);
  EXPECT_EQ(data + 1016 + (data & 1), U32(&file[4]));
  EXPECT_EQ(-1, FirstMismatch(&file[kRecordHeaderBytes], data / kInputBlockAlign, 2, 0, 0));
  HandToPeer("killed", path, 2, 0, 0, data / kInputBlockAlign, 0);
  EmptyFolder(childFolder);
  RemoveDirectoryW(childFolder.c_str());
}

TEST_F(RecorderFailures, ASuspendEndsARecordingThatTheRestoreDoesNotStartAgain) {
  UseRecorder(RecorderSettings_Default());
  QZTRACK* track = ArmedTrack(L"Suspended", 0);
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(10));
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  EXPECT_EQ(kResumeTimelineRan | kResumeRecording | kResumeStoppedAndHeld, TransportResumeState_Get()->savedFlags);
  EXPECT_TRUE(HostMixerEngine_IsHeld());
  ASSERT_TRUE(WaitForTake(track)) << "the take of what was recorded lands";
  ClearSeen();
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(FALSE));
  EXPECT_FALSE(HostMixerEngine_IsHeld());
  EXPECT_TRUE(WaitBlocks(0));
  PumpPending();
  EXPECT_EQ(0, Count(WM_TRANSPORT_STARTED));
  EXPECT_FALSE(TransportState_IsRecording());
  EXPECT_EQ(1, track->events->count);
}

}  // namespace

namespace {

constexpr uint32_t kFeedBlock = 480;
constexpr int64_t kRate = 48000;

// Hands the recorder the test signal as the transport reads it: blocks of
// kFeedBlock frames read at the timeline positions from..to.
void FeedSignal(int64_t from, int64_t to, const std::function<void(const WAVEFORMATEX&, const uint8_t*, uint32_t,
                                                                     int64_t)>& hand) {
  QzAudioInputInfo info;
  ASSERT_EQ(S_OK, QzAudioInput_GetInfo(QzAudioInput_GetTestSignalIndex(), &info));
  ASSERT_EQ(kInputBlockAlign, info.format.nBlockAlign);
  ASSERT_EQ(uint32_t(kRate), info.format.nSamplesPerSec);
  std::vector<uint8_t> block(kFeedBlock * kInputBlockAlign);
  for (int64_t at = from; at < to; at += kFeedBlock) {
    const uint32_t frames = uint32_t(std::min<int64_t>(kFeedBlock, to - at));
    for (uint32_t f = 0; f < frames; ++f)
      for (uint32_t c = 0; c < 2; ++c) {
        const int32_t v = QzTestSignal_Sample(c, at + f);
        uint8_t* p = &block[(f * 2 + c) * 3];
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
      }
    hand(info.format, block.data(), frames, at);
  }
}

void FeedHook(int64_t from, int64_t to) {
  FeedSignal(from, to, [](const WAVEFORMATEX& format, const uint8_t* data, uint32_t frames, int64_t at) {
    Recorder_InputHook(nullptr, QzAudioInput_GetTestSignalIndex(), &format, data, frames, at);
  });
}

int64_t Time(int64_t samples) { return samples * kSecond / kRate; }

std::wstring FileTitle(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find_last_of(L'.'));
}

// The first frame of `frames` from `offset` in the file that does not hold
// the signal at timeline sample `from + i` (silence before `heardFrom`), or -1.
int64_t FirstWrongFrame(const std::vector<uint8_t>& file, int64_t offset, int64_t frames, int64_t from,
                        int64_t heardFrom = INT64_MIN) {
  for (int64_t i = 0; i < frames; ++i) {
    const uint8_t* p = &file[size_t(kRecordHeaderBytes + (offset + i) * kInputBlockAlign)];
    for (uint32_t c = 0; c < 2; ++c) {
      const int32_t expected = from + i >= heardFrom ? QzTestSignal_Sample(c, from + i) : 0;
      if (S24(p + c * 3) != expected) return i;
    }
  }
  return -1;
}

using RecorderTakes = RecorderFixture;

// Input arriving while the transport runs armed is kept for the pre-record
// window: a take begun inside the window holds the signal from its start; with
// no window (or pre-record off, or never armed) the time before the take's
// first recorded block is silence.
TEST_F(RecorderTakes, PreRecordKeepsTheInputBeforeTheStartWithinTheWindow) {
  const struct {
    const char* name;
    BOOL preRecord;
    int32_t ms;
    bool armed;
    bool kept;
  } cases[] = {{"window", TRUE, 500, true, true},
               {"no window", TRUE, 0, true, false},
               {"pre-record off", FALSE, 500, true, false},
               {"not armed", TRUE, 500, false, false}};
  const int64_t armedFrom = 0, start = 33600, resume = kRate, stop = 72000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecorderSettings settings = RecorderSettings_Default();
    settings.preRecord = c.preRecord;
    settings.preRecordMs = c.ms;
    settings.bufferCount = 512;  // the armed second is handed over faster than the writer may cut it
    UseRecorder(settings);
    const std::string name = c.name;
    QZTRACK* track = ArmedTrack(std::wstring(name.begin(), name.end()).c_str(), 0);
    ASSERT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
    if (c.armed) ASSERT_EQ(S_OK, Recorder_SetArmedStart(project_, Time(armedFrom)));
    FeedHook(armedFrom, resume);
    ASSERT_EQ(S_OK, Recorder_BeginRecording(project_, Time(start), -1, FALSE));
    Recorder_CreateRecordEvents(project_);
    FeedHook(resume, stop);
    ASSERT_EQ(S_OK, Recorder_EndRecording(project_, FALSE, FALSE, Time(stop)));

    ASSERT_TRUE(track->events && track->events->count == 1);
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    EXPECT_EQ(Time(start), event->start);
    ASSERT_EQ(1, Event_GetTakeCount(event));
    const std::vector<uint8_t> file = ReadAll(Event_GetTake(event, 0)->media->path);
    ASSERT_EQ(size_t(kRecordHeaderBytes + (stop - start) * kInputBlockAlign), file.size());
    EXPECT_EQ(-1, FirstWrongFrame(file, 0, stop - start, start, c.kept ? start : resume));
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
    Recorder_SetCurrent(nullptr);
    Recorder_Destroy(recorder_);
    recorder_ = nullptr;
  }
}

// Recording over the transport's loop: the file holds every pass in order and
// the event gets one take per pass that holds data, each playing the signal of
// the event's own range; a start inside the loop punches in (the event runs to
// the loop end); a start past the loop end records plainly.
TEST_F(RecorderTakes, LoopRecordingMakesOneTakePerPassOfTheEventsRange) {
  const int64_t loopStart = 24000, loopEnd = 48000;
  struct Pass {
    int64_t from, to;
  };
  const struct {
    const char* name;
    int64_t start;
    std::vector<Pass> passes;
    int64_t eventStart, eventEnd;  // samples; eventEnd -1: the data's end
    std::vector<int64_t> takeLengths;
    bool punchOut;  // ends with a stop at the last pass's end
  } cases[] = {
      {"three passes", loopStart, {{24000, 48000}, {24000, 48000}, {24000, 48000}}, loopStart, loopEnd,
       {24000, 24000, 24000}, false},
      {"pre-roll", 12000, {{12000, 48000}, {24000, 48000}}, loopStart, loopEnd, {24000, 24000}, false},
      {"punch in the loop", 36000, {{36000, 48000}, {24000, 48000}, {24000, 48000}}, 36000, loopEnd,
       {12000, 12000, 12000}, true},
      {"last pass cut short", loopStart, {{24000, 48000}, {24000, 36000}}, loopStart, loopEnd, {24000, 12000}, true},
      {"start past the loop end", 57600, {{57600, 72000}}, 57600, -1, {14400}, false},
  };
  RecorderSettings settings = RecorderSettings_Default();
  settings.bufferCount = 512;  // the passes are handed over faster than the writer may take them
  UseRecorder(settings);
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  QzTransportLoop loop = QZT_NO_LOOP;
  loop.loopStart = Time(loopStart);
  loop.loopLength = Time(loopEnd - loopStart);
  loop.active = 1;
  ASSERT_EQ(S_OK, transport->SetLoop(&loop));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    QZTRACK* track = ArmedTrack(std::wstring(name.begin(), name.end()).c_str(), 0);
    ASSERT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
    ASSERT_EQ(S_OK, Recorder_BeginRecording(project_, Time(c.start), -1, TRUE));
    Recorder_CreateRecordEvents(project_);
    int64_t recorded = 0;
    for (const Pass& pass : c.passes) {
      FeedHook(pass.from, pass.to);
      recorded += pass.to - pass.from;
    }
    if (c.punchOut)
      ASSERT_EQ(S_OK, Recorder_StopRecordingAt(project_, FALSE, Time(c.passes.back().to)));
    else
      ASSERT_EQ(S_OK, Recorder_EndRecording(project_, FALSE, FALSE, -1));

    ASSERT_TRUE(track->events && track->events->count == 1);
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
    EXPECT_EQ(Time(c.eventStart), event->start);
    EXPECT_EQ(Time(c.eventEnd < 0 ? c.eventStart + recorded : c.eventEnd) - Time(c.eventStart), event->length);
    ASSERT_EQ(int(c.takeLengths.size()), Event_GetTakeCount(event));
    EXPECT_EQ(0, Event_GetActiveTakeIndex(event));
    const std::wstring path = Event_GetTake(event, 0)->media->path;
    const std::vector<uint8_t> file = ReadAll(path);
    ASSERT_EQ(size_t(kRecordHeaderBytes + recorded * kInputBlockAlign), file.size());
    for (size_t k = 0; k < c.takeLengths.size(); ++k) {
      SCOPED_TRACE("take " + std::to_string(k + 1));
      QZTAKE* take = Event_GetTake(event, int(k));
      ASSERT_NE(nullptr, take);
      EXPECT_EQ(path, take->media->path);
      EXPECT_EQ(Time(c.takeLengths[k]), take->length);
      const int64_t offset = Transport_TimeToSamples(take->offset);
      ASSERT_LE(offset + c.takeLengths[k], recorded);
      EXPECT_EQ(-1, FirstWrongFrame(file, offset, c.takeLengths[k], c.eventStart));
      if (c.eventEnd >= 0) {
        const std::wstring expected = FileTitle(path) + L" Take " + std::to_wstring(k + 1);
        EXPECT_EQ(expected, take->name ? take->name : L"");
      }
    }
    // A punch-out writes no peak file; the end of a recording does.
    wchar_t peakPath[MAX_PATH];
    RecordPeak_PeakFilePath(path.c_str(), peakPath, MAX_PATH);
    EXPECT_EQ(!c.punchOut, GetFileAttributesW(peakPath) != INVALID_FILE_ATTRIBUTES);
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
  }
  ASSERT_EQ(S_OK, transport->SetLoop(&QZT_NO_LOOP));
}

// The transport recording over its loop: the clock's input goes back to the
// loop start at every pass and the event over the loop gets a take per pass,
// each holding the signal of the loop sample for sample.
TEST_F(RecorderTakes, RecordingOverTheTransportsLoopGivesATakePerPass) {
  UseRecorder(RecorderSettings_Default());
  QZTRACK* track = ArmedTrack(L"Looped", 0);
  const int64_t loopStart = kSecond / 2, loopLength = kSecond / 2;
  ClearSeen();
  ASSERT_EQ(S_OK, TransportClient_Record(project_, loopStart, -1, loopStart, loopLength, QZTF_TIME, TRUE, 0));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(130));  // two passes and a half
  ASSERT_EQ(S_OK, TransportClient_StopRecording(project_, TRUE, FALSE));
  ASSERT_TRUE(WaitUntil([&] { return !Playing() && !Recorder_IsRecording(); }));
  ASSERT_TRUE(track->events && track->events->count == 1);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  EXPECT_EQ(loopStart, event->start);
  EXPECT_EQ(loopLength, event->length);
  const int takes = Event_GetTakeCount(event);
  ASSERT_GE(takes, 3);
  const std::wstring path = Event_GetTake(event, 0)->media->path;
  const std::vector<uint8_t> file = ReadAll(path);
  const int64_t recorded = int64_t(file.size() - kRecordHeaderBytes) / kInputBlockAlign;
  EXPECT_EQ((recorded + 23999) / 24000, takes);
  for (int k = 0; k < takes; ++k) {
    SCOPED_TRACE("take " + std::to_string(k + 1));
    QZTAKE* take = Event_GetTake(event, k);
    EXPECT_EQ(k * loopLength, take->offset);
    const int64_t frames = Transport_TimeToSamples(take->length);
    EXPECT_EQ(std::min<int64_t>(24000, recorded - k * 24000), frames);
    EXPECT_EQ(-1, FirstWrongFrame(file, k * 24000, frames, Transport_TimeToSamples(loopStart)));
  }
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
}

// A source's blocks reach the recorder through the source callback: the
// position comes in 100-ns units and becomes the sample it names; a track
// records only the input kind it listens to, kind 5 only when its preference
// is on, and the drained kind is never written.
TEST_F(RecorderTakes, SourceBlocksRecordOnTheTracksOfTheirInputKind) {
  const struct {
    const char* name;
    int32_t trackKind, inputKind;
    BOOL optional;
    HRESULT begin;
    bool recorded;
  } cases[] = {
      {"device kind", kRecordInputKindDevice, kRecordInputKindDevice, FALSE, S_OK, true},
      {"secondary kind", kRecordInputKindSecondary, kRecordInputKindSecondary, FALSE, S_OK, true},
      {"optional kind allowed", kRecordInputKindOptional, kRecordInputKindOptional, TRUE, S_OK, true},
      {"optional kind refused", kRecordInputKindOptional, kRecordInputKindOptional, FALSE, QZ_E_FILEMISSING, false},
      {"other kind's input", kRecordInputKindDevice, kRecordInputKindSecondary, FALSE, S_OK, false},
      {"drained kind's input", kRecordInputKindDevice, kRecordInputKindDrained, FALSE, S_OK, false},
  };
  const int64_t start = 4800, stop = 24000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecorderSettings settings = RecorderSettings_Default();
    settings.optionalKindRecording = c.optional;
    UseRecorder(settings);
    const std::string name = c.name;
    QZTRACK* track = ArmedTrack(std::wstring(name.begin(), name.end()).c_str(), 0);
    track->audio.recordInputKind = c.trackKind;
    Recorder_PrepareArmedTracks(project_);
    ASSERT_EQ(c.begin, Recorder_BeginRecording(project_, Time(start), -1, FALSE));
    struct Source {
      int32_t kind;
      int64_t time;
    } source{c.inputKind, 0};
    auto fill = [](void* self, RecordInputPacket* packet, int64_t* time) {
      auto* s = static_cast<Source*>(self);
      packet->sender[2] = 1;
      packet->device = QzAudioInput_GetTestSignalIndex();
      packet->kind = s->kind;
      *time = s->time;
    };
    FeedSignal(start, stop, [&](const WAVEFORMATEX& format, const uint8_t* data, uint32_t frames, int64_t at) {
      source.time = (at * kSecond + kRate / 2) / kRate;  // rounded: the callback finds the sample again
      const RecordSourceRecord record{kRecordNotifyInputData, project_, &format, data, frames, kFeedBlock, &source, fill};
      const HRESULT hr = Recorder_SourceCallback(&record);
      EXPECT_TRUE(hr == S_OK || hr == S_FALSE || (hr == 1 && c.begin != S_OK)) << hr;
    });
    RecordInputPacket orphan{};
    orphan.device = QzAudioInput_GetTestSignalIndex();
    orphan.kind = c.inputKind;
    EXPECT_EQ(HRESULT(1), Recorder_InputCallback(&orphan, kRecordNotifyInputData, nullptr)) << "no project";
    EXPECT_EQ(S_OK, Recorder_InputCallback(&orphan, kRecordNotifyIgnoredA, project_));
    Recorder_EndRecording(project_, FALSE, FALSE, Time(stop));
    if (c.recorded) {
      ASSERT_TRUE(track->events && track->events->count == 1);
      QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
      EXPECT_EQ(Time(start), event->start);
      ASSERT_EQ(1, Event_GetTakeCount(event));
      const std::vector<uint8_t> file = ReadAll(Event_GetTake(event, 0)->media->path);
      ASSERT_EQ(size_t(kRecordHeaderBytes + (stop - start) * kInputBlockAlign), file.size());
      EXPECT_EQ(-1, FirstWrongFrame(file, 0, stop - start, start));
    } else {
      EXPECT_TRUE(!track->events || track->events->count == 0);
    }
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
    Recorder_SetCurrent(nullptr);
    Recorder_Destroy(recorder_);
    recorder_ = nullptr;
  }
}

}  // namespace
