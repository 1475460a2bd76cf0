// Damaged, empty and mislabelled files through both system readers: every
// open and read answers with an HRESULT, within a watchdog's time. Films go
// the program's way: the decoder checker opens each file in a child first,
// and only a file it accepted is opened here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/decodercheck.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/mfsourcereader.h"
#include "kernel/fileio/systemdecoders/tests/decoderfixtures.h"
#include "kernel/fileio/systemdecoders/wicstill.h"

namespace {

using decodertest::Fixture;

constexpr DWORD kWatchdogMs = 120000;  // one open and its reads: a guard against a hang, not a measure of pace
constexpr int kMutationsPerSeed = 10;
// A test run tries the first seed; the long form (bench program systemdecoder_long) tries them all.
#ifdef TAVRO_LONG_SEED_TABLES
const uint64_t kMutationSeeds[] = {1, 2, 3, 4};
#else
const uint64_t kMutationSeeds[] = {1};
#endif
constexpr int kTruncationsPerFile = 12;

// Opens `path` as a film and reads a few frames and samples from it; the
// results must be HRESULTs, the frames past the end S_FALSE.
void ExerciseFilm(const std::wstring& path, std::string* problem) {
  // A file the checker refuses (damaged, stalled or crashed its child) is
  // one the program reports and never hands to its own decoders.
  if (FAILED(QzDecoderCheck_Run(path.c_str()))) return;
  QzMfSourceReader reader;
  const HRESULT opened = reader.Open(path.c_str());
  if (FAILED(opened)) {
    if (reader.IsOpen()) *problem = "open failed but the reader stays open";
    return;
  }
  for (int s = 0; s < reader.StreamCount(); ++s) {
    QzDecodedStreamInfo info;
    if (reader.GetStreamInfo(s, &info) != S_OK) {
      *problem = "stream info of a listed stream fails";
      return;
    }
    if (info.type == QZ_STREAMTYPE_VIDEO) {
      std::vector<uint8_t> frame(QzBgraFrameBytes(info.width, info.height));
      for (int64_t n : {int64_t(0), int64_t(1), info.length / 2, info.length - 1, int64_t(3)}) {
        const HRESULT hr = reader.ReadVideoFrame(s, n, frame.data(), frame.size());
        if (n >= info.length && hr != S_FALSE && SUCCEEDED(hr)) *problem = "a frame past the end succeeds";
      }
      if (reader.ReadVideoFrame(s, info.length, frame.data(), frame.size()) != S_FALSE)
        *problem = "the frame at the length is not S_FALSE";
    } else {
      std::vector<float> samples(4096 * size_t(info.channels));
      for (int64_t at : {int64_t(0), info.length / 3, info.length - 100}) {
        int64_t got = -1;
        const HRESULT hr = reader.ReadAudio(s, std::max<int64_t>(0, at), QzSampleLayout::Float32, samples.data(), 4096, &got);
        if (SUCCEEDED(hr) && (got < 0 || got > 4096)) *problem = "a read reports more than it was asked";
      }
    }
  }
}

void ExerciseStill(const std::wstring& path, std::string* problem) {
  QzWicStill still;
  if (FAILED(still.Open(path.c_str()))) {
    if (still.IsOpen()) *problem = "open failed but the still stays open";
    return;
  }
  QZDIB* dib = nullptr;
  if (FAILED(still.CreateDib(&dib))) *problem = "an open still gives no DIB";
  QzDib_Destroy(dib);
}

// Once a call of this process's own decoders was given up, every later one
// waits on the threads it holds: the damaged files left are not tried here.
bool DecodersStalled() { return QzMf_AbandonedCallCount() > 0; }

// Runs one exercise under the watchdog; a hang or a problem fails the test
// with `what`. The exercise owns its copies: a hung one outlives this call.
void Check(bool film, const std::wstring& path, const std::string& what) {
  auto problem = std::make_shared<std::string>();
  const bool finished = decodertest::FinishesWithin(kWatchdogMs, [film, path, problem] {
    if (film) ExerciseFilm(path, problem.get());
    else ExerciseStill(path, problem.get());
  });
  ASSERT_TRUE(finished) << what << ": hangs";
  EXPECT_TRUE(problem->empty()) << what << ": " << *problem;
}

std::wstring ScratchPath(const std::wstring& base, const wchar_t* extension) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"tavro_decoder_" + std::to_wstring(GetCurrentProcessId()) + L"_" + base + extension;
}

struct DamageCase {
  const wchar_t* file;
  const wchar_t* extension;
  bool film;
};

const DamageCase kDamaged[] = {
    {L"h264_aac.mp4", L".mp4", true},   {L"vp8_vorbis.webm", L".webm", true}, {L"mjpeg.avi", L".avi", true},
    {L"tone.mp3", L".mp3", true},       {L"still.png", L".png", false},       {L"still.jpg", L".jpg", false},
    {L"still.gif", L".gif", false},     {L"still.tiff", L".tiff", false},     {L"still.bmp", L".bmp", false},
};

std::string Name(const DamageCase& c) {
  std::wstring w(c.file);
  return std::string(w.begin(), w.end());
}

class DecoderDamage : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    REQUIRE_DECODER_FIXTURES();
    original_ = decodertest::ReadAll(Fixture(GetParam().file));
    ASSERT_FALSE(original_.empty());
  }
  void TearDown() override {
    for (const std::wstring& path : written_) DeleteFileW(path.c_str());
  }
  // A file of its own for each damaged copy: a decoder may still hold the last one.
  std::wstring Write(const std::vector<uint8_t>& data) {
    static int counter = 0;  // across tests and repeats: a held file is never reused
    std::wstring path = ScratchPath(L"damaged" + std::to_wstring(++counter), GetParam().extension);
    written_.push_back(path);
    return decodertest::WriteAll(path, data) ? path : std::wstring();
  }

  std::vector<uint8_t> original_;
  std::vector<std::wstring> written_;
};

// Cut at points spread over the file, the first bytes most often.
TEST_P(DecoderDamage, TruncatedFilesGiveResults) {
  const DamageCase& c = GetParam();
  for (int i = 0; i < kTruncationsPerFile; ++i) {
    if (DecodersStalled()) GTEST_SKIP() << "a decoder call of this process stalled; cut " << i << " on are not tried";
    const size_t keep = i < 4 ? size_t(i) * 7 : original_.size() * size_t(i) / (kTruncationsPerFile + 1);
    std::vector<uint8_t> cut(original_.begin(), original_.begin() + std::min(keep, original_.size()));
    const std::wstring path = Write(cut);
    ASSERT_FALSE(path.empty());
    Check(c.film, path, Name(c) + " cut to " + std::to_string(keep) + " bytes");
  }
}

// Bytes overwritten at random places, a few per file; each seed names its files.
TEST_P(DecoderDamage, MutatedFilesGiveResults) {
  const DamageCase& c = GetParam();
  for (uint64_t seed : kMutationSeeds) {
    decodertest::SplitMix random(seed);
    for (int i = 0; i < kMutationsPerSeed; ++i) {
      if (DecodersStalled())
        GTEST_SKIP() << "a decoder call of this process stalled; seed " << seed << " mutation " << i << " on are not tried";
      std::vector<uint8_t> mutated = original_;
      const int changes = 1 + int(random.Below(16));
      for (int k = 0; k < changes; ++k) {
        // Half of the changes in the first 4 KB, where the headers are.
        const size_t span = random.Below(2) ? std::min<size_t>(4096, mutated.size()) : mutated.size();
        mutated[size_t(random.Below(int64_t(span)))] = uint8_t(random.Next());
      }
      const std::wstring path = Write(mutated);
      ASSERT_FALSE(path.empty());
      Check(c.film, path, Name(c) + " seed " + std::to_string(seed) + " mutation " + std::to_string(i));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderDamage, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           std::string n = Name(info.param);
                           for (char& ch : n) if (ch == '.') ch = '_';
                           return n;
                         });

// Empty files, text under a film's name, a header with no stream data and a
// picture under a film's name: failures, or streams that read as S_FALSE.
TEST(DecoderBadInput, EmptyMislabelledAndHeaderOnlyFiles) {
  REQUIRE_DECODER_FIXTURES();
  for (const wchar_t* name : {L"empty.mp4", L"text.mp4", L"header_only.mp4", L"still.png"}) {
    const std::wstring wide(name);
    const std::string what(wide.begin(), wide.end());
    Check(true, Fixture(name), what + " as a film");
    Check(false, Fixture(name), what + " as a still");
  }
  QzMfSourceReader reader;
  EXPECT_TRUE(FAILED(reader.Open(Fixture(L"empty.mp4").c_str())));
  EXPECT_TRUE(FAILED(reader.Open(Fixture(L"text.mp4").c_str())));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), reader.Open(Fixture(L"missing.mp4").c_str()));
  EXPECT_FALSE(reader.IsOpen());
}

// Reads with bad arguments on a good file.
TEST(DecoderBadInput, BadArgumentsAreInvalid) {
  REQUIRE_DECODER_FIXTURES();
  QzMfSourceReader reader;
  EXPECT_EQ(E_INVALIDARG, reader.Open(nullptr));
  ASSERT_EQ(S_OK, reader.Open(Fixture(L"h264_aac.mp4").c_str()));
  const int video = reader.FindStream(QZ_STREAMTYPE_VIDEO, 0);
  const int audio = reader.FindStream(QZ_STREAMTYPE_AUDIO, 0);
  EXPECT_EQ(-1, reader.FindStream(QZ_STREAMTYPE_VIDEO, 1));
  QzDecodedStreamInfo info;
  ASSERT_EQ(S_OK, reader.GetStreamInfo(video, &info));
  std::vector<uint8_t> frame(QzBgraFrameBytes(info.width, info.height));
  std::vector<float> samples(2 * 100);
  int64_t got = 7;
  EXPECT_EQ(E_INVALIDARG, reader.ReadVideoFrame(audio, 0, frame.data(), frame.size()));
  EXPECT_EQ(E_INVALIDARG, reader.ReadVideoFrame(video, -1, frame.data(), frame.size()));
  EXPECT_EQ(E_INVALIDARG, reader.ReadVideoFrame(video, 0, frame.data(), frame.size() - 1));
  EXPECT_EQ(E_INVALIDARG, reader.ReadVideoFrame(99, 0, frame.data(), frame.size()));
  EXPECT_EQ(S_FALSE, reader.ReadVideoFrame(video, info.length, frame.data(), frame.size()));
  EXPECT_EQ(E_INVALIDARG, reader.ReadAudio(video, 0, QzSampleLayout::Float32, samples.data(), 100, &got));
  EXPECT_EQ(0, got);
  EXPECT_EQ(E_INVALIDARG, reader.ReadAudio(audio, -1, QzSampleLayout::Float32, samples.data(), 100, &got));
  EXPECT_EQ(E_INVALIDARG, reader.ReadAudio(audio, 0, QzSampleLayout::Float32, nullptr, 100, &got));
  ASSERT_EQ(S_OK, reader.GetStreamInfo(audio, &info));
  EXPECT_EQ(S_FALSE, reader.ReadAudio(audio, info.length, QzSampleLayout::Float32, samples.data(), 100, &got));
  EXPECT_EQ(0, got);
  // A read that crosses the end is shortened; 16-bit samples are the floats rounded.
  EXPECT_EQ(S_OK, reader.ReadAudio(audio, info.length - 40, QzSampleLayout::Float32, samples.data(), 100, &got));
  EXPECT_EQ(40, got);
  std::vector<int16_t> pcm(2 * 100);
  ASSERT_EQ(S_OK, reader.ReadAudio(audio, 48000, QzSampleLayout::Float32, samples.data(), 100, &got));
  ASSERT_EQ(S_OK, reader.ReadAudio(audio, 48000, QzSampleLayout::Pcm16, pcm.data(), 100, &got));
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(pcm[i], samples[i] * 32768.0f, 1.0f) << i;
}

}  // namespace
