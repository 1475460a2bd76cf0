// The caption file readers through the format table: each format's timing,
// text and "{EDM}" rules on small files written here, the table's choice of
// reader by extension, and damaged files (truncated, flipped, over-long
// lines, marks, NUL bytes, CR-only and UTF-16 forms) on a seed table, read
// from guarded memory under a watch that names a read that hangs; a
// consumer that fails part-way keeps the records it was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "captions/files/mccreader.h"
#include "captions/files/sccreader.h"
#include "captions/files/textreaders.h"
#include "captions/tests/guardedbytes.h"
#include "captions/tests/hangwatch.h"
#include "framework/rounding.h"

namespace {

#ifdef TAVRO_LONG_SEED_TABLES
// Each seed damages each seed file once, so this number times the 13 entries of SeedFiles gives
// the reads: 260000 here, 3900 for the short table.
constexpr int kCaptionFilesBadInputSeeds = 20000;
#else
constexpr int kCaptionFilesBadInputSeeds = 300;
#endif

// The default rate of ReadAs, about 29.97 frames a second. A time code that counts 30 frames to
// the second therefore does not fall on whole seconds of media time.
constexpr double kNtsc = 30000.0 / 1001.0;
// Times are counted in units of 100 ns, so one millisecond is 10000 of them and 2500 ms is
// 25000000.
constexpr int64_t kSecond = 10000000;

// What a test needs of one delivered record, copied out by Collect so that the record itself can
// be freed at once. The fields from shown to text are filled for CEA-608 records alone; a CEA-708
// record leaves shown at 0 and both strings empty.
struct Caption {
  uint32_t standard = 0;
  uint32_t channel = 0;
  int64_t start = 0;    // the record's
  int64_t display = 0;  // the record's
  int64_t shown = 0;    // when the caption shows (the markup's time)
  std::wstring markup;
  std::wstring text;    // plain text, rows and runs of spaces as one space
  // The size of the caption data without the record's header. A CEA-608 pair takes two of these
  // bytes, so a record of four pairs has 8.
  size_t bytes = 0;
};

// Lets a test compare words without caring how the rows were laid out. Each "[br]" first becomes a
// space, then a space is dropped at the start or after another, and trailing ones are cut: "
// One[br] two " gives "One two". The search can begin again from the front each time because a
// replacement leaves the text three characters shorter.
std::wstring Normalized(const std::wstring& raw) {
  std::wstring text = raw;
  for (size_t at; (at = text.find(L"[br]")) != std::wstring::npos;) text.replace(at, 4, L" ");
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L' ' && (out.empty() || out.back() == L' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == L' ') out.pop_back();
  return out;
}

// The callback that ReadAs gives the reader; user must point to a vector of Caption. It takes
// ownership of the record, copies what the tests compare and frees it, then returns S_OK so that
// the reading goes on. A conversion that fails leaves its fields empty, which shows up later as a
// mismatch in the test.
HRESULT Collect(CCLib::CaptionData* record, void* user) {
  auto* out = static_cast<std::vector<Caption>*>(user);
  Caption c;
  c.standard = record->standard;
  c.channel = record->channel;
  c.start = record->start;
  c.display = record->display;
  c.bytes = record->size - CCLib::kCaptionDataHeaderSize;
  EXPECT_EQ(record->kind, CCLib::kCaptionDataKind);
  EXPECT_GE(record->size, CCLib::kCaptionDataHeaderSize);
  // The two conversions below are for CEA-608 data, so a CEA-708 record, as the XCC test reads, is
  // kept with its header fields and byte count alone.
  if (record->standard == CCLib::kCaptionStandard608) {
    CCLib::CaptionText markup;
    if (SUCCEEDED(CC608_DataToMarkup(record, &markup, true)) && markup.text) {
      // The length comes from the converter's count, not from a terminating zero, and the copy
      // must be made before the buffer is freed two lines on.
      c.markup.assign(markup.text, static_cast<size_t>(markup.length));
      c.shown = markup.time;
      free(const_cast<wchar_t*>(markup.text));
    }
    wchar_t* text = nullptr;
    int32_t count = 0;
    if (SUCCEEDED(CC608_DataToText(record, &text, &count)) && text) {
      c.text = Normalized(std::wstring(text, static_cast<size_t>(count)));
      free(text);
    }
  }
  out->push_back(c);
  // Nothing in the copied Caption points into the record, so it can go here. The caller must not
  // touch it after the callback.
  free(record);
  return S_OK;
}

// The result code is kept beside the captions because a read can fail after it has delivered some;
// the damage test looks at both.
struct Read {
  HRESULT hr = E_FAIL;
  std::vector<Caption> captions;
};

// Runs one import from memory. The name is used to choose the reader, and no file of that name has
// to exist. The captions arrive through Collect while the import runs, so they are all in the
// result when it returns, in the order of delivery.
Read ReadAs(const wchar_t* name, const std::string& bytes, double rate = kNtsc, int64_t startTime = 0) {
  // The bytes are copied to guarded memory with their exact length, so a reader that counts on a
  // terminating zero or runs past the end is caught here.
  GuardedBytes guarded(bytes.data(), bytes.size());
  Read read;
  CCLib::CaptionReader reader;
  reader.frameRate = rate;
  reader.callback = Collect;
  // This points into the local result, which is why the reader must not be kept beyond this call.
  reader.user = &read.captions;
  reader.startTime = startTime;
  read.hr = CCLib::CaptionFile_ImportBytes(name, CCLib::CaptionFileBytes{guarded.Data(), guarded.Size()}, reader);
  return read;
}

// The time a reader is expected to give once it has put a time on the frame grid: to a frame
// number and back. Expected values go through the same two functions as the code under test, so
// the tests do not depend on how a frame's time is rounded.
int64_t Snapped(int64_t time, double rate = kNtsc) { return FrameToTime(TimeToFrame(time, rate), rate); }

// True for a record that does nothing but blank the screen. The whole markup is compared, so a
// caption that holds {EDM} among other codes, such as {RCL}{EDM}Hi{EOC}, does not count.
bool IsErase(const Caption& c) { return c.markup == L"{EDM}"; }

// Writes the little-endian mark and then each character with a zero high byte: "Hi" becomes FF FE
// 48 00 69 00. This is right for ASCII input only, as a byte above 7F would become a different
// character.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Drops the CR of each CR LF and then turns each LF into CR, so a line end stays one line end:
// "a\r\nb\n" gives "a\rb\r". Changing LF alone would leave two CRs, which read as an extra empty
// line, and an empty line ends a caption in SubRip.
std::string CrOnly(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i] == '\n' ? '\r' : text[i]);
  }
  return out;
}

// ---------------------------------------------------------------- the table

// An extension's rows stand side by side, the last of them for any file of
// it (no content test): the import chooses by the extension in any case,
// then by the bytes.
TEST(CaptionFormats, AnExtensionsRowsStandTogetherAndTheImportChoosesByItInAnyCase) {
  size_t count = 0;
  const CCLib::CaptionFormat* formats = CCLib::CaptionFormats(&count);
  ASSERT_GE(count, 8u);
  for (size_t i = 0; i < count; ++i) {
    ASSERT_NE(formats[i].read, nullptr) << i;
    ASSERT_EQ(formats[i].extension[0], L'.');
    for (const wchar_t* c = formats[i].extension; *c; ++c) EXPECT_FALSE(iswupper(*c)) << i;
    const bool sameAsNext = i + 1 < count && std::wstring(formats[i].extension) == formats[i + 1].extension;
    // A row has a content test exactly when another row of its extension follows. The last row has
    // none, so a file with a known extension finds a reader whatever its bytes are.
    EXPECT_EQ(formats[i].holds != nullptr, sameAsNext) << i;
    bool metBefore = false;
    // An extension met in some earlier row must also be that of the row just before, which rules
    // out a split group such as .txt, .srt, .txt.
    for (size_t k = 0; k < i; ++k) metBefore = metBefore || std::wstring(formats[i].extension) == formats[k].extension;
    if (metBefore) EXPECT_STREQ(formats[i - 1].extension, formats[i].extension) << i;
    // The folder's name has a dot of its own, so a search that stopped at the first dot would take
    // ".b\x" and more as the extension.
    const CCLib::CaptionFormat* first =
        CCLib::CaptionFormat_ForPath((std::wstring(L"C:\\a.b\\x") + formats[i].extension).c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->extension, formats[i].extension);
    // The path alone gives no bytes to test, so the answer is the first row of the group; both
    // pointers lie in the same table and can be compared.
    EXPECT_LE(first, &formats[i]);
  }
  const std::vector<std::wstring> extensions = CCLib::CaptionFormats_Extensions();
  // Several rows can share an extension, yet the list of extensions must name it once.
  for (size_t i = 0; i < extensions.size(); ++i)
    for (size_t k = 0; k < i; ++k) EXPECT_NE(extensions[i], extensions[k]);
  for (const wchar_t* ext : {L".scc", L".xcc", L".mcc", L".srt", L".smi", L".sub", L".rt", L".txt"})
    EXPECT_NE(CCLib::CaptionFormat_ForPath((std::wstring(L"x") + ext).c_str()), nullptr) << ext;
  EXPECT_NE(CCLib::CaptionFormat_ForPath(L"SHOW.SRT"), nullptr);

  const std::string srt = "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n";
  EXPECT_EQ(ReadAs(L"SHOW.SRT", srt).captions.size(), 1u);
  // A name without an extension is a bad argument, while an extension that no row has is a plain
  // failure; callers can tell the two apart.
  EXPECT_EQ(ReadAs(L"nodot", srt).hr, E_INVALIDARG);
  EXPECT_EQ(ReadAs(L"show.vtt", srt).hr, E_FAIL);
  CCLib::CaptionReader none;
  // No callback has been set at this point, and the import refuses to start without one.
  EXPECT_EQ(CCLib::CaptionFile_ImportBytes(L"a.srt", CCLib::CaptionFileBytes{}, none), E_INVALIDARG);
  none.callback = Collect;
  std::vector<Caption> got;
  none.user = &got;
  // The folder is missing, not just the file, and the Windows error for that is passed on as an
  // HRESULT.
  EXPECT_EQ(CCLib::CaptionFile_Import(L"C:\\no such folder\\none.srt", none), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

TEST(CaptionFormats, TextFilesTakeTheRowTheirFirstLineNames) {
  // Gives the name of the row that the bytes choose. The extension is in upper case on purpose, so
  // both steps of the choice are used: the extension in any case, then the first line.
  auto rowOf = [](const std::string& text) {
    const CCLib::CaptionFormat* row = CCLib::CaptionFormat_ForFile(
        L"show.TXT", CCLib::CaptionFileBytes{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    return row ? std::wstring(row->name) : std::wstring(L"none");
  };
  EXPECT_EQ(rowOf("Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n00:00:01;00\\00\n{RCL}Hi{EOC}\n"),
            L"Caption exchange markup");
  // A UTF-8 mark stands before the first line here and must not hide the name in it.
  EXPECT_EQ(rowOf("\xEF\xBB\xBFUlvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:01;00\\00\nHi\n"),
            L"Caption exchange text");
  EXPECT_EQ(rowOf("{QTtext}{timeScale:30}\n[00:00:01.00]\nHi\n"), L"QuickTime text or plain text");
  // An empty file matches no content test and so falls to the last row of .txt. With an unknown
  // extension there is no such row, and the result is null.
  EXPECT_EQ(rowOf(""), L"QuickTime text or plain text");
  EXPECT_EQ(CCLib::CaptionFormat_ForFile(L"show.vtt", CCLib::CaptionFileBytes{}), nullptr);
}

// ---------------------------------------------------------------- SCC / XCC

TEST(SccReader, EveryTimeCodeLineIsOneRecordTimedOnTheFrameGrid) {
  // One load code and 31 text pairs make 32 pairs, which give the 33 frames expected below: one
  // frame a pair and one more.
  std::string pairs32;
  for (int i = 0; i < 32; ++i) pairs32 += i ? " c1c1" : "9420";
  const std::string scc = "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 942c 123 12345 c8e9 942f\r\n\r\n"
                          "00:00:03;00\t" + pairs32 + "\r\n";
  const Read read = ReadAs(L"a.scc", scc);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 2u);
  const Caption& first = read.captions[0];
  EXPECT_EQ(first.bytes, 8u) << "words of three and five digits are not pairs";
  EXPECT_EQ(first.start, FrameToTime(30, kNtsc));
  // The record starts at frame 30 and holds four pairs, since the two words of the wrong length
  // are left out. One frame for each pair and one more put its display at frame 35.
  EXPECT_EQ(first.display, FrameToTime(30 + 4 + 1, kNtsc));
  EXPECT_EQ(first.markup, L"{RCL}{EDM}Hi{EOC}");
  // Drop-frame time code after ';': 3 s is frame 90 (no frames dropped in minute 0).
  const Caption& second = read.captions[1];
  EXPECT_EQ(second.start, FrameToTime(90, kNtsc));
  EXPECT_EQ(TimeToFrame(second.display, kNtsc) - TimeToFrame(second.start, kNtsc), 33);

  // The same file as UTF-16 with its mark, and with lines ended by CR alone.
  for (const std::string& form : {Utf16Le(scc), CrOnly(scc)}) {
    // Either form must give the same two records; only the bytes around the characters differ.
    const Read again = ReadAs(L"a.scc", form);
    ASSERT_EQ(again.hr, S_OK);
    ASSERT_EQ(again.captions.size(), 2u);
    EXPECT_EQ(again.captions[0].markup, first.markup);
    EXPECT_EQ(again.captions[1].start, second.start);
  }
  // Drop-frame at minute 1 skips frames 0 and 1: 00:01:00;02 is frame 1800.
  const Read minute = ReadAs(L"a.scc", "Scenarist_SCC V1.0\n\n00:01:00;02\t9420 942f\n");
  ASSERT_EQ(minute.captions.size(), 1u);
  EXPECT_EQ(minute.captions[0].start, FrameToTime(1800, kNtsc));
  // At 25 frames per second the frames count of each second.
  const Read pal = ReadAs(L"a.scc", "Scenarist_SCC V1.0\n\n00:00:02:10\t9420 942f\n", 25.0);
  ASSERT_EQ(pal.captions.size(), 1u);
  // Two whole seconds and 10 frames of 40 ms are 2.4 s, or 24000000 units.
  EXPECT_EQ(pal.captions[0].start, 2 * kSecond + FrameToTime(10, 25.0));
}

// A caption sent over several lines, each starting the frame after the one
// before ends (a muxer writes a broadcast source's pairs a line a frame), is
// one record from its first line; lines apart, or one that ends its caption
// or starts another, stay records of their own.
TEST(SccReader, LinesThatGoOnWithTheCaptionBeforeJoinItsRecord) {
  // A line starts where the last one ended when its frame is that line's frame plus its number of
  // pairs: two pairs at 30 end at 32, so a line at 32 can join and one at 33 cannot. The later
  // cases have lines that do touch but stay apart for what their codes do. In the doubled case the
  // second 942f still joins, though the first has ended the caption, so the record has 8 pairs and
  // not 7.
  const struct {
    const char* name;
    std::vector<std::pair<int, const char*>> lines;  // frame (from 30), pairs
    std::vector<size_t> pairs;                        // of each record read
  } cases[] = {
      {"a pair a frame", {{30, "9420"}, {31, "94ae"}, {32, "9452"}, {33, "c8e9"}, {34, "942f"}}, {5}},
      {"doubled codes a pair a frame",
       {{30, "9420"}, {31, "9420"}, {32, "94ae"}, {33, "94ae"}, {34, "9452"}, {35, "c8e9"}, {36, "942f"}, {37, "942f"}},
       {8}},
      {"lines of several pairs", {{30, "9420 94ae"}, {32, "9452 c8e9 942f"}}, {5}},
      {"a frame between", {{30, "9420 c8e9"}, {33, "942f"}}, {2, 1}},
      {"the caption ended", {{30, "9420 c8e9 942f"}, {33, "94ae c8e9"}}, {3, 2}},
      {"a new caption loaded", {{30, "9420 c8e9"}, {32, "9420 c8e9 942f"}}, {2, 3}},
      {"erase displayed memory", {{30, "9420 c8e9"}, {32, "942c"}}, {2, 1}},
      {"a pop-on caption after a roll-up row", {{30, "9425 94ad c8e9"}, {33, "94ae 9420 c8e9 942f"}}, {3, 4}},
      {"another channel", {{30, "9420 c8e9"}, {32, "1c20 c8e9 1c2f"}}, {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string scc = "Scenarist_SCC V1.0\r\n";
    // The same pairs as one time code line, kept to compare with the joined record further down.
    std::string oneLine = scc + "\r\n00:00:01:00\t";
    for (const auto& [frame, pairs] : c.lines) {
      char code[16];
      // Splits the frame into seconds and frames at 30 to the second: frame 37 is written
      // 00:00:01:07. The colon before the frames makes it a time code without dropped frames.
      std::snprintf(code, sizeof(code), "00:00:%02d:%02d", frame / 30, frame % 30);
      scc += std::string("\r\n") + code + "\t" + pairs + "\r\n";
      oneLine += std::string(pairs) + " ";
    }
    const Read read = ReadAs(L"a.scc", scc);
    ASSERT_EQ(read.hr, S_OK);
    ASSERT_EQ(read.captions.size(), c.pairs.size());
    for (size_t i = 0; i < c.pairs.size(); ++i) EXPECT_EQ(read.captions[i].bytes, 2 * c.pairs[i]) << i;
    const Caption& first = read.captions[0];
    EXPECT_EQ(first.start, FrameToTime(30, kNtsc));
    // The display counts the pairs of the joined record, not those of its first line: five lines
    // of one pair from frame 30 show at frame 36.
    EXPECT_EQ(first.display, FrameToTime(30 + static_cast<int64_t>(c.pairs[0]) + 1, kNtsc));
    // Where the lines make several records, one line with all the pairs would not be the same
    // caption, so the comparison is made for single records alone.
    if (c.pairs.size() == 1) {
      // Shown as the same pairs on one line show.
      const Read whole = ReadAs(L"a.scc", oneLine + "\r\n");
      ASSERT_EQ(whole.captions.size(), 1u);
      EXPECT_EQ(first.markup, whole.captions[0].markup);
      EXPECT_EQ(first.display, whole.captions[0].display);
    }
  }
}

TEST(SccReader, XccLinesOfServiceDataAreCea708RecordsAndTheLastIsSnapped) {
  // The number after '/' marks a line as service data. In such a line "98" counts as one byte, so
  // "8c01  98" is 3 bytes, whereas SCC lines pass over words that are not four digits long.
  const std::string xcc = "Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:01;00   \t9420 942f\r\n\r\n"
                          "00:00:01;05/01\t8c01  98\r\n\r\n00:00:02;07/00\t8c01\r\n";
  const Read read = ReadAs(L"a.XCC", xcc);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 3u);
  EXPECT_EQ(read.captions[0].standard, CCLib::kCaptionStandard608);
  EXPECT_EQ(read.captions[1].standard, CCLib::kCaptionStandard708);
  EXPECT_EQ(read.captions[1].channel, 1u) << "the service index after '/' is kept";
  EXPECT_EQ(read.captions[2].channel, 0u);
  EXPECT_EQ(read.captions[1].bytes, 3u);
  EXPECT_EQ(read.captions[1].start, FrameToTime(35, kNtsc));
  // The last record has nothing after it, and its start and display are the same snapped time.
  // Time code 00:00:02;07 is frame 2 * 30 + 7 = 67.
  EXPECT_EQ(read.captions[2].start, read.captions[2].display);
  EXPECT_EQ(read.captions[2].start, Snapped(FrameToTime(67, kNtsc)));
}

TEST(SccReader, FilesWithoutTimeCodesOrWithDamagedLinesAreRefused) {
  EXPECT_EQ(ReadAs(L"a.scc", "Scenarist_SCC V1.0\r\n").hr, E_FAIL);
  EXPECT_EQ(ReadAs(L"a.scc", "").hr, E_FAIL);
  EXPECT_EQ(ReadAs(L"a.scc", "These are not captions\r\n").hr, E_FAIL);
  // 600 digits in one line pass the limit on a line's length, which has a result code of its own,
  // so it can be told from a file without captions.
  EXPECT_EQ(ReadAs(L"a.scc", "Scenarist_SCC V1.0\n\n00:00:01:00\t" + std::string(600, '9') + "\n").hr,
            CCLib::kCaptionFileLineTooLong);
  // More pairs than one caption holds, spread over lines without time codes.
  std::string big = "Scenarist_SCC V1.0\n\n00:00:01:00\t9420\n";
  // Each line has 18 pairs in 89 characters, which makes 5400 pairs or 10800 bytes over 300 lines.
  // The lines are kept short so that the limit on a caption's data is met and not the one on a
  // line's length.
  for (int line = 0; line < 300; ++line) big += std::string(90, ' ').replace(0, 89, "c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1 c1c1") + "\n";
  EXPECT_EQ(ReadAs(L"a.scc", big).hr, QZ_E_CAPTIONTOOLONG);
}

// ---------------------------------------------------------------- SubRip

TEST(SrtReader, CaptionsAreTimedAtTheirStartAndAGapIsBlanked) {
  // Three captions give four records. The first ends at 2 s and the next starts at 5 s, so an
  // {EDM} fills the gap; the second ends just as the third starts and needs none. The end of the
  // last caption, at 7.5 s, gives no record.
  const std::string srt =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello <i>there</i>\r\n\r\n"
      "2\r\n00:00:05,000 --> 00:00:06,000\r\nSecond\r\nrow\r\n\r\n"
      "3\r\n00:00:06,000 --> 00:00:07,500\r\nNo gap\r\n";  // no empty line after the last
  const Read read = ReadAs(L"a.srt", srt);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 4u);
  EXPECT_EQ(read.captions[0].text, L"Hello there");
  EXPECT_EQ(read.captions[0].shown, Snapped(1 * kSecond));
  EXPECT_TRUE(IsErase(read.captions[1]));
  EXPECT_EQ(read.captions[1].shown, Snapped(2 * kSecond));
  EXPECT_EQ(read.captions[2].text, L"Second row");
  // Normalized turns a row break into a space, so the text alone cannot show it. The markup can: a
  // new row's code follows the first word directly.
  EXPECT_NE(read.captions[2].markup.find(L"Second{R"), std::wstring::npos) << "two rows";
  EXPECT_EQ(read.captions[3].text, L"No gap") << "the last caption is kept without an empty line after it";
  // UTF-8 mark, CR-only and UTF-16 forms read the same.
  for (const std::string& form : {"\xEF\xBB\xBF" + srt, CrOnly(srt), Utf16Le(srt)}) {
    const Read again = ReadAs(L"a.srt", form);
    ASSERT_EQ(again.hr, S_OK);
    ASSERT_EQ(again.captions.size(), 4u);
    EXPECT_EQ(again.captions[2].text, L"Second row");
  }
}

TEST(SrtReader, ACaptionKeepsFifteenLinesAndLongLinesEndTheReading) {
  std::string srt = "1\n00:00:01,000 --> 00:00:02,000\n";
  for (int i = 1; i <= 17; ++i) srt += "L" + std::to_string(i) + "\n";
  srt += "\n2\n00:00:03,000 --> 00:00:04,000\nAfter\n\n";
  const Read read = ReadAs(L"a.srt", srt);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 3u);  // 15 lines, {EDM} at 2 s, "After"
  EXPECT_EQ(read.captions[0].text.find(L"L16"), std::wstring::npos);
  EXPECT_EQ(read.captions[2].text, L"After");
  // Caption "One" is complete before the long line comes, yet nothing is delivered. The callback
  // must therefore not be called until the reading has got past the whole file.
  const Read cut = ReadAs(L"a.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\n" +
                                        std::string(300, 'x') + "\n");
  EXPECT_EQ(cut.hr, CCLib::kCaptionFileLineTooLong);
  EXPECT_TRUE(cut.captions.empty()) << "the file is refused as a whole";
}

// ---------------------------------------------------------------- SAMI, RealText

TEST(SamiReader, SyncLinesStartCaptionsAndAnEmptyOneBlanks) {
  // The lines differ on purpose: a start with and without quotes, a paragraph with no end tag, a
  // blank made of a non-breaking space, and a start that is no number. Starts count milliseconds,
  // so 2500 is 25000000 units.
  const std::string smi =
      "<SAMI>\r\n<HEAD><TITLE>t</TITLE></HEAD><BODY>\r\n"
      "<SYNC Start=\"1000\"><P Class=ENUSCC>First caption</P>\r\n"
      "<SYNC Start=2500><P Class=ENUSCC>Second<br>row\r\n"
      "<SYNC Start=4000><P Class=ENUSCC>&nbsp;</P>\r\n"
      "<SYNC Start=\"x\"><P>Late</P>\r\n"
      "</BODY></SAMI>\r\n";
  const Read read = ReadAs(L"a.smi", smi);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 4u);
  EXPECT_EQ(read.captions[0].text, L"First caption");
  EXPECT_EQ(read.captions[0].shown, Snapped(1 * kSecond));
  EXPECT_EQ(read.captions[1].text, L"Second row");
  EXPECT_EQ(read.captions[1].shown, Snapped(25000000));
  EXPECT_TRUE(IsErase(read.captions[2]));
  EXPECT_EQ(read.captions[2].shown, Snapped(4 * kSecond));
  EXPECT_EQ(read.captions[3].text, L"Late");
  EXPECT_EQ(read.captions[3].shown, Snapped(4 * kSecond)) << "a value that does not read keeps the previous start";
  // Without any sync line there is nothing to time, which gives E_UNEXPECTED; an SCC file without
  // time codes gives E_FAIL instead.
  EXPECT_EQ(ReadAs(L"a.smi", "<SAMI><BODY>no sync</BODY></SAMI>\n").hr, E_UNEXPECTED);
}

TEST(RealTextReader, TimeTagsStartCaptionsAndTheEndBlanks) {
  // A caption lasts until the next time tag, so the tag at 5 s with no text after it gives the
  // {EDM}. The digits after the point are a decimal fraction: 1.50 is 15000000 units and 3.25 is
  // 32500000.
  const std::string rt =
      "<window type=\"generic\" duration=\"00:00:10.00\">\n"
      "<time begin=\"00:00:01.50\"/>One<br/>two\n"
      "<time begin=\"00:00:03.25\"/>Three\n"
      "<time begin=\"00:00:05.00\"/><clear/>\n"
      "</window>\n";
  const Read read = ReadAs(L"a.rt", rt);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 3u);
  EXPECT_EQ(read.captions[0].text, L"One two");
  EXPECT_EQ(read.captions[0].shown, Snapped(15000000));
  EXPECT_EQ(read.captions[1].text, L"Three");
  EXPECT_EQ(read.captions[1].shown, Snapped(32500000));
  EXPECT_TRUE(IsErase(read.captions[2]));
  EXPECT_EQ(read.captions[2].shown, Snapped(5 * kSecond));
  EXPECT_EQ(ReadAs(L"a.rt", "<window>nothing</window>\n").hr, E_UNEXPECTED);
}

// ---------------------------------------------------------------- .sub, text

TEST(SubReader, EachLineIsACaptionWithItsTimesByPosition) {
  const std::string sub =
      "1 00:00:01.00 00:00:02.00 Hello world\n"
      "2 00:00:02.00 00:00:03.50 Next 2\n"
      "3 00:00:05.10 00:00:06.00 After a gap\n"
      "4 00:00:07.00 00:00:08.00\n"
      "x\n";
  const Read read = ReadAs(L"a.sub", sub);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 4u);
  EXPECT_EQ(read.captions[0].text, L"Hello world");
  // The reader's times lie 50000 units, or 5 ms, after those in the file before they are snapped:
  // the end at 3.50 s becomes 35050000 and the start at 5.10 s becomes 51050000.
  EXPECT_EQ(read.captions[0].shown, Snapped(1 * kSecond + 50000));
  EXPECT_EQ(read.captions[1].text, L"Next 2");
  EXPECT_TRUE(IsErase(read.captions[2]));
  EXPECT_EQ(read.captions[2].shown, Snapped(35050000));
  EXPECT_EQ(read.captions[3].text, L"After a gap");
  EXPECT_EQ(read.captions[3].shown, Snapped(51050000));
}

TEST(TextReader, PlainLinesAreTwoSecondsApartFromTheStart) {
  // The second start is not on a frame, which checks that the start time is snapped as well. The
  // empty line and the line of one character give no captions and take up no time.
  for (int64_t start : {int64_t(0), 7 * kSecond + 1234}) {
    const Read read = ReadAs(L"a.txt", "First line\r\nx\r\n\r\nSecond line\r\nThird\r\n", kNtsc, start);
    ASSERT_EQ(read.hr, S_OK);
    ASSERT_EQ(read.captions.size(), 3u);
    EXPECT_EQ(read.captions[0].shown, Snapped(start));
    // Each time is two seconds after the snapped time before it and not a multiple counted from
    // the raw start. Near a frame's edge the two can differ by a frame.
    EXPECT_EQ(read.captions[1].shown, Snapped(read.captions[0].shown + 2 * kSecond));
    EXPECT_EQ(read.captions[2].shown, Snapped(read.captions[1].shown + 2 * kSecond));
    EXPECT_EQ(read.captions[1].text, L"Second line");
  }
  // A UTF-16 file is plain text too.
  const Read wide = ReadAs(L"a.txt", Utf16Le("{QTtext}\r\nOne\r\n"));
  ASSERT_EQ(wide.hr, S_OK);
  ASSERT_EQ(wide.captions.size(), 2u);
}

TEST(TextReader, QuickTimeTextCountsTheFractionInItsTimeScale) {
  // Four time tags give four records: a tag with text after it starts a caption, and one without
  // blanks the screen, also at the end of the file.
  const std::string qt =
      "{QTtext}{font:Geneva}{plain}{size:12}{timeScale:600}\r\n"
      "[00:00:01.300]\r\n{justify:center}Hello\r\n"
      "[00:00:03.000]\r\n"
      "[00:00:04.000]\r\nWorld\r\n"
      "[00:00:06.000]\r\n";
  const Read read = ReadAs(L"a.txt", qt);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 4u);
  EXPECT_EQ(read.captions[0].text, L"Hello");
  EXPECT_EQ(read.captions[0].shown, Snapped(15000000)) << "300 of 600 is half a second";
  EXPECT_TRUE(IsErase(read.captions[1]));
  EXPECT_EQ(read.captions[1].shown, Snapped(3 * kSecond));
  EXPECT_EQ(read.captions[2].text, L"World");
  EXPECT_TRUE(IsErase(read.captions[3]));
  // Without a time scale the fraction counts milliseconds.
  const Read plain = ReadAs(L"a.txt", "{QTtext}\r\n[00:00:01.300]\r\nHello\r\n");
  // No time tag follows the caption, so there is no {EDM} after it and the count is one.
  ASSERT_EQ(plain.captions.size(), 1u);
  EXPECT_EQ(plain.captions[0].shown, Snapped(13000000));
}

// ---------------------------------------------------------------- MCC

// A frame's CDP line with one field-1 pair (the rest empty), as an MCC writer
// packs it.
std::string MccLine(int frame, uint16_t pair) {
  char code[32], hex[8];
  snprintf(code, sizeof(code), "00:00:%02d:%02d\t", frame / 30, frame % 30);
  snprintf(hex, sizeof(hex), "%04X", pair);
  return std::string(code) + "T52S524F67ZZ72F4FC" + hex + "RFA0000OOOOO74ZZBB\n";  // wrong counts are not checked
}

TEST(MccReader, TheFieldOnePairsBecomePopOnCaptions) {
  // The comment line holds something that looks like a time code; it must give no record, or the
  // count of two below would not hold.
  std::string mcc = "File Format=MacCaption_MCC V1.0\n\n// comment 00:00:00:00\n\nTime Code Rate=30DF\n\n";
  const uint16_t caption[] = {0x9420, 0x94AE, 0xC8E9, 0x942F};
  int frame = 30;
  // One pair a frame from 30 on, so the end of caption falls on frame 33. The reader has to gather
  // the pairs of several lines into one caption.
  for (uint16_t pair : caption) mcc += MccLine(frame++, pair);
  mcc += MccLine(60, 0x942C);
  const Read read = ReadAs(L"a.mcc", mcc);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 2u);
  EXPECT_EQ(read.captions[0].text, L"Hi");
  // Time code frames count 1/30 s each (00:00:01:03 is 1.1 s, frame 32 at
  // 29.97); the caption shows one frame after its end of caption.
  EXPECT_EQ(TimeToFrame(read.captions[0].shown, kNtsc), 33);
  EXPECT_TRUE(IsErase(read.captions[1]));
  EXPECT_EQ(TimeToFrame(read.captions[1].shown, kNtsc), 60);

  // This line carries neither a CEA-608 pair nor CEA-708 data, so the file holds no caption and
  // the read fails.
  EXPECT_EQ(ReadAs(L"a.mcc", "File Format=MacCaption_MCC V1.0\n00:00:01:00\tT52S524F67ZZ72F4QR\n").hr, E_FAIL);
  // Letters in an MCC line stand for longer runs of hex digits: these three become ten digits, in
  // the order of the letters.
  EXPECT_EQ(CCLib::Mcc_ExpandLine("SZT"), "9669006101");
}

// A frame line of an MCC file without CEA-608 data ("QR": empty 608 entries)
// carrying one CEA-708 pair.
std::string Mcc708Line(int frame, bool packetStart, uint8_t a, uint8_t b) {
  char line[128];
  snprintf(line, sizeof(line), "00:00:%02d:%02d\tT52S524F67ZZ72F4QR%s%02X%02XOOOO74ZZBB\n", frame / 30, frame % 30,
           packetStart ? "FF" : "FE", a, b);
  return line;
}

// The packet's bytes (header, one service block of service 1) as MCC lines from `frame` on.
std::string Mcc708Packet(int* frame, int sequence, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> packet = {0, static_cast<uint8_t>(1 << 5 | block.size())};
  packet.insert(packet.end(), block.begin(), block.end());
  // The lines carry whole pairs, so an odd packet gets a zero at its end. This must come before
  // the header is written, as the header counts the padding too.
  if (packet.size() % 2) packet.push_back(0);
  // The sequence takes the top two bits and the number of pairs the rest. The block 8C 01 with
  // sequence 1 makes a packet of 4 bytes, 42 22 8C 01, which fills two lines.
  packet[0] = static_cast<uint8_t>(sequence << 6 | packet.size() / 2);
  std::string lines;
  for (size_t i = 0; i < packet.size(); i += 2) lines += Mcc708Line((*frame)++, i == 0, packet[i], packet[i + 1]);
  return lines;
}

TEST(MccReader, WithoutCea608DataTheCea708CaptionsBecomePopOnCaptions) {
  std::string mcc = "File Format=MacCaption_MCC V1.0\n\nTime Code Rate=30\n\n";
  int frame = 30;
  // DefineWindow0, "Hi", DisplayWindows(0); later DeleteWindows(0).
  mcc += Mcc708Packet(&frame, 0, {0x98, 0, 0, 0, 0, 0, 0, 'H', 'i', 0x89, 0x01});
  // The block of 11 bytes, its header and the packet's header make 13 bytes, padded to 14. That is
  // seven lines from frame 30 on, so the window is shown by the line of frame 36.
  const int shownLine = frame - 1;
  frame = 90;
  mcc += Mcc708Packet(&frame, 1, {0x8C, 0x01});
  const int erasedLine = frame - 1;
  // A packet out of sequence is passed over.
  frame = 120;
  // Sequence 2 would be next, so this packet with 3 is the one to ignore. If it were taken, a
  // third caption "No" would break the count below.
  mcc += Mcc708Packet(&frame, 3, {0x98, 0, 0, 0, 0, 0, 0, 'N', 'o', 0x89, 0x01});
  const Read read = ReadAs(L"a.mcc", mcc);
  ASSERT_EQ(read.hr, S_OK);
  ASSERT_EQ(read.captions.size(), 2u);
  EXPECT_EQ(read.captions[0].standard, CCLib::kCaptionStandard608);
  EXPECT_EQ(read.captions[0].channel, 0u);
  EXPECT_EQ(read.captions[0].text, L"Hi");
  const auto lineFrame = [](int line) { return TimeToFrame(Snapped(line * kSecond / 30), kNtsc); };
  EXPECT_EQ(TimeToFrame(read.captions[0].shown, kNtsc), lineFrame(shownLine)) << "at the record's end";
  EXPECT_TRUE(IsErase(read.captions[1]));
  EXPECT_EQ(TimeToFrame(read.captions[1].shown, kNtsc), lineFrame(erasedLine));
}

// ---------------------------------------------------------------- damage

struct SeedFile {
  const wchar_t* name;
  std::string bytes;
};

// Small valid files to be damaged, between them covering the formats and the line forms the tests
// above use. Each has to read with S_OK and give at least one caption. The files of one seed share
// a random generator, so a new entry or a new order changes the damage done to the entries after
// it.
std::vector<SeedFile> SeedFiles() {
  std::string mcc = "File Format=MacCaption_MCC V1.0\r\n\r\nTime Code Rate=30DF\r\n\r\n";
  // Six frames make one full caption: the load code, four text pairs and the end of caption.
  for (int f = 0; f < 6; ++f) mcc += MccLine(30 + f, f == 0 ? 0x9420 : f == 5 ? 0x942F : 0xC8E9);
  std::string mcc708 = "File Format=MacCaption_MCC V1.0\r\n\r\nTime Code Rate=30DF\r\n\r\n";
  int frame = 30;
  mcc708 += Mcc708Packet(&frame, 0, {0x98, 0, 0, 0, 0, 0, 0, 'H', 'i', 0x10, 0x20, 0x89, 0x01});
  mcc708 += Mcc708Packet(&frame, 1, {0x8C, 0x01});
  return {
      {L"b.mcc", mcc708},
      {L"a.scc", "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420 9420 94ae 9452 c8e9 942f 942f\r\n\r\n"
                 "00:00:03;00\t942c 942c\r\n"},
      // A line a frame, as a muxer writes a broadcast source's pairs.
      {L"b.scc", "Scenarist_SCC V1.0\r\n\r\n00:00:01:00\t9420\r\n\r\n00:00:01:01\t9420\r\n\r\n00:00:01:02\t94ae\r\n\r\n"
                 "00:00:01:03\t9452\r\n\r\n00:00:01:04\tc8e9\r\n\r\n00:00:01:05\t942f\r\n\r\n00:00:01:06\t942f\r\n"},
      {L"a.xcc", "Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:01;00   \t9420 942f\r\n\r\n00:00:01;05/00\t8c01  98\r\n"},
      {L"a.mcc", mcc},
      {L"a.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello <b>you</b>\r\n\r\n2\r\n00:00:04,000 --> 00:00:05,000\r\n"
                 "Two\r\nrows\r\n\r\n"},
      {L"a.smi", "<SAMI><BODY>\r\n<SYNC Start=\"1000\"><P>One</P>\r\n<SYNC Start=2000><P>&nbsp;</P>\r\n</BODY></SAMI>\r\n"},
      {L"a.rt", "<window>\n<time begin=\"00:00:01.00\"/>One<br/>two\n<time begin=\"00:00:02.00\"/>\n</window>\n"},
      {L"a.sub", "1 00:00:01.00 00:00:02.00 Hello\n2 00:00:04.00 00:00:05.00 There\n"},
      {L"a.txt", "{QTtext}{timeScale:600}\r\n[00:00:01.300]\r\nHello\r\n[00:00:03.000]\r\n"},
      {L"b.txt", "Plain one\r\nPlain two\r\n"},
      {L"c.txt", "Ulvo_Tavro_Closed_Caption_Markup_V1.0\n\n00:00:01;00\\00\n{RCL}{ENM}{1500}Hi{EOC}\n\n"
                 "00:00:02;00/01\n{DSW (0)}Hi\n\n00:00:03:10\\02\n{EDM}\n"},
      {L"d.txt", "Ulvo_Tavro_Closed_Caption_Text_V1.0\n\n00:00:01;00\\00\nOne[br]two\n\n00:00:02;00\\03\nThree\n"},
  };
}

// Returns a copy of the seed with one of eight kinds of damage. The choices come from the
// generator alone, so a seed that fails can be run again with the same build; another standard
// library may draw other numbers from the same seed.
std::string Mutated(const std::string& seed, std::mt19937& random) {
  std::string bytes = seed;
  // Gives a number from 0 to n - 1, and 0 for n = 0, where the distribution's range would be
  // invalid. Places to insert at use size + 1, so the end of the file can be picked too.
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0; };
  switch (pick(8)) {
    case 0: bytes.resize(pick(bytes.size() + 1)); break;                       // truncated
    case 1:                                                                   // flipped bytes
      // The value is from 1 to 255 and never 0, so each XOR does change its byte. The loop also
      // checks for an empty file, which has no byte to pick.
      for (size_t n = 1 + pick(8); n-- && !bytes.empty();) bytes[pick(bytes.size())] ^= static_cast<char>(1 + pick(255));
      break;
    // A run of 200 to 2199 equal characters, from '0' to 'k', so digits and letters both occur. It
    // makes lines of the kind that meet the readers' limits on length.
    case 2: bytes.insert(pick(bytes.size() + 1), std::string(200 + pick(2000), static_cast<char>('0' + pick(60)))); break;
    // The mark is put in front without changing the bytes behind it, so a UTF-16 mark here stands
    // before text that is not UTF-16.
    case 3: bytes = (pick(2) ? "\xEF\xBB\xBF" : pick(2) ? "\xFF\xFE" : "\xFE\xFF") + bytes; break;
    case 4:                                                                   // NUL bytes
      for (size_t n = 1 + pick(6); n--;) bytes.insert(pick(bytes.size() + 1), 1, '\0');
      break;
    case 5: bytes = CrOnly(bytes); break;
    case 6: bytes = Utf16Le(bytes); if (pick(2)) bytes.pop_back(); break;     // UTF-16, maybe odd
    default:                                                                  // a line repeated or cut out
      if (!bytes.empty()) {
        const size_t a = pick(bytes.size()), n = pick(bytes.size() - a + 1);
        const std::string part = bytes.substr(a, n);
        // The part is either removed or put in again 1 to 50 times at its own place, which can
        // repeat whole time codes or captions, or split them in the middle.
        if (pick(2)) bytes.erase(a, n); else for (size_t k = 1 + pick(50); k--;) bytes.insert(a, part);
      }
      break;
  }
  return bytes;
}

// The results a damaged file may give. S_OK is among them since much damage leaves a readable
// file, with or without captions. Any other code fails the test, so a new failure code in a reader
// has to be added here.
bool ExpectedResult(HRESULT hr) {
  return hr == S_OK || hr == E_FAIL || hr == E_UNEXPECTED || hr == QZ_E_CAPTIONTOOLONG ||
         hr == CCLib::kCaptionFileLineTooLong;
}

TEST(CaptionFilesBadInput, DamagedFilesOfEveryFormatGiveCaptionsOrAClearFailure) {
  const std::vector<SeedFile> files = SeedFiles();
  for (const SeedFile& file : files) {
    // The undamaged file is read first. If it did not read, the damaged copies would mostly test
    // an early refusal and little of the reader.
    const Read clean = ReadAs(file.name, file.bytes);
    ASSERT_EQ(clean.hr, S_OK) << "the seed file reads";
    EXPECT_FALSE(clean.captions.empty());
  }
  // A read of a file this small that takes a second of processor time hangs.
  constexpr double kMostSecondsAFile = 1.0;
  HangWatch watch(kMostSecondsAFile);
  for (int seed = 1; seed <= kCaptionFilesBadInputSeeds; ++seed) {
    // The generator is made anew for each seed, so a seed's damage does not depend on the seeds
    // run before it.
    std::mt19937 random(static_cast<uint32_t>(seed));
    for (const SeedFile& file : files) {
      const std::string bytes = Mutated(file.bytes, random);
      const std::wstring wide(file.name);
      // The watch gets the seed and file name before the read starts, as a read that hangs never
      // comes back to report them.
      watch.Start("seed " + std::to_string(seed) + " " + std::string(wide.begin(), wide.end()));
      const Read read = ReadAs(file.name, bytes);
      ASSERT_LE(watch.Stop(), kMostSecondsAFile) << "seed " << seed;
      ASSERT_TRUE(ExpectedResult(read.hr)) << "seed " << seed << " file " << static_cast<char>(file.name[0]) << static_cast<char>(file.name[1])
                                           << " hr 0x" << std::hex << read.hr;
      // This looks at the captions of failed reads too: records delivered before a failure have to
      // keep the same limits as those of a good read.
      for (const Caption& c : read.captions) {
        ASSERT_GE(c.start, 0) << "seed " << seed;
        ASSERT_LE(c.bytes, kCc608MaxDataBytes) << "seed " << seed;
      }
    }
  }
  std::printf("slowest damaged file: %s, %.3f s\n", watch.LongestWhat().c_str(), watch.Longest());
}

// A consumer whose k-th record fails: the reader stops there with its
// failure, and the records before it were delivered whole, as a clean read
// delivers them.
struct FailingConsumer {
  std::vector<Caption> kept;
  // Calls are counted from 1, so a failAt of 0 would never fail.
  size_t calls = 0, failAt = 0;
};
HRESULT FailAtCall(CCLib::CaptionData* record, void* user) {
  auto* consumer = static_cast<FailingConsumer*>(user);
  // The call is counted before the comparison, so failAt = 1 fails on the first record and leaves
  // kept empty. Other records go to Collect, which copies and frees them as in a clean read.
  if (++consumer->calls == consumer->failAt) {
    free(record);  // delivered: the consumer owns it, keeps it or not
    return E_OUTOFMEMORY;
  }
  return Collect(record, &consumer->kept);
}

TEST(CaptionFilesBadInput, AConsumerThatFailsPartWayKeepsTheRecordsDeliveredBefore) {
  for (const SeedFile& file : SeedFiles()) {
    const std::wstring wide(file.name);
    const std::string name(wide.begin(), wide.end());
    const Read clean = ReadAs(file.name, file.bytes);
    ASSERT_EQ(clean.hr, S_OK) << name;
    // Each record of the clean read takes its turn as the one that fails, so the stop is tried at
    // the first, the last and each one between, including the {EDM} records a reader adds itself.
    for (size_t k = 1; k <= clean.captions.size(); ++k) {
      // The reader is set up by hand here because ReadAs always uses Collect as its callback.
      GuardedBytes guarded(file.bytes.data(), file.bytes.size());
      FailingConsumer consumer;
      consumer.failAt = k;
      CCLib::CaptionReader reader;
      reader.frameRate = kNtsc;
      reader.callback = FailAtCall;
      reader.user = &consumer;
      const HRESULT hr =
          CCLib::CaptionFile_ImportBytes(file.name, CCLib::CaptionFileBytes{guarded.Data(), guarded.Size()}, reader);
      // The consumer's own code must come back unchanged. E_OUTOFMEMORY is not among the results
      // ExpectedResult allows a damaged file, so it is not confused with the readers' usual
      // failures.
      EXPECT_EQ(hr, E_OUTOFMEMORY) << name << " failing at record " << k;
      EXPECT_EQ(consumer.calls, k) << name << ": no record after the failure";
      ASSERT_EQ(consumer.kept.size(), k - 1) << name;
      for (size_t i = 0; i + 1 < k; ++i) {
        EXPECT_EQ(consumer.kept[i].markup, clean.captions[i].markup) << name << " record " << i;
        EXPECT_EQ(consumer.kept[i].start, clean.captions[i].start) << name << " record " << i;
      }
    }
  }
}

}  // namespace
