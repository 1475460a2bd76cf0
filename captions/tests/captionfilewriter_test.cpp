// The SCC and XCC writer: the lines it writes (header once, an empty line
// before each record, time code, pairs or codes), its refusals, time codes at
// drop-frame and whole rates, a seed table of files written and read back by
// the SCC reader into the same records, and the side file fed frame by frame
// through the segmenter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/files/captionfilewriter.h"
#include "captions/files/captionformats.h"
#include "captions/files/captionsidefile.h"
#include "captions/files/sccreader.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/cc708tables.h"
#include "captions/tables/texthelpers.h"
#include "captions/tests/testfiles.h"
#include "framework/rounding.h"

namespace {

// At this rate the time codes are drop-frame ones: two frame numbers are left out at the start of
// each minute except every tenth, so 1800 frames make 00:01:00;02.
constexpr double kCaptionFileWriterNtsc = 30000.0 / 1001.0;
constexpr int kCaptionFileWriterRoundTripSeeds = 500;

std::wstring TempPath(const wchar_t* name) { return CaptionTest_TempPath(L"tavro_ccw_", name); }

std::string FileText(const std::wstring& path) { return CaptionTest_FileText(path); }

struct Record {
  uint32_t standard = 0, channel = 0, mode = 0;
  int64_t start = 0, display = 0;
  std::vector<uint8_t> data;
  // Compares every field, the bytes included, so one EXPECT_EQ checks a whole record.
  bool operator==(const Record&) const = default;
};

// The size of a record counts its header, so the payload is the size less the header: a record
// made from the six bytes of kHello gives six bytes back.
std::vector<uint8_t> Bytes(const CCLib::CaptionData* r) {
  return std::vector<uint8_t>(r->data, r->data + (r->size - CCLib::kCaptionDataHeaderSize));
}

// The callback owns the record it gets. The bytes are copied into the vector that ReadBack passes
// as user before the record is freed.
HRESULT CaptionFileWriterCollect(CCLib::CaptionData* record, void* user) {
  static_cast<std::vector<Record>*>(user)->push_back(
      {record->standard, record->channel, record->mode, record->start, record->display, Bytes(record)});
  free(record);
  return S_OK;
}

// Gives the records in the order the reader delivers them. The result goes out through hr, so a
// caller can tell a failed read from a file without captions.
std::vector<Record> ReadBack(const std::string& text, double rate, HRESULT* hr) {
  std::vector<Record> records;
  CCLib::CaptionReader reader;
  reader.frameRate = rate;
  reader.callback = CaptionFileWriterCollect;
  reader.user = &records;
  *hr = CCLib::CaptionReader_ReadScc(reader, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return records;
}

// A new record as the library makes them.
CCLib::CaptionData* NewRecord(uint32_t standard, uint32_t channel, int64_t time, const std::vector<uint8_t>& data) {
  // The zeroed block leaves mode and every other field not set below at 0. The one byte more than
  // size tells is a spare zero after the payload.
  auto* r = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + data.size() + 1));
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + data.size());
  r->standard = standard;
  r->channel = channel;
  r->start = r->display = time;
  // An empty vector may hand out a null pointer, which memcpy must not get even for a length of 0.
  if (!data.empty()) memcpy(r->data, data.data(), data.size());
  return r;
}

struct Written {
  HRESULT hr;
  std::string text;
};

// Writes the records (freed after) to `name` at `rate`, the result of the
// last write or the first failure.
Written Write(const wchar_t* name, double rate, std::vector<CCLib::CaptionData*> records) {
  const std::wstring path = TempPath(name);
  CCLib::CaptionFileWriter writer;
  writer.SetFrameRate(rate);
  Written out{writer.Open(path.c_str()), {}};
  for (CCLib::CaptionData* r : records) {
    // After a failure the later records are no longer written, but the loop goes on to free them.
    if (SUCCEEDED(out.hr)) out.hr = writer.WriteRecord(r);
    free(r);
  }
  // Closing comes before reading, so that the text is complete. Its result counts only if no
  // earlier step failed.
  const HRESULT closed = writer.Close();
  if (SUCCEEDED(out.hr)) out.hr = closed;
  // The text is read after a failed write too; the test of the refusals needs what was written up
  // to then.
  out.text = FileText(path);
  DeleteFileW(path.c_str());
  return out;
}

// Three pairs with odd parity in the top bit: resume caption loading (0x14 0x20), the letters "Hi"
// (0x48 0x69) and end of caption (0x14 0x2F).
const std::vector<uint8_t> kHello = {0x94, 0x20, 0xc8, 0xe9, 0x94, 0x2f};

}  // namespace

TEST(CaptionFileWriter, SccLinesHeaderOnceAndAnEmptyLineBeforeEachRecord) {
  // Frame 31 is one second of 30 frames and one more, hence 00:00:01;01. The record on channel 4
  // must leave no line behind and must not fail either, or Write would leave out the third record.
  const Written w = Write(L"a.scc", kCaptionFileWriterNtsc,
                          {NewRecord(0, 0, FrameToTime(31, kCaptionFileWriterNtsc), kHello),
                           NewRecord(0, 4, FrameToTime(40, kCaptionFileWriterNtsc), kHello),  // T1: skipped
                           NewRecord(0, 2, FrameToTime(1800, kCaptionFileWriterNtsc), {0x15, 0x2c})});
  ASSERT_EQ(w.hr, S_OK);
  EXPECT_EQ(w.text,
            "Scenarist_SCC V1.0\r\n\r\n00:00:01;01\t9420 c8e9 942f\r\n"
            "\r\n00:01:00;02\t152c\r\n");  // ;00 and ;01 of the minute are dropped
  // At 25 frames a second the frames still follow a ';'.
  EXPECT_EQ(Write(L"b.scc", 25.0, {NewRecord(0, 0, FrameToTime(37, 25.0), {0x94, 0x2c})}).text,
            "Scenarist_SCC V1.0\r\n\r\n00:00:01;12\t942c\r\n");
}

TEST(CaptionFileWriter, XccNamesInAnyCaseWriteServiceLinesAndSccRefusesThem) {
  const std::vector<uint8_t> codes = {0x8c, 0x01, 0x41, 0x98, 1, 2, 3, 4, 5, 6};  // DLW 01, 'A', DF0 + 6
  // One XCC file takes both standards. The 608 line looks as it does in SCC, while the 708 line
  // has its service number after a slash and groups each code with its parameters, two spaces
  // after each group.
  const Written x = Write(L"a.XcC", kCaptionFileWriterNtsc, {NewRecord(0, 0, 0, kHello), NewRecord(1, 0, FrameToTime(5, kCaptionFileWriterNtsc), codes)});
  ASSERT_EQ(x.hr, S_OK);
  EXPECT_EQ(x.text,
            "Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:00;00\t9420 c8e9 942f\r\n"
            "\r\n00:00:00;05/00\t8c01  41  98010203040506  \r\n");
  // The same 708 codes that XCC has just taken are refused under an SCC name.
  EXPECT_EQ(Write(L"a.scc", kCaptionFileWriterNtsc, {NewRecord(1, 0, 0, codes)}).hr, E_INVALIDARG);
}

TEST(CaptionFileWriter, RefusalsKeepWhatWasWritten) {
  // Each row breaks one rule of the payload: 608 data comes in whole pairs, 708 data is not empty,
  // and a code has all its parameters (0x98 takes six, here only two follow).
  const struct {
    const char* what;
    uint32_t standard;
    std::vector<uint8_t> data;
    HRESULT result;
  } cases[] = {{"one byte", 0, {0x94}, E_UNEXPECTED},
               {"no service data", 1, {}, E_UNEXPECTED},
               {"parameters past the end", 1, {0x41, 0x98, 1, 2}, E_UNEXPECTED}};
  for (const auto& c : cases) {
    const Written w = Write(L"c.xcc", kCaptionFileWriterNtsc, {NewRecord(0, 0, 0, kHello), NewRecord(c.standard, 0, 0, c.data)});
    EXPECT_EQ(w.hr, c.result) << c.what;
    // A find from the end limited to position 0 matches only at the start of the text. The good
    // record and the time code of the refused one must be there; what follows that time code is
    // left open.
    EXPECT_EQ(w.text.rfind("Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:00;00\t9420 c8e9 942f\r\n\r\n00:00:00;00", 0), 0u)
        << c.what << ": " << w.text;
  }
  CCLib::CaptionFileWriter writer;
  CCLib::CaptionData* r = NewRecord(0, 0, 0, kHello);
  // A failed write leaves the record with the caller, so the same one can go to the side-file
  // callback below, which frees it.
  EXPECT_EQ(writer.WriteRecord(r), E_FAIL);  // not open
  EXPECT_EQ(writer.Open(nullptr), E_INVALIDARG);
  EXPECT_EQ(writer.Close(), S_OK);
  EXPECT_EQ(writer.Open(L"Z:\\no\\such\\folder\\x.scc"), E_FAIL);
  // The side-file callback frees every record, written or not.
  EXPECT_EQ(CCLib::CaptionFileWriter::SideFileCallback(r, nullptr), S_OK);
}

TEST(CaptionFileWriter, TimeCodesReadBackAsTheirFrame) {
  // At the drop-frame rate ten minutes hold 1800 + 9 * 1798 = 17982 frames, and an hour six times
  // that, 107892. The rows on both sides of a minute and at ten minutes catch a count that drops
  // too much or too little. Whole rates drop nothing: 90000 / 25 is 3600 seconds.
  const struct {
    int64_t frame;
    double rate;
    const char* code;
  } cases[] = {{0, kCaptionFileWriterNtsc, "00:00:00;00"},      {29, kCaptionFileWriterNtsc, "00:00:00;29"},     {1799, kCaptionFileWriterNtsc, "00:00:59;29"},
               {1800, kCaptionFileWriterNtsc, "00:01:00;02"},   {17982, kCaptionFileWriterNtsc, "00:10:00;00"},  {17983, kCaptionFileWriterNtsc, "00:10:00;01"},
               {107892, kCaptionFileWriterNtsc, "01:00:00;00"}, {25, 25.0, "00:00:01;00"},      {90000, 25.0, "01:00:00;00"},
               {59, 30.0, "00:00:01;29"},      {48, 24.0, "00:00:02;00"}};
  for (const auto& c : cases) {
    const Written w = Write(L"t.scc", c.rate, {NewRecord(0, 0, FrameToTime(c.frame, c.rate), {0x94, 0x2c})});
    ASSERT_EQ(w.hr, S_OK);
    EXPECT_NE(w.text.find(std::string("\r\n\r\n") + c.code + "\t942c"), std::string::npos) << w.text;
    HRESULT hr = E_FAIL;
    const std::vector<Record> back = ReadBack(w.text, c.rate, &hr);
    ASSERT_EQ(hr, S_OK) << c.code;
    ASSERT_EQ(back.size(), 1u) << c.code;
    // Compared as a frame number and not as a time, since the time code names a frame.
    EXPECT_EQ(TimeToFrame(back[0].start, c.rate), c.frame) << c.code << " at " << c.rate;
  }
}

// Seeded files of CC1-CC4 captions (and service lines in XCC) written and
// read back: the same bytes, start, channel and mode of every record.
TEST(CaptionFileWriter, SeededFilesReadBackAsTheRecordsWritten) {
  constexpr uint8_t kChannelFirstBytes[] = {0x14, 0x1c, 0x15, 0x1d};  // CC1-CC4 before parity
  // Second bytes of the codes that open a caption: resume caption loading, roll-up of two, three
  // and four rows, resume direct captioning, and erase displayed memory.
  constexpr uint8_t kStarts[] = {0x20, 0x25, 0x26, 0x27, 0x29, 0x2c};
  for (int seed = 1; seed <= kCaptionFileWriterRoundTripSeeds; ++seed) {
    // Each seed has a generator of its own, so a failing seed gives the same file whatever ran
    // before it.
    std::mt19937 random(static_cast<uint32_t>(seed));
    // Format and rate follow from the seed alone: 4 is XCC at the drop-frame rate, 3 is SCC at 25,
    // and 12 is XCC at 25.
    const bool xcc = seed % 4 == 0;
    const double rate = seed % 3 == 0 ? 25.0 : kCaptionFileWriterNtsc;
    std::vector<CCLib::CaptionData*> records;
    // Filled in step with records but with copies of the bytes, as Write frees the records before
    // the comparison.
    std::vector<Record> expected;
    int64_t frame = random() % 100;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      const int64_t time = FrameToTime(frame, rate);
      if (xcc && random() % 3 == 0) {
        std::vector<uint8_t> data;
        const int codes = 2 + static_cast<int>(random() % 19);  // the reader drops one-byte lines
        for (int k = 0; k < codes; ++k) {
          const uint8_t code = static_cast<uint8_t>(random());
          data.push_back(code);
          // Each code gets all the parameters its length asks for, since the writer refuses data
          // that ends inside a code.
          for (int p = 0; p < CC708_ParameterLength(code); ++p) data.push_back(static_cast<uint8_t>(random()));
        }
        const uint32_t service = static_cast<uint32_t>(random() % (CCLib::kCaption708MaxService + 1));
        records.push_back(NewRecord(1, service, time, data));
        // A service line comes back with mode 0 and a display time equal to its start, unlike the
        // 608 records below.
        expected.push_back({1, service, 0, time, time, data});
      } else {
        const uint32_t channel = random() % 4;
        std::vector<uint8_t> data = {CC608_WithParity(kChannelFirstBytes[channel]),
                                     CC608_WithParity(kStarts[random() % sizeof(kStarts)])};
        const int pairs = static_cast<int>(random() % 80);
        // Two bytes a turn keep the data in whole pairs. They are random and mostly without valid
        // parity, so the round trip must not correct or drop them.
        for (int k = 0; k < 2 * pairs; ++k) data.push_back(static_cast<uint8_t>(random()));
        records.push_back(NewRecord(0, channel, time, data));
        // The display time is one frame past the pairs sent one a frame: with three pairs from
        // frame 100 it is frame 104.
        Record r{0, 0, 1, time, FrameToTime(frame + static_cast<int64_t>(data.size() / 2) + 1, rate), data};
        // A line of pairs has no field for channel or mode, so the expected ones are worked out
        // from the first pair, joined high byte first (0x94 0x20 gives 0x9420).
        CC608_ClassifyControlPair(static_cast<uint16_t>(data[0] << 8 | data[1]), &r.channel, &r.mode);
        EXPECT_EQ(r.channel, channel) << "seed " << seed;
        expected.push_back(r);
      }
      // Moves on by 1 to 4000 frames, so no two records share a start, though one may start before
      // the pairs of the last would all be sent.
      frame += 1 + random() % 4000;
    }
    // The reader snaps the file's last service line to a frame; these are on one.
    const Written w = Write(xcc ? L"r.xcc" : L"r.scc", rate, records);
    ASSERT_EQ(w.hr, S_OK) << "seed " << seed;
    HRESULT hr = E_FAIL;
    const std::vector<Record> back = ReadBack(w.text, rate, &hr);
    ASSERT_EQ(hr, S_OK) << "seed " << seed;
    // Stops the test on a different count, as the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(back.size(), expected.size()) << "seed " << seed << "\n" << w.text;
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], expected[i]) << "seed " << seed << " record " << i;
  }
}

TEST(CaptionSideFile, FramesGoThroughTheSegmenterIntoTheFormOfTheName) {
  CCLib::CaptionText request;
  const std::wstring markup = L"{RCL}{ENM}{1500}HELLO{EOC}";
  // The request only points at the markup, which must therefore live until the conversion is done.
  request.text = markup.c_str();
  request.length = static_cast<int32_t>(markup.size());
  CCLib::CaptionData* caption = nullptr;
  ASSERT_EQ(CC608_TextToData(&request, &caption, false), S_OK);
  const std::vector<uint8_t> pairs = Bytes(caption);
  free(caption);
  for (const wchar_t* name : {L"side.scc", L"side.XCC"}) {
    const std::wstring path = TempPath(name);
    // Removes a file left by an earlier run, which would make the check before Commit fail.
    DeleteFileW(path.c_str());
    CCLib::CaptionSideFile file;
    ASSERT_EQ(file.Open(path.c_str(), kCaptionFileWriterNtsc), S_OK);
    constexpr int64_t kFirst = 90;
    // Pair k goes out at frame 90 + 2k with a null pair (two zeros with parity) in the frame after
    // it, so the segmenter has gaps to close.
    for (size_t i = 0; i < pairs.size(); i += 2) {
      const uint8_t null[2] = {0x80, 0x80};
      ASSERT_EQ(file.AddFrame(kFirst + 2 * int64_t(i / 2), CCLib::kTagCea608Field1, &pairs[i], 2), S_OK);
      ASSERT_EQ(file.AddFrame(kFirst + 2 * int64_t(i / 2) + 1, CCLib::kTagCea608Field1, null, 2), S_OK);
    }
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);  // not before Commit
    ASSERT_EQ(file.Commit(), S_OK);
    const std::string text = FileText(path);
    // Character 5 is the first one after the dot, so the header must follow the suffix, in upper
    // case as well.
    EXPECT_EQ(text.rfind(name[5] == L'X' ? "Ulvo_Tavro_XCC_V1.0\r\n" : "Scenarist_SCC V1.0\r\n", 0), 0u) << text;
    HRESULT hr = E_FAIL;
    const std::vector<Record> back = ReadBack(text, kCaptionFileWriterNtsc, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(back.size(), 1u);
    // The null pairs between are gone, and the caption's own pairs are kept in order.
    EXPECT_EQ(back[0].data, pairs);
    // A pop-on caption keeps the frame of its end of caption: the pairs
    // before it close up to it.
    const int64_t pairCount = static_cast<int64_t>(pairs.size() / 2);
    // With 10 pairs the last is sent at frame 90 + 18 = 108, and the record starts 9 frames before
    // it, at 99.
    EXPECT_EQ(TimeToFrame(back[0].start, kCaptionFileWriterNtsc) + pairCount - 1, kFirst + 2 * (pairCount - 1));
    // No caption: S_FALSE, and the file that was there stays.
    CCLib::CaptionSideFile empty;
    // Opens the path of the file just written; neither this nor the Commit without a caption may
    // empty it.
    ASSERT_EQ(empty.Open(path.c_str(), kCaptionFileWriterNtsc), S_OK);
    const uint8_t null[2] = {0x80, 0x80};
    ASSERT_EQ(empty.AddFrame(3, CCLib::kTagCea608Field1, null, 2), S_OK);
    EXPECT_EQ(empty.Commit(), S_FALSE);
    EXPECT_EQ(FileText(path), text);
    DeleteFileW(path.c_str());
  }
  CCLib::CaptionSideFile wrong;
  EXPECT_EQ(wrong.Open(TempPath(L"side.srt").c_str(), kCaptionFileWriterNtsc), E_INVALIDARG);  // no side-file form
  EXPECT_EQ(wrong.AddFrame(0, CCLib::kTagCea608Field1, nullptr, 0), E_UNEXPECTED);
  EXPECT_STREQ(CCLib::CaptionFormats_WrittenSideFileSuffix(), L".scc");
  // The side files a media file's rename takes along, in the order opening media looks for them.
  EXPECT_EQ(CCLib::CaptionFormats_SideFileSuffixes(), (std::vector<std::wstring>{L".xcc", L".scc"}));
}
