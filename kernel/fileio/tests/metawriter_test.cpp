// Markers and regions written back into copies of the reader fixtures and
// read again through our readers: what was written comes back, what was
// there before is gone, every sample stays the peer's, and a file the writer
// does not take or cannot write stays byte for byte as it was. The copies are
// left in "metasaved" for check_meta_files.sh, which has ffprobe and ffmpeg
// decode each beside its original.
#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/fileio/qzmetawriter.h"
#include "kernel/fileio/tests/fixtures.h"
#include "kernel/fileio/writers/writerbase.h"
#include "kernel/vocabulary/results.h"

using namespace fileio_test;

namespace {

constexpr int64_t kMs = 10000;  // 48 samples at 48 kHz: every position below is a whole sample

std::vector<QzStoredMarker> Markers() {
  return {{100 * kMs, 0, false, L"Cue \u00e9t\u00e9"},
          {250 * kMs, 500 * kMs, true, L"Verse"},
          {900 * kMs, 0, false, L""},
          {1200 * kMs, 300 * kMs, true, L""}};
}

std::wstring SavedFolder() { return FixtureFolder() + L"\\metasaved"; }

// A copy of the fixture in the saved folder, named after the test (and the
// process, so that the shuffled run beside it writes its own).
std::wstring CopyOf(const char* fixture, const char* tag) {
  CreateDirectoryW(SavedFolder().c_str(), nullptr);
  std::wstring name = SavedFolder() + L"\\";
  for (const char* p = tag; *p; ++p) name += wchar_t(*p);
  name += L"_" + std::to_wstring(GetCurrentProcessId()) + L"_";
  for (const char* p = fixture; *p; ++p) name += wchar_t(*p);
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(CopyFileW(Fixture(fixture).c_str(), name.c_str(), FALSE)) << fixture;
  return name;
}

// What ffmpeg's check compares the saved file with.
void NoteOriginal(const std::wstring& saved, const char* fixture) {
  std::string original(fixture);
  WriteAll(saved + L".source", reinterpret_cast<const uint8_t*>(original.data()), original.size());
}

HRESULT Save(const std::wstring& path, REFGUID formatClass, const std::vector<QzStoredMarker>& markers) {
  IQzWriteMeta* writer = nullptr;
  HRESULT hr = QzMetaWriter_Create(formatClass, path.c_str(), &writer);
  if (FAILED(hr)) return hr;
  IQzReadMeta* meta = nullptr;
  hr = QzMarkerMeta_Create(markers, &meta);
  if (SUCCEEDED(hr)) hr = writer->SetMetadata(meta);
  if (SUCCEEDED(hr)) hr = writer->Write(48000);
  if (meta) meta->Release();
  writer->Close();
  writer->Release();
  return hr;
}

class MetaWriterTest : public ReaderTest {
 protected:
  void SetUp() override {
    if (FixtureFolder().empty()) GTEST_SKIP() << "TAVRO_FILEIO_FIXTURES not set";
    ReaderTest::SetUp();
  }
  std::vector<QzWriterMarker> ReadBack(const std::wstring& path) {
    IQzReadFile* file = Open(path);
    EXPECT_NE(file, nullptr);
    if (!file) return {};
    IQzReadMeta* meta = nullptr;
    std::vector<QzWriterMarker> markers;
    if (SUCCEEDED(file->GetMetadata(&meta)) && meta) {
      markers = QzWriter_ReadMarkers(meta);
      meta->Release();
    }
    file->Release();
    return markers;
  }
  // The first audio stream's samples through our reader.
  std::vector<uint8_t> Samples(const std::wstring& path) {
    IQzReadFile* file = Open(path);
    if (!file) return {};
    auto* audio = OpenTyped<IQzReadAudioStream>(file, QZSTREAM_AUDIO, IID_IQzReadAudioStream);
    std::vector<uint8_t> all;
    if (audio) {
      int64_t frames = 0;
      int32_t align = 0, got = 0;
      audio->GetSampleCount(&frames);
      audio->GetBlockAlign(&align);
      ReadSamples(audio, 0, int32_t(frames), align, &all, &got);
      all.resize(size_t(got) * align);
      audio->Release();
    }
    file->Release();
    return all;
  }
  void ExpectMarkers(const std::vector<QzWriterMarker>& read, const std::vector<QzStoredMarker>& written,
                     const char* file) {
    ASSERT_EQ(read.size(), written.size()) << file;
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].position, written[i].position) << file << " marker " << i;
      EXPECT_EQ(read[i].region, written[i].region) << file << " marker " << i;
      EXPECT_EQ(read[i].length, written[i].region ? written[i].length : 0) << file << " marker " << i;
      EXPECT_EQ(read[i].name, written[i].name) << file << " marker " << i;
    }
  }
};

struct WritableCase {
  const char* file;
  const GUID* formatClass;
  const char* sampleRef;  // ffmpeg's decode of the first audio stream, or null
};
const WritableCase kWritable[] = {
    {"wav_s16.wav", &CLSID_QzWaveFileClass, "wav_s16.wav.ref"},
    {"wav_s24.wav", &CLSID_QzWaveFileClass, "wav_s24.wav.ref"},
    {"rf64_s16.wav", &CLSID_QzWaveFileClass, "rf64_s16.wav.ref"},
    {"bw64_s16.wav", &CLSID_QzWaveFileClass, "bw64_s16.wav.ref"},
    {"rgb24.avi", &CLSID_QzAviFileClass, nullptr},
    {"dv625.avi", &CLSID_QzAviFileClass, "dv625.avi.pcm"},
    {"aiff_s16.aif", &CLSID_QzAiffFileClass, "aiff_s16.aif.ref"},
    {"aifc_fl32.aif", &CLSID_QzAiffFileClass, "aifc_fl32.aif.ref"},
};

class WritableFiles : public MetaWriterTest, public ::testing::WithParamInterface<WritableCase> {};

TEST_P(WritableFiles, WrittenMarkersReadBackReplaceTheOldOnesAndLeaveTheSamplesAlone) {
  const WritableCase& c = GetParam();
  const std::wstring path = CopyOf(c.file, "markers");
  EXPECT_EQ(QzMetaWriter_FormatFlags(*c.formatClass) & QZMETAFLAG_WRITES_MARKERS, QZMETAFLAG_WRITES_MARKERS);
  EXPECT_TRUE(QzMetaWriter_TakesFile(*c.formatClass, path.c_str())) << c.file;
  const std::vector<uint8_t> before = ReadAll(path);

  const std::vector<QzStoredMarker> first = Markers();
  ASSERT_EQ(Save(path, *c.formatClass, first), S_OK) << c.file;
  ExpectMarkers(ReadBack(path), first, c.file);
  const int64_t onceBytes = int64_t(ReadAll(path).size());

  // A second save replaces the list: fewer markers, a moved region.
  const std::vector<QzStoredMarker> second = {{400 * kMs, 100 * kMs, true, L"Chorus"}};
  ASSERT_EQ(Save(path, *c.formatClass, second), S_OK) << c.file;
  ExpectMarkers(ReadBack(path), second, c.file);
  // The first list again gives the first file again: nothing piles up.
  ASSERT_EQ(Save(path, *c.formatClass, first), S_OK);
  const std::vector<uint8_t> again = ReadAll(path);
  if (*c.formatClass != CLSID_QzAviFileClass) EXPECT_EQ(int64_t(again.size()), onceBytes) << c.file;

  if (c.sampleRef) {
    const std::vector<uint8_t> ref = ReadAll(Fixture(c.sampleRef));
    const std::vector<uint8_t> samples = Samples(path);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(samples.size(), ref.size()) << c.file;
    EXPECT_TRUE(samples == ref) << c.file << ": the samples differ from ffmpeg's decode";
  }
  if (*c.formatClass == CLSID_QzAiffFileClass) {
    // The form's chunks stay as they were, ours after them; the form's size counts it.
    ASSERT_GT(again.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), again.begin() + 8)) << c.file;
    const uint32_t form = uint32_t(again[4]) << 24 | uint32_t(again[5]) << 16 | uint32_t(again[6]) << 8 | again[7];
    EXPECT_EQ(form + 8, again.size()) << c.file;
  }
  if (*c.formatClass == CLSID_QzAviFileClass) {
    // Nothing before the form's end moved: the indexes still point at the frames.
    ASSERT_GT(again.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin() + 8, before.end(), again.begin() + 8)) << c.file;
  }
  // An empty list takes every marker out.
  const std::wstring empty = CopyOf(c.file, "cleared");
  ASSERT_EQ(Save(empty, *c.formatClass, first), S_OK);
  ASSERT_EQ(Save(empty, *c.formatClass, {}), S_OK);
  EXPECT_TRUE(ReadBack(empty).empty()) << c.file;
  NoteOriginal(path, c.file);
  NoteOriginal(empty, c.file);
  EXPECT_EQ(GetFileAttributesW((path + L".qzsave").c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Formats, WritableFiles, ::testing::ValuesIn(kWritable),
                         [](const auto& info) {
                           std::string n = info.param.file;
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum(uint8_t(ch)); }, '_');
                           return n;
                         });

TEST_F(MetaWriterTest, FilesTheWriterCannotTakeStayAsTheyWere) {
  struct Case {
    const char* file;
    const GUID* formatClass;
    HRESULT expected;
  };
  const Case cases[] = {
      {"w64_s24.w64", &CLSID_QzWaveFileClass, QZ_E_UNKNOWNFORMAT},  // read by the WAV plug-in, keeps no markers
      {"wav_s16.wav", &CLSID_QzAiffFileClass, QZ_E_UNKNOWNFORMAT},  // not an AIFF form
      {"dva625_48000.dv", &CLSID_QzDVFileClass, E_NOTIMPL},
  };
  for (const Case& c : cases) {
    const std::wstring path = CopyOf(c.file, "refused");
    const std::vector<uint8_t> before = ReadAll(path);
    EXPECT_FALSE(QzMetaWriter_TakesFile(*c.formatClass, path.c_str())) << c.file;
    EXPECT_EQ(Save(path, *c.formatClass, Markers()), c.expected) << c.file;
    EXPECT_TRUE(ReadAll(path) == before) << c.file;
    DeleteFileW(path.c_str());
  }
  // A read-only file is refused and untouched; no temporary is left behind.
  const std::wstring locked = CopyOf("wav_s16.wav", "readonly");
  const std::vector<uint8_t> before = ReadAll(locked);
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Save(locked, CLSID_QzWaveFileClass, Markers()), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(ReadAll(locked) == before);
  EXPECT_EQ(GetFileAttributesW((locked + L".qzsave").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(locked.c_str());
  // A WAV or AIFF whose sample chunk runs past the end of the file (a
  // cut-off recording) is not rewritten: markers after it would be read as samples.
  for (const auto& [fixture, formatClass] : {std::pair{"wav_s16.wav", &CLSID_QzWaveFileClass},
                                             std::pair{"aiff_s16.aif", &CLSID_QzAiffFileClass}}) {
    const std::wstring cut = CopyOf(fixture, "cutoff");
    std::vector<uint8_t> bytes = ReadAll(cut);
    bytes.resize(bytes.size() - 1000);
    ASSERT_TRUE(WriteAll(cut, bytes.data(), bytes.size()));
    EXPECT_EQ(Save(cut, *formatClass, Markers()), QZ_E_MALFORMED) << fixture;
    EXPECT_TRUE(ReadAll(cut) == bytes) << fixture;
    DeleteFileW(cut.c_str());
  }
}

// A form whose last chunk is of odd size and lacks its pad byte: the marker
// chunk goes after the missing pad, where readers look for the next chunk.
TEST_F(MetaWriterTest, AnAviFormOfOddLengthStillTakesItsMarkers) {
  const std::wstring path = CopyOf("rgb24.avi", "oddform");
  std::vector<uint8_t> bytes = ReadAll(path);
  const uint8_t junk[] = {'J', 'U', 'N', 'K', 1, 0, 0, 0, 0x5A};
  bytes.insert(bytes.end(), junk, junk + sizeof(junk));
  const uint32_t riff = uint32_t(bytes.size() - 8);
  std::memcpy(bytes.data() + 4, &riff, 4);
  ASSERT_TRUE(WriteAll(path, bytes.data(), bytes.size()));
  ASSERT_EQ(Save(path, CLSID_QzAviFileClass, Markers()), S_OK);
  ExpectMarkers(ReadBack(path), Markers(), "odd form");
  NoteOriginal(path, "rgb24.avi");
}

// An AIFF whose last chunk is an old marker chunk of odd size without its
// pad byte: the old chunk goes, and nothing of it (not a pad byte) stays
// between the form's other chunks and the new one.
TEST_F(MetaWriterTest, AnAiffEndingInAnUnpaddedOldMarkerChunkGivesTheCleanFile) {
  const std::wstring clean = CopyOf("aiff_s16.aif", "aiffclean");
  const std::wstring path = CopyOf("aiff_s16.aif", "aiffoddmarkers");
  std::vector<uint8_t> bytes = ReadAll(path);
  const uint8_t old[] = {'q', 'z', 'm', 'k', 0, 0, 0, 3, 1, 2, 3};
  bytes.insert(bytes.end(), old, old + sizeof(old));
  const uint32_t form = uint32_t(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(form >> (24 - 8 * i));
  ASSERT_TRUE(WriteAll(path, bytes.data(), bytes.size()));
  ASSERT_EQ(Save(clean, CLSID_QzAiffFileClass, Markers()), S_OK);
  ASSERT_EQ(Save(path, CLSID_QzAiffFileClass, Markers()), S_OK);
  EXPECT_TRUE(ReadAll(path) == ReadAll(clean));
  ExpectMarkers(ReadBack(path), Markers(), "unpadded old chunk");
  DeleteFileW(clean.c_str());
  DeleteFileW(path.c_str());
}
// A sampler chunk with two loops: the loop that still matches a region keeps
// its cue id and stays in the chunk; the other goes with its region, and
// the sampler's own bytes after the loops stay.
TEST_F(MetaWriterTest, SamplerLoopsFollowTheirRegions) {
  const std::wstring path = CopyOf("wav_s16.wav", "sampler");
  std::vector<uint8_t> bytes = ReadAll(path);
  auto put32 = [&](uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  const uint32_t smpl = 0x6C706D73;
  put32(smpl);
  put32(36 + 2 * 24 + 4);
  for (uint32_t v : {0u, 0u, 20833u, 60u, 0u, 0u, 0u, 2u, 4u}) put32(v);
  for (uint32_t v : {7u, 0u, 4800u, 9599u, 0u, 0u}) put32(v);    // 100 ms to 200 ms
  for (uint32_t v : {9u, 0u, 48000u, 52799u, 0u, 0u}) put32(v);  // 1 s to 1.1 s
  put32(0xA5A5A5A5u);
  const uint32_t riff = uint32_t(bytes.size() - 8);
  std::memcpy(bytes.data() + 4, &riff, 4);
  ASSERT_TRUE(WriteAll(path, bytes.data(), bytes.size()));
  // The reader shows both loops as regions.
  ASSERT_EQ(ReadBack(path).size(), 2u);
  const std::vector<QzStoredMarker> kept = {{50 * kMs, 0, false, L"Start"}, {100 * kMs, 100 * kMs, true, L"Loop"}};
  ASSERT_EQ(Save(path, CLSID_QzWaveFileClass, kept), S_OK);
  ExpectMarkers(ReadBack(path), kept, "sampler");
  const std::vector<uint8_t> after = ReadAll(path);
  const auto at = std::search(after.begin(), after.end(), reinterpret_cast<const uint8_t*>(&smpl),
                              reinterpret_cast<const uint8_t*>(&smpl) + 4);
  ASSERT_NE(at, after.end());
  uint32_t size = 0, loops = 0, loopId = 0, tail = 0;
  std::memcpy(&size, &*(at + 4), 4);
  std::memcpy(&loops, &*(at + 8 + 28), 4);
  std::memcpy(&loopId, &*(at + 8 + 36), 4);
  std::memcpy(&tail, &*(at + 8 + 36 + 24), 4);
  EXPECT_EQ(size, 36u + 24u + 4u);
  EXPECT_EQ(loops, 1u);
  EXPECT_EQ(loopId, 7u);
  EXPECT_EQ(tail, 0xA5A5A5A5u);
  NoteOriginal(path, "wav_s16.wav");
}

}  // namespace
