// The audio of a project used as media: its proxy is rendered through the
// audio engine from the nested project's own tracks, is a stamped Wave64
// file the reader plays from, and a stale or damaged proxy is rendered again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzerrortext.h"
#include "media/audioproxy.h"
#include "media/medialist.h"
#include "media/readers/nestedproject.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/heldjobs.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "persistence/filestream.h"
#include "persistence/projectfile.h"
#include "render/deferredrender.h"
#include "render/nestedprojectsource.h"
#include "shell/frame/mainloop.h"
#include "shell/startup/programservices.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr uint32_t kRate = 44100;  // the new project's rate: the mix is not resampled
constexpr uint16_t kChannels = 2;
constexpr uint32_t kNoiseSeed = 20261216;

std::wstring TempPath(const std::wstring& name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + L"tavnestaudio" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

// The nested project: one audio track with one event playing all of a
// second of quiet noise.
class NestedAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = NestedProject_SetHost(NestedProject_RenderHost());
    ProgramServices_InstallAudioServices();
    std::mt19937 random(kNoiseSeed);
    noise_.resize(size_t(kRate) * kChannels);
    for (int16_t& s : noise_) s = static_cast<int16_t>(int(random() % 4001) - 2000);
    wav_ = TempPath(L"noise.wav");
    project_ = TempPath(L"nested.tav");
    ASSERT_TRUE(test_wav::WriteBytes(wav_, test_wav::PcmBytesOf(kRate, kChannels, noise_)));
    SaveProjectOf(wav_);
  }
  // The nested project file: one audio track with one second of the media.
  void SaveProjectOf(const std::wstring& mediaPath) {
    QZPROJECT* p = Project_Create(TRUE, 0);
    ASSERT_NE(p, nullptr);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, p, QZTRACK_AUDIO, -1, L"Noise", FALSE)));
    QZMEDIA* media = nullptr;
    int added = 0;
    ASSERT_EQ(p->mediaList.FindOrCreate(mediaPath.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, p, track, 0, kSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = kSecond;
    ASSERT_EQ(Event_AddTake(p, event, media, &pattern, TRUE, TRUE), S_OK);
    Project_UpdateLength(p, TRUE, TRUE);
    HANDLE file = CreateFileW(project_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
      IQzFileStream stream(file);
      ASSERT_EQ(Project_WriteFile(file, &stream, p, kProjectSaveNormal, nullptr), S_OK);
    }
    CloseHandle(file);
    Project_Destroy(p, TRUE, TRUE);
    MediaList_GetGlobal()->Clear();
  }
  void TearDown() override {
    DeferredRender_Take(nullptr);
    NestedProject_SetGuiThread(0);
    ProgramServices_UninstallAudioServices();
    NestedProject_SetHost(old_);
    DeleteFileW(project_.c_str());
    DeleteFileW(wav_.c_str());
    DeleteFileW((project_ + L".qzap0").c_str());
  }
  // The nested audio stream of a new reader of the project file.
  IQzReadAudioStream* OpenAudio(IQzReadFile** reader) {
    EXPECT_EQ(NestedProject_CreateReader(project_.c_str(), reader, nullptr, nullptr, 1), S_OK);
    if (!*reader) return nullptr;
    int32_t index = -1;
    EXPECT_EQ((*reader)->GetStreamIndex(0, QZSTREAM_AUDIO, &index), S_OK);
    IQzReadStream* s = nullptr;
    EXPECT_EQ((*reader)->OpenStream(&s, QZSTREAM_ANY, index, 0, nullptr), S_OK);
    if (!s) return nullptr;
    IQzReadAudioStream* audio = nullptr;
    s->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio));
    s->Release();
    return audio;
  }
  // The first read finds no proxy: it fails and asks for the render, which
  // the program's next idle step starts (without a job service, at once).
  void RenderOnIdle(IQzReadAudioStream* audio) {
    int16_t block[8];
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, block, sizeof(block));
    int32_t read = 0;
    EXPECT_EQ(audio->ReadSamples(0, token, 4, &read), E_FAIL);
    EXPECT_TRUE(DeferredRender_IsPending());
    EXPECT_EQ(App_RunDeferredWork(), 0);
    EXPECT_FALSE(DeferredRender_IsPending());
  }
  test_media::FileIOManagerScope files_;
  INestedProjectHost* old_ = nullptr;
  std::vector<int16_t> noise_;
  std::wstring wav_, project_;
};

// Reads blocks at the start, inside and at the end of the event: each sample
// is the event's sample through the mix, that is times one gain (the centre
// pan's), within one step of rounding.
void ExpectTheNoise(IQzReadAudioStream* audio, const std::vector<int16_t>& noise) {
  for (int64_t at : {int64_t(0), int64_t(12345), int64_t(kRate - 256)}) {
    std::vector<int16_t> block(256 * kChannels, 0x7777);
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, block.data(), uint32_t(block.size() * 2));
    int32_t read = 0;
    ASSERT_EQ(audio->ReadSamples(at, token, 256, &read), S_OK) << at;
    ASSERT_EQ(read, 256) << at;
    double cross = 0, power = 0;
    for (size_t i = 0; i < block.size(); ++i) {
      cross += double(block[i]) * noise[size_t(at) * kChannels + i];
      power += double(noise[size_t(at) * kChannels + i]) * noise[size_t(at) * kChannels + i];
    }
    const double gain = cross / power;
    EXPECT_GT(gain, 0.5) << "at frame " << at;
    EXPECT_LE(gain, 1.0) << "at frame " << at;
    double worst = 0;
    for (size_t i = 0; i < block.size(); ++i)
      worst = std::max(worst, std::abs(block[i] - gain * noise[size_t(at) * kChannels + i]));
    EXPECT_LE(worst, 1.5) << "at frame " << at << " (noise seed " << kNoiseSeed << ")";
  }
}

}  // namespace

TEST_F(NestedAudioTest, TheProxyIsRenderedFromTheNestedTracksAndPlayed) {
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenAudio(&reader);
  ASSERT_NE(audio, nullptr);
  RenderOnIdle(audio);
  int64_t samples = 0;
  audio->GetSampleCount(&samples);
  EXPECT_GE(samples, int64_t(kRate));
  ExpectTheNoise(audio, noise_);
  // The proxy is stamped with the project file's time and the stream's format.
  const std::wstring proxy = project_ + L".qzap0";
  HANDLE file = CreateFileW(proxy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(project_.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(AudioProxy_Validate(file, kChannels, kRate, 16, data.ftLastWriteTime), S_OK);
  CloseHandle(file);
  audio->Release();
  reader->Release();
}

// A proxy from another time of the project, a damaged one and a proxy cut
// short are all rendered again before anything plays.
TEST_F(NestedAudioTest, AStaleOrDamagedProxyIsRenderedAgainNeverPlayed) {
  const std::wstring proxy = project_ + L".qzap0";
  {
    IQzReadFile* reader = nullptr;
    IQzReadAudioStream* audio = OpenAudio(&reader);
    ASSERT_NE(audio, nullptr);
    RenderOnIdle(audio);
    ExpectTheNoise(audio, noise_);
    audio->Release();
    reader->Release();
  }
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } spoiled[] = {{"silence stamped for another time", {}}, {"not a proxy", std::vector<uint8_t>(4000, 0x33)},
                 {"cut short", {}}};
  for (const auto& c : spoiled) {
    std::vector<uint8_t> bytes = c.bytes;
    if (std::string(c.what) == "cut short") {
      HANDLE h = CreateFileW(proxy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      bytes.resize(300);
      DWORD got = 0;
      ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
      CloseHandle(h);
    } else if (bytes.empty()) {
      // A whole proxy of silence, stamped for an older project file.
      ASSERT_TRUE(test_wav::WriteBytes(TempPath(L"silence.wav"), test_wav::PcmBytes(kRate, kChannels, kRate, 0)));
      IQzFileIOMgrForApp* manager = nullptr;
      ASSERT_EQ(QzFileIOMgr_GetInstance(&manager), S_OK);
      IQzReadFile* silent = nullptr;
      ASSERT_EQ(manager->OpenFile(TempPath(L"silence.wav").c_str(), &silent, 0), S_OK);
      manager->Release();
      IQzReadStream* s = nullptr;
      ASSERT_EQ(silent->OpenStream(&s, QZSTREAM_AUDIO, 0, 0, nullptr), S_OK);
      IQzReadAudioStream* a = nullptr;
      s->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&a));
      ASSERT_EQ(AudioProxy_Render(a, proxy.c_str(), 16, nullptr, nullptr), S_OK);
      a->Release();
      s->Release();
      silent->Release();
      DeleteFileW(TempPath(L"silence.wav").c_str());
      const AudioProxyStamp old{kAudioProxyStampVersion, {1, 1}, kChannels, kRate, 16};
      ASSERT_EQ(AudioProxy_WriteStamp(proxy.c_str(), old), S_OK);
    }
    if (!bytes.empty()) ASSERT_TRUE(test_wav::WriteBytes(proxy, bytes)) << c.what;
    SCOPED_TRACE(c.what);
    IQzReadFile* reader = nullptr;
    IQzReadAudioStream* audio = OpenAudio(&reader);
    ASSERT_NE(audio, nullptr);
    RenderOnIdle(audio);
    ExpectTheNoise(audio, noise_);
    audio->Release();
    reader->Release();
  }
}

// Without an audio engine no proxy can be made: reads fail (never silence
// passed off as the project's audio), no file is left behind, and the failed
// render is not asked for again until the proxy is updated with invalidate.
TEST_F(NestedAudioTest, AFailedRenderLeavesNoFileAndIsNotAskedForAgainUntilInvalidated) {
  ProgramServices_UninstallAudioServices();
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenAudio(&reader);
  ASSERT_NE(audio, nullptr);
  RenderOnIdle(audio);
  const std::wstring proxyPath = project_ + L".qzap0";
  EXPECT_EQ(GetFileAttributesW(proxyPath.c_str()), INVALID_FILE_ATTRIBUTES);
  int16_t block[8];
  _qzmemorytoken token{};
  QzMemoryToken_Init(&token, block, sizeof(block));
  int32_t read = 0;
  EXPECT_TRUE(FAILED(audio->ReadSamples(0, token, 4, &read)));
  EXPECT_EQ(read, 0);
  EXPECT_FALSE(DeferredRender_IsPending());
  EXPECT_EQ(GetFileAttributesW(proxyPath.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(App_RunDeferredWork(), 1);
  IQzNestedAudioProxy* proxy = nullptr;
  ASSERT_EQ(audio->QueryInterface(IID_IQzNestedAudioProxy, reinterpret_cast<void**>(&proxy)), S_OK);
  EXPECT_EQ(proxy->UpdateProxy(FALSE), 1);
  EXPECT_FALSE(DeferredRender_IsPending());
  // With the engine back and the mark cleared the render is asked for and made.
  ProgramServices_InstallAudioServices();
  EXPECT_EQ(proxy->UpdateProxy(TRUE), 1);
  EXPECT_TRUE(DeferredRender_IsPending());
  EXPECT_EQ(App_RunDeferredWork(), 0);
  EXPECT_EQ(proxy->UpdateProxy(FALSE), 0);
  ExpectTheNoise(audio, noise_);
  proxy->Release();
  audio->Release();
  reader->Release();
}

// Proxies are opened and asked for on the GUI thread only: a read on another
// thread before any proxy exists fails and asks for nothing.
TEST_F(NestedAudioTest, AWorkerReadBeforeTheProxyFailsAndAsksForNothing) {
  NestedProject_SetGuiThread(GetCurrentThreadId());
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenAudio(&reader);
  ASSERT_NE(audio, nullptr);
  HRESULT onWorker = S_OK;
  std::thread worker([&] {
    int16_t block[8];
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, block, sizeof(block));
    int32_t read = 0;
    onWorker = audio->ReadSamples(0, token, 4, &read);
  });
  worker.join();
  EXPECT_EQ(onWorker, E_FAIL);
  EXPECT_FALSE(DeferredRender_IsPending());
  EXPECT_EQ(GetFileAttributesW((project_ + L".qzap0").c_str()), INVALID_FILE_ATTRIBUTES);
  RenderOnIdle(audio);
  ExpectTheNoise(audio, noise_);
  audio->Release();
  reader->Release();
}

// When the proxy cannot be made beside the project (here a folder takes its
// name), it is made in the temporary-files folder and played from there.
TEST_F(NestedAudioTest, AProxyThatCannotBeMadeBesideItsProjectGoesToTheTemporaryFolder) {
  const std::wstring beside = project_ + L".qzap0";
  ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
  const std::wstring folder = TempPath(L"proxies\\");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t saved[MAX_PATH];
  lstrcpynW(saved, g_appPrefs.startup.tempFolder, MAX_PATH);
  lstrcpynW(g_appPrefs.startup.tempFolder, folder.c_str(), MAX_PATH);
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenAudio(&reader);
  ASSERT_NE(audio, nullptr);
  RenderOnIdle(audio);
  ExpectTheNoise(audio, noise_);
  const std::wstring fileName = project_.substr(project_.find_last_of(L'\\') + 1);
  const std::wstring moved = folder + fileName + L".qzap0";
  EXPECT_NE(GetFileAttributesW(moved.c_str()), INVALID_FILE_ATTRIBUTES);
  audio->Release();
  reader->Release();
  lstrcpynW(g_appPrefs.startup.tempFolder, saved, MAX_PATH);
  DeleteFileW(moved.c_str());
  RemoveDirectoryW(folder.c_str());
  RemoveDirectoryW(beside.c_str());
}

// The nested project's media file moved next to the project after it was
// saved: the full load opens it from the project's folder, so the proxy plays
// the noise.
TEST_F(NestedAudioTest, AMediaFileMovedBesideTheProjectIsRelinkedOnLoad) {
  const std::wstring folder = TempPath(L"away");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring fileName = wav_.substr(wav_.find_last_of(L'\\') + 1);
  const std::wstring away = folder + L"\\" + fileName;
  // The project is saved again with its media in the other folder, then the file comes back.
  ASSERT_TRUE(MoveFileW(wav_.c_str(), away.c_str()));
  SaveProjectOf(away);
  ASSERT_TRUE(MoveFileW(away.c_str(), wav_.c_str()));
  ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
  QzErrorHandler_DetailsInit();
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenAudio(&reader);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 0) << "no media is missing once relinked";
  RenderOnIdle(audio);
  ExpectTheNoise(audio, noise_);
  audio->Release();
  reader->Release();
  QzErrorHandler_DetailsInit();
}

// Renders wait as jobs until the test runs them.
class NestedAudioJobTest : public NestedAudioTest {
 protected:
  void SetUp() override {
    NestedAudioTest::SetUp();
    previous_ = MediaServices_GetJobs();
    MediaServices_SetJobs(&jobs);
  }
  void TearDown() override {
    MediaServices_SetJobs(previous_);
    NestedAudioTest::TearDown();
  }
  // A new reader's audio stream whose proxy render waits as the one job.
  IQzReadAudioStream* OpenWithRenderQueued(IQzReadFile** reader) {
    IQzReadAudioStream* audio = OpenAudio(reader);
    if (!audio) return nullptr;
    RenderOnIdle(audio);
    EXPECT_EQ(jobs.jobs.size(), 1u) << "the render waits as a job";
    return audio;
  }
  HeldJobs jobs;

 private:
  IMediaJobs* previous_ = nullptr;
};

// The proxy's render runs as a job with its progress; cancelling the job (the
// status bar's cancel button) stops it: no file stays, and the proxy is not
// asked for again until it is invalidated, when it renders whole.
TEST_F(NestedAudioJobTest, CancellingTheRenderJobLeavesNoProxyAndAsksForNoneUntilInvalidated) {
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenWithRenderQueued(&reader);
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  jobs.cancelled = TRUE;
  jobs.RunAll();
  const std::wstring proxyPath = project_ + L".qzap0";
  EXPECT_EQ(GetFileAttributesW(proxyPath.c_str()), INVALID_FILE_ATTRIBUTES);
  IQzNestedAudioProxy* proxy = nullptr;
  ASSERT_EQ(audio->QueryInterface(IID_IQzNestedAudioProxy, reinterpret_cast<void**>(&proxy)), S_OK);
  EXPECT_EQ(proxy->UpdateProxy(FALSE), 1);
  EXPECT_FALSE(DeferredRender_IsPending()) << "a cancelled proxy is not rendered again on its own";
  jobs.cancelled = FALSE;
  EXPECT_EQ(proxy->UpdateProxy(TRUE), 1);
  EXPECT_EQ(App_RunDeferredWork(), 0);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  jobs.RunAll();
  ASSERT_FALSE(jobs.values.empty());
  EXPECT_TRUE(std::is_sorted(jobs.values.begin(), jobs.values.end()));
  EXPECT_EQ(jobs.values.back(), 100);
  EXPECT_EQ(proxy->UpdateProxy(FALSE), 0);
  ExpectTheNoise(audio, noise_);
  proxy->Release();
  audio->Release();
  reader->Release();
}

// A render queued behind other jobs when its project is unloaded never
// touches the destroyed project: it ends as stopped, leaving no file.
TEST_F(NestedAudioJobTest, ARenderQueuedWhenItsProjectIsUnloadedEndsWithoutTouchingIt) {
  IQzReadFile* reader = nullptr;
  IQzReadAudioStream* audio = OpenWithRenderQueued(&reader);
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  audio->Release();
  reader->Release();  // the project goes while its render waits
  const HRESULT result = jobs.jobs[0].work(jobs.jobs[0].context);
  EXPECT_EQ(result, QZ_E_CANCELLED);
  jobs.jobs[0].done(jobs.jobs[0].context, result);
  jobs.jobs.clear();
  EXPECT_TRUE(jobs.values.empty()) << "no block was rendered";
  EXPECT_EQ(GetFileAttributesW((project_ + L".qzap0").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The one request slot: a second request while one waits is refused, and a
// cancel for another project leaves the waiting one.
TEST(DeferredRenderTest, OneRequestWaitsAtATimeAndACancelDropsOnlyItsProjects) {
  DeferredRender_Take(nullptr);
  auto* a = reinterpret_cast<QZPROJECT*>(0x1000);
  auto* b = reinterpret_cast<QZPROJECT*>(0x2000);
  WAVEFORMATEX wave{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  DeferredRenderRequest first{}, second{};
  ASSERT_EQ(DeferredRender_Fill(&first, a, L"C:\\a.tav.qzap0", wave, FILETIME{7, 9}), S_OK);
  ASSERT_EQ(DeferredRender_Fill(&second, b, L"C:\\b.tav.qzap0", wave, FILETIME{1, 2}), S_OK);
  EXPECT_EQ(App_PostDeferredRender(first), 0);
  EXPECT_EQ(App_PostDeferredRender(second), 1);
  EXPECT_EQ(App_CancelDeferredRender(b), 1);
  EXPECT_TRUE(DeferredRender_IsPending());
  DeferredRenderRequest taken{};
  ASSERT_TRUE(DeferredRender_Take(&taken));
  EXPECT_EQ(taken.project, a);
  EXPECT_STREQ(taken.outputPath, L"C:\\a.tav.qzap0");
  const WAVEFORMATEX back = DeferredRender_WaveFormat(taken);
  EXPECT_EQ(back.nSamplesPerSec, 48000u);
  EXPECT_EQ(back.nChannels, 2);
  EXPECT_EQ(back.wBitsPerSample, 16);
  EXPECT_EQ(taken.format[18], 0);
  EXPECT_EQ(taken.format[19], 0);
  EXPECT_EQ(DeferredRender_SourceTime(taken).dwLowDateTime, 7u);
  EXPECT_EQ(DeferredRender_SourceTime(taken).dwHighDateTime, 9u);
  EXPECT_FALSE(DeferredRender_Take(&taken));
  EXPECT_EQ(App_PostDeferredRender(second), 0);
  EXPECT_EQ(App_CancelDeferredRender(b), 0);
  EXPECT_FALSE(DeferredRender_IsPending());
}
