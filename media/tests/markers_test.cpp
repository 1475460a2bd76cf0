/*
 * Follows markers from the bytes of a file to the lists and tables made from them. A WAV file is
 * assembled chunk by chunk, written to the temp folder and opened through the media list, then its
 * cue, label, sampler and loop chunks are read back as markers, regions and loop information.
 * Other tests feed marker streams and caption side files straight to their readers, or let a
 * window's unsaved markers replace the file's. Damaged input is made from fixed seeds, so a
 * failing case can be repeated from the seed in its message. The file tests share the global file
 * manager and media list, which the fixture sets up and restores.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzmarkerstream.h"
#include "framework/rounding.h"
#include "kernel/vocabulary/results.h"
#include "media/loopinfo.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/shownmarkers.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kUnitsPerSecond = 10000000;

// Adding half the rate before dividing rounds to the nearest 100 ns unit: frame 20000 is
// 4166666.67 units and becomes 4166667. The expected positions have to round just as the reader
// does.
int64_t Time(int64_t frames) { return (frames * kUnitsPerSecond + kRate / 2) / kRate; }

// RIFF chunk bytes: id, size, body, pad byte.
struct Chunks {
  std::vector<uint8_t> bytes;
  // Copies the value as it lies in memory. RIFF numbers are little-endian, which is the byte order
  // of Windows machines.
  void Put32(uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void Put16(uint16_t v) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2); }
  void Id(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
  void Chunk(const char* id, const std::vector<uint8_t>& body) {
    Id(id);
    Put32(static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    // The size written above leaves the pad byte out. The "Loop" label has a body of 4 + 5 = 9
    // bytes, so its size says 9 and ten bytes follow. Without the pad the next chunk would start
    // at an odd offset and be misread.
    if (body.size() & 1) bytes.push_back(0);
  }
  // The terminating zero is part of the label text and so counts towards the chunk's size.
  void Text(const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
};

// A mono 16-bit WAV of `frames` frames with cue points, labels, a region, a sampler loop and loop information.
std::vector<uint8_t> MarkedWav(uint32_t frames) {
  Chunks fmt;
  // PCM, one channel, the rate, bytes per second, two bytes per frame, 16 bits.
  fmt.Put16(1), fmt.Put16(1), fmt.Put32(kRate), fmt.Put32(kRate * 2), fmt.Put16(2), fmt.Put16(16);
  Chunks cue;
  // Each pair is a cue identifier and the frame it marks. Labels, the region length and the
  // sampler loop refer to these points by the identifier.
  const uint32_t points[][2] = {{1, 1000}, {2, 4800}, {3, 20000}};
  cue.Put32(3);
  for (const auto& p : points) {
    // The frame goes into the last field, the sample offset, and that is where the reader's
    // positions come from; the second field only repeats the identifier.
    cue.Put32(p[0]), cue.Put32(p[0]), cue.Id("data"), cue.Put32(0), cue.Put32(0), cue.Put32(p[1]);
  }
  Chunks adtl;
  adtl.Id("adtl");
  Chunks labl1, labl2, ltxt, labl3;
  labl1.Put32(1), labl1.Text("Intro");
  labl2.Put32(2), labl2.Text("Verse");
  // Gives cue 2 a length of 9600 frames, which turns the point named "Verse" into a region.
  ltxt.Put32(2), ltxt.Put32(9600), ltxt.Id("rgn "), ltxt.Put16(0), ltxt.Put16(0), ltxt.Put16(0), ltxt.Put16(0);
  labl3.Put32(3), labl3.Text("Loop");
  adtl.Chunk("labl", labl1.bytes);
  adtl.Chunk("labl", labl2.bytes);
  adtl.Chunk("ltxt", ltxt.bytes);
  adtl.Chunk("labl", labl3.bytes);
  Chunks smpl;
  // Seven header fields come before the loop count. The fourth is the MIDI root note, set to 60 to
  // differ from the 62 in the acid chunk, so a test can tell which of the two was used.
  for (int i = 0; i < 7; ++i) smpl.Put32(i == 3 ? 60 : 0);
  smpl.Put32(1), smpl.Put32(0);                                                 // one loop, no sampler data
  // The loop takes cue 3's identifier. Its end frame is inclusive: 20000 to 29999 is a region of
  // 10000 frames.
  smpl.Put32(3), smpl.Put32(0), smpl.Put32(20000), smpl.Put32(29999), smpl.Put32(0), smpl.Put32(0);
  Chunks acid;
  // Holds the root note 62, 8 beats and a 4/4 meter; the tempo follows as a float.
  acid.Put32(0x2), acid.Put16(62), acid.Put16(0x8000), acid.Put32(0), acid.Put32(8), acid.Put16(4), acid.Put16(4);
  float tempo = 96.0f;
  acid.bytes.insert(acid.bytes.end(), reinterpret_cast<uint8_t*>(&tempo), reinterpret_cast<uint8_t*>(&tempo) + 4);
  std::vector<uint8_t> samples(size_t(frames) * 2, 0);

  Chunks body;
  body.Id("WAVE");
  body.Chunk("fmt ", fmt.bytes);
  body.Chunk("acid", acid.bytes);
  body.Chunk("data", samples);
  body.Chunk("cue ", cue.bytes);
  body.Chunk("LIST", adtl.bytes);
  body.Chunk("smpl", smpl.bytes);
  Chunks file;
  // The outer chunk is written last because its size covers the form type and all the chunks
  // inside.
  file.Chunk("RIFF", body.bytes);
  return file.bytes;
}

void WriteBytes(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  // An ASSERT needs a function returning void, and its failure leaves only this helper, not the
  // test that called it.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
}

class MarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The process id keeps test programs running at the same time from sharing a file.
    path = std::wstring(folder) + L"tavro_markers_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
  }
  void TearDown() override {
    // The list is emptied while the manager through which its files were opened is still in place.
    // The files are deleted last, as Windows refuses to delete one that is held open without
    // delete sharing.
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    manager_->Shutdown();
    manager_->Release();
    // The empty suffix stands for the WAV file itself; the other two are the side files a test may
    // have put beside it.
    for (const wchar_t* side : {L"", L".scc", L".xcc"}) DeleteFileW((path + side).c_str());
  }
  QZMEDIA* Open() {
    QZMEDIA* media = nullptr;
    int added = 0;
    // A failure is recorded but doesn't stop the test, so callers that need the media check it for
    // null.
    EXPECT_EQ(MediaList_GetGlobal()->FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    return media;
  }
  // The file with a marker and two regions ("Intro", "Verse", "Loop").
  QZMEDIA* OpenMarkedWav() {
    // At 48000 frames the file lasts one second, and the cue points and both regions lie inside
    // its samples.
    const auto bytes = MarkedWav(48000);
    WriteBytes(path, bytes.data(), bytes.size());
    return Open();
  }
  std::wstring path;

 private:
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
};

// Reads the marked file through each lookup a media offers: the list, the search by name, the
// region at a position, and the loop information.
TEST_F(MarkersTest, CueLabelAndSamplerChunksBecomeMarkersAndRegions) {
  QZMEDIA* media = OpenMarkedWav();
  ASSERT_NE(media, nullptr);
  MediaMarkerList list;
  ASSERT_EQ(media->ReadMediaMarkers(&list, FALSE), S_OK);
  ASSERT_EQ(list.size(), 3u);
  struct Expected {
    int64_t position, length;
    bool region;
    const wchar_t* name;
  } expected[] = {{Time(1000), 0, false, L"Intro"}, {Time(4800), Time(9600), true, L"Verse"},
                  {Time(20000), Time(10000), true, L"Loop"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].position, expected[i].position);
    EXPECT_EQ(list[i].length, expected[i].length);
    EXPECT_EQ(list[i].region, expected[i].region);
    EXPECT_EQ(list[i].name, expected[i].name);
    // Numbers start at 1 in list order and are shared by markers and regions.
    EXPECT_EQ(list[i].number, i + 1);
  }

  int64_t position = 0, length = 0;
  EXPECT_EQ(media->FindMarkerByName(L"Intro", &position, &length), S_OK);
  EXPECT_EQ(position, Time(1000));
  // A length of -1 tells a plain marker from a region.
  EXPECT_EQ(length, -1);
  EXPECT_EQ(media->FindMarkerByName(L"Verse", &position, &length), S_OK);
  EXPECT_EQ(length, Time(9600));
  EXPECT_EQ(media->FindMarkerByName(L"verse", &position, &length), S_FALSE);  // case-sensitive
  // A name that isn't found resets both results, so the values of the previous search don't
  // linger.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(length, -1);

  // The tolerance is five samples: three off finds the region, six off does not.
  wchar_t name[64];
  // At 48000 Hz five samples are about 1042 units of 100 ns; three samples are 625 and pass, six
  // are 1250 and don't.
  EXPECT_EQ(media->FindRegionName(Time(4800 + 3), Time(9600), name, 64, FALSE), S_OK);
  EXPECT_STREQ(name, L"Verse");
  wcscpy_s(name, L"untouched");
  EXPECT_EQ(media->FindRegionName(Time(4800 + 6), Time(9600), name, 64, FALSE), S_FALSE);
  EXPECT_STREQ(name, L"untouched");
  EXPECT_EQ(media->FindRegionName(Time(4800 + 6), Time(9600), name, 64, TRUE), S_OK);
  // With the last argument TRUE, a position that matches no region falls back to the file's name
  // without folder and extension.
  EXPECT_EQ(std::wstring(name), L"tavro_markers_" + std::to_wstring(GetCurrentProcessId()));

  QzLoopInfo info{};
  ASSERT_EQ(media->ReadLoopInfo(&info), S_OK);
  // The root note is the acid chunk's 62, not the sampler chunk's 60.
  EXPECT_EQ(info.rootNote, 62);
  EXPECT_EQ(info.beats, 8u);
  EXPECT_FLOAT_EQ(info.tempo, 96.0f);
  BOOL none = TRUE;
  EXPECT_EQ(media->GetLoopType(&none), kLoopTypeLoop);
  EXPECT_FALSE(none);
  // What the media's status and properties show of it: eight beats over one second.
  g_mediaSettings.loopOctaveBase = 0;
  // The tempo shown is computed, 8 * 60 / 1 = 480 BPM, and not the 96 stored in the file.
  EXPECT_EQ(MediaStream_GetLoopAwareAttributesText(media->FindStream(kMediaStreamAudio)),
            L"Loop, 8 beats at 480.0 BPM, Root note: D0, 48000 Hz, 16 Bit, Mono");
}

// A marker stream of the records (position in 100 ns, length, region, name).
IStream* MarkerStream(const std::vector<MediaMarkerEntry>& records) {
  IStream* stream = nullptr;
  // TRUE ties the memory to the stream, so the caller's Release frees both.
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  // The header carries the number of records, so it must agree with what the loop writes after it.
  const QzMarkerStreamHeader header{kQzMarkerStreamHeaderBytes, 1, static_cast<uint32_t>(records.size())};
  stream->Write(&header, sizeof(header), nullptr);
  for (const auto& r : records)
    QzMarkerStream_WriteRecord(stream, r.position, r.length, r.region, r.name.c_str(), static_cast<uint32_t>(r.name.size()));
  // The stream is returned positioned at its end, and the tests pass it on like that, so
  // Media_ReadMarkerStream finds the start itself.
  return stream;
}

// A window that shows one media's markers, edited and not yet saved.
class ShownMarkers final : public IMediaShownMarkers {
 public:
  BOOL ShownMarkersOf(const QZMEDIA* media, MediaMarkerList* list) override {
    // FALSE says this window doesn't show the media, and the file's markers are used. After TRUE
    // the list stands in for the file's even if it lacks some of them.
    if (media != shown) return FALSE;
    *list = markers;
    return TRUE;
  }
  const QZMEDIA* shown = nullptr;
  MediaMarkerList markers;
};

TEST_F(MarkersTest, TheMarkersAWindowShowsStandInForTheFilesWhileItShowsThem) {
  QZMEDIA* media = OpenMarkedWav();
  ASSERT_NE(media, nullptr);
  ShownMarkers window;
  window.shown = media;
  MediaMarkerEntry renamed;  // the file's "Verse", renamed in the window
  renamed.position = Time(4800);
  renamed.length = Time(9600);
  renamed.region = true;
  renamed.name = L"Chorus";
  MediaMarkerEntry added;
  added.position = Time(30000);
  added.name = L"Added";
  window.markers.push_back(renamed);
  window.markers.push_back(added);
  MediaServices_SetShownMarkers(&window);
  // Unregisters the window when the test ends, also when a failed ASSERT returns early. It is
  // declared after window and so destroyed before it, which keeps the global pointer from
  // outliving its target.
  struct Uninstall {
    ~Uninstall() { MediaServices_SetShownMarkers(nullptr); }
  } const uninstall;

  const struct {
    const char* what;
    const QZMEDIA* shown;
    const wchar_t* regionName;
    // The window has one region and one marker, 2 + 1 = 3 entries. The file has one marker and two
    // regions, 1 + 2 * 2 = 5.
    size_t tableEntries;  // a region takes two
  } cases[] = {
      {"shown: the window's markers", media, L"Chorus", 3},
      {"not shown: the file's", nullptr, L"Verse", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window.shown = c.shown;
    // The media keeps its table once built. Without dropping it, the second case could still be
    // answered from the markers of the first.
    media->DropMarkerTable();
    wchar_t name[64] = L"untouched";
    EXPECT_EQ(media->FindRegionName(Time(4800 + 3), Time(9600), name, 64, FALSE), S_OK);
    EXPECT_STREQ(name, c.regionName);
    const MediaMarkerTable* table = media->GetMarkerTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size(), c.tableEntries);
  }
  // A region the file has and the window no longer shows names nothing.
  window.shown = media;
  // Only "Added" is left in the window. The lookup below asks for the file's "Loop" at its exact
  // place, so a match would mean that the file's markers had leaked through.
  window.markers.erase(window.markers.begin());
  wchar_t name[64] = L"untouched";
  EXPECT_EQ(media->FindRegionName(Time(20000), Time(10000), name, 64, FALSE), S_FALSE);
  EXPECT_STREQ(name, L"untouched");
  media->DropMarkerTable();
}

// Takes Media_ReadMarkerStream through its options one by one: numbering, keeping or dropping
// markers, a range with mirroring and a copy, and rounding to frames.
TEST(MarkerStreamTest, NumbersRangesMirrorsAndCopies) {
  // More than a hundred records, because numbers stop there: the hundredth marker gets 100 and the
  // next gets 0.
  std::vector<MediaMarkerEntry> records(120);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].position = int64_t(i) * 1000;
    records[i].name = L"m" + std::to_wstring(i);
  }
  IStream* stream = MarkerStream(records);
  MediaMarkerList list;
  ASSERT_EQ(Media_ReadMarkerStream(stream, &list, nullptr, TRUE, 0, 0, nullptr, nullptr, nullptr, FALSE), S_OK);
  ASSERT_EQ(list.size(), 120u);
  EXPECT_EQ(list[0].number, 1u);
  EXPECT_EQ(list[99].number, 100u);
  EXPECT_EQ(list[100].number, 0u);
  list.clear();
  // Reads the same stream a second time, which works without rewinding it in between.
  EXPECT_EQ(Media_ReadMarkerStream(stream, &list, nullptr, FALSE, 0, 0, nullptr, nullptr, nullptr, FALSE), S_OK);
  EXPECT_TRUE(list.empty());  // markers only: none kept without keepMarkers
  stream->Release();

  // A range of regions, mirrored and moved, copied behind a header that counts what was kept.
  std::vector<MediaMarkerEntry> regions(4);
  const int64_t starts[] = {0, 100, 200, 290};
  for (int i = 0; i < 4; ++i) {
    regions[i].position = starts[i];
    regions[i].length = 20;
    regions[i].region = true;
    regions[i].name = L"r" + std::to_wstring(i);
  }
  stream = MarkerStream(regions);
  IStream* copy = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &copy);
  // The range runs from 50 to 300. The regions at 100 and 200 lie wholly inside; the last one ends
  // at 290 + 20 = 310 and is dropped.
  const int64_t rangeStart = 50, rangeLength = 250, offset = 1000;
  list.clear();
  ASSERT_EQ(Media_ReadMarkerStream(stream, &list, copy, FALSE, 0, 0, &rangeStart, &rangeLength, &offset, TRUE), S_OK);
  ASSERT_EQ(list.size(), 2u);  // 0 starts before, 290 ends after the range
  // Mirroring swaps a region's ends, so its old end gives the new start: 1000 - (100 + 20) = 880.
  // The list keeps the stream's order, which leaves the positions descending.
  EXPECT_EQ(list[0].position, 1000 - 120);
  EXPECT_EQ(list[1].position, 1000 - 220);
  MediaMarkerList copied;
  // Reading the copy back proves that its header counts two records and not the four of the
  // source.
  ASSERT_EQ(Media_ReadMarkerStream(copy, &copied, nullptr, TRUE, 0, 0, nullptr, nullptr, nullptr, FALSE), S_OK);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[1].name, L"r2");
  copy->Release();
  stream->Release();

  // Rounding to frames within the tolerance only.
  std::vector<MediaMarkerEntry> offFrame(2);
  offFrame[0].position = 333667 + 100;  // 100 units off frame 1 at 29.97
  offFrame[1].position = 333667 + 5000;
  stream = MarkerStream(offFrame);
  list.clear();
  // The tolerance of 1000 units is 0.1 ms. The first marker is 100 units off and snaps to the
  // frame; the second is 5000 off and stays where it is.
  ASSERT_EQ(Media_ReadMarkerStream(stream, &list, nullptr, TRUE, 30000.0 / 1001, 1000, nullptr, nullptr, nullptr, FALSE), S_OK);
  EXPECT_EQ(list[0].position, 333667);
  EXPECT_EQ(list[1].position, 333667 + 5000);
  stream->Release();
}

TEST(MarkerStreamTest, DamagedStreamsGiveErrorsNotCrashes) {
  std::vector<MediaMarkerEntry> records(6);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].position = int64_t(i) * 500;
    records[i].length = i % 2 ? 100 : 0;
    records[i].region = i % 2;
    records[i].name = L"name" + std::to_wstring(i);
  }
  IStream* good = MarkerStream(records);
  STATSTG stat{};
  // STATFLAG_NONAME leaves the name out, which the caller would otherwise have to free.
  good->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  const LARGE_INTEGER zero{};
  good->Seek(zero, STREAM_SEEK_SET, nullptr);
  good->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  good->Release();
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    auto bad = bytes;
    // Every fourth seed cuts the stream to a random shorter length, possibly to nothing. The
    // others overwrite four random bytes, which can hit the header and its count as well as the
    // records.
    if (seed % 4 == 0) bad.resize(random() % bad.size());
    else
      for (int i = 0; i < 4; ++i) bad[random() % bad.size()] = static_cast<uint8_t>(random());
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    stream->Write(bad.data(), static_cast<ULONG>(bad.size()), nullptr);
    MediaMarkerList list;
    const HRESULT hr = Media_ReadMarkerStream(stream, &list, nullptr, TRUE, 25.0, 1000, nullptr, nullptr, nullptr, FALSE);
    EXPECT_TRUE(hr == S_OK || FAILED(hr)) << "seed " << seed;
    // However large a damaged count is, the list can't exceed the six records that were written.
    EXPECT_LE(list.size(), records.size()) << "seed " << seed;
    stream->Release();
  }
}

// Entries at the same position are merged, apart from a region's end, which keeps an entry of its
// own ahead of them.
TEST(MarkerTableTest, SortsAndMergesByPosition) {
  MediaMarkerList list;
  auto add = [&](int64_t position, int64_t length, bool region, const wchar_t* name, const wchar_t* comment = L"") {
    MediaMarkerEntry e;
    e.position = position;
    e.length = length;
    e.region = region;
    e.name = name;
    e.comment = comment;
    list.push_back(e);
  };
  // B is added before A so that the joined name shows list order rather than alphabetical order.
  add(500, 0, false, L"B");
  add(500, 0, false, L"A");
  add(100, 400, true, L"R");   // ends at 500
  add(500, 100, true, L"S");   // starts at 500
  add(900, 0, false, L"cap", L"608CC1:text");
  bool named = false;
  const MediaMarkerTable table = MediaMarkerTable_Build(list, &named);
  EXPECT_TRUE(named);
  struct Row {
    int64_t position;
    int32_t kind;
    const wchar_t* name;
  } rows[] = {{100, kMarkerTableRegionStart, L"R"}, {500, kMarkerTableRegionEnd, L"R"},
              {500, kMarkerTableRegionStart, L"B, A, S"}, {600, kMarkerTableRegionEnd, L"S"},
              {900, kMarkerTableMarker, L"608CC1:text"}};
  // At 500 the end of R comes first, then B, A and the start of S share one entry of the region
  // start kind. The caption at 900 is named by its comment instead of its name.
  ASSERT_EQ(table.size(), std::size(rows));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].position, rows[i].position) << i;
    EXPECT_EQ(table[i].kind, rows[i].kind) << i;
    EXPECT_STREQ(table[i].name, rows[i].name) << i;
  }
  MediaMarkerList two;
  // Two markers without a region between them also join into one entry.
  two.push_back(list[0]);
  two.push_back(list[1]);
  const MediaMarkerTable joined = MediaMarkerTable_Build(two, &named);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_STREQ(joined[0].name, L"B, A");
}

// Two captions, sent from one second and from four seconds, with a line between them at three
// seconds that adds no marker.
const char kPopOn[] =
    "Scenarist_SCC V1.0\r\n\r\n"
    "00:00:01:00\t9420 9420 94ae 94ae 9452 9452 c8e5 ecec efa1 942f 942f\r\n\r\n"
    "00:00:03:00\t942c 942c\r\n\r\n"
    "00:00:04:00\t9420 9420 94ae 94ae 9452 9452 d7ef f2ec 6480 942f 942f\r\n";

TEST_F(MarkersTest, CaptionSideFilesBecomeCaptionMarkers) {
  const auto bytes = MarkedWav(4800);
  WriteBytes(path, bytes.data(), bytes.size());
  // The side file's name is the media's full name with the suffix added, extension included. The
  // size leaves out the string's terminating zero.
  WriteBytes(path + L".scc", kPopOn, sizeof(kPopOn) - 1);
  QZMEDIA* media = Open();
  MediaMarkerList list;
  EXPECT_EQ(media->ReadCaptions(&list, 29.97), S_OK);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, L"Hello!");
  EXPECT_EQ(list[0].comment, L"608CC1:{RCL}{ENM}{R14In04Wh}Hello!{EOC}");
  // Each shows the frame after its pairs are sent (11 pairs from frame 30, and from frame 120).
  EXPECT_EQ(list[0].position, FrameToTime(30 + 11 + 1, 29.97));
  EXPECT_EQ(list[1].name, L"World");
  // The time code counts 30 frames to the second even at 29.97, so four seconds is frame 120 and
  // the caption appears at frame 132.
  EXPECT_EQ(list[1].position, FrameToTime(120 + 11 + 1, 29.97));

  // With captions in the ".xcc" file the ".scc" file is not read.
  const char other[] = "Scenarist_SCC V1.0\r\n\r\n00:00:02:00\t9420 9420 9452 9452 cfeb 942f 942f\r\n";
  // The ".scc" file is still there with its two captions, so finding just one shows that the two
  // files aren't combined.
  WriteBytes(path + L".xcc", other, sizeof(other) - 1);
  list.clear();
  EXPECT_EQ(media->ReadCaptions(&list, 29.97), S_OK);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, L"Ok");

  // The marker table holds the markers, regions and captions.
  EXPECT_TRUE(media->HasNamedMarkers());
  const MediaMarkerTable* table = media->GetMarkerTable();
  ASSERT_NE(table, nullptr);
  EXPECT_GE(table->size(), 4u);
}

// Makes random edits to a good side file and accepts either a known error with no markers or
// markers that are complete.
TEST_F(MarkersTest, DamagedCaptionSideFilesGiveNoMarkersOrWholeOnes) {
  const std::string good = kPopOn;
  const std::wstring side = path + L".scc";
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    std::string bad = good;
    // Each seed makes one to six edits, and each edit replaces a character, removes up to eight or
    // inserts up to five.
    const int edits = 1 + random() % 6;
    for (int i = 0; i < edits; ++i) {
      const size_t at = random() % bad.size();
      switch (random() % 3) {
        case 0: bad[at] = static_cast<char>(random()); break;
        case 1: bad.erase(at, 1 + random() % 8); break;
        default: bad.insert(at, 1 + random() % 5, static_cast<char>(random())); break;
      }
      // Erasing may leave nothing, and the next round would then take a remainder by zero.
      if (bad.empty()) break;
    }
    WriteBytes(side, bad.data(), bad.size());
    MediaMarkerList list;
    // Called with the path alone, so no WAV file has to exist for this test.
    const HRESULT hr = Media_ReadCaptionFiles(path.c_str(), 29.97, &list);
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE || hr == E_FAIL || hr == QZ_E_CAPTIONTOOLONG ||
                hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA))
        << "seed " << seed << " hr 0x" << std::hex << hr;
    // A failure must not leave the captions parsed before the damage in the list.
    if (FAILED(hr)) EXPECT_TRUE(list.empty()) << "seed " << seed;
    for (const MediaMarkerEntry& e : list) {
      EXPECT_GE(e.position, 0) << "seed " << seed;
      EXPECT_FALSE(e.name.empty()) << "seed " << seed;
      EXPECT_EQ(e.comment.rfind(L"608CC", 0), 0u) << "seed " << seed;
    }
  }
  DeleteFileW(side.c_str());
}

TEST_F(MarkersTest, DamagedMarkerChunksNeverCrashTheReader) {
  const auto good = MarkedWav(4800);
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    std::mt19937 random(seed);
    // The first 36 bytes stay as they are: 12 for the RIFF header and form type, 8 + 16 for the
    // format chunk. The damage therefore starts at the acid chunk.
    auto bad = good;
    // Flip bytes among the chunks after the format (the loop, cue, label and sampler chunks).
    for (int i = 0; i < 6; ++i) bad[36 + random() % (bad.size() - 36)] = static_cast<uint8_t>(random());
    WriteBytes(path, bad.data(), bad.size());
    QZMEDIA* media = nullptr;
    int added = 0;
    const HRESULT hr = MediaList_GetGlobal()->FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0);
    // The damage may keep the file from opening at all; only a media that did open is read
    // further.
    if (SUCCEEDED(hr) && media) {
      MediaMarkerList list;
      const HRESULT read = media->ReadMediaMarkers(&list, TRUE);
      EXPECT_TRUE(SUCCEEDED(read) || FAILED(read)) << "seed " << seed;
      // The file defines three cue points, and damage to their chunks must not produce more
      // markers than that.
      EXPECT_LE(list.size(), 3u) << "seed " << seed;
      QzLoopInfo info{};
      media->ReadLoopInfo(&info);
    }
    // Each round writes new bytes under the same path. Emptying the list makes the next
    // FindOrCreate open them instead of finding the previous round's media.
    MediaList_GetGlobal()->Clear();
  }
}

}  // namespace
