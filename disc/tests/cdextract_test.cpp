// CD extraction on an image recorder's disc: the cue sheet read back, the
// disc's table of contents and identifier, the track files (".cda"), the
// rip of a track into a WAV file of the disc's samples, the names of the
// files and the extraction command with its dialog answered.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "disc/cdextract.h"
#include "disc/discprogram.h"
#include "disc/disccommands.h"
#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/cdtoc.h"
#include "disc/drivelib/cuesheet.h"
#include "disc/drivelib/daex.h"
#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/discanswers.h"
#include "disc/drivelib/imagerecorder.h"
#include "disc/tests/imagedisc.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/discresults.h"
#include "model/core/cdlayout.h"
#include "model/core/folderpaths.h"

namespace {

using disctest::Exists;
using disctest::FreshFolder;
using disctest::RampReader;
using disctest::ReadAll;

constexpr int64_t kSecond = 10000000;
// The first sample byte of a ripped WAV: 12 bytes of RIFF and WAVE, 24 of the "fmt " chunk with
// its header, and 8 of the "data" chunk's header. The rip tests compare from this offset, so an
// extra chunk written before the samples would break them.
constexpr size_t kWavHeaderBytes = 44;

// ---- cue sheets read back ----

struct CueCase {
  const char* name;
  std::vector<CueTrack> tracks;
};

// Builds a track from sector numbers at 75 to the second. A pregap of -1 means the track has none,
// as with a track starting at sector 0, while 0 is a real pregap at the disc's first sector. The
// index sectors are the points after the track's start, so {300, 420} are index 2 and index 3.
CueTrack Track(int number, int64_t pregap, int64_t start, std::vector<int64_t> indices = {}, const wchar_t* title = L"") {
  CueTrack t;
  t.number = number;
  t.pregapSector = pregap;
  t.startSector = start;
  t.indexSectors = std::move(indices);
  t.title = title;
  return t;
}

// Each list goes through cue text and back, where sectors turn into minutes, seconds and frames:
// 420 is 5 s and 45 frames, 650 is 8 s and 50 frames. The last list is also the starting sheet of
// the mutation test, which picks it by position, so a case inserted ahead of it changes what that
// test mutates.
const CueCase kCueCases[] = {
    {"one track from the start", {Track(1, -1, 0)}},
    {"pregap and index points", {Track(1, 0, 150, {300, 420}, L"Intro"), Track(2, -1, 450)}},
    {"gaps between tracks, numbering from 5", {Track(5, 0, 150), Track(6, 500, 650, {700}), Track(7, 900, 1000)}},
};

TEST(CueSheetRead, WhatTheWriterWritesReadsBack) {
  for (const CueCase& c : kCueCases) {
    std::vector<CueTrack> back;
    ASSERT_EQ(CueSheet_Parse(CueSheet_Text(L"disc.bin", L"", c.tracks), &back), S_OK) << c.name;
    // A fatal check, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(back.size(), c.tracks.size()) << c.name;
    for (size_t i = 0; i < back.size(); ++i) {
      EXPECT_EQ(back[i].number, c.tracks[i].number) << c.name;
      EXPECT_EQ(back[i].pregapSector, c.tracks[i].pregapSector) << c.name;
      EXPECT_EQ(back[i].startSector, c.tracks[i].startSector) << c.name;
      EXPECT_EQ(back[i].indexSectors, c.tracks[i].indexSectors) << c.name;
      EXPECT_EQ(back[i].title, c.tracks[i].title) << c.name;
    }
  }
}

TEST(CueSheetRead, SheetsThatDescribeNoDiscAreRefused) {
  // The two long lines without a note break the order of the tracks: one numbers them 02 and then
  // 01, the other starts track 1 at 4 s and track 2 at 2 s. The limits are tried at the first
  // value out of range, 60 for seconds and 75 for frames.
  const char* const kBad[] = {
      "",
      "FILE \"disc.bin\" BINARY\r\n",
      "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n",                                       // no FILE
      "FILE \"a\" BINARY\r\n  TRACK 01 AUDIO\r\n",                                               // no INDEX 01
      "FILE \"a\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:60:00\r\n",                      // 60 seconds
      "FILE \"a\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:75\r\n",                      // 75 frames
      "FILE \"a\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n",                 // data track
      "FILE \"a\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:04:00\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:08:00\r\n",
      "FILE \"a\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:04:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n",
      "FILE \"a\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\nFILE \"b\" BINARY\r\n",  // two files
      "FILE \"a\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:02:00\r\n    INDEX 03 00:04:00\r\n",  // index 2 missing
  };
  for (const char* text : kBad) {
    // The list starts with one element, so finding it empty afterwards proves that a refused sheet
    // clears the caller's list and doesn't just leave it untouched.
    std::vector<CueTrack> tracks(1);
    EXPECT_EQ(CueSheet_Parse(text, &tracks), QZ_E_DISC_BADIMAGE) << text;
    EXPECT_TRUE(tracks.empty()) << text;
  }
}

// Bytes of a written sheet changed at random: the reader refuses the sheet
// or gives tracks in order, each starting after the one before.
TEST(CueSheetRead, MutatedSheetsReadAsOrderedTracksOrNotAtAll) {
  const std::string sheet = CueSheet_Text(L"disc.bin", L"", kCueCases[2].tracks);
  // Fixed seeds make a failure repeatable: the C++ standard defines the output of mt19937 exactly,
  // and the values are reduced with a plain remainder, not with a library distribution whose
  // results may differ. The seed and round in a failure message are enough to find the text again.
  const unsigned kSeeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
  for (unsigned seed : kSeeds) {
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
      std::string text = sheet;
      const int changes = 1 + int(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const size_t at = random() % text.size();
        switch (random() % 3) {
          case 0: text[at] = static_cast<char>(random() % 256); break;
          // The position is inside the text, and erase stops at the end when fewer than the 1 to 8
          // characters asked for are left.
          case 1: text.erase(at, 1 + random() % 8); break;
          // The literal has 15 characters, so a remainder of 15 picks its terminating zero. The
          // inserted character is thus a digit, a separator, a quote, a line break character or a
          // zero byte in the middle of the text.
          default: text.insert(at, 1, "0123456789: \r\n\""[random() % 16]); break;
        }
        // Keeps the next round's remainder by text.size() from dividing by zero.
        if (text.empty()) text = " ";
      }
      std::vector<CueTrack> tracks;
      const HRESULT hr = CueSheet_Parse(text, &tracks);
      ASSERT_TRUE(hr == S_OK || hr == QZ_E_DISC_BADIMAGE) << "seed " << seed << " round " << round;
      // Either result is right for a mutated sheet, since a changed digit can still give a valid
      // one. Only an accepted sheet has to meet the checks below: at least one track, with numbers
      // and start sectors strictly rising.
      if (hr != S_OK) continue;
      ASSERT_FALSE(tracks.empty()) << "seed " << seed;
      for (size_t t = 1; t < tracks.size(); ++t) {
        ASSERT_GT(tracks[t].number, tracks[t - 1].number) << "seed " << seed << " round " << round;
        ASSERT_GT(tracks[t].startSector, tracks[t - 1].startSector) << "seed " << seed << " round " << round;
      }
    }
  }
}

// ---- the table of contents ----

TEST(CdToc, TrackLengthsEndAtTheNextPregapAndTheIdentifierFollowsTheStarts) {
  CdToc toc;
  // 825 is the sector where the disc ends, 11 s in. It closes the last track: 825 - 450 = 375
  // sectors. A track with a follower ends at the follower's pregap when there is one, so the 50
  // sectors from 400 to 450 belong to neither length.
  ASSERT_EQ(CdToc_FromCue({Track(1, 0, 150, {300}), Track(2, 400, 450)}, 825, &toc), S_OK);
  ASSERT_EQ(toc.tracks.size(), 2u);
  EXPECT_EQ(toc.tracks[0].sectors, 250);  // 150 to the second track's pregap at 400
  EXPECT_EQ(toc.tracks[0].indexSectors, (std::vector<int64_t>{300}));
  EXPECT_EQ(toc.tracks[1].sectors, 375);
  // Starts at 4 s and 8 s with the lead-in (digit sums 4 + 8), 13 s - 4 s long, two tracks.
  EXPECT_EQ(toc.discId, 0x0C000902u);
  EXPECT_EQ(CdToc_FromCue({Track(1, -1, 900)}, 825, &toc), QZ_E_DISC_BADIMAGE) << "a track past the disc's end";
}

// ---- track files ----

TEST(CdaFile, TheBytesOfATrackFile) {
  CdaTrackFile track;
  track.track = 2;
  track.discId = 0x0C000902;
  track.startSector = 450;
  track.sectors = 375;
  const std::vector<uint8_t> bytes = CdaFile_Bytes(track);
  // All numbers are little-endian. After the 24-byte chunk size come version 1, track 2, the disc
  // identifier, the start (0x1C2 = 450) and the length (0x177 = 375). The last eight bytes repeat
  // start and length as frame, second, minute and a zero. The repeated start includes the
  // two-second lead-in: 450 + 150 = 600 sectors, or 8 s, while the length is a plain 5 s.
  const uint8_t kExpected[kCdaFileBytes] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'C', 'D', 'D', 'A', 'f', 'm', 't', ' ',
                                            24, 0, 0, 0, 1, 0, 2, 0, 0x02, 0x09, 0x00, 0x0C, 0xC2, 0x01, 0, 0,
                                            0x77, 0x01, 0, 0, 0, 8, 0, 0, 0, 5, 0, 0};
  ASSERT_EQ(bytes.size(), kCdaFileBytes);
  EXPECT_EQ(std::memcmp(bytes.data(), kExpected, kCdaFileBytes), 0);
  CdaTrackFile back;
  ASSERT_EQ(CdaFile_Parse(bytes.data(), bytes.size(), &back), S_OK);
  EXPECT_EQ(back.track, 2);
  EXPECT_EQ(back.discId, 0x0C000902u);
  EXPECT_EQ(back.startSector, 450u);
  EXPECT_EQ(back.sectors, 375u);
  // The extension matches in any case, but it has to be the last one of the path.
  EXPECT_TRUE(CdaFile_IsTrackPath(L"D:\\Track02.CDA"));
  EXPECT_FALSE(CdaFile_IsTrackPath(L"D:\\Track02.cda.wav"));
}

TEST(CdaFile, MutatedTrackFilesAreRefusedOrNameATrack) {
  CdaTrackFile track;
  track.track = 7;
  track.discId = 0x12345678;
  track.startSector = 1000;
  track.sectors = 300;
  const std::vector<uint8_t> good = CdaFile_Bytes(track);
  const unsigned kSeeds[] = {11, 22, 33, 44, 55};
  for (unsigned seed : kSeeds) {
    std::mt19937 random(seed);
    for (int round = 0; round < 500; ++round) {
      std::vector<uint8_t> bytes = good;
      // The new value can equal the old one, and a change in some fields still leaves a valid
      // file, so S_OK is as acceptable here as a refusal.
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
      // One round in four also cuts the file short, at times to no bytes at all. The parser then
      // gets a size of 0 with a data pointer that may be null.
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
      CdaTrackFile out;
      const HRESULT hr = CdaFile_Parse(bytes.data(), bytes.size(), &out);
      ASSERT_TRUE(hr == S_OK || hr == QZ_E_DISC_BADIMAGE) << "seed " << seed;
      if (hr == S_OK) {
        ASSERT_GE(out.track, 1) << "seed " << seed;
        ASSERT_LE(out.track, 99) << "seed " << seed;
        ASSERT_GT(out.sectors, 0u) << "seed " << seed;
      }
    }
  }
}

// ---- a disc burned on an image recorder, then read ----

// Three tracks at 2, 6 and 8 s of a 12-second ramp, burned on a fresh
// recorder that the programs' recorder list names.
class ExtractFromImage : public ::testing::Test {
 protected:
  // Burns the disc from a marker list, reads its table of contents into toc_ and saves the
  // preferences for TearDown. The tests find the disc in two ways, by folder_ directly or through
  // the environment variable set here. A failed fatal check in SetUp keeps the test's body from
  // running.
  void SetUp() override {
    folder_ = FreshFolder(L"extract");
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", folder_.c_str());
    // In sectors the tracks start at 150, 450 and 600 and last 300, 150 and 300. They follow each
    // other without a gap, and the last one ends with the ramp at sector 900.
    const int64_t at[] = {2, 6, 8}, length[] = {4, 2, 4};
    for (int i = 0; i < 3; ++i) {
      // One unit past the boundary, the same place where the layout's sector check puts a marker
      // it moves. The position still converts to the boundary's own sample.
      markers_[i].position = at[i] * kSecond + 1;
      markers_[i].length = length[i] * kSecond;
      markers_[i].flags = QZMARKER_F_REGION;
      pointers_[i] = &markers_[i];
    }
    // An index point 1 s into the first track.
    markers_[3].position = 3 * kSecond + 1;
    // The tag and the flag in the extra data together mark this entry as an index point. Unlike
    // the tracks, it has no region flag and no length.
    markers_[3].tag = QZMARKER_TAG_CDTRACK;
    indexExtra_.flags = kCdDataIndexMarker;
    markers_[3].extra = &indexExtra_;
    pointers_[3] = &markers_[3];
    // The two swaps put the list in time order. The pointers start as markers 0, 1, 2, 3, become
    // 0, 3, 2, 1 and end as 0, 3, 1, 2, which is 2, 3, 6 and 8 s. The index point then directly
    // follows the track it lies in.
    std::swap(pointers_[1], pointers_[3]);
    std::swap(pointers_[2], pointers_[3]);
    list_ = tQZLIST{4, static_cast<int32_t>(sizeof(_qzmarker*)), pointers_};
    QzDaoxBurn block;
    block.reader = &reader_;
    block.tracks = &list_;
    // The second track lasts 2 s, under the Red Book's minimum of four seconds for a track, and
    // this burn runs with the strict flag off.
    block.strictRedBook = 0;
    ASSERT_EQ(DaoxBurn_Run(&block, folder_, nullptr), S_OK);
    ASSERT_EQ(ImageRecorder_ReadToc(folder_, &toc_), S_OK);
    saved_ = g_appPrefs;
  }
  // Puts back the global preferences, which several tests overwrite, and removes the variable from
  // the process, so that later tests don't see this recorder.
  void TearDown() override {
    g_appPrefs = saved_;
    SetEnvironmentVariableW(L"TAVRO_IMAGE_RECORDER", nullptr);
  }
  std::wstring folder_;
  // Twelve seconds of 44.1 kHz sound, exactly the end of the last track.
  RampReader reader_{12 * 44100};
  _qzmarker markers_[4] = {};
  QZCDTRACKEXTRA indexExtra_{};
  // The list handed to the burn points into this array, and the array into markers_. The fixture
  // owns them all, so the list stays usable as long as the test object lives.
  _qzmarker* pointers_[4] = {};
  tQZLIST list_{};
  CdToc toc_;
  AppPrefs saved_;
};

TEST_F(ExtractFromImage, TheDiscReadsAsItsLayoutWithTrackFiles) {
  ASSERT_EQ(toc_.tracks.size(), 3u);
  EXPECT_EQ(toc_.tracks[0].startSector, 150);
  EXPECT_EQ(toc_.tracks[0].sectors, 300);
  // The marker 3 s into the program comes back as sector 3 * 75 = 225, counted from the start of
  // the disc and not from its track.
  EXPECT_EQ(toc_.tracks[0].indexSectors, (std::vector<int64_t>{225}));
  EXPECT_EQ(toc_.tracks[1].startSector, 450);
  EXPECT_EQ(toc_.tracks[1].sectors, 150);
  EXPECT_EQ(toc_.tracks[2].sectors, 300);
  EXPECT_EQ(toc_.leadOutSector, 900);
  for (int n = 1; n <= 3; ++n) {
    CdaTrackFile file;
    const std::wstring path = folder_ + L"\\Track0" + std::to_wstring(n) + L".cda";
    ASSERT_EQ(CdaFile_Read(path.c_str(), &file), S_OK) << n;
    EXPECT_EQ(file.track, n);
    EXPECT_EQ(file.discId, toc_.discId);
    EXPECT_EQ(int64_t(file.sectors), toc_.tracks[size_t(n - 1)].sectors);
  }
  // A blank disc has no contents and no track files.
  ImageRecorderState state = ImageRecorder_ReadState(folder_);
  // The state just read goes back with only this flag changed, and the flag is enough for the
  // recorder to report no medium.
  state.blank = true;
  ASSERT_EQ(ImageRecorder_WriteState(folder_, state), S_OK);
  CdToc none;
  EXPECT_EQ(ImageRecorder_ReadToc(folder_, &none), kDiscE_NoMedium);
}

TEST_F(ExtractFromImage, ARipHoldsTheTracksSamplesTagsAndRegions) {
  QzDaexItem item;
  // The item is made from the track file alone. Its disc identifier leads to the drive, which is
  // found through the recorder list that SetUp points at the folder.
  ASSERT_EQ(QzDAEX_InitItemFromCDAFile(&item, (folder_ + L"\\Track01.cda").c_str()), S_OK);
  EXPECT_EQ(item.track, 1);
  item.flags = kDaexItemWriteRegions;
  QzDAEX_SetSumyItem(&item, kTagTitle, L"Opening");
  QzDAEX_SetSumyItem(&item, kTagTrack, L"01");
  const std::wstring wav = folder_ + L"\\one.wav";
  // Removes any earlier file, so what is read below can only come from this rip.
  DeleteFileW(wav.c_str());
  ASSERT_EQ(QzDAEX_RipItemToWav(nullptr, &item, wav.c_str()), S_OK);
  const std::string file = ReadAll(wav), bin = ReadAll(ImageRecorder_DiscFile(folder_, kImageRecorderBin));
  const size_t data = size_t(300 * kCdBytesPerSector);
  // Fatal, because compare and substr below throw when their start lies past the end of the
  // string.
  ASSERT_GT(file.size(), kWavHeaderBytes + data);
  EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
  EXPECT_EQ(file.compare(8, 8, "WAVEfmt "), 0);
  // The image begins at sector 0 of the disc, with the first track's pregap included. A track's
  // samples therefore lie at its start sector times the sector size, here 150 * 2352 = 352800
  // bytes in.
  EXPECT_TRUE(file.compare(kWavHeaderBytes, data, bin, size_t(150 * kCdBytesPerSector), data) == 0)
      << "the track's samples as the image holds them";
  // Tags and regions are written after the samples, so the text is looked for only there, and
  // sample bytes that happen to match can't satisfy the checks.
  const std::string tail = file.substr(kWavHeaderBytes + data);
  EXPECT_NE(tail.find("INFO"), std::string::npos);
  EXPECT_NE(tail.find("Opening"), std::string::npos);
  EXPECT_NE(tail.find("cue "), std::string::npos) << "the index point as a region";
  // Index 01 is the start of the track itself, so the first marker inside it is number 2.
  EXPECT_NE(tail.find("Index 02"), std::string::npos);
  EXPECT_FALSE(Exists(wav + L".ripping~"));
  // Without the image the rip fails and leaves no file.
  DeleteFileW(wav.c_str());
  item.drive = folder_ + L"\\gone";
  EXPECT_TRUE(FAILED(QzDAEX_RipItemToWav(nullptr, &item, wav.c_str())));
  EXPECT_FALSE(Exists(wav));
  EXPECT_FALSE(Exists(wav + L".ripping~"));
}

TEST_F(ExtractFromImage, ATrackFileOfAnotherDiscFindsNoDrive) {
  CdaTrackFile other;
  other.track = 1;
  // Flipping one bit is certain to give a different identifier. Start and length equal those of
  // the real first track, so only the identifier can tell the two discs apart.
  other.discId = toc_.discId ^ 1;
  other.startSector = 150;
  other.sectors = 300;
  const std::vector<uint8_t> bytes = CdaFile_Bytes(other);
  const std::wstring path = folder_ + L"\\other.cda";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  // The file was opened without sharing, so it must be closed before the next call can open it.
  CloseHandle(f);
  QzDaexItem item;
  EXPECT_EQ(QzDAEX_InitItemFromCDAFile(&item, path.c_str()), kDiscE_NoMedium);
  DeleteFileW(path.c_str());
}

TEST_F(ExtractFromImage, AutomaticNamesTakeTheTitleAndAvoidExistingFiles) {
  QzDaexItem item;
  item.track = 3;
  wchar_t name[MAX_PATH];
  ASSERT_EQ(QzDAEX_AutoName(name, MAX_PATH, &item, folder_.c_str(), L".wav", 6), S_OK);
  // Without a title the name is "Track" and the number in two digits. With one, the number comes
  // first and the title follows.
  EXPECT_EQ(std::wstring(name), folder_ + L"\\Track 03.wav");
  QzDAEX_SetSumyItem(&item, kTagTitle, L"Bells: a/b?");
  ASSERT_EQ(QzDAEX_AutoName(name, MAX_PATH, &item, (folder_ + L"\\").c_str(), L".wav", 6), S_OK);
  // Characters that a file name can't hold become spaces: the colon gives a second space before
  // "a", the slash one between "a" and "b", and the space left by the question mark is dropped
  // from the end. The trailing backslash on the folder makes no difference.
  EXPECT_EQ(std::wstring(name), folder_ + L"\\03 Bells  a b.wav");
  // An empty file is enough to take the name, and the next call then puts " (2)" before the
  // extension.
  HANDLE f = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  wchar_t second[MAX_PATH];
  ASSERT_EQ(QzDAEX_AutoName(second, MAX_PATH, &item, folder_.c_str(), L".wav", 6), S_OK);
  EXPECT_EQ(std::wstring(second), folder_ + L"\\03 Bells  a b (2).wav");
  DeleteFileW(name);
}

// An extraction folder nobody chose (a new user's empty preference) is the
// kind's place in the documents folder, made when missing.
TEST_F(ExtractFromImage, AnUnchosenExtractionFolderIsOneInTheDocumentsFolder) {
  g_appPrefs.useProjectFolderPrefs = 1;
  g_appPrefs.folders.cdExtractPath[0] = 0;
  lstrcpynW(g_appPrefs.folders.defaultFolder, (folder_ + L"\\documents").c_str(), MAX_PATH);
  // Names the file without a dialog, so the call can run unattended and without a window.
  g_appPrefs.disc.extractNoFileDialog = 1;
  QzDaexItem item;
  item.track = 4;
  wchar_t path[MAX_PATH];
  ASSERT_EQ(AudioCd_NameTrackFile(nullptr, nullptr, &item, path, MAX_PATH), S_OK);
  const std::wstring named = path;
  // With a start of 0, rfind can match only at the front, which makes this a test for a prefix.
  EXPECT_EQ(named.rfind(folder_ + L"\\documents\\", 0), 0u) << std::string(named.begin(), named.end());
  // "\Track 04.wav" is 13 characters long. Cutting them off leaves the folder, whose own name
  // below "documents" the test leaves open.
  EXPECT_EQ(named.substr(named.size() - 13), L"\\Track 04.wav");
  const std::wstring made = named.substr(0, named.size() - 13);
  EXPECT_NE(GetFileAttributesW(made.c_str()), INVALID_FILE_ATTRIBUTES) << "the folder is made";
}

// The last two cases differ in where the dot is: "song" has no extension, and the dot in
// "my.music" belongs to the folder and must not be cut. An extension that is already right keeps
// its capitals.
TEST(CdExtractNames, TheChosenNameAlwaysEndsInWav) {
  const struct {
    const wchar_t* typed;
    const wchar_t* kept;
  } kCases[] = {
      {L"C:\\music\\song.mp3", L"C:\\music\\song.wav"},
      {L"C:\\music\\song.WAV", L"C:\\music\\song.WAV"},
      {L"C:\\music\\song", L"C:\\music\\song.wav"},
      {L"C:\\my.music\\song", L"C:\\my.music\\song.wav"},
  };
  for (const auto& c : kCases) {
    wchar_t path[MAX_PATH];
    lstrcpynW(path, c.typed, MAX_PATH);
    AudioCd_ForceWavExtension(path, MAX_PATH);
    EXPECT_EQ(std::wstring(path), c.kept);
  }
}

// The program's side: what the extraction hands the project and the window.
class RecordingProgram final : public IDiscProgram {
 public:
  HRESULT AddMediaToProject(const wchar_t* path) override {
    added.push_back(path);
    return S_OK;
  }
  void ShowProjectMedia() override { ++shown; }
  // Counts up here and down in EndBusy, so a final 0 shows that each start of the busy state had
  // its end.
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void RenderStarted() override {}
  void RenderFinished(HRESULT) override {}
  std::vector<std::wstring> added;
  int shown = 0;
  int busy = 0;
};

// Picks tracks 1 and 3 of the drive's disc, or closes the dialog.
class PickingAnswers final : public IDiscAnswers {
 public:
  HRESULT AnswerBurnDialog(bool) override { return QZ_E_CANCELLED; }
  // Fills the parameters the way the dialog would: the drive, its table of contents and the chosen
  // track numbers, counted from 1. A drive that can't be read passes its error on, and a closed
  // dialog returns before it touches the parameters.
  HRESULT AnswerExtractDialog(QzDaexParams* params) override {
    if (close) return QZ_E_CANCELLED;
    params->drive = drive;
    HRESULT hr = ImageRecorder_ReadToc(drive, &params->toc);
    params->chosenTracks = {1, 3};
    return hr;
  }
  std::wstring drive;
  bool close = false;
};

TEST_F(ExtractFromImage, TheCommandRipsThePickedTracksAndAddsThemToTheProject) {
  const std::wstring out = folder_ + L"\\ripped";
  CreateDirectoryW(out.c_str(), nullptr);
  // A file left from an earlier run would take the plain name and push the rip to "Track 01
  // (2).wav".
  for (const wchar_t* n : {L"\\Track 01.wav", L"\\Track 03.wav"}) DeleteFileW((out + n).c_str());
  g_appPrefs.useProjectFolderPrefs = 1;
  lstrcpynW(g_appPrefs.folders.cdExtractPath, (out + L"\\").c_str(), MAX_PATH);
  g_appPrefs.disc.extractNoFileDialog = 1;
  RecordingProgram program;
  IDiscProgram* previous = Disc_InstallProgram(&program);
  PickingAnswers answers;
  answers.drive = folder_;
  IDiscAnswers* previousAnswers = Disc_InstallAnswers(&answers);
  EXPECT_EQ(Disc_OnCommand(nullptr, nullptr, CMD_FILE_EXTRACT_AUDIO_FROM_CD), S_OK);
  ASSERT_EQ(program.added.size(), 2u);
  EXPECT_EQ(program.added[0], out + L"\\Track 01.wav");
  EXPECT_EQ(program.added[1], out + L"\\Track 03.wav");
  EXPECT_EQ(program.shown, 1);
  EXPECT_EQ(program.busy, 0);
  const std::string bin = ReadAll(ImageRecorder_DiscFile(folder_, kImageRecorderBin));
  const std::string third = ReadAll(program.added[1]);
  const size_t data = size_t(300 * kCdBytesPerSector);
  ASSERT_GE(third.size(), kWavHeaderBytes + data);
  // Track 3 starts 8 s into the disc, at sector 600, so this also shows that the unpicked second
  // track was skipped and not ripped under the wrong name.
  EXPECT_TRUE(third.compare(kWavHeaderBytes, data, bin, size_t(600 * kCdBytesPerSector), data) == 0);
  EXPECT_NE(third.find("TRCK"), std::string::npos);
  EXPECT_EQ(std::wstring(g_appPrefs.disc.extractDevice), folder_) << "the drive is remembered";
  // Closing the dialog adds nothing.
  answers.close = true;
  program.added.clear();
  // The result of the dialog's answer comes back unchanged as the result of the command.
  EXPECT_EQ(Disc_OnCommand(nullptr, nullptr, CMD_FILE_EXTRACT_AUDIO_FROM_CD), QZ_E_CANCELLED);
  EXPECT_TRUE(program.added.empty());
  // A ".cda" path gives the path of its WAV back; any other path is refused.
  wchar_t path[MAX_PATH];
  lstrcpynW(path, (folder_ + L"\\TRACK02.CDA").c_str(), MAX_PATH);
  // The buffer is both input and output: the track file's path goes in and the WAV's path replaces
  // it. The installed answers still cancel the extraction dialog, so S_OK here also shows that
  // this way in doesn't depend on it.
  ASSERT_EQ(AudioCd_ExtractCdaFile(nullptr, nullptr, path, MAX_PATH), S_OK);
  EXPECT_EQ(std::wstring(path), out + L"\\Track 02.wav");
  lstrcpynW(path, L"C:\\song.mp3", MAX_PATH);
  EXPECT_EQ(AudioCd_ExtractCdaFile(nullptr, nullptr, path, MAX_PATH), QZ_E_DISC_NOTTRACKFILE);
  for (const wchar_t* n : {L"\\Track 01.wav", L"\\Track 02.wav", L"\\Track 03.wav"}) DeleteFileW((out + n).c_str());
  Disc_InstallAnswers(previousAnswers);
  Disc_InstallProgram(previous);
}

}  // namespace
