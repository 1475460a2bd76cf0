// A DVD title set's VOB files as one program stream: the names in order,
// reads across the files' boundaries and within a byte range, a camera
// angle's interleaved units read apart from the other angle's, ffmpeg's
// DVD program stream cut into three VOB files read through the readers as
// ffprobe reads the whole file, and ffmpeg's DVD navigation packs, which
// mark no interleaved units, refusing an angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "disc/mpeg/openstreams.h"
#include "disc/mpeg/programstreamreader.h"
#include "disc/mpeg/tests/fixturefiles.h"
#include "disc/mpeg/tests/interleavedunits.h"
#include "disc/mpeg/tests/intrastream.h"
#include "disc/mpeg/tests/programstreammaker.h"
#include "disc/mpeg/tests/streammutations.h"
#include "disc/mpeg/titlesetinput.h"
#include "kernel/vocabulary/results.h"

namespace {

std::wstring TempFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  const std::wstring folder =
      std::wstring(base) + L"tavro_titleset_" + name + L"_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void WriteBytes(const std::wstring& path, const uint8_t* bytes, size_t n) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes, DWORD(n), &written, nullptr);
  CloseHandle(f);
}

// The stream cut into VTS_01_1.VOB ... at the given sizes (the last takes the rest).
std::vector<std::wstring> CutIntoVobs(const std::wstring& folder, const std::vector<uint8_t>& stream,
                                      const std::vector<size_t>& sizes) {
  std::vector<std::wstring> files;
  size_t at = 0;
  for (size_t i = 0; i <= sizes.size(); ++i) {
    const size_t n = i < sizes.size() ? sizes[i] : stream.size() - at;
    files.push_back(folder + L"\\VTS_01_" + std::to_wstring(i + 1) + L".VOB");
    WriteBytes(files.back(), stream.data() + at, n);
    at += n;
  }
  return files;
}

void RemoveAll(const std::vector<std::wstring>& files, const std::wstring& folder) {
  for (const std::wstring& f : files) DeleteFileW(f.c_str());
  RemoveDirectoryW(folder.c_str());
}

MpegTitleSetDescription Description(const std::wstring& folder) {
  MpegTitleSetDescription d;
  wcsncpy(d.folder, folder.c_str(), MAX_PATH - 1);
  return d;
}

TEST(MpegTitleSetNames, NamesTheVobsInOrder) {
  struct Case {
    const char* name;
    uint32_t titleMode, number, menuMode;
    std::vector<std::wstring> names;
    HRESULT end;
  };
  const Case cases[] = {
      {"menu of the disc", 0, 0, 1, {L"X:\\VIDEO_TS\\VIDEO_TS.VOB"}, 1},
      {"menu of a title set", 1, 2, 1, {L"X:\\VIDEO_TS\\VTS_02_0.VOB"}, 1},
      {"titles",
       1,
       12,
       0,
       {L"X:\\VIDEO_TS\\VTS_12_1.VOB", L"X:\\VIDEO_TS\\VTS_12_2.VOB", L"X:\\VIDEO_TS\\VTS_12_3.VOB",
        L"X:\\VIDEO_TS\\VTS_12_4.VOB", L"X:\\VIDEO_TS\\VTS_12_5.VOB", L"X:\\VIDEO_TS\\VTS_12_6.VOB",
        L"X:\\VIDEO_TS\\VTS_12_7.VOB", L"X:\\VIDEO_TS\\VTS_12_8.VOB", L"X:\\VIDEO_TS\\VTS_12_9.VOB"},
       1},
      {"neither mode", 0, 1, 0, {}, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MpegTitleSetDescription d = Description(L"X:\\VIDEO_TS");
    d.titleSetMode = c.titleMode, d.titleSetNumber = c.number, d.menuMode = c.menuMode;
    CQzMpegEnumVTSFiles names;
    names.Begin(d, false);
    std::vector<std::wstring> got;
    wchar_t path[MAX_PATH];
    HRESULT hr;
    while ((hr = names.Next(path, MAX_PATH)) == 0) got.push_back(path);
    EXPECT_EQ(hr, c.end);
    EXPECT_EQ(got, c.names);
  }
}

TEST(MpegTitleSetInput, ReadsAcrossTheFilesWithinItsRange) {
  std::vector<uint8_t> stream(10000);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint8_t(i * 31 + i / 251);
  const std::wstring folder = TempFolder(L"bytes");
  const std::vector<std::wstring> files = CutIntoVobs(folder, stream, {3000, 2500});
  struct Case {
    uint64_t rangeStart, rangeEnd, position;
    uint32_t count;
    size_t expectedFrom, expectedBytes;
  };
  const Case cases[] = {
      {0, MpegTitleSetDescription::kToTheEnd, 0, 10000, 0, 10000},  // across both boundaries
      {0, MpegTitleSetDescription::kToTheEnd, 2990, 20, 2990, 20},
      {0, 4000, 2500, 4000, 2500, 1500},  // the range ends in the second file
      {1000, 9000, 100, 100000, 1100, 7900},
  };
  for (const Case& c : cases) {
    MpegTitleSetDescription d = Description(folder);
    d.rangeStart = c.rangeStart, d.rangeEnd = c.rangeEnd;
    auto* set = new CQzMpegReadVOBStreamBuffer();
    ASSERT_EQ(set->OpenTitleSet(d), S_OK);
    EXPECT_EQ(set->FileCount(), 3);
    std::vector<uint8_t> got(c.count);
    uint32_t delivered = 0;
    ASSERT_EQ(set->Read(got.data(), c.position, c.count, &delivered), S_OK) << c.position;
    ASSERT_EQ(delivered, c.expectedBytes) << c.position;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + long(delivered), stream.begin() + long(c.expectedFrom)));
    const uint64_t rangeBytes = std::min<uint64_t>(c.rangeEnd, stream.size()) - c.rangeStart;
    EXPECT_EQ(set->Read(got.data(), rangeBytes, 10, &delivered), MPEG_E_END_OF_DATA);
    EXPECT_EQ(set->Read(nullptr, 0, 10, &delivered), E_INVALIDARG);
    set->SelfDelete();
  }
  // A folder without the title set's files.
  MpegTitleSetDescription none = Description(folder);
  none.titleSetNumber = 5;
  CQzMpegVOBStreamReader* reader = nullptr;
  EXPECT_EQ(Mpeg_OpenVob(none, &reader), QZ_E_FILEMISSING);
  EXPECT_EQ(reader, nullptr);
  ASSERT_EQ(Mpeg_OpenVob(Description(folder), &reader), S_OK);
  std::vector<uint8_t> all(stream.size() + 10);
  uint32_t delivered = 0;
  EXPECT_EQ(reader->Read(all.data(), uint32_t(all.size()), &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, stream.size());
  reader->Release();
  RemoveAll(files, folder);
}

// Two angles of distinct video in three interleaved units each, the title
// set cut into two VOB files inside a pack: each angle reads its own units'
// bytes and pictures only, and no angle reads every video packet in order.
TEST(MpegTitleSetAngles, EachAngleReadsItsOwnUnitsAndNoAngleEveryUnit) {
  const std::vector<uint8_t> first = IntraTestStream(6, 1500000), second = IntraTestStream(5, 4000000);
  ASSERT_NE(first, second);
  const InterleavedStream set = MakeInterleavedStream({first, second}, 3);
  const std::wstring folder = TempFolder(L"angles");
  const std::vector<std::wstring> files = CutIntoVobs(folder, set.stream, {set.stream.size() / 2 + 777});
  struct Case {
    uint32_t angle;
    const std::vector<uint8_t>* video;
    int pictures;  // -1: not counted (the units' bytes of both angles run into each other)
  };
  const Case cases[] = {{1, &first, 6}, {2, &second, 5}, {0, &set.allVideo, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("angle " + std::to_string(c.angle));
    CQzMpegVideoStreamReader* video = nullptr;
    ASSERT_EQ(Mpeg_OpenVideoTitleSet(Description(folder), &video, c.angle, false), S_OK);
    int pictures = 0;
    MpegPictureFound picture;
    while (SUCCEEDED(video->NextPicture(&picture))) ++pictures;
    if (c.pictures >= 0) {
      EXPECT_EQ(pictures, c.pictures);
    }
    video->Buffer()->SetBitPosition(0, false);
    std::vector<uint8_t> got(set.stream.size());
    uint32_t delivered = 0;
    EXPECT_EQ(video->Read(got.data(), uint32_t(got.size()), &delivered), MPEG_E_END_OF_DATA);
    got.resize(delivered);
    EXPECT_TRUE(got == *c.video) << delivered << " bytes of " << c.video->size();
    video->Release();
  }
  RemoveAll(files, folder);
}

TEST(MpegTitleSetPeer, FfmpegsDvdStreamInThreeVobsAsFfprobeReadsTheWhole) {
  const std::wstring fixtures = DiscMpegFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "TAVRO_DISCMPEG_FIXTURES names no fixtures";
  const std::vector<uint8_t> whole = ReadWholeFile(fixtures + L"vob.mpg");
  ASSERT_GT(whole.size(), 1000000u);
  const std::wstring folder = TempFolder(L"peer");
  // Cut inside packs, as nothing keeps a file's end on a pack's.
  const std::vector<std::wstring> files = CutIntoVobs(folder, whole, {whole.size() / 3 + 1001, whole.size() / 3});
  const std::vector<uint8_t> counts = ReadWholeFile(fixtures + L"vob.mpg.types");
  std::istringstream types(std::string(counts.begin(), counts.end()));
  int pictures = 0;
  ASSERT_TRUE(types >> pictures);
  CQzMpegVideoStreamReader* video = nullptr;
  ASSERT_EQ(Mpeg_OpenVideoTitleSet(Description(folder), &video, 0, false), S_OK);
  int walked = 0;
  MpegPictureFound picture;
  while (SUCCEEDED(video->NextPicture(&picture))) ++walked;
  EXPECT_EQ(walked, pictures);
  ASSERT_EQ(video->LoadTimes(), S_OK);
  EXPECT_EQ(video->DurationFrames(), uint64_t(pictures));
  video->Release();
  CQzMpegPCMAudioStreamReader* lpcm = nullptr;
  ASSERT_EQ(Mpeg_OpenLpcmTitleSet(Description(folder), &lpcm, 0), S_OK);
  std::vector<uint8_t> sound(1 << 21);
  uint32_t delivered = 0;
  lpcm->Read(sound.data(), uint32_t(sound.size()), &delivered);
  sound.resize(delivered);
  EXPECT_TRUE(sound == ReadWholeFile(fixtures + L"vob.mpg.lpcm"));
  lpcm->Release();
  CQzMpegDolbyAC3AudioStreamReader* ac3 = nullptr;
  EXPECT_EQ(Mpeg_OpenAc3TitleSet(Description(folder), &ac3, 0), MPEG_E_NOT_FOUND);
  RemoveAll(files, folder);
}

// Seeded damage (bytes changed, bits flipped, system codes planted,
// truncation) to the two angles' stream: opening an angle, walking its
// pictures and reading its bytes end in the library's statuses, never a
// crash or an endless walk.
TEST(MpegTitleSetAngleMutations, DamagedUnitsEndInTheLibrarysStatuses) {
  const InterleavedStream set = MakeInterleavedStream({IntraTestStream(3, 1500000), IntraTestStream(2, 4000000)}, 3);
  constexpr int kMutationsPerSeed = 600;
  for (unsigned seed : {41u, 42u, 43u}) {
    std::mt19937 random(seed);
    for (int m = 0; m < kMutationsPerSeed; ++m) {
      StreamDamage damage;
      damage.mostChanges = 12, damage.lowestCode = 0xB9, damage.codeRange = 0x47;
      const std::vector<uint8_t> bytes = DamagedCopy(random, set.stream, damage);
      const uint32_t angle = 1 + random() % 2;
      SCOPED_TRACE("seed " + std::to_string(seed) + " mutation " + std::to_string(m));
      CQzMpegFileReader* file = CQzMpegFileReader::Create(false);
      file->OpenSource(new CQzMpegReadMemoryStream(bytes.data(), bytes.size()));
      CQzMpegVideoStreamReader* video = nullptr;
      const HRESULT opened = file->CreateVideoReader(&video, 0, angle);
      file->Release();
      ASSERT_TRUE(IsMpegLibraryStatus(opened)) << std::hex << opened;
      if (FAILED(opened)) continue;
      MpegPictureFound picture;
      HRESULT walked = S_OK;
      size_t pictures = 0;
      while (pictures < bytes.size() / 4 && SUCCEEDED(walked = video->NextPicture(&picture))) ++pictures;
      EXPECT_TRUE(walked == MPEG_E_END_OF_DATA || walked == MPEG_E_BAD_SYNTAX) << std::hex << walked;
      video->Buffer()->SetBitPosition(0, false);
      std::vector<uint8_t> got(bytes.size());
      uint32_t delivered = 0;
      const HRESULT read = video->Read(got.data(), uint32_t(got.size()), &delivered);
      EXPECT_TRUE(IsMpegLibraryStatus(read)) << std::hex << read;
      video->Release();
    }
  }
}

// ffmpeg's DVD stream has a navigation pack at each VOBU, but its data
// search information marks no interleaved unit: an angle cannot be chosen,
// and without one the title set reads.
TEST(MpegTitleSetPeer, FfmpegsDvdNavigationPacksHoldNoUnitsSoNoAngleOpens) {
  const std::wstring fixtures = DiscMpegFixtures();
  if (fixtures.empty()) GTEST_SKIP() << "TAVRO_DISCMPEG_FIXTURES names no fixtures";
  const std::vector<uint8_t> whole = ReadWholeFile(fixtures + L"dvd.vob");
  ASSERT_GT(whole.size(), 100000u);
  const std::wstring folder = TempFolder(L"dvd");
  const std::vector<std::wstring> files = CutIntoVobs(folder, whole, {});
  CQzMpegVideoStreamReader* video = nullptr;
  EXPECT_EQ(Mpeg_OpenVideoTitleSet(Description(folder), &video, 1, false), MPEG_E_BAD_SYNTAX);
  EXPECT_EQ(video, nullptr);
  ASSERT_EQ(Mpeg_OpenVideoTitleSet(Description(folder), &video, 0, false), S_OK);
  video->Release();
  RemoveAll(files, folder);
}

}  // namespace
