// Damaged files: truncated, empty, zero-length streams, wrong extensions and
// seeded byte mutations of every reader kind answer HRESULTs, never a crash,
// a hang or a read outside the file.
#include <random>

#include "kernel/fileio/tests/fixtures.h"
#include "kernel/vocabulary/results.h"

using namespace fileio_test;

namespace {

// Feeds damaged media files to the file manager and checks that opening and reading them ends in
// result codes. The parameterized tests run over each entry of the kinds table: they load a
// fixture, damage it by seeded byte changes or by cutting it short, write it to a temporary path
// and hand that path to a shared routine that opens it and reads from its streams. The remaining
// tests build specific files and check exact answers: which reader is chosen, which error comes
// back, and how an audio stream without samples behaves.
struct Kind {
  const char* file;
  const char* extension;
  size_t keep;  // bytes of the fixture the mutants start from (0: all)
};
// Video files are cut to their first frames so that a few hundred mutants stay quick.
const Kind kKinds[] = {
    {"wav_s16.wav", ".wav", 20000},   {"rf64_s16.wav", ".wav", 20000}, {"w64_s24.w64", ".w64", 20000},
    {"aiff_s16.aif", ".aif", 20000},  {"aifc_fl32.aif", ".aif", 20000}, {"rgb32.avi", ".avi", 400000},
    {"dv525.avi", ".avi", 400000},    {"dv625_type1.avi", ".avi", 450000}, {"dv525.dv", ".dv", 360000},
    {"dva525_48000.dv", ".dv", 360000}, {"dva625_32000_type1.avi", ".avi", 450000},
};
// A test run tries the first 60 seeds; the long form (bench program fileio_long) all 300.
#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kMutantsPerKind = 300;
#else
constexpr int kMutantsPerKind = 60;
#endif

// The process id keeps concurrent test processes apart, while within one process each call with
// the same extension gives the same path, so every mutant overwrites the last. GetTempPathW ends
// its result with a backslash, hence no separator in the format: process 1234 with .wav gives
// tavro_fileio_1234.wav in the temporary folder.
std::wstring TempPath(const wchar_t* extension) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  wchar_t path[MAX_PATH] = {};
  wsprintfW(path, L"%stavro_fileio_%lu%s", folder, GetCurrentProcessId(), extension);
  return path;
}

// Widens one char at a time with no code page conversion, which is enough for the ASCII extensions
// in the table.
std::wstring Widen(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p) out += wchar_t(*p);
  return out;
}

// Opens the file and reads from every stream at a few places; whatever the
// answers, they must be HRESULTs (the test fails by crashing otherwise).
void Exercise(IQzFileIOMgrForApp* manager, const std::wstring& path, uint32_t seed) {
  IQzReadFile* file = nullptr;
  const HRESULT hr = manager->OpenFile(path.c_str(), &file, 0);
  if (FAILED(hr)) {
    // A failed open must leave the pointer null, since the early return releases nothing.
    EXPECT_EQ(file, nullptr) << "seed " << seed;
    return;
  }
  int32_t count = 0;
  ASSERT_EQ(file->GetStreamCount(&count), S_OK) << "seed " << seed;
  ASSERT_GT(count, 0) << "seed " << seed;
  // Seeded from the caller's number, so the read positions of a failing case repeat exactly.
  std::mt19937 random(seed);
  std::vector<uint8_t> buffer;
  for (int32_t i = 0; i < count; ++i) {
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    ASSERT_EQ(file->GetStreamFormat(&format, i, 1), S_OK) << "seed " << seed;
    IQzReadStream* stream = nullptr;
    if (FAILED(file->OpenStream(&stream, QZSTREAM_ANY, i, 0, nullptr))) continue;
    IQzReadAudioStream* audio = nullptr;
    IQzReadVideoStream* video = nullptr;
    // QueryInterface adds a reference of its own, so the typed pointer and the stream are each
    // released.
    if (SUCCEEDED(stream->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&audio)))) {
      int64_t samples = 0;
      int32_t align = 0, got = 0;
      audio->GetSampleCount(&samples);
      audio->GetBlockAlign(&align);
      // A damaged header may yield a block alignment of zero or less; no reads are tried then.
      for (int k = 0; k < 4 && align > 0; ++k) {
        const int64_t at = samples > 0 ? int64_t(random() % uint64_t(samples)) : 0;
        // The start lies within the stream, but 512 samples from there may pass its end: a short
        // read is fine, more than 512 is not.
        ReadSamples(audio, at, 512, align, &buffer, &got);
        EXPECT_LE(got, 512) << "seed " << seed;
      }
      audio->Release();
    } else if (SUCCEEDED(stream->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&video)))) {
      int64_t frames = 0;
      video->GetFrameCount(&frames);
      QzFrameRecord record;
      // First, last, random and one past the end. With no frames these become 0, -1, 0 and 0, so
      // out-of-range numbers are tried too.
      const int64_t picks[] = {0, frames - 1, frames > 0 ? int64_t(random() % uint64_t(frames)) : 0, frames};
      for (int64_t n : picks) ReadFrame(video, n, nullptr, &buffer, &record);
      video->Release();
    }
    stream->Release();
  }
  file->Release();
}

class BadInput : public ReaderTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(BadInput, MutatedFilesAnswerHResults) {
  const Kind& k = GetParam();
  std::vector<uint8_t> original = ReadAll(Fixture(k.file));
  ASSERT_FALSE(original.empty()) << "fixture " << k.file;
  if (k.keep && original.size() > k.keep) original.resize(k.keep);
  const std::wstring path = TempPath(Widen(k.extension).c_str());
  for (uint32_t seed = 1; seed <= kMutantsPerKind; ++seed) {
    std::mt19937 random(seed);
    // A fresh copy for each seed, so damage never accumulates and a seed can be replayed alone.
    std::vector<uint8_t> mutant = original;
    const int flips = 1 + int(random() % 12);
    for (int f = 0; f < flips; ++f) {
      // Mostly the headers, sometimes anywhere.
      const size_t span = random() % 4 ? std::min<size_t>(mutant.size(), 2048) : mutant.size();
      mutant[random() % span] = uint8_t(random());
    }
    // One mutant in four is also cut, to between 0 and size - 1 bytes, so it may end up empty.
    if (random() % 4 == 0) mutant.resize(random() % mutant.size());
    ASSERT_TRUE(WriteAll(path, mutant.data(), mutant.size())) << "seed " << seed;
    Exercise(manager, path, seed);
    // A fatal assertion inside Exercise returns only from Exercise, so the loop has to check for
    // it here.
    if (HasFatalFailure()) break;
  }
  DeleteFileW(path.c_str());
}

TEST_P(BadInput, TruncatedFilesAnswerHResults) {
  const Kind& k = GetParam();
  std::vector<uint8_t> original = ReadAll(Fixture(k.file));
  ASSERT_FALSE(original.empty()) << "fixture " << k.file;
  const std::wstring path = TempPath(Widen(k.extension).c_str());
  // Cuts fall inside and just after the leading headers: for a RIFF file, 11 stops one byte short
  // of the 12-byte opening and 12 keeps exactly that. The min below caps cuts longer than the
  // fixture.
  const size_t cuts[] = {0, 1, 4, 11, 12, 20, 44, 100, 300, 640, 2048, 5000, original.size() / 2, original.size() - 1};
  for (size_t cut : cuts) {
    ASSERT_TRUE(WriteAll(path, original.data(), std::min(cut, original.size()))) << "cut " << cut;
    Exercise(manager, path, uint32_t(cut));
  }
  DeleteFileW(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadInput, ::testing::ValuesIn(kKinds), [](const auto& info) {
  std::string name = info.param.file;
  // Test names may hold only letters, digits and underscores, so wav_s16.wav becomes wav_s16_wav.
  // The cast keeps negative char values away from isalnum.
  for (char& ch : name) if (!isalnum(uint8_t(ch))) ch = '_';
  return name;
});

class ReaderChoice : public ReaderTest {};

TEST_F(ReaderChoice, TheContentDecidesNotTheExtension) {
  const std::vector<uint8_t> wav = ReadAll(Fixture("wav_s16.wav"));
  ASSERT_FALSE(wav.empty());
  const std::wstring path = TempPath(L".avi");
  ASSERT_TRUE(WriteAll(path, wav.data(), wav.size()));
  GUID chosen{};
  IQzReadFile* file = nullptr;
  ASSERT_EQ(manager->OpenFileWithClass(path.c_str(), &file, &chosen, 0), S_OK);
  EXPECT_EQ(chosen, CLSID_QzWaveFileClass);
  int32_t mask = 0;
  EXPECT_EQ(file->GetStreamTypeMask(&mask), S_OK);
  EXPECT_EQ(mask, QZSTREAMMASK_AUDIO);
  file->Release();
  DeleteFileW(path.c_str());
}

TEST_F(ReaderChoice, FilesNoReaderTakesAnswerTheNoReaderCode) {
  const std::wstring path = TempPath(L".wav");
  // The last row shows the difference between the codes: its RIFF and WAVE tags are enough for a
  // reader to claim the file, which then fails as malformed instead of unclaimed.
  struct Row {
    std::vector<uint8_t> bytes;
    HRESULT expected;
  } const rows[] = {
      {{}, QZ_E_NOREADER},                                   // empty
      {std::vector<uint8_t>(5000, 0x41), QZ_E_NOREADER},     // text named .wav
      {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, QZ_E_MALFORMED},  // no format, no data
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(WriteAll(path, row.bytes.data(), row.bytes.size()));
    IQzReadFile* file = nullptr;
    EXPECT_EQ(manager->OpenFile(path.c_str(), &file, 0), row.expected) << row.bytes.size();
    EXPECT_EQ(file, nullptr);
  }
  DeleteFileW(path.c_str());
}

TEST_F(ReaderChoice, AZeroLengthDataChunkOpensWithNoSamples) {
  std::vector<uint8_t> wav = ReadAll(Fixture("wav_s16.wav"));
  ASSERT_GT(wav.size(), 44u);
  // ffmpeg writes a 78-byte header with the data chunk last: cut the samples, zero the size.
  size_t data = 0;
  // Searches byte by byte from behind the 12-byte RIFF opening, so 0 can only mean not found. The
  // bound leaves room for the tag and its four-byte size.
  for (size_t i = 12; i + 8 <= wav.size(); ++i)
    if (!std::memcmp(&wav[i], "data", 4)) {
      data = i;
      break;
    }
  ASSERT_GT(data, 0u);
  // Keeps the tag and size field only: with a 78-byte header the tag is at 70, and 78 bytes
  // remain.
  wav.resize(data + 8);
  std::memset(&wav[data + 4], 0, 4);
  const std::wstring path = TempPath(L".wav");
  ASSERT_TRUE(WriteAll(path, wav.data(), wav.size()));
  IQzReadFile* file = Open(path);
  ASSERT_NE(file, nullptr);
  IQzReadAudioStream* audio = OpenTyped<IQzReadAudioStream>(file, QZSTREAM_AUDIO, IID_IQzReadAudioStream);
  ASSERT_NE(audio, nullptr);
  // Starts at -1, so a 0 afterwards proves that the call stored it.
  int64_t samples = -1;
  EXPECT_EQ(audio->GetSampleCount(&samples), S_OK);
  EXPECT_EQ(samples, 0);
  std::vector<uint8_t> buffer;
  int32_t got = -1;
  // Reading at the end of the stream is no error: S_FALSE with a count of 0.
  EXPECT_EQ(ReadSamples(audio, 0, 16, 4, &buffer, &got), S_FALSE);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(audio->ReleaseDirectRead(INVALID_HANDLE_VALUE), S_OK);
  _QZFILESTREAMFORMATINFOv2 two[2] = {};
  two[0].size = two[1].size = QZFILESTREAMFORMATINFO_SIZE;
  EXPECT_EQ(file->GetStreamFormat(two, 0, 2), E_INVALIDARG);  // one stream only
  _QZFILESTREAMFORMATINFOv2 empty{};
  EXPECT_EQ(audio->SetFormat(&empty), S_OK);  // an empty request reports the format
  EXPECT_EQ(empty.type, QZSTREAM_AUDIO);
  audio->Release();
  file->Release();
  DeleteFileW(path.c_str());
}

}  // namespace
