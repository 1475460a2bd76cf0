// The CEA-608 caption vocabulary and codec: command and character codes on
// every channel, markup encoded to byte pairs and decoded back to plain
// text, the pop-on layout and the caption row split.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/texthelpers.h"
#include "framework/rounding.h"
#include "captions/cc608/cc608codec.h"
#include "captions/tables/cc608tables.h"

namespace {

// Compares the codec's results with fixed tables of expected codes, bytes and text. Encode turns
// markup into a record that its smart pointer releases with free; Bytes and Plain then read that
// record back, while PopOn and SplitRows wrap the layout calls, which need no record. The decode
// tests build most of their input with Encode, so an encoder error can show up there as well. The
// random test fills its records by hand instead, to reach byte pairs that markup would not
// produce.
struct FreeRecord {
  void operator()(CCLib::CaptionData* p) const { free(p); }
};
using Record = std::unique_ptr<CCLib::CaptionData, FreeRecord>;

// A failed call gives an empty Record, with the reason in `result` if the caller asked for it. A
// rate of 0 selects the default frame rate, as the timing test relies on.
Record Encode(const std::wstring& text, int channel = 0, bool doubled = false, int64_t time = 0,
              double rate = 0, HRESULT* result = nullptr) {
  CCLib::CaptionText request;
  request.time = time;
  request.channel = channel;
  request.text = text.c_str();
  request.length = static_cast<int32_t>(text.size());
  request.frameRate = rate;
  CCLib::CaptionData* out = nullptr;
  const HRESULT hr = CC608_TextToData(&request, &out, doubled);
  if (result) *result = hr;
  return Record(out);
}

std::vector<uint8_t> Bytes(const Record& r) {
  if (!r) return {};
  // The size field counts the header as well as the data: a doubled {RCL} has size header + 4 and
  // gives four bytes here.
  return std::vector<uint8_t>(r->data, r->data + (r->size - CCLib::kCaptionDataHeaderSize));
}

// The plain text of a record, through the codec's own block.
HRESULT PlainText(const CCLib::CaptionData* r, std::wstring* text) {
  wchar_t* block = nullptr;
  // Starts at -1 so that a successful call that forgets to set it fails the length comparison
  // below.
  int32_t count = -1;
  const HRESULT hr = CC608_DataToText(r, &block, &count);
  if (FAILED(hr)) {
    // A failed call must leave no block behind, which is why this path returns without a free.
    EXPECT_EQ(block, nullptr);
    text->clear();
    return hr;
  }
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(wcslen(block), static_cast<size_t>(count));
  text->assign(block, static_cast<size_t>(count));
  free(block);
  return hr;
}

std::wstring Plain(const Record& r) {
  std::wstring text;
  EXPECT_EQ(PlainText(r.get(), &text), S_OK);
  return text;
}

std::wstring PopOn(const wchar_t* text) {
  wchar_t* markup = CC608_TextToPopOnMarkup(text);
  // Null becomes an empty string, so an expected L"" below stands for a caption that yields no
  // markup.
  const std::wstring result = markup ? markup : L"";
  free(markup);
  return result;
}

bool SplitRows(const wchar_t* text, std::vector<std::wstring>* rows) {
  wchar_t cells[kCc608MaxCaptionRows][kCc608RowUnits];
  // If the splitter refuses its input without setting the count, the loop below does not run and
  // the rows stay empty.
  int32_t count = -1;
  const bool ok = CC608_SplitCaptionLines(text, cells, &count);
  rows->clear();
  for (int i = 0; i < count; ++i) {
    // A full row must still end in a terminator, since the copy on the next line reads up to the
    // first zero.
    EXPECT_EQ(cells[i][kCc608CaptionColumns], 0) << "row " << i;
    rows->emplace_back(cells[i]);
  }
  return ok;
}

TEST(Cc608Tables, CommandsAndCharactersHaveTheirCodesOnEveryChannel) {
  struct Case {
    const wchar_t* token;
    int row;
    uint16_t cc1, cc2, cc3, cc4;
  };
  // The codes carry odd parity in the top bit of each byte. {RCL} on the first channel is 0x14
  // 0x20: 0x14 has two bits set and becomes 0x94, while 0x20 has one and stays. On the second
  // channel 0x1C already has three bits set, so the code is 0x1C20.
  const Case cases[] = {
      {L"{RCL}", 0, 0x9420, 0x1C20, 0x1520, 0x9D20},
      {L"{Resume Caption Loading}", 0, 0x9420, 0x1C20, 0x1520, 0x9D20},
      {L"{Backspace}", 16, 0x94A1, 0x1CA1, 0x15A1, 0x9DA1},
      {L"{AlarmOff}", 11, 0x94A2, 0x1CA2, 0x15A2, 0x9DA2},
      {L"{AlarmOn}", 12, 0x9423, 0x1C23, 0x1523, 0x9D23},
      {L"{TabOff1}", 13, 0x97A1, 0x1FA1, 0x97A1, 0x1FA1},
      {L"{R02WhU}", 52, 0x9161, 0x1961, 0x9161, 0x1961},
      {L"{Row02 White Underlined}", 52, 0x9161, 0x1961, 0x9161, 0x1961},
      {L"{R02WhIU}", 66, 0x91EF, 0x19EF, 0x91EF, 0x19EF},
      {L"{Row02 White Italics Underlined}", 66, 0x91EF, 0x19EF, 0x91EF, 0x19EF},
      {L"{Row02 White Italicied}", 65, 0x916E, 0x196E, 0x916E, 0x196E},
      {L"{R02In24Wh}", 79, 0x917C, 0x197C, 0x917C, 0x197C},
      {L"{R15In24Wh}", 495, 0x947C, 0x1C7C, 0x947C, 0x1C7C},
      {L"{BgTran}", 515, 0x97AD, 0x1FAD, 0x97AD, 0x1FAD},
      {L"{IUTxt}", 540, 0x912F, 0x192F, 0x912F, 0x192F},
      {L"{TH}", 541, 0x8080, 0x8080, 0x8080, 0x8080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.token, c.token + wcslen(c.token)));
    const int row = CC608_FindCommandByText(c.token, wcslen(c.token));
    // Stops the test on a mismatch, because the row is used as a table index right after.
    ASSERT_EQ(row, c.row);
    const uint16_t* codes = CC608_Command(row).codes;
    EXPECT_EQ(codes[0], c.cc1);
    EXPECT_EQ(codes[1], c.cc2);
    EXPECT_EQ(codes[2], c.cc3);
    EXPECT_EQ(codes[3], c.cc4);
    for (int channel = 0; channel < 4; ++channel) {
      // The time holder has the same code, 0x8080, on all four channels and gets its own lookup
      // below.
      if (row != kCc608TimeHolderRow) {
        EXPECT_EQ(CC608_FindCommandByCode(codes[channel], channel), row);
      }
    }
  }
  EXPECT_EQ(CC608_FindCommandByText(L"{rcl}", 5), kCc608NoRow);
  EXPECT_EQ(CC608_FindCommandByCode(0x1420, 0), kCc608NoRow);  // parity missing
  EXPECT_EQ(CC608_FindCommandByCode(0x8080, 2), kCc608TimeHolderRow);

  // Every code is unique within its channel; every text within its column.
  for (int channel = 0; channel < 4; ++channel) {
    // A lookup returns a single row, so if two rows shared a code or a text, at least one of them
    // would come back as the other and fail.
    for (int row = 0; row < kCc608CommandCount; ++row) {
      ASSERT_EQ(CC608_FindCommandByCode(CC608_Command(row).codes[channel], channel), row) << row;
      const wchar_t* m = CC608_Command(row).mnemonic;
      const wchar_t* d = CC608_Command(row).description;
      ASSERT_EQ(CC608_FindCommandByText(m, wcslen(m)), row);
      ASSERT_EQ(CC608_FindCommandByText(d, wcslen(d), true), row);
    }
  }

  // Character codes are held without parity, unlike command codes. The second channel of a pair
  // adds 0x08 to the first byte, so 0x1137 and 0x1937 are the same note.
  EXPECT_EQ(CC608_CharToUnicode(0x1137), 0x266A);
  EXPECT_EQ(CC608_CharToUnicode(0x1937), 0x266A);
  // Encoding can merge characters: 0x266B shares the code of 0x266A, so it decodes as 0x266A.
  EXPECT_EQ(CC608_UnicodeToChar(0x266B, 1), 0x1137);
  EXPECT_EQ(CC608_UnicodeToChar(L'|', 1), 0x132E);
  EXPECT_EQ(CC608_CharToUnicode(0x1337), L'|');
  // The asterisk needs a two-byte code because 0x2A, its ASCII value, is the accented a (0x00E1)
  // in this character set.
  EXPECT_EQ(CC608_UnicodeToChar(L'*', 1), 0x1228);
  EXPECT_EQ(CC608_UnicodeToChar(L'*', 2), 0x1A28);
  EXPECT_EQ(CC608_UnicodeToChar(L'\\', 1), 0x132B);
  EXPECT_EQ(CC608_UnicodeToChar(L'{', 1), 0x1329);
  EXPECT_EQ(CC608_UnicodeToChar(L'}', 1), 0x132A);
  EXPECT_EQ(CC608_UnicodeToChar(L'~', 1), 0x132F);
  EXPECT_EQ(CC608_UnicodeToChar(0x00E1, 1), 0x2A);
  // Zero means the character has no code; the encoder then leaves it out, as the a`b case below
  // shows.
  EXPECT_EQ(CC608_UnicodeToChar(L'`', 1), 0);
  EXPECT_EQ(CC608_CharToUnicode(0x7F), 0x2584);
  EXPECT_FALSE(CC608_IsCharInTable(L'`'));
}

TEST(Cc608Encode, MarkupBecomesTheBytePairsOfItsChannel) {
  struct Case {
    const wchar_t* text;
    int channel;
    bool doubled;
    std::vector<uint8_t> bytes;
  };
  // Plain characters share a pair, but a control pair has to start on a pair boundary, so a single
  // A is filled up with 0x80 before the registered sign's 0x91 0xB0. Doubling repeats control
  // pairs and time holders, not the pairs of plain characters.
  const Case cases[] = {
      {L"{RCL}", 0, true, {0x94, 0x20, 0x94, 0x20}},
      {L"{RCL}", 2, true, {0x15, 0x20, 0x15, 0x20}},
      {L"{RCL}", 0, false, {0x94, 0x20}},
      {L"{Resume Caption Loading}", 0, false, {0x94, 0x20}},
      {L"AB", 0, false, {0xC1, 0xC2}},
      {L"A", 0, false, {0xC1, 0x80}},
      {L"A\u00AE", 0, false, {0xC1, 0x80, 0x91, 0xB0}},
      {L"A\u00AE", 0, true, {0xC1, 0x80, 0x91, 0xB0, 0x91, 0xB0}},
      {L"A\u00AE", 1, false, {0xC1, 0x80, 0x19, 0xB0}},
      {L"{TH}", 0, true, {0x80, 0x80, 0x80, 0x80}},
      {L"{TH}", 0, false, {0x80, 0x80}},
      // A token no row holds is its characters, the braces extended ones.
      {L"{XYZ}", 0, false, {0x13, 0x29, 0x58, 0xD9, 0xDA, 0x80, 0x13, 0x2A}},
      // A trailing brace with one character after it is a plain character.
      {L"{A", 0, false, {0x13, 0x29, 0xC1, 0x80}},
      // A second brace before the closing one: the first is a character.
      {L"{{RCL}", 0, false, {0x13, 0x29, 0x94, 0x20}},
      {L"a`b", 0, false, {0x61, 0x62}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)) << " channel " << c.channel);
    const Record r = Encode(c.text, c.channel, c.doubled);
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(r), c.bytes);
    EXPECT_EQ(r->kind, CCLib::kCaptionDataKind);
    EXPECT_EQ(r->size, CCLib::kCaptionDataHeaderSize + c.bytes.size());
  }
}

TEST(Cc608Encode, ChannelModeAndTimesComeFromTheFirstPairAndThePairCount) {
  Record r = Encode(L"{RCL}{ENM}Hi{EDM}{EOC}", 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->channel, 2u);
  EXPECT_EQ(r->mode, CCLib::kCaptionModePopOn);

  // Text without a mode command in front counts as roll-up.
  r = Encode(L"A%");
  EXPECT_EQ(r->channel, 0u);
  EXPECT_EQ(r->mode, CCLib::kCaptionModeRollUp);

  // A paint-on caption starts at the requested time and is complete one frame per pair later:
  // {RDC} and AB are two pairs, so display is start plus two frames.
  r = Encode(L"{RDC}AB", 0, false, 10'000'000);
  EXPECT_EQ(r->mode, CCLib::kCaptionModePaintOn);
  EXPECT_EQ(r->start, 10'000'000);
  EXPECT_EQ(r->display, 10'000'000 + FrameToTime(2, kCc608DefaultFrameRate));

  std::wstring thirty;
  for (int i = 0; i < 30; ++i) thirty += L"{TH}";
  // Cuts the first {TH}, four characters long, and puts {RCL} in its place, which keeps the count
  // at 30.
  thirty = L"{RCL}" + thirty.substr(4);  // 30 pairs, pop-on
  r = Encode(thirty, 0, false, 100'000'000);  // 10 s
  ASSERT_EQ(Bytes(r).size(), 60u);
  EXPECT_EQ(r->display, 100'000'000);
  // A pop-on caption works the other way round: the requested time is when it is displayed, and
  // its 30 pairs are sent in the 30 frames before. At 0.5 s there is no room for them, so the
  // start stops at 0 instead of going negative.
  EXPECT_EQ(r->start, 100'000'000 - FrameToTime(30, kCc608DefaultFrameRate));
  r = Encode(thirty, 0, false, 5'000'000);
  EXPECT_EQ(r->start, 0);

  HRESULT hr = S_OK;
  EXPECT_FALSE(Encode(L"A", 4, false, 0, 0, &hr));
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_FALSE(Encode(L"A", 0, false, 0, -1, &hr));
  EXPECT_EQ(hr, E_INVALIDARG);
  // A non-null start value proves that the call itself clears the output when it fails.
  CCLib::CaptionData* out = reinterpret_cast<CCLib::CaptionData*>(1);
  CCLib::CaptionText request;
  EXPECT_EQ(CC608_TextToData(&request, &out, false), E_INVALIDARG);
  EXPECT_EQ(out, nullptr);

  // Past 2,048 pairs the caption is refused rather than cut.
  EXPECT_FALSE(Encode(std::wstring(4097, L'a'), 0, false, 0, 0, &hr));
  EXPECT_EQ(hr, QZ_E_CAPTIONTOOLONG);
  // 4,096 characters fill exactly 2,048 pairs; one more would need pair 2,049.
  EXPECT_TRUE(Encode(std::wstring(4096, L'a')));
}

TEST(Cc608Decode, PlainTextKeepsCharactersRowBreaksAndMidRowSpaces) {
  struct Case {
    const wchar_t* markup;
    int channel;
    const wchar_t* plain;
  };
  // Moving to another row writes [br], but the first preamble does not, nor do indents and tabs. A
  // mid-row code takes up a column and reads as one space, unless a space already stands before
  // it: both Hi captions give the same text.
  const Case cases[] = {
      {L"{R14In00Wh}ab{R15In00Wh}cdefg", 0, L"ab[br]cdefg"},
      {L"{R14In00Wh}ab{R15In00Wh}cdefg", 1, L"ab[br]cdefg"},
      {L"{RCL}{ENM}{R15In12Wh}{TabOff1}Hello{EDM}{EOC}", 0, L"Hello"},
      {L"{RCL}Hi{GrTxt}there", 2, L"Hi there"},
      {L"{RCL}Hi {GrTxt}there", 3, L"Hi there"},
      {L"\u00E9t\u00E9 \u266A {Resume Caption Loading}*", 0, L"\u00E9t\u00E9 \u266A *"},
      {L"{TH}{TH}", 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.markup, c.markup + wcslen(c.markup)));
    // Doubled and single encodings must read the same, so the decoder has to drop the second copy
    // of a control pair.
    EXPECT_EQ(Plain(Encode(c.markup, c.channel, true)), c.plain);
    EXPECT_EQ(Plain(Encode(c.markup, c.channel, false)), c.plain);
  }
  std::wstring text;
  EXPECT_EQ(PlainText(nullptr, &text), E_INVALIDARG);
  // The backtick has no code, so encoding succeeds with a record that is only a header. Decoding
  // refuses such a record, whereas one holding only time holders decodes to empty text.
  Record empty = Encode(L"`");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size, CCLib::kCaptionDataHeaderSize);
  EXPECT_EQ(PlainText(empty.get(), &text), E_INVALIDARG);
}

TEST(Cc608Decode, DamagedRecordsAreRefusedAndRandomDataNeverOverruns) {
  for (const unsigned seed : {1u, 2u, 3u, 17u, 99u, 1234u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
      const size_t bytes = 2 * (random() % 64 + 1);
      // The zeroed block leaves the standard field at 0, which the decoder accepts; the last check
      // of the round changes just that field.
      auto* r = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes));
      Record owned(r);
      r->kind = CCLib::kCaptionDataKind;
      r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes);
      // Channels 4 to 7 are included on purpose: reading plain text succeeds for them too, while
      // decoding to markup refuses channel 4.
      r->channel = random() % 8;
      for (size_t i = 0; i < bytes; ++i) r->data[i] = static_cast<uint8_t>(random());
      std::wstring text;
      ASSERT_EQ(PlainText(r, &text), S_OK) << "round " << round;
      // The bound is four characters for a two-byte pair, the length of a [br].
      ASSERT_LE(text.size(), 2 * bytes) << "round " << round;
      r->size -= 1;  // odd data length
      EXPECT_EQ(PlainText(r, &text), E_INVALIDARG);
      // Restores the even length so that the next refusal can only come from the standard.
      r->size += 1;
      r->standard = CCLib::kCaptionStandard708;
      EXPECT_EQ(PlainText(r, &text), E_INVALIDARG);
    }
  }
}

TEST(Cc608Markup, PopOnCentresTheLinesAndCommandTokensAreRecognised) {
  // Five characters centred in 32 columns start at (32 - 5) / 2 = 13. Preamble indents go in steps
  // of four, so that is indent 12 plus a tab of 1.
  EXPECT_EQ(PopOn(L"Hello"), L"{RCL}{ENM}{R15In12Wh}{TabOff1}Hello{EDM}{EOC}");
  EXPECT_EQ(PopOn(L""), L"");
  EXPECT_EQ(PopOn(L"[br]"), L"");
  // Both rows start at column 13, which centres the six-character line; the two-character line
  // alone would start at 15. The last line sits on row 15 and the others above it.
  EXPECT_EQ(PopOn(L"ab[br]cdefgh"),
            L"{RCL}{ENM}{R14In12Wh}{TabOff1}ab{R15In12Wh}{TabOff1}cdefgh{EDM}{EOC}");

  std::vector<std::wstring> rows;
  EXPECT_FALSE(SplitRows(nullptr, &rows));
  ASSERT_TRUE(SplitRows(std::wstring(40, L'x').c_str(), &rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 32u);
  EXPECT_EQ(rows[1].size(), 8u);
  SplitRows(L"[br]", &rows);
  EXPECT_TRUE(rows.empty());
  // Empty lines take no row, and the next case shows that leading spaces are dropped.
  SplitRows(L"a[br][br]b", &rows);
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"a", L"b"}));
  SplitRows(L"   lead", &rows);
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"lead"}));
  // A second row of 32 with its last space at character 20 wraps there.
  const std::wstring second = std::wstring(19, L'b') + L" " + std::wstring(20, L'c');
  SplitRows((L"first[br]" + second).c_str(), &rows);
  ASSERT_EQ(rows.size(), 3u);
  // The space at the break stays at the end of the row it closes.
  EXPECT_EQ(rows[1], std::wstring(19, L'b') + L" ");
  EXPECT_EQ(rows[2], std::wstring(20, L'c'));
  std::wstring many;
  for (int i = 0; i < 20; ++i) many += L"w[br]";
  SplitRows(many.c_str(), &rows);
  // Twenty lines give fifteen rows; the rest are dropped.
  EXPECT_EQ(rows.size(), 15u);

  EXPECT_TRUE(CC608_IsCommandToken(L"{RCL}"));
  // Only the start of the text has to be a token, so whatever follows the closing brace is
  // ignored.
  EXPECT_TRUE(CC608_IsCommandToken(L"{End of Caption}rest"));
  EXPECT_FALSE(CC608_IsCommandToken(L"{rcl}"));
  EXPECT_FALSE(CC608_IsCommandToken(L"RCL"));
  EXPECT_FALSE(CC608_IsCommandToken(L"{RCL"));
  EXPECT_FALSE(CC608_IsCommandToken(nullptr));
}

}  // namespace
