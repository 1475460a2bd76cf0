// The caption exchange files: the lines the SCC conversions write, the
// records the markup and text files read into (times from their time-code
// lines, channels and services, the 708 windows derived in turn), a seed
// table of SCC and XCC files taken through the markup file and back into the
// same records, and the refusals of unreadable, uncreatable and empty files.
// Damaged exchange files are read in the bad-input table of
// captionfiles_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/files/captionfilewriter.h"
#include "captions/files/exchangefiles.h"
#include "captions/files/sccreader.h"
#include "captions/tests/guardedbytes.h"
#include "captions/tests/hangwatch.h"
#include "captions/tests/testfiles.h"
#include "captions/tables/cc708vocabulary.h"
#include "framework/rounding.h"

namespace {

// Frame rate the exchange files' time codes count in. The tests pass it to FrameToTime to get the
// 100-ns times they expect.
constexpr double kExchangeFilesNtsc = 30000.0 / 1001.0;
// Seeds that divide by three make XCC files, so 120 seeds give 80 SCC and 40 XCC files, and each
// kind meets both values of the markup flag.
constexpr int kExchangeFilesRoundTripSeeds = 120;
#ifdef TAVRO_LONG_SEED_TABLES
// Each seed damages both seed files, so this is 40000 reads against 600 in the short table.
constexpr int kDamagedSeeds = 20000;
#else
constexpr int kDamagedSeeds = 300;
#endif

std::wstring TempPath(const std::wstring& name) { return CaptionTest_TempPath(L"tavro_ccx_", name); }

// A file of the test's, removed when it goes.
struct TempFile {
  std::wstring path;
  // Deletes whatever an earlier run left under this name, so a later Exists() can only be answered
  // by what the tested call created.
  explicit TempFile(const std::wstring& name) : path(TempPath(name)) { DeleteFileW(path.c_str()); }
  ~TempFile() { DeleteFileW(path.c_str()); }
  const wchar_t* c_str() const { return path.c_str(); }
  // An ASSERT leaves only the function it stands in: when the write fails the test is marked
  // failed, but its body runs on after Put.
  void Put(const std::string& text) const { ASSERT_TRUE(CaptionTest_PutFile(path, text)); }
  std::string Text() const { return CaptionTest_FileText(path); }
  // Any failure to get the attributes counts as absent, not only a missing file.
  bool Exists() const { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
};

// What the tests compare of a CaptionData, copied out so that it outlives the block. The defaulted
// comparison covers every field, times and payload bytes included.
struct Record {
  uint32_t standard = 0, channel = 0, mode = 0;
  int64_t start = 0, display = 0;
  std::vector<uint8_t> data;
  bool operator==(const Record&) const = default;
};

// Reader callback that owns the record it gets: it copies the fields, then frees the block. `user`
// must point to a std::vector<Record>. The record's size counts its header, so the payload is size
// less kCaptionDataHeaderSize, and a size below the header would wrap.
HRESULT ExchangeFilesCollect(CCLib::CaptionData* record, void* user) {
  static_cast<std::vector<Record>*>(user)->push_back(
      {record->standard, record->channel, record->mode, record->start, record->display,
       std::vector<uint8_t>(record->data, record->data + (record->size - CCLib::kCaptionDataHeaderSize))});
  free(record);
  return S_OK;
}

// A view, not a copy: the string must live and stay unchanged for as long as the reader uses the
// bytes.
CCLib::CaptionFileBytes BytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Returns what the callback collected even when *hr is a failure, so a caller has to check *hr
// before it takes the list for the whole file.
std::vector<Record> ReadScc(const std::string& text, HRESULT* hr) {
  std::vector<Record> records;
  CCLib::CaptionReader reader;
  reader.callback = ExchangeFilesCollect;
  reader.user = &records;
  *hr = CCLib::CaptionReader_ReadScc(reader, BytesOf(text));
  return records;
}

// With popOn false the captions come out as roll-up. With derive708 each CEA-608 record is
// followed by its CEA-708 form, unless the file has CEA-708 captions of its own.
std::vector<Record> ReadText(const std::string& text, bool popOn, bool derive708, HRESULT* hr) {
  std::vector<Record> records;
  CCLib::CaptionReader reader;
  reader.callback = ExchangeFilesCollect;
  reader.user = &records;
  *hr = CCLib::CaptionReader_ReadCaptionTextFile(reader, BytesOf(text), popOn, derive708);
  return records;
}

// Turns a collected CEA-708 payload back into markup, so a test can look for a window command by
// name. A failed conversion gives an empty string, which makes a search in it fail too.
std::wstring Markup708(const Record& r) {
  // The vector starts zeroed, so header fields not set below are 0. The extra byte leaves a zero
  // behind the payload and is not counted in the record's size.
  std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + r.data.size() + 1);
  auto* record = reinterpret_cast<CCLib::CaptionData*>(block.data());
  record->kind = CCLib::kCaptionDataKind;
  record->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + r.data.size());
  record->standard = CCLib::kCaptionStandard708;
  record->channel = r.channel;
  std::copy(r.data.begin(), r.data.end(), record->data);
  CCLib::Caption708Text out;
  if (FAILED(CC708_DataToMarkup(record, &out, true)) || !out.text) return std::wstring();
  // Built from the reported length rather than up to a terminator, and copied before the text is
  // freed.
  std::wstring markup(out.text, static_cast<size_t>(out.length));
  free(const_cast<wchar_t*>(out.text));
  return markup;
}

// One pop-on caption with each control pair written twice. The codes carry odd parity in the top
// bit: c8e9 without it is 4869, the letters "Hi".
const std::string kPopOnScc =
    "Scenarist_SCC V1.0\r\n\r\n00:00:01;00\t9420 9420 94ae 94ae 9452 9452 c8e9 942f 942f\r\n";

}  // namespace

TEST(CaptionExchangeFiles, AnSccCaptionBecomesItsTimeCodeLineAndMarkupAfterTheHeader) {
  TempFile scc(L"a.scc"), markup(L"a.txt"), text(L"b.txt");
  scc.Put(kPopOnScc);
  ASSERT_EQ(CC_SccToMarkupFile(scc.c_str(), markup.c_str(), true), S_OK);
  // The digits after the backslash are the CEA-608 channel index; a CEA-708 line has a slash and
  // the service index there. Each doubled control pair appears once in the markup.
  EXPECT_EQ(markup.Text(), "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n00:00:01;00\\00\n{RCL}{ENM}{R14In04Wh}Hi{EOC}\n\n");
  ASSERT_EQ(CC_SccToTextFile(scc.c_str(), text.c_str()), S_OK);
  EXPECT_EQ(text.Text(), "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:01;00\\00\nHi\n\n");
}

TEST(CaptionExchangeFiles, AnXccServiceLineKeepsItsServiceIndex) {
  TempFile xcc(L"c.xcc"), markup(L"c.txt");
  xcc.Put("Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:02;00/03\t8c01 48 69\r\n");
  ASSERT_EQ(CC_SccToMarkupFile(xcc.c_str(), markup.c_str(), true), S_OK);
  const std::string out = markup.Text();
  // The line breaks on both sides make sure the time code and service stand alone on their line.
  EXPECT_NE(out.find("\n00:00:02;00/03\n"), std::string::npos) << out;
  HRESULT hr = E_FAIL;
  std::vector<Record> records;
  CCLib::CaptionReader reader;
  reader.callback = ExchangeFilesCollect;
  reader.user = &records;
  hr = CCLib::CaptionReader_ReadMarkupFile(reader, BytesOf(out), false);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].standard, CCLib::kCaptionStandard708);
  EXPECT_EQ(records[0].channel, 3u);
  // The same four bytes as in the XCC line: the command and its argument survive the trip through
  // markup unchanged.
  EXPECT_EQ(records[0].data, (std::vector<uint8_t>{0x8c, 0x01, 0x48, 0x69}));
}

TEST(CaptionExchangeFiles, AServiceLineWithoutTextHasNoTextLineAndFailsNothing) {
  // The last caption only deletes and hides the windows.
  TempFile xcc(L"d.xcc"), text(L"d.txt");
  xcc.Put("Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:02;00/00\t8cff  48  69  8901\r\n\r\n00:00:03;00/00\t8cff  8aff\r\n");
  ASSERT_EQ(CC_SccToTextFile(xcc.c_str(), text.c_str()), S_OK);
  // The second caption leaves neither its time-code line nor an empty entry, and the conversion
  // still returns S_OK.
  EXPECT_EQ(text.Text(), "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:02;00/00\nHi\n\n");
}

TEST(CaptionExchangeFiles, TextCaptionsStartAtTheirTimeCodeOnTheirChannel) {
  // Thirty pairs: "{RCL}{ENM}" and the rows of a pop-on caption of 52 characters.
  const std::string text = "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:00;00\\02\nABCDEFGHIJKLMNOPQRSTUVWXYZ[br]"
                           "abcdefghijklmnopqrstuvwxyz\n\n00:01:00;02\\00\nTwo\n";
  HRESULT hr = E_FAIL;
  const std::vector<Record> records = ReadText(text, true, false, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].channel, 2u);
  EXPECT_EQ(records[0].mode, CCLib::kCaptionModePopOn);
  EXPECT_EQ(records[0].start, 0);
  // Shown the frame after the one that follows its last pair, as an SCC line's caption.
  EXPECT_EQ(records[0].display, FrameToTime(static_cast<int64_t>(records[0].data.size() / 2) + 1, kExchangeFilesNtsc));
  EXPECT_EQ(records[1].channel, 0u);
  // Drop-frame counting skips two numbers at this minute: 60 * 30 + 2 = 1802, less 2, is frame
  // 1800.
  EXPECT_EQ(records[1].start, FrameToTime(1800, kExchangeFilesNtsc)) << "00:01:00;02 is frame 1800 in drop-frame time code";
  const std::vector<Record> rolled = ReadText(text, false, false, &hr);
  ASSERT_EQ(rolled.size(), 2u);
  EXPECT_EQ(rolled[1].mode, CCLib::kCaptionModeRollUp);
}

TEST(CaptionExchangeFiles, CaptionsReadAtAProjectsRateStayOnTheFramesTheirTimeCodesName) {
  // The files count 30000/1001 frames a second; a project of exactly 29.97
  // puts their frame 1800 a third of a unit a frame later, which a plain
  // conversion of the time would take for the frame before. A project of
  // another rate counts other frames: the files' time is kept.
  const std::string markup = "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n00:01:00;02\\00\n{RCL}{ENM}{1500}Late{EOC}\n";
  const std::string text = "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:01:00;02\\00\nLate\n";
  // At 30000/1001 frame 1800 starts at 600600000 units, at 29.97 about 601 units later. Cutting
  // the file's time down to whole 29.97 frames would therefore give 1799.
  struct Case {
    const char* name;
    double rate;
    bool markupFile;
    double gridRate;  // the rate whose frame 1800 the caption starts on
  } const cases[] = {
      {"markup at 30000/1001", kExchangeFilesNtsc, true, kExchangeFilesNtsc},
      {"markup at 29.97", 29.97, true, 29.97},
      {"text at 30000/1001", kExchangeFilesNtsc, false, kExchangeFilesNtsc},
      {"text at 29.97", 29.97, false, 29.97},
      {"markup at 25", 25.0, true, kExchangeFilesNtsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> records;
    CCLib::CaptionReader reader;
    reader.callback = ExchangeFilesCollect;
    reader.user = &records;
    reader.frameRate = c.rate;
    const HRESULT hr = c.markupFile ? CCLib::CaptionReader_ReadMarkupFile(reader, BytesOf(markup), false)
                                    : CCLib::CaptionReader_ReadCaptionTextFile(reader, BytesOf(text), true, false);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(records.size(), 1u);
    const int64_t pairs = static_cast<int64_t>(records[0].data.size() / 2);
    EXPECT_EQ(records[0].start, FrameToTime(1800, c.gridRate));
    EXPECT_EQ(records[0].display, FrameToTime(1800 + pairs + 1, c.gridRate));
    // Left out for the 25 frames a second project, where 600600000 units is frame 1501.5 and so
    // falls between two frames.
    if (c.gridRate == c.rate) {
      EXPECT_EQ(TimeToFrame(records[0].start, c.rate), 1800);
    }
  }
}

TEST(CaptionExchangeFiles, DerivedCea708CaptionsTakeWindowsZeroAndOneInTurnOnTheChannelsService) {
  const std::string text = "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:01;00\\00\nOne\n\n00:00:03;00\\02\nTwo\n\n"
                           "00:00:05;00\\01\nThree\n";
  HRESULT hr = E_FAIL;
  const std::vector<Record> records = ReadText(text, true, true, &hr);
  ASSERT_EQ(hr, S_OK);
  ASSERT_EQ(records.size(), 6u);
  // Indexed by the caption's place in the file, whose channels are 0, 2 and 1: channel 2 goes to
  // service 1 and channel 1 to service 2.
  const uint32_t services[] = {0, 1, 2};  // CC1, CC3, CC2
  for (int i = 0; i < 3; ++i) {
    const Record& derived = records[2 * i + 1];
    ASSERT_EQ(derived.standard, CCLib::kCaptionStandard708) << i;
    EXPECT_EQ(derived.channel, services[i]) << i;
    EXPECT_EQ(derived.start, records[2 * i].start) << i;
    const std::wstring markup = Markup708(derived);
    // The turn is counted over the whole file, not for each service: the three captions go to
    // three services and still take windows 0, 1 and 0.
    EXPECT_NE(markup.find(i % 2 ? L"{DF1" : L"{DF0"), std::wstring::npos) << i << ": " << std::string(markup.begin(), markup.end());
  }
  // A file with CEA-708 captions of its own derives none.
  const std::vector<Record> own =
      ReadText(text + "\n00:00:07;00/04\nFour\n", true, true, &hr);
  // Three CEA-608 records and the file's own CEA-708 one, although deriving was asked for. The
  // first three take no turn at the windows, so the fourth gets window 0.
  ASSERT_EQ(own.size(), 4u);
  EXPECT_EQ(own[3].standard, CCLib::kCaptionStandard708);
  EXPECT_EQ(own[3].channel, 4u);
  EXPECT_NE(Markup708(own[3]).find(L"{DF0"), std::wstring::npos) << "the file's first window";
}

// Writes random captions with CaptionFileWriter, converts the file to markup and back, and
// compares the records read from both files. The markup is then read directly as well, to compare
// times.
TEST(CaptionExchangeFiles, SeededSccAndXccFilesComeBackFromTheMarkupFileAsTheSameRecords) {
  for (int seed = 1; seed <= kExchangeFilesRoundTripSeeds; ++seed) {
    // The standard fixes the numbers mt19937 yields, so a seed named in a failure message builds
    // the same captions again. Adding or moving a draw changes every file after it.
    std::mt19937 random(static_cast<uint32_t>(seed));
    const bool xcc = seed % 3 == 0;
    TempFile scc(xcc ? L"r.xcc" : L"r.scc"), markup(L"r.txt"), back(xcc ? L"s.xcc" : L"s.scc");
    {
      CCLib::CaptionFileWriter writer;
      ASSERT_EQ(writer.Open(scc.c_str()), S_OK);
      int64_t frame = 30 + random() % 100;
      for (int i = 0, count = 1 + static_cast<int>(random() % 10); i < count; ++i) {
        std::wstring text;
        for (int k = 0, n = 1 + static_cast<int>(random() % 40); k < n; ++k)
          text += static_cast<wchar_t>(k % 9 == 8 ? L' ' : L'A' + random() % 26);
        CCLib::CaptionData* record = nullptr;
        // Only XCC seeds may hold CEA-708 records, about one in three. For the others the test
        // stops at `xcc` and draws no number here.
        if (xcc && random() % 3 == 0) {
          wchar_t* window = CC708_FillWindowTemplate(text.c_str(), static_cast<int>(random() % 2));
          CCLib::Caption708Text request;
          request.time = FrameToTime(frame, kExchangeFilesNtsc);
          request.service = static_cast<int32_t>(random() % 63);
          request.text = window;
          request.length = static_cast<int32_t>(wcslen(window));
          ASSERT_EQ(CC708_MarkupToData(&request, &record), S_OK) << "seed " << seed;
          // The request only points at this text, so it may be freed only after the conversion.
          free(window);
        } else {
          wchar_t* popOn = CC608_TextToPopOnMarkup(text.c_str());
          CCLib::CaptionText request;
          request.time = FrameToTime(frame, kExchangeFilesNtsc);
          request.channel = static_cast<int32_t>(random() % 4);
          request.text = popOn;
          request.length = static_cast<int32_t>(wcslen(popOn));
          ASSERT_EQ(CC608_TextToData(&request, &record, true), S_OK) << "seed " << seed;
          free(popOn);
        }
        // Sets the start on the finished record, so both kinds reach the writer with the frame
        // chosen here, whatever start the codec gave them.
        record->start = FrameToTime(frame, kExchangeFilesNtsc);
        ASSERT_EQ(writer.WriteRecord(record), S_OK) << "seed " << seed;
        free(record);
        // Keeps the captions in rising order and at least 200 frames apart, far more than the
        // pairs of forty characters need.
        frame += 200 + random() % 3000;
      }
      ASSERT_EQ(writer.Close(), S_OK);
    }
    ASSERT_EQ(CC_SccToMarkupFile(scc.c_str(), markup.c_str(), seed % 2 == 0), S_OK) << "seed " << seed;
    ASSERT_EQ(CC_MarkupFileToScc(markup.c_str(), back.c_str(), true), S_OK) << "seed " << seed << "\n" << markup.Text();
    HRESULT hr = E_FAIL;
    const std::vector<Record> first = ReadScc(scc.Text(), &hr);
    ASSERT_EQ(hr, S_OK);
    const std::vector<Record> second = ReadScc(back.Text(), &hr);
    ASSERT_EQ(hr, S_OK);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the first
    // one's size.
    ASSERT_EQ(first.size(), second.size()) << "seed " << seed;
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "seed " << seed << " record " << i;
    // The markup file read as it is imported: each CEA-608 caption starts and
    // shows at the frames its SCC line gives it.
    std::vector<Record> read;
    CCLib::CaptionReader reader;
    reader.callback = ExchangeFilesCollect;
    reader.user = &read;
    // Kept in a variable because BytesOf only points into it.
    const std::string text = markup.Text();
    ASSERT_EQ(CCLib::CaptionReader_ReadMarkupFile(reader, BytesOf(text), true), S_OK) << "seed " << seed;
    ASSERT_EQ(read.size(), first.size()) << "seed " << seed;
    for (size_t i = 0; i < first.size(); ++i) {
      // CEA-708 records are counted above, but their times are not compared here.
      if (first[i].standard != CCLib::kCaptionStandard608) continue;
      EXPECT_EQ(read[i].start, first[i].start) << "seed " << seed << " record " << i;
      EXPECT_EQ(read[i].display, first[i].display) << "seed " << seed << " record " << i;
    }
  }
}

TEST(CaptionExchangeFiles, UnreadableUncreatableAndEmptyFilesAreRefusedAndWriteNothing) {
  TempFile scc(L"e.scc"), out(L"e.txt"), none(L"missing.scc"), empty(L"f.txt"), sccOut(L"f.scc");
  scc.Put(kPopOnScc);
  EXPECT_EQ(CC_SccToMarkupFile(none.c_str(), out.c_str(), true), E_INVALIDARG);
  EXPECT_FALSE(out.Exists());
  // The folder does not exist, so the output cannot be created. The result is the same
  // E_INVALIDARG as for a source that cannot be read.
  const std::wstring noFolder = TempPath(L"no folder\\x.txt");
  EXPECT_EQ(CC_SccToTextFile(scc.c_str(), noFolder.c_str()), E_INVALIDARG);
  EXPECT_EQ(CC_MarkupFileToScc(none.c_str(), sccOut.c_str(), false), E_INVALIDARG);
  EXPECT_FALSE(sccOut.Exists());
  // The header is valid but no time-code line follows, which gives E_UNEXPECTED rather than the
  // E_INVALIDARG of an unreadable file.
  empty.Put("Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\nno captions here\n");
  EXPECT_EQ(CC_MarkupFileToScc(empty.c_str(), sccOut.c_str(), false), E_UNEXPECTED);
  EXPECT_FALSE(sccOut.Exists()) << "a file with no caption leaves no SCC file";
  scc.Put("Scenarist_SCC V1.0\r\n\r\nnothing\r\n");
  EXPECT_EQ(CC_SccToMarkupFile(scc.c_str(), out.c_str(), true), E_UNEXPECTED);
  EXPECT_FALSE(out.Exists());
  // One bad caption (channel 7) is passed over; a later good one is the result.
  empty.Put("Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:01;00\\07\nBad\n\n00:00:02;00\\01\nGood\n");
  EXPECT_EQ(CC_TextFileToScc(empty.c_str(), sccOut.c_str(), true, false), S_OK);
  HRESULT hr = E_FAIL;
  const std::vector<Record> records = ReadScc(sccOut.Text(), &hr);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].channel, 1u);
}

// The readers' variants the import does not take (roll-up text, derived
// CEA-708 captions, doubled control codes) on damaged files: a clear result,
// no record past the codec's limits, and the records handed over before the
// fault kept by the receiver.
TEST(CaptionExchangeFiles, DamagedFilesReadIntoWholeRecordsOrAClearFailure) {
  // Both seeds mix CEA-608 and CEA-708 captions, and the markup one adds a roll-up caption and a
  // time code with a colon before its frames.
  const std::string seeds[] = {
      "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:01;00\\00\nOne[br]two\n\n00:00:02;00\\03\nThree\n\n"
      "00:00:04;00/05\nFour\n",
      "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n00:00:01;00\\01\n{RCL}{ENM}{R14In04Wh}Hi{EOC}\n\n"
      "00:00:02;00/01\n{DSW (0)}Hi\n\n00:00:03:10\\02\n{RU2}{CR}{R15In00Wh}Up\n",
  };
  constexpr double kMostSeconds = 1.0;  // a file this small that takes this long hangs
  HangWatch watch(kMostSeconds);
  for (int seed = 1; seed <= kDamagedSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    for (const std::string& good : seeds) {
      std::string bad = good;
      // Gives 0 to n - 1, and 0 for an empty range, where n - 1 would wrap. Standard libraries
      // differ in how they map the numbers, so a seed's damage is repeatable only with the same
      // one.
      auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0; };
      switch (pick(5)) {
        // Cuts anywhere from nothing left to the whole file kept.
        case 0: bad.resize(pick(bad.size() + 1)); break;
        case 1:
          // The mask is 1 to 255, never 0, so each step really changes the byte it hits.
          for (size_t n = 1 + pick(8); n-- && !bad.empty();) bad[pick(bad.size())] ^= static_cast<char>(1 + pick(255));
          break;
        // One run of 100 to 3099 equal characters from '!' to 'z', without a line break, for the
        // line length limit.
        case 2: bad.insert(pick(bad.size() + 1), std::string(100 + pick(3000), static_cast<char>('!' + pick(90)))); break;
        case 3:
          for (size_t n = 1 + pick(6); n--;) bad.insert(pick(bad.size() + 1), 1, '\0');
          break;
        default: bad = "\xEF\xBB\xBF" + bad; break;
      }
      // A std::string keeps a zero after its last byte, where a read one past the end would go
      // unnoticed. The reader gets the pointer and size from GuardedBytes instead.
      GuardedBytes guarded(bad.data(), bad.size());
      const CCLib::CaptionFileBytes file{guarded.Data(), guarded.Size()};
      std::vector<Record> records;
      CCLib::CaptionReader reader;
      reader.callback = ExchangeFilesCollect;
      reader.user = &records;
      // Taken from the undamaged text, since the damage may have hit the header.
      const bool markup = good.find("Markup") != std::string::npos;
      watch.Start("seed " + std::to_string(seed) + (markup ? " markup" : " text"));
      // The text seed has a CEA-708 caption of its own, which turns deriving off, so derived
      // records appear only where the damage removes that caption.
      const HRESULT hr = markup ? CCLib::CaptionReader_ReadMarkupFile(reader, file, seed % 2 == 0)
                                : CCLib::CaptionReader_ReadCaptionTextFile(reader, file, seed % 2 == 0, true);
      ASSERT_LE(watch.Stop(), kMostSeconds) << "seed " << seed;
      ASSERT_TRUE(hr == S_OK || hr == E_UNEXPECTED || hr == E_FAIL || hr == QZ_E_CAPTIONTOOLONG ||
                  hr == CCLib::kCaptionFileLineTooLong)
          << "seed " << seed << (markup ? " markup" : " text") << " hr 0x" << std::hex << hr;
      // Checked whatever hr was: records handed over before a failure are in the list too and must
      // be whole.
      for (const Record& r : records) {
        ASSERT_GE(r.start, 0) << "seed " << seed;
        ASSERT_LE(r.data.size(), kCc608MaxDataBytes) << "seed " << seed;
        ASSERT_FALSE(r.data.empty()) << "seed " << seed;
      }
    }
  }
}
