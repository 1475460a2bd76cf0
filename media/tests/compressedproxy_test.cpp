// Audio proxies of compressed audio read by the system decoders: MP3 and AAC
// streams hint at a proxy, get it built as a job, read the same samples from
// it, reuse it while it is valid and build it again when the source changed
// or the proxy was damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/audio/qzaudiosamples.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "media/audioproxy.h"
#include "media/medialist.h"
#include "media/mediastreamopen.h"
#include "media/tests/heldjobs.h"

namespace {

std::wstring FixtureFolder() {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"TAVRO_READER_FIXTURES", dir, MAX_PATH)) return {};
  return dir;
}

_qzmemorytoken Token(void* data, size_t bytes) {
  _qzmemorytoken token{};
  QzMemoryToken_Init(&token, data, static_cast<uint32_t>(bytes));
  return token;
}

// Frames from `position` as floats, whatever layout the stream delivers.
std::vector<float> ReadFloats(IQzReadAudioStream* audio, int64_t position, int32_t frames) {
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  if (FAILED(audio->GetFormat(&format))) return {};
  const _qzwaveformat& wave = format.format.wave;
  std::vector<uint8_t> raw(size_t(frames) * wave.blockAlign);
  int32_t got = 0;
  if (FAILED(audio->ReadSamples(position, Token(raw.data(), raw.size()), frames, &got))) return {};
  std::vector<float> out(size_t(got) * wave.channels);
  if (out.empty()) return out;
  QzAudio_Copy(out.data(), QZSAMPLE_FLOAT32, raw.data(), static_cast<QzSampleType>(wave.sampleType), uint32_t(got),
               wave.channels, 1.0f);
  return out;
}

class CompressedProxyTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    const std::wstring folder = FixtureFolder();
    if (folder.empty()) GTEST_SKIP() << "TAVRO_READER_FIXTURES is not set";
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    QzFileIOMgr_SetInstance(manager_);
    MediaServices_SetJobs(&jobs_);
    // A copy of its own, so that runs side by side keep their proxies apart.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring name = GetParam();
    source_ = std::wstring(temp) + L"tavro_cproxy_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
    ASSERT_TRUE(CopyFileW((folder + L"\\" + name).c_str(), source_.c_str(), FALSE));
    proxy_ = source_ + L".qzap0";
  }
  void TearDown() override {
    MediaServices_SetJobs(nullptr);
    if (MediaList* list = MediaList_GetGlobal()) list->Clear();
    if (manager_) {
      QzFileIOMgr_SetInstance(previous_);
      if (previous_) previous_->Release();
      manager_->Shutdown();
      manager_->Release();
    }
    DeleteFileW(proxy_.c_str());
    DeleteFileW(source_.c_str());
  }
  // The media with a project's use: its first audio stream.
  MediaStream* Open() {
    QZMEDIA* media = nullptr;
    int added = 0;
    EXPECT_EQ(MediaList_GetGlobal()->FindOrCreate(source_.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    if (!media) return nullptr;
    MediaList_GetGlobal()->AddRef(media, 1);
    return media->FindStream(kMediaStreamAudio);
  }
  void Close(MediaStream* stream) {
    MediaList_GetGlobal()->Release(stream->media);
    MediaList_GetGlobal()->Clear();
  }
  // The decoder's own samples at a few places, against the stream's.
  void ExpectSamplesOfTheDecoder(MediaStream* stream) {
    IQzReadFile* file = nullptr;
    ASSERT_EQ(manager_->OpenFile(source_.c_str(), &file, 0), S_OK);
    IQzReadStream* base = nullptr;
    ASSERT_EQ(file->OpenStream(&base, QZSTREAM_AUDIO, 0, 0, nullptr), S_OK);
    IQzReadAudioStream* direct = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&direct)), S_OK);
    IQzReadAudioStream* viaProxy = nullptr;
    ASSERT_EQ(MediaStream_GetAudioStream(stream, &viaProxy), S_OK);
    int64_t decoded = 0, proxied = 0;
    direct->GetSampleCount(&decoded);
    viaProxy->GetSampleCount(&proxied);
    EXPECT_EQ(proxied, decoded);
    // Read from the start in the pieces the proxy was rendered in. The proxy
    // keeps 16 bits, and the AAC decoder does not deliver quite the same
    // samples twice at a piece's edges; a sample off by one would differ by
    // a tenth of the tone's peak, so a 32nd of it tells the two apart.
    constexpr int32_t kPiece = 16384;
    for (int64_t at = 0; at < decoded; at += kPiece) {
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(kPiece, decoded - at));
      const auto direct_ = ReadFloats(direct, at, want);
      const auto proxied_ = ReadFloats(viaProxy, at, want);
      ASSERT_EQ(proxied_.size(), direct_.size()) << "at " << at;
      ASSERT_FALSE(direct_.empty()) << "at " << at;
      double worst = 0, peak = 0;
      for (size_t i = 0; i < direct_.size(); ++i) {
        worst = std::max(worst, std::fabs(double(proxied_[i]) - direct_[i]));
        peak = std::max(peak, std::fabs(double(direct_[i])));
      }
      EXPECT_LT(worst, std::max(peak / 32, 2.0 / 32768)) << "at " << at;
    }
    viaProxy->Release();
    direct->Release();
    base->Release();
    file->Release();
  }

  HeldJobs jobs_;
  std::wstring source_, proxy_;
  IQzFileIOMgrForApp* manager_ = nullptr;

 private:
  IQzFileIOMgrForApp* previous_ = nullptr;
};

TEST_P(CompressedProxyTest, IsBuiltAsAJobReusedAndRebuiltWhenStaleOrDamaged) {
  MediaStream* stream = Open();
  ASSERT_NE(stream, nullptr);
  // The decoder advises a proxy; the stream plays without one meanwhile.
  EXPECT_EQ(stream->flags & (AUDIOPROXY_F_NEEDED | AUDIOPROXY_F_ADVISED), uint32_t(AUDIOPROXY_F_ADVISED));
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  ASSERT_EQ(jobs_.jobs.size(), 1u);
  jobs_.RunAll();
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  EXPECT_EQ(stream->flags & (AUDIOPROXY_F_BUSY | AUDIOPROXY_F_NOTUSABLE | AUDIOPROXY_F_FAILED), 0u);
  ExpectSamplesOfTheDecoder(stream);
  Close(stream);

  // Opened again, the valid proxy is attached at once.
  stream = Open();
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  EXPECT_TRUE(jobs_.jobs.empty());
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  Close(stream);

  // A source written again makes the proxy stale: it is built again.
  {
    HANDLE file = CreateFileW(source_.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME later{};
    GetFileTime(file, nullptr, nullptr, &later);
    ULARGE_INTEGER t{{later.dwLowDateTime, later.dwHighDateTime}};
    t.QuadPart += 10'000'000ull * 60;
    later = FILETIME{t.LowPart, t.HighPart};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
    CloseHandle(file);
  }
  stream = Open();
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  EXPECT_FALSE(stream->flags & AUDIOPROXY_F_ATTACHED);
  ASSERT_EQ(jobs_.jobs.size(), 1u);
  jobs_.RunAll();
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  Close(stream);

  // A damaged proxy (its stamp cut off) is never played: it is built again.
  {
    HANDLE file = CreateFileW(proxy_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    size.QuadPart -= 30;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
  }
  stream = Open();
  ASSERT_EQ(Media_BuildAudioProxies(stream->media), S_OK);
  EXPECT_FALSE(stream->flags & AUDIOPROXY_F_ATTACHED);
  ASSERT_EQ(jobs_.jobs.size(), 1u);
  jobs_.RunAll();
  EXPECT_TRUE(stream->flags & AUDIOPROXY_F_ATTACHED);
  ExpectSamplesOfTheDecoder(stream);
  Close(stream);
}

INSTANTIATE_TEST_SUITE_P(Mp3AndAac, CompressedProxyTest, ::testing::Values(L"tone.mp3", L"tone.m4a"));

}  // namespace
