/*
 * Builds audio proxies from generated WAV noise and checks that they hold the same samples, go
 * stale with their source and are refused when damaged. The first fixture calls the proxy
 * functions directly: a source is written, rendered, stamped, then checked against its current
 * last write time. The second puts the same files through the global media list and a job queue
 * that stands still until a test runs it, so the stream flags can be read before and after a job.
 * Both work on one source path and one proxy path, which each test fills and TearDown deletes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "media/audioproxy.h"
#include "media/medialist.h"
#include "media/mediapeaks.h"
#include "media/mediastreamopen.h"
#include "media/tests/diskfiles.h"
#include "media/tests/heldjobs.h"
#include "media/tests/wavfile.h"

namespace {

using namespace test_files;

constexpr uint32_t kRate = 44100;
constexpr uint16_t kChannels = 2;

// A 16-bit stereo WAV of noise.
std::vector<int16_t> WriteSource(const std::wstring& path, uint32_t frames) {
  // The frame count is the seed, so a given length yields the same noise on every run and a
  // failure can be repeated.
  std::mt19937 random(frames);
  std::vector<int16_t> samples(size_t(frames) * kChannels);
  for (auto& s : samples) s = static_cast<int16_t>(random());
  WriteBytes(path, test_wav::PcmBytesOf(kRate, kChannels, samples));
  return samples;
}

class AudioProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The process id keeps test processes that run at the same time off each other's files.
    source = std::wstring(folder) + L"tavro_proxy_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    // Tests open, damage and look for the proxy under this path, while Build writes to the path
    // AudioProxy_CreateFile returns; the two must stay equal.
    proxy = source + L".qzap0";
  }
  void TearDown() override {
    manager_->Shutdown();
    manager_->Release();
    DeleteFileW(source.c_str());
    DeleteFileW(proxy.c_str());
  }
  // The first audio stream of the file through the readers.
  IQzReadAudioStream* OpenAudio(const std::wstring& path, IQzReadFile** file) {
    IQzReadStream* stream = nullptr;
    IQzReadAudioStream* audio = nullptr;
    GUID waveClass = CLSID_QzWaveFileClass;  // a proxy opens with the Wave reader whatever its name
    if (FAILED(manager_->OpenFileWithClass(path.c_str(), file, &waveClass, 0))) return nullptr;
    if (SUCCEEDED((*file)->OpenStream(&stream, QZSTREAM_AUDIO, 0, 0, nullptr)))
      stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio));
    if (stream) stream->Release();
    return audio;
  }
  // Renders first and stamps last, because the stamp is the final chunk of the finished file. The
  // stamp is made from the source as it is on disk now, so calling this again after the source
  // changed gives a valid proxy.
  HRESULT Build() {
    wchar_t path[MAX_PATH];
    HRESULT hr = AudioProxy_CreateFile(path, MAX_PATH, 0, source.c_str());
    if (FAILED(hr)) return hr;
    IQzReadFile* file = nullptr;
    IQzReadAudioStream* audio = OpenAudio(source, &file);
    if (!audio) return E_FAIL;
    hr = AudioProxy_Render(audio, path, 16, nullptr, nullptr);
    audio->Release();
    file->Release();
    AudioProxyStamp stamp{};
    if (SUCCEEDED(hr)) hr = AudioProxy_MakeStamp(source.c_str(), kChannels, kRate, 16, &stamp);
    if (SUCCEEDED(hr)) hr = AudioProxy_WriteStamp(path, stamp);
    return hr;
  }
  HRESULT Check() {
    wchar_t path[MAX_PATH];
    // The last write time is read anew on each call, which lets a test change the source and see
    // the result at once.
    return AudioProxy_Check(path, MAX_PATH, 0, source.c_str(), kChannels, kRate, 16, LastWrite(source));
  }
  std::wstring source, proxy;
  IQzFileIOMgrForApp* manager_ = nullptr;
};

TEST_F(AudioProxyTest, AProxyHoldsTheSamplesAndIsValidUntilTheSourceChanges) {
  const auto samples = WriteSource(source, 30000);
  wchar_t path[MAX_PATH];
  EXPECT_EQ(AudioProxy_Check(path, MAX_PATH, 0, source.c_str(), kChannels, kRate, 16, LastWrite(source)),
            QZ_E_PROXYMISSING);
  // `path` was not initialized, so the empty string must have been written by the check itself.
  EXPECT_STREQ(path, L"");
  ASSERT_EQ(Build(), S_OK);
  EXPECT_EQ(Check(), S_OK);
  // Another format than the stamp's is stale too.
  EXPECT_EQ(AudioProxy_Check(path, MAX_PATH, 0, source.c_str(), 1, kRate, 16, LastWrite(source)), QZ_S_PROXYSTALE);

  // The proxy reads back (as Wave64) with the source's samples.
  IQzReadFile* file = nullptr;
  IQzReadAudioStream* audio = OpenAudio(proxy, &file);
  ASSERT_NE(audio, nullptr);
  int64_t count = 0;
  audio->GetSampleCount(&count);
  ASSERT_EQ(count, 30000);
  std::vector<int16_t> read(samples.size());
  _qzmemorytoken token{};
  // The token takes its size in bytes: 30000 frames of 2 channels are 60000 samples, or 120000
  // bytes.
  QzMemoryToken_Init(&token, read.data(), uint32_t(read.size() * 2));
  int32_t frames = 0;
  ASSERT_EQ(audio->ReadSamples(0, token, 30000, &frames), S_OK);
  EXPECT_EQ(frames, 30000);
  EXPECT_EQ(read, samples);
  audio->Release();
  file->Release();

  // A new last write of the source: stale, and rebuilt valid.
  HANDLE h = CreateFileW(source.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME later = LastWrite(source);
  // One step of the high half is 2^32 units of 100 ns, about 429 seconds, far more than any
  // rounding of file times.
  later.dwHighDateTime += 1;
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  EXPECT_EQ(Check(), QZ_S_PROXYSTALE);
  ASSERT_EQ(Build(), S_OK);
  EXPECT_EQ(Check(), S_OK);
}

TEST_F(AudioProxyTest, DamagedProxiesAreNeverTakenForValid) {
  WriteSource(source, 5000);
  ASSERT_EQ(Build(), S_OK);
  const auto good = ReadBytes(proxy);
  ASSERT_GT(good.size(), 100u);
  // Of the 24 payload bytes 20 are the stamp and 4 are padding, so the stamp itself starts at
  // `stampAt` + 24.
  const size_t stampAt = good.size() - 48;  // the stamp chunk is last: 24-byte header, 24-byte padded payload
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 random(seed);
    auto bad = good;
    // The 120 seeds give each kind of damage 30 times. The cut leaves 0 to size - 1 bytes, so at
    // least one is lost. The XOR value is 1 to 255, never 0, so the chosen byte really changes. 44
    // is the 24-byte header plus the 20 stamp bytes, which leaves the padding out.
    switch (seed % 4) {
      case 0: bad.resize(random() % bad.size()); break;                                   // cut short
      case 1: bad[random() % 40] ^= static_cast<uint8_t>(1 + random() % 255); break;      // file header
      case 2: bad[stampAt + random() % 44] ^= static_cast<uint8_t>(1 + random() % 255); break;  // stamp chunk
      default:
        // These writes may land in sample data or repeat the old byte, so a proxy damaged this way
        // can still check as valid.
        for (int i = 0; i < 8; ++i) bad[random() % bad.size()] = static_cast<uint8_t>(random());
        break;
    }
    WriteBytes(proxy, bad);
    const HRESULT hr = Check();
    // Only a change the checks do not cover (sample data, unused bytes) may stay valid.
    if (hr == S_OK) {
      EXPECT_EQ(std::memcmp(bad.data() + stampAt + 24, good.data() + stampAt + 24, 20), 0) << "seed " << seed;
    } else {
      EXPECT_TRUE(hr == QZ_S_PROXYSTALE || FAILED(hr)) << "seed " << seed << " hr " << std::hex << hr;
    }
  }
  // A foreign file with a proxy's name is not a proxy.
  WriteBytes(proxy, std::vector<uint8_t>(100, 0x41));
  EXPECT_EQ(Check(), QZ_E_NOTPROXY);
}

// Proxies of media streams whose reader hints at one, through the job service.
class MediaProxyTest : public AudioProxyTest {
 protected:
  // The base runs first because it creates the manager installed here. The instance found before
  // is kept, with its reference, for TearDown.
  void SetUp() override {
    AudioProxyTest::SetUp();
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    QzFileIOMgr_SetInstance(manager_);
    MediaServices_SetJobs(&jobs);
  }
  // The list is cleared while the manager still runs, so the media go before the base shuts it
  // down and deletes the files they read.
  void TearDown() override {
    MediaServices_SetJobs(nullptr);
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    AudioProxyTest::TearDown();
  }
  // The media with a project's use and the hint on its audio stream.
  MediaStream* OpenHinted(uint32_t hint) {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(MediaList_GetGlobal()->FindOrCreate(source.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    if (!media) return nullptr;
    MediaList_GetGlobal()->AddRef(media, 1);
    MediaStream* stream = media->FindStream(kMediaStreamAudio);
    stream->flags |= hint;
    return stream;
  }
  // Clearing the list makes the next OpenHinted create the media anew, with none of the flags or
  // readers of this one.
  void Close(MediaStream* stream) {
    MediaList_GetGlobal()->Release(stream->media);
    MediaList_GetGlobal()->Clear();
  }
  // The result is cut to the frames really read, so a short read shows up as a size mismatch when
  // compared; a stream that can't be had gives an empty vector.
  static std::vector<int16_t> ReadAll(MediaStream* stream, int frames) {
    IQzReadAudioStream* audio = nullptr;
    std::vector<int16_t> read(size_t(frames) * kChannels);
    if (FAILED(MediaStream_GetAudioStream(stream, &audio))) return {};
    _qzmemorytoken token{};
    QzMemoryToken_Init(&token, read.data(), uint32_t(read.size() * 2));
    int32_t got = 0;
    audio->ReadSamples(0, token, frames, &got);
    audio->Release();
    read.resize(size_t(got) * kChannels);
    return read;
  }
  HeldJobs jobs;

 private:
  IQzFileIOMgrForApp* previous_ = nullptr;
};

TEST_F(MediaProxyTest, AProxyIsBuiltAsAJobThenReusedAndRebuiltWhenDamaged) {
  const auto samples = WriteSource(source, 12000);
  MediaStream* stream = OpenHinted(AUDIOPROXY_F_NEEDED);
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  // The job is queued but has not run, so the busy state below can be observed.
  ASSERT_EQ(jobs.jobs.size(), 1u);
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_BUSY);
  EXPECT_EQ(Media_BuildAudioProxies(stream->media), S_OK);  // busy: no second job
  EXPECT_EQ(jobs.jobs.size(), 1u);
  EXPECT_EQ(stream->StartPeakJob(), S_FALSE);  // peaks wait for the proxy
  jobs.RunAll();
  EXPECT_EQ(stream->flags & (AUDIOPROXY_F_BUSY | AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED), 0u);
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  EXPECT_NE(stream->sideReader, nullptr);
  EXPECT_EQ(ReadAll(stream, 12000), samples);
  EXPECT_EQ(Check(), S_OK);
  EXPECT_EQ(stream->StartPeakJob(), S_OK);  // read from the proxy
  jobs.RunAll();
  EXPECT_TRUE(stream->media->ArePeaksReady());
  // The peak file bears the source's name with the 4 characters of ".wav" replaced; TearDown does
  // not delete it.
  DeleteFileW((source.substr(0, source.size() - 4) + L".qzk").c_str());
  Close(stream);

  // Opened again: the valid proxy is attached at once.
  stream = OpenHinted(AUDIOPROXY_F_NEEDED);
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  EXPECT_TRUE(jobs.jobs.empty());
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  Close(stream);

  // A damaged proxy is never attached: it is built again.
  auto bytes = ReadBytes(proxy);
  // Cutting 30 bytes leaves 18 of the 48-byte stamp chunk, less than its header.
  bytes.resize(bytes.size() - 30);
  WriteBytes(proxy, bytes);
  stream = OpenHinted(AUDIOPROXY_F_NEEDED);
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  EXPECT_FALSE(stream->flags & AUDIOPROXY_F_ATTACHED);
  ASSERT_EQ(jobs.jobs.size(), 1u);
  jobs.RunAll();
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  EXPECT_EQ(Check(), S_OK);
  Close(stream);
}

TEST_F(MediaProxyTest, ACancelledProxyLeavesAnAdvisedStreamPlayableAndANeededOneNot) {
  WriteSource(source, 200000);
  struct Case {
    uint32_t hint;
    uint32_t flagsAfter;
  } cases[] = {{AUDIOPROXY_F_ADVISED, AUDIOPROXY_F_CANCELLED},
               {AUDIOPROXY_F_NEEDED, AUDIOPROXY_F_CANCELLED | AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    MediaStream* stream = OpenHinted(c.hint);
    ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
    // Set before the run, so the job finds itself cancelled; reset afterwards for the next case.
    jobs.cancelled = TRUE;
    jobs.RunAll();
    jobs.cancelled = FALSE;
    // The mask leaves out the hint bits. Comparing for equality also proves that the busy and
    // attached flags are clear.
    const uint32_t kept = AUDIOPROXY_F_CANCELLED | AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED | AUDIOPROXY_F_BUSY |
                          AUDIOPROXY_F_ATTACHED;
    EXPECT_EQ(stream->flags & kept, c.flagsAfter);
    EXPECT_EQ(GetFileAttributesW(proxy.c_str()), INVALID_FILE_ATTRIBUTES);  // the half-written proxy is gone
    EXPECT_EQ(Media_BuildAudioProxies(stream->media), S_OK);  // cancelled: not offered again
    EXPECT_TRUE(jobs.jobs.empty());
    stream->flags &= ~kept;
    Close(stream);
  }
  // With the preference off nothing is built.
  g_mediaSettings.createAudioProxies = 0;
  MediaStream* stream = OpenHinted(AUDIOPROXY_F_NEEDED);
  EXPECT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  EXPECT_TRUE(jobs.jobs.empty());
  // The setting is global and outlives this test, so it is switched on again for the others.
  g_mediaSettings.createAudioProxies = 1;
  Close(stream);
}

}  // namespace
