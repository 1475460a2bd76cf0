#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audio/engine/enginetransport.h"
#include "audio/engineerrorstop.h"
#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/recording/recordfile.h"
#include "audio/engine/recording/recordpeak.h"
#include "audio/engine/graph/recordmonitor.h"
#include "framework/appprefs.h"
#include "audio/tests/transportfixture.h"
#include "audio/mixerhold.h"
#include "audio/recordedfilesdialog.h"
#include "audio/recordinputsmodelservice.h"
#include "audio/tests/recordedfilesscript.h"
#include "audio/transportrate.h"
#include "audio/transportresume.h"
#include "kernel/transport/qztransport.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/audio/qzaudiopeak.h"
#include "kernel/text/qzlang.h"
#include "media/mediarecord.h"
#include "media/mediapeaks.h"
#include "media/audiopeaks.h"
#include "media/mediastreamopen.h"
#include "media/recordmedia.h"
#include "kernel/audio/qzaudioinput.h"
#include "kernel/audio/qzclockrate.h"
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

// As above, where input the recorder lost (its buffers all queued behind a
// writer that a loaded machine held back) is silence in its place: the first
// frame that is neither the signal nor silence, or -1. `silent` counts the
// silent frames that stand where the signal should.
int64_t FirstMismatchBesidesLostInput(const uint8_t* data, int64_t frames, uint32_t channels, int64_t* silent) {
  *silent = 0;
  for (int64_t f = 0; f < frames; ++f) {
    bool signal = true, silence = true;
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t v = S24(data + (f * channels + c) * 3);
      signal = signal && v == SignalOf(0, c, f);
      silence = silence && v == 0;
    }
    if (!signal && !silence) return f;
    if (!signal) ++*silent;
  }
  return -1;
}

// The regions a recorded WAV file lists after its data (cue points with their
// region lengths and labels): start frame, frames, label; `chunks` gets the
// ids of the chunks after the data. Empty when there are none.
struct FileRegion {
  uint32_t start, frames;
  std::string label;
  bool operator==(const FileRegion& o) const { return start == o.start && frames == o.frames && label == o.label; }
};
std::vector<FileRegion> RegionsOf(const std::vector<uint8_t>& file, size_t dataEnd, std::vector<std::string>* chunks) {
  std::vector<FileRegion> regions;
  std::map<uint32_t, size_t> byId;
  for (size_t at = dataEnd + (dataEnd & 1); at + 8 <= file.size();) {
    const std::string id(file.begin() + at, file.begin() + at + 4);
    const uint32_t size = U32(&file[at + 4]);
    if (chunks) chunks->push_back(id);
    if (id == "cue ") {
      for (uint32_t i = 0; i < U32(&file[at + 8]); ++i) {
        const uint8_t* point = &file[at + 12 + 24 * i];
        byId[U32(point)] = regions.size();
        regions.push_back(FileRegion{U32(point + 20), 0, ""});
      }
    } else if (id == "LIST" && std::string(file.begin() + at + 8, file.begin() + at + 12) == "adtl") {
      for (size_t sub = at + 12; sub + 8 <= at + 8 + size;) {
        const std::string subId(file.begin() + sub, file.begin() + sub + 4);
        const uint32_t subSize = U32(&file[sub + 4]);
        const auto found = byId.find(U32(&file[sub + 8]));
        if (found != byId.end() && subId == "ltxt") regions[found->second].frames = U32(&file[sub + 12]);
        if (found != byId.end() && subId == "labl")
          regions[found->second].label = reinterpret_cast<const char*>(&file[sub + 12]);
        sub += 8 + subSize + (subSize & 1);
      }
    }
    at += 8 + size + (size & 1);
  }
  return regions;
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

// Copies a recording for the peer with the samples it must decode to (24-bit
// little-endian) and what ffprobe must say.
void HandRawToPeer(const std::string& name, const std::wstring& path, uint32_t channels, int64_t frames,
                   int64_t timeReference, const std::vector<uint8_t>& raw) {
  const std::wstring folder = PeerFolder();
  if (folder.empty()) return;
  const std::wstring base = folder + L"\\" + std::wstring(name.begin(), name.end());
  const std::wstring ext = path.substr(path.size() - 4);
  CopyFileW(path.c_str(), (base + ext).c_str(), FALSE);
  FILE* out = _wfopen((base + L".s24").c_str(), L"wb");
  if (!out) return;
  fwrite(raw.data(), 1, raw.size(), out);
  fclose(out);
  out = _wfopen((base + L".expect").c_str(), L"wb");
  if (!out) return;
  // The take is at the clock's rate, its project's.
  std::fprintf(out, "%s %u %lld %lld %u\n", std::string(ext.begin() + 1, ext.end()).c_str(), channels,
               static_cast<long long>(frames), static_cast<long long>(timeReference), QzClockRate_Get());
  fclose(out);
}
// As above, where the take must decode to the test signal.
void HandToPeer(const std::string& name, const std::wstring& path, uint32_t channels, int32_t mode, int64_t first,
                int64_t frames, int64_t timeReference) {
  std::vector<uint8_t> raw;
  for (int64_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) {
      const int32_t v = SignalOf(mode, c, first + f);
      raw.push_back(uint8_t(v));
      raw.push_back(uint8_t(v >> 8));
      raw.push_back(uint8_t(v >> 16));
    }
  HandRawToPeer(name, path, channels, frames, timeReference, raw);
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
  // The transport's record start hands the recorder the preferences: the
  // case's limit and broadcast-wave switch are the user's.
  const AppPrefs saved = g_appPrefs;
  struct Restore {
    const AppPrefs& saved;
    ~Restore() { g_appPrefs = saved; }
  } restore{saved};
  g_appPrefs.engine.recordWavSizeLimit = c.wavLimit;
  g_appPrefs.recordBroadcastWave = c.bext;
  UseRecorder(RecorderSettings_Default());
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
  const size_t dataEnd = size_t(kRecordHeaderBytes + dataBytes + (c.wave64 ? (8 - dataBytes % 8) % 8 : dataBytes & 1));
  // A WAV file lists its take as a region after the data; a Wave64 file ends with its data.
  std::vector<std::string> trailing;
  const std::vector<FileRegion> regions = RegionsOf(file, dataEnd, &trailing);
  if (c.wave64) {
    ASSERT_EQ(dataEnd, file.size());
  } else {
    EXPECT_EQ((std::vector<std::string>{"cue ", "LIST"}), trailing);
    EXPECT_EQ((std::vector<FileRegion>{{0, uint32_t(frames), "Take 1"}}), regions);
    EXPECT_EQ(uint32_t(file.size() - 8), U32(&file[4])) << "the RIFF size holds the regions";
  }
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.engine) {
      AudioEngineSettings engineSettings = AudioEngineSettings_Default();
      engineSettings.systemOutput = false;
      ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &engineSettings));
      AudioEngineHost_SetNotifyWindow(frame_);
      AudioEngineHost_InstallStop(TransportClient_EngineErrorStop());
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
    ASSERT_LE(size_t(kRecordHeaderBytes + kept * kInputBlockAlign), file.size());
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

// An engine error while a take records (a mix that cannot be made, reported
// from the engine's thread): the frame's answer stops the recording and takes
// its end up while the error is still latched, so the Recorded Files dialog
// that follows first tells the error in a box; the take is kept, and the
// latch is clear afterwards.
TEST_F(RecorderFailures, AnEngineErrorWhileRecordingIsToldBeforeTheRecordedFilesDialog) {
  using namespace recordedfiles;
  UseRecorder(RecorderSettings_Default());
  AudioEngineSettings engineSettings = AudioEngineSettings_Default();
  engineSettings.systemOutput = false;
  ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &engineSettings));
  AudioEngineHost_SetNotifyWindow(frame_);
  AudioEngineHost_InstallStop(TransportClient_EngineErrorStop());
  Recorder_InstallRecordedFilesOffer(RecordedFiles_Offer());
  const int32_t savedShow = g_appPrefs.general.showPostRecordDialog;
  g_appPrefs.general.showPostRecordDialog = 1;
  Boxes boxes;
  IQzErrorBox* previousBox = QzErrorHandler_InstallBox(&boxes);
  size_t boxesBeforeTheDialog = 0;
  HRESULT latchedAtTheDialog = S_OK;
  ResetScript({[&](HWND d) {
    boxesBeforeTheDialog = boxes.shown.size();
    latchedAtTheDialog = AudioEngine_GetPendingError();
    SendMessageW(d, WM_COMMAND, IDOK, 0);
  }});
  const UINT_PTR timer = StartScript();
  QZTRACK* track = ArmedTrack(L"Failing mix", 0);
  ASSERT_EQ(S_OK, TransportClient_Record(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 0));
  ASSERT_TRUE(WaitUntil([&] { return Recorder_GetBytesWritten(track) >= 2 * 12288; }));
  ASSERT_TRUE(AudioEngine_ReportError(E_ACCESSDENIED));  // as the engine's mixing thread reports
  EXPECT_TRUE(WaitForTake(track));
  EXPECT_TRUE(WaitUntil([&] { return g_dialog != nullptr && !IsWindow(g_dialog); })) << "no dialog came and went";
  PumpPending();
  EXPECT_EQ(1u, boxesBeforeTheDialog) << "the error was not told before the dialog";
  EXPECT_EQ(E_ACCESSDENIED, latchedAtTheDialog);
  ASSERT_EQ(1u, boxes.shown.size());
  wchar_t reason[512] = {};
  QzErrorHandler_GetHresultString(E_ACCESSDENIED, reason, 512);
  EXPECT_NE(std::wstring::npos, boxes.shown[0].find(reason)) << std::string(boxes.shown[0].begin(), boxes.shown[0].end());
  EXPECT_EQ(S_OK, AudioEngine_GetPendingError()) << "the frame's answer cleared the latch";
  EXPECT_FALSE(TransportClient_GetState() & kTransportRecording);
  EXPECT_EQ(1, track->events ? track->events->count : 0) << "the take is kept";
  KillTimer(nullptr, timer);
  QzErrorHandler_InstallBox(previousBox);
  g_appPrefs.general.showPostRecordDialog = savedShow;
  Recorder_InstallRecordedFilesOffer(nullptr);
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
  AudioEngineHost_InstallStop(nullptr);
  AudioEngineHost_SetNotifyWindow(nullptr);
  EngineTransport_EndPlayback();
  AudioEngine_Shutdown();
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
    EXPECT_EQ(QZT_UNBOUNDED_LENGTH, Transport_GetLength()) << "the recording runs on past the project's end";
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
    ASSERT_LE(size_t(kRecordHeaderBytes + frames * kInputBlockAlign), file.size());
    EXPECT_EQ(uint32_t(frames * kInputBlockAlign), U32(&file[1020])) << "the data chunk's size";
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
  // The frame's answer to the start makes the record event: its active take
  // is the record media, whose stream answers the take's own peaks and
  // opens no reader on the growing file.
  TransportClient_HandleStartedMessage(QZTS_RECORD);
  ASSERT_TRUE(track->events && track->events->count == 1);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  QZTAKE* recording = event->activeTake;
  ASSERT_TRUE(recording && recording->media);
  QZMEDIA* recordMedia = recording->media;
  EXPECT_TRUE(Media_IsBeingRecorded(recordMedia));
  EXPECT_EQ(std::wstring(path), recordMedia->path);
  EXPECT_EQ(std::wstring(QzGetString(nullptr, 17248)), recording->name ? recording->name : L"");
  QZMEDIA* listed = nullptr;
  EXPECT_EQ(S_OK, project_->mediaList.FindByPath(path, &listed));
  EXPECT_EQ(recordMedia, listed) << "the record media is in the project while it records";
  MediaStream* recordStream = recordMedia->FindStream(kMediaStreamAudio);
  ASSERT_TRUE(recordStream && recordStream->peakReader);
  std::vector<int16_t> drawn(records.size());
  EXPECT_EQ(kBlocks, recordStream->peakReader->ReadPeaks(0, int64_t(kBlocks) * kRecordPeakFrames, kBlocks, drawn.data()));
  EXPECT_EQ(records, drawn);
  IQzReadAudioStream* audio = nullptr;
  EXPECT_EQ(QZ_E_MEDIAHELD, MediaStream_GetAudioStream(recordStream, &audio)) << "nothing reads the growing file";
  // The event grows with the take and asks for a repaint only when input came.
  ASSERT_TRUE(WaitUntil([&] { return Recorder_UpdateGrowingEvents(project_) != FALSE; }));
  EXPECT_GT(event->length, 0);
  EXPECT_EQ(event->length, recording->length);

  ASSERT_EQ(S_OK, TransportClient_StopRecording(project_, TRUE, FALSE));
  ASSERT_TRUE(WaitForTake(track));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(peakPath));
  // The take's media is the file itself now; its peaks, built again from
  // the file's samples (the written peak file set aside), are the ones drawn.
  QZTAKE* take = Event_GetTake(event, 0);
  ASSERT_TRUE(take && take->media);
  EXPECT_NE(std::wstring(QzGetString(nullptr, 17248)), take->name ? take->name : L"");
  EXPECT_FALSE(Media_IsBeingRecorded(take->media));
  EXPECT_EQ(std::wstring(path), take->media->path);
  EXPECT_EQ(1, Event_GetTakeCount(event));
  const std::vector<uint8_t> written = ReadAll(peakPath);
  ASSERT_TRUE(DeleteFileW(peakPath));
  take->media->EnsureAudioPeaks();
  MediaStream* stream = take->media->FindStream(kMediaStreamAudio);
  ASSERT_TRUE(stream);
  ASSERT_TRUE(WaitUntil([&] { return take->media->ArePeaksReady(); }));
  ASSERT_TRUE(stream->peakReader);
  std::vector<int16_t> scanned(records.size());
  EXPECT_EQ(kBlocks, stream->peakReader->ReadPeaks(0, int64_t(kBlocks) * kRecordPeakFrames, kBlocks, scanned.data()));
  EXPECT_EQ(records, scanned);
  // The peak file the take wrote holds what the scan wrote, block for block.
  const std::vector<uint8_t> rebuilt = ReadAll(peakPath);
  ASSERT_GT(written.size(), size_t(kQzPeakHeaderBytes));
  const size_t whole = std::min(written.size(), rebuilt.size()) - kQzPeakHeaderBytes;
  EXPECT_GE(whole, records.size() * sizeof(int16_t));
  EXPECT_EQ(0, std::memcmp(written.data() + kQzPeakHeaderBytes, rebuilt.data() + kQzPeakHeaderBytes,
                           whole - whole % (4 * 2)));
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
  // An earlier test of the process may have left the input read (a pre-record
  // window reads it before any recording): this one starts from no reading.
  InputMeters_ClearAll();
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
  // The child recorded the signal at its clock's rate, its project's: this
  // process's clock takes the same project's rate to compute it.
  ASSERT_EQ(S_OK, TransportClient_UseProjectRate(project_));
  int64_t silent = 0;
  EXPECT_EQ(-1, FirstMismatchBesidesLostInput(&file[kRecordHeaderBytes], data / kInputBlockAlign, 2, &silent));
  EXPECT_LT(silent, int64_t(data / kInputBlockAlign) / 2) << "most of the take is the signal";
  // The peer decodes the same take: the signal, and silence where our check found lost input.
  const uint8_t* take = &file[kRecordHeaderBytes];
  std::vector<uint8_t> expected(take, take + data);
  HandRawToPeer("killed", path, 2, data / kInputBlockAlign, 0, expected);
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
    ASSERT_LE(size_t(kRecordHeaderBytes + (stop - start) * kInputBlockAlign), file.size());
    EXPECT_EQ(uint32_t((stop - start) * kInputBlockAlign), U32(&file[1020])) << "the data chunk's size";
    EXPECT_EQ(-1, FirstWrongFrame(file, 0, stop - start, start, c.kept ? start : resume));
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
    Recorder_SetCurrent(nullptr);
    Recorder_Destroy(recorder_);
    recorder_ = nullptr;
  }
}

// Settings handed over between takes reach the next one: a pre-record window
// given after the recorder was made keeps the armed input before the start;
// settings handed over while a take records are refused and the take keeps
// its own (a WAV limit of 0 would have made it Wave64).
TEST_F(RecorderTakes, NewSettingsReachTheNextTakeNotTheOneRecording) {
  UseRecorder(RecorderSettings_Default());  // no pre-record window
  RecorderSettings window = RecorderSettings_Default();
  window.preRecordMs = 500;
  window.bufferCount = 512;  // the armed second is handed over faster than the writer may cut it
  ASSERT_EQ(S_OK, Recorder_ApplySettings(window));
  const int64_t start = 33600, resume = kRate, stop = 72000;
  QZTRACK* track = ArmedTrack(L"applied", 0);
  ASSERT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
  ASSERT_EQ(S_OK, Recorder_SetArmedStart(project_, Time(0)));
  FeedHook(0, resume);
  ASSERT_EQ(S_OK, Recorder_BeginRecording(project_, Time(start), -1, FALSE));
  RecorderSettings wave64 = window;
  wave64.wavSizeLimit = 0;
  EXPECT_EQ(S_FALSE, Recorder_ApplySettings(wave64)) << "taken while recording";
  Recorder_CreateRecordEvents(project_);
  FeedHook(resume, stop);
  ASSERT_EQ(S_OK, Recorder_EndRecording(project_, FALSE, FALSE, Time(stop)));
  ASSERT_TRUE(track->events && track->events->count == 1);
  QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_EQ(1, Event_GetTakeCount(event));
  const std::wstring path = Event_GetTake(event, 0)->media->path;
  EXPECT_EQ(L".wav", path.substr(path.size() - 4)) << "the take kept its WAV limit";
  const std::vector<uint8_t> file = ReadAll(path);
  ASSERT_LE(size_t(kRecordHeaderBytes + (stop - start) * kInputBlockAlign), file.size());
  EXPECT_EQ(-1, FirstWrongFrame(file, 0, stop - start, start, start)) << "the window given later kept the input";
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
  EXPECT_EQ(S_OK, Recorder_ApplySettings(wave64)) << "between takes";
}

// The file made ready for a track's next take bears the track's name: a
// rename closes it (holding nothing, it is removed) and the next preparation
// makes it under the new name; a name set to itself closes nothing.
TEST_F(RecorderTakes, ARenamedTrackPreparesItsNextTakeUnderTheNewName) {
  UseRecorder(RecorderSettings_Default());
  ModelServices_SetRecordInputs(RecordInputs_ModelService());
  wchar_t folder[MAX_PATH] = {};
  QZTRACK* track = ArmedTrack(L"Before", 0);
  ASSERT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
  ASSERT_TRUE(SUCCEEDED(Project_GetFolderPath(folder, MAX_PATH, project_, TRUE, QZFOLDER_RECORD)));
  std::wstring base = folder;
  if (base.back() != L'\\') base += L'\\';
  const auto there = [](const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  const std::wstring before = base + L"Before - 1.wav", after = base + L"After - 1.wav";
  ASSERT_TRUE(there(before)) << "made ready when armed";
  ASSERT_EQ(S_OK, Track_SetName(project_, track, L"After"));
  EXPECT_FALSE(there(before)) << "the old name's empty file stayed";
  ASSERT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
  EXPECT_TRUE(there(after)) << "made ready again under the new name";
  EXPECT_EQ(S_OK, Track_SetName(project_, track, L"After")) << "the same name again";
  EXPECT_TRUE(there(after)) << "a name set to itself closes nothing";
  ModelServices_SetRecordInputs(nullptr);
  track->flags &= ~QZTRACK_F_ARMED;
  Recorder_ClosePendingFile(track);
  EXPECT_FALSE(there(after));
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
    const size_t dataEnd = size_t(kRecordHeaderBytes + recorded * kInputBlockAlign);
    ASSERT_LE(dataEnd, file.size());
    EXPECT_EQ(uint32_t(recorded * kInputBlockAlign), U32(&file[1020])) << "the data chunk's size";
    // Each take is a region of the file, in order.
    std::vector<FileRegion> wanted;
    for (size_t k = 0; k < c.takeLengths.size(); ++k)
      wanted.push_back(FileRegion{uint32_t(Transport_TimeToSamples(Event_GetTake(event, int(k))->offset)),
                                  uint32_t(c.takeLengths[k]), "Take " + std::to_string(k + 1)});
    EXPECT_EQ(wanted, RegionsOf(file, dataEnd, nullptr));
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
  const int64_t recorded = int64_t(U32(&file[1020])) / kInputBlockAlign;  // the data chunk's frames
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
      ASSERT_LE(size_t(kRecordHeaderBytes + (stop - start) * kInputBlockAlign), file.size());
      EXPECT_EQ(uint32_t((stop - start) * kInputBlockAlign), U32(&file[1020])) << "the data chunk's size";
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

namespace {

// The mixer's monitoring notifications: a start from a source that names
// itself registers the input's record-monitor buffer, its data blocks fill
// it and the stop lets it go; with input monitoring off, or from a source
// without a name, nothing is started.
TEST_F(RecorderTakes, TheMixersMonitoringNotificationsFeedTheInputsRecordMonitor) {
  UseRecorder(RecorderSettings_Default());
  const int32_t saved = g_appPrefs.enableRecordInputMonitoring;
  g_appPrefs.enableRecordInputMonitoring = 1;
  QzAudioInputInfo info;
  ASSERT_EQ(S_OK, QzAudioInput_GetInfo(QzAudioInput_GetTestSignalIndex(), &info));
  std::vector<uint8_t> block(size_t(QZTRANSPORT_BLOCK) * kInputBlockAlign, 0x11);
  RecordInputPacket packet{};
  packet.size = sizeof packet;
  packet.sender[2] = 1;
  packet.device = QzAudioInput_GetTestSignalIndex();
  packet.kind = kRecordInputKindDevice;
  packet.format = info.format;
  packet.blockFrames = QZTRANSPORT_BLOCK;
  packet.frames = QZTRANSPORT_BLOCK;
  packet.data = block.data();
  const int32_t before = RecordMonitor_GetInputCount();
  EXPECT_EQ(S_OK, Recorder_InputCallback(&packet, kRecordNotifyMonitorStart, project_));
  EXPECT_EQ(before + 1, RecordMonitor_GetInputCount());
  EXPECT_EQ(S_OK, Recorder_InputCallback(&packet, kRecordNotifyMonitorData, project_));
  EXPECT_EQ(S_OK, Recorder_InputCallback(&packet, kRecordNotifyMonitorData, project_));
  CQzRecordMonitorBuffer* buffer = RecordMonitor_FindInput(packet.device, packet.kind);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(int64_t(2 * QZTRANSPORT_BLOCK), buffer->ring->GetEnd() - buffer->ring->GetFirst()) << "both blocks kept";
  buffer->Release();
  EXPECT_EQ(S_OK, Recorder_InputCallback(&packet, kRecordNotifyMonitorStop, project_));
  EXPECT_EQ(before, RecordMonitor_GetInputCount());

  packet.sender[2] = 0;
  EXPECT_EQ(1, Recorder_InputCallback(&packet, kRecordNotifyMonitorStart, project_)) << "a source without a name";
  packet.sender[2] = 1;
  g_appPrefs.enableRecordInputMonitoring = 0;
  EXPECT_EQ(1, Recorder_InputCallback(&packet, kRecordNotifyMonitorStart, project_)) << "monitoring off";
  EXPECT_EQ(1, Recorder_InputCallback(&packet, kRecordNotifyMonitorData, project_));
  EXPECT_EQ(before, RecordMonitor_GetInputCount());
  g_appPrefs.enableRecordInputMonitoring = saved;
}

// Selected events under the record range receive the take: each is cut at
// the range's edges and the part inside gets the take of the file (active,
// the event selected), holding the signal from where it starts; the parts
// outside keep their takes; an armed track without a selected event gets a
// new event; an event marked as never a record target is passed over.
TEST_F(RecorderTakes, SelectedEventsUnderTheRangeReceiveTheTake) {
  UseRecorder(RecorderSettings_Default());
  QZTRACK* voice = ArmedTrack(L"Voice", 0);
  QZTRACK* guitar = ArmedTrack(L"Guitar", 0);
  QZTRACK* bass = ArmedTrack(L"Bass", 0);
  QZEVENT* selected = nullptr;
  QZEVENT* refusing = nullptr;
  ASSERT_EQ(S_OK, Track_AddEvent(&selected, project_, voice, Time(12000), Time(36000)));
  selected->flags |= QZEVENT_F_SELECTED;
  ASSERT_EQ(S_OK, Track_AddEvent(&refusing, project_, bass, Time(12000), Time(36000)));
  refusing->flags |= QZEVENT_F_SELECTED | 0x8;  // never a record target
  ASSERT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
  ASSERT_EQ(S_OK, Recorder_BeginRecording(project_, Time(24000), Time(36000), FALSE));
  Recorder_CreateRecordEvents(project_);
  FeedHook(24000, 40000);
  ASSERT_EQ(S_OK, Recorder_EndRecording(project_, FALSE, FALSE, -1));

  ASSERT_TRUE(voice->events && voice->events->count == 3) << "cut at the range's start and end";
  const int64_t starts[3] = {12000, 24000, 36000};
  for (int e = 0; e < 3; ++e) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(voice->events, e);
    EXPECT_EQ(Time(starts[e]), event->start) << e;
    EXPECT_EQ(Time(12000), event->length) << e;
    EXPECT_EQ(e == 1 ? 1 : 0, Event_GetTakeCount(event)) << e;
  }
  QZEVENT* target = *QzList_Item<QZEVENT*>(voice->events, 1);
  ASSERT_NE(nullptr, target->activeTake);
  EXPECT_TRUE(target->flags & QZEVENT_F_SELECTED);
  EXPECT_EQ(0, target->activeTake->offset);
  EXPECT_EQ(Time(12000), target->activeTake->length);
  const std::vector<uint8_t> file = ReadAll(target->activeTake->media->path);
  ASSERT_LE(size_t(kRecordHeaderBytes + 12000 * kInputBlockAlign), file.size());
  EXPECT_EQ(-1, FirstWrongFrame(file, 0, 12000, 24000));
  for (QZTRACK* other : {guitar, bass}) {
    SCOPED_TRACE(other == guitar ? "guitar" : "bass");
    QZEVENT* made = nullptr;
    for (int e = 0; other->events && e < other->events->count; ++e) {
      QZEVENT* event = *QzList_Item<QZEVENT*>(other->events, e);
      if (Event_GetTakeCount(event) == 1) made = event;
    }
    ASSERT_NE(nullptr, made) << "a new event of its own";
    EXPECT_EQ(Time(24000), made->start);
    EXPECT_EQ(Time(12000), made->length);
  }
  EXPECT_EQ(Time(36000), refusing->length) << "the event that refuses stays whole";
  for (QZTRACK* track : {voice, guitar, bass}) {
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
  }
}

}  // namespace

namespace {

using namespace recordedfiles;

// A session's end offers its files in the recorded files dialog, in track
// order; a name given there moves the file and its peak file, and the take
// reads it under the new name with every sample; a file deleted there leaves
// the drive with its take and event. A stop by external sync and a punch-out
// offer nothing. Every session's end, offered or not, tells the folder that
// holds its files once (after the dialog closed), so that the Explorer reads it again.
struct FoldersTold final : IRecordedFolderNotice {
  void FolderWritten(const wchar_t* folder) override {
    told.push_back(folder);
    dialogOpen.push_back(g_dialog != nullptr && IsWindow(g_dialog));
  }
  std::vector<std::wstring> told;
  std::vector<bool> dialogOpen;
};

TEST_F(RecorderTakes, TheSessionsFilesAreOfferedAndTheDialogsRenamesAndDeletionsAreCarriedOut) {
  UseRecorder(RecorderSettings_Default());
  Recorder_InstallRecordedFilesOffer(RecordedFiles_Offer());
  FoldersTold folders;
  Recorder_InstallRecordedFolderNotice(&folders);
  const int32_t savedShow = g_appPrefs.general.showPostRecordDialog;
  g_appPrefs.general.showPostRecordDialog = 1;
  Boxes boxes;
  IQzErrorBox* previousBox = QzErrorHandler_InstallBox(&boxes);
  QZTRACK* voice = ArmedTrack(L"Voice", 0);
  QZTRACK* guitar = ArmedTrack(L"Guitar", 0);
  auto take = [&](BOOL statusFlag) {
    EXPECT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
    EXPECT_EQ(S_OK, Recorder_BeginRecording(project_, 0, -1, FALSE));
    Recorder_CreateRecordEvents(project_);
    FeedHook(0, 24000);
    const UINT_PTR timer = StartScript();
    EXPECT_EQ(S_OK, Recorder_EndRecording(project_, FALSE, statusFlag, Time(24000)));
    KillTimer(nullptr, timer);
  };

  // Stopped by external sync: no dialog.
  ResetScript({[](HWND d) { Press(d, IDOK); }});
  take(TRUE);
  EXPECT_EQ(nullptr, g_dialog) << "no dialog after a stop by sync";
  ASSERT_EQ(2u, Recorder_GetLastSessionFiles().size());
  EXPECT_EQ(std::vector<std::wstring>{folder_}, folders.told) << "the two files' folder, once";
  const std::vector<RecordedSessionFile> first = Recorder_GetLastSessionFiles();

  std::vector<std::wstring> listed;
  ResetScript({
      [&](HWND d) { listed = Items(d); },
      [](HWND d) { ClickItem(d, 0, false); },
      [](HWND d) { TypeName(d, L"Lead vocal"); },
      [](HWND d) { ClickItem(d, 1, false); },
      [](HWND d) { Press(d, kRecordedFilesDelete); },
      [](HWND d) { Press(d, IDOK); },
  });
  take(FALSE);
  const std::vector<RecordedSessionFile> session = Recorder_GetLastSessionFiles();
  ASSERT_EQ(2u, session.size());
  EXPECT_EQ(voice, session[0].track);
  EXPECT_EQ(guitar, session[1].track);
  EXPECT_EQ((std::vector<std::wstring>{L"Voice - 2.wav", L"Guitar - 2.wav"}), listed);
  EXPECT_EQ(1u, boxes.shown.size()) << "the deletion was confirmed";
  EXPECT_EQ((std::vector<std::wstring>{folder_, folder_}), folders.told);
  EXPECT_EQ((std::vector<bool>{false, false}), folders.dialogOpen) << "told once the dialog had closed";

  const std::wstring renamed = folder_ + L"\\Lead vocal.wav";
  wchar_t oldPeaks[MAX_PATH], newPeaks[MAX_PATH];
  RecordPeak_PeakFilePath(session[0].path.c_str(), oldPeaks, MAX_PATH);
  RecordPeak_PeakFilePath(renamed.c_str(), newPeaks, MAX_PATH);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(session[0].path.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(oldPeaks));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(newPeaks)) << "the peak file moved with it";
  ASSERT_TRUE(voice->events && voice->events->count == 2);
  QZMEDIA* media = nullptr;
  for (int e = 0; e < voice->events->count; ++e) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(voice->events, e);
    ASSERT_EQ(1, Event_GetTakeCount(event));
    QZMEDIA* m = Event_GetTake(event, 0)->media;
    ASSERT_NE(nullptr, m);
    EXPECT_NE(session[0].path, std::wstring(m->path)) << "no take reads the old name";
    if (renamed == m->path) media = m;
  }
  ASSERT_NE(nullptr, media) << "a take reads the new name";
  QZMEDIA* stale = nullptr;
  EXPECT_TRUE(FAILED(project_->mediaList.FindByPath(session[0].path.c_str(), &stale))) << "the old record is gone";
  const std::vector<uint8_t> file = ReadAll(renamed);
  ASSERT_LE(size_t(kRecordHeaderBytes + 24000 * kInputBlockAlign), file.size());
  EXPECT_EQ(uint32_t(24000 * kInputBlockAlign), U32(&file[1020])) << "the data chunk's size";
  EXPECT_EQ(-1, FirstWrongFrame(file, 0, 24000, 0));
  EXPECT_EQ(1, guitar->events ? guitar->events->count : 0) << "only the first session's event is left";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(session[1].path.c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first[1].path.c_str())) << "the first session's file stays";

  // A punch-out ends the take without an offer.
  ResetScript({[](HWND d) { Press(d, IDOK); }});
  EXPECT_EQ(S_OK, Recorder_PrepareArmedTracks(project_));
  EXPECT_EQ(S_OK, Recorder_BeginRecording(project_, 0, -1, FALSE));
  Recorder_CreateRecordEvents(project_);
  FeedHook(0, 12000);
  const UINT_PTR timer = StartScript();
  EXPECT_EQ(S_OK, Recorder_StopRecordingAt(project_, FALSE, Time(12000)));
  KillTimer(nullptr, timer);
  EXPECT_EQ(nullptr, g_dialog) << "no dialog at a punch-out";
  EXPECT_EQ(3u, folders.told.size()) << "a punch-out's take is told too";

  for (QZTRACK* track : {voice, guitar}) {
    track->flags &= ~QZTRACK_F_ARMED;
    Recorder_ClosePendingFile(track);
  }
  QzErrorHandler_InstallBox(previousBox);
  g_appPrefs.general.showPostRecordDialog = savedShow;
  Recorder_InstallRecordedFolderNotice(nullptr);
  Recorder_InstallRecordedFilesOffer(nullptr);
}

}  // namespace
