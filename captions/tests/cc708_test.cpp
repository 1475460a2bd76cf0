// The CEA-708 side of the caption library: its character and command tables,
// the parameter words, markup to service data and back on a seed table of
// random captions, plain text, 608 markup made into 708 markup, the 708
// caption derived from a 608 caption, and damaged data and markup read from
// guarded memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/cc708/cc708codec.h"
#include "captions/cc708/cc708derive.h"
#include "captions/tables/cc708tables.h"
#include "captions/tables/cc708vocabulary.h"
#include "captions/tests/guardedbytes.h"

namespace {

#ifdef TAVRO_LONG_SEED_TABLES
// Checks the 708 tables, codec and 608 conversion first on fixed cases, then on seeded random
// input. Encode builds a record from markup, Cc708RecordOf and Cc608RecordOf build one from raw
// bytes, and Derive turns a 608 record into a 708 one; each hands back an owning Record. Bytes
// strips the header so service data can be compared, and Markup decodes a record to text, so a
// round trip runs Cc708RecordOf, Markup, Encode, Bytes. Random input meant to provoke overreads is
// first copied into GuardedBytes.
constexpr int kIdentitySeeds = 10000;
// Shared by the damaged input test and the test that derives captions from random 608 pairs.
constexpr int kCc708BadInputSeeds = 5000;
#else
constexpr int kIdentitySeeds = 300;
constexpr int kCc708BadInputSeeds = 300;
#endif

// Blocks from the codec and blocks made with calloc in this file are both released with free, so
// one deleter serves both.
struct Cc708FreeBlock {
  void operator()(void* p) const { free(p); }
};
using Record = std::unique_ptr<CCLib::CaptionData, Cc708FreeBlock>;

// A null Record does not by itself mean failure: the encoder can return S_OK with nothing to
// encode. Callers that need to tell the two apart pass result.
Record Encode(const std::wstring& markup, int service = 0, HRESULT* result = nullptr) {
  CCLib::Caption708Text request;
  request.service = service;
  request.text = markup.c_str();
  request.length = static_cast<int32_t>(markup.size());
  CCLib::CaptionData* out = nullptr;
  const HRESULT hr = CC708_MarkupToData(&request, &out);
  if (result) *result = hr;
  return Record(out);
}

// The record's size includes the header, so the data is size minus header; a null record gives no
// bytes.
std::vector<uint8_t> Bytes(const Record& r) {
  if (!r) return {};
  return std::vector<uint8_t>(r->data, r->data + (r->size - CCLib::kCaptionDataHeaderSize));
}

Record Cc708RecordOf(const std::vector<uint8_t>& bytes, uint32_t service = 0) {
  // calloc leaves unset header fields at 0. The spare byte at the end is not counted in size.
  auto* r = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes.size() + 1));
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes.size());
  r->standard = CCLib::kCaptionStandard708;
  r->channel = service;
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) memcpy(r->data, bytes.data(), bytes.size());
  return Record(r);
}

// Decodes a record and takes over the text: it is copied into a string and freed on success and
// failure alike. No text comes back as an empty string, so tests check the result code as well.
std::wstring Markup(const CCLib::CaptionData* record, bool mnemonics = true, HRESULT* result = nullptr) {
  CCLib::Caption708Text out;
  const HRESULT hr = CC708_DataToMarkup(record, &out, mnemonics);
  if (result) *result = hr;
  const std::wstring text = out.text ? std::wstring(out.text, static_cast<size_t>(out.length)) : std::wstring();
  free(const_cast<wchar_t*>(out.text));
  return text;
}

// For failure messages only: a character outside ASCII becomes a question mark.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

TEST(Cc708Tables, CharactersAndCommandsHaveTheirCodes) {
  EXPECT_EQ(CC708_UnicodeToChar(0x266A), 0x7F);
  EXPECT_EQ(CC708_CharToUnicode(0x7F), 0x266A);
  // Characters of the extended sets carry the 0x10 prefix in the high byte, so the ellipsis is
  // 0x10 followed by 0x25 in the data.
  EXPECT_EQ(CC708_UnicodeToChar(0x2026), 0x1025);
  EXPECT_EQ(CC708_CharToUnicode(0x10A0), 0xFFFC);
  EXPECT_EQ(CC708_CharToUnicode(0x1022), 0x1022);
  // A character outside the table is handed back unchanged by the conversion on the next line, so
  // this call is the one that tells whether it is known.
  EXPECT_FALSE(CC708_IsCharInTable(0x0100));
  EXPECT_EQ(CC708_UnicodeToChar(0x0100), 0x0100);
  EXPECT_EQ(CC708_UnicodeToChar(0x2117), 0x103D);
  wchar_t* name = CC708_GetCharName(0x00D0);
  EXPECT_STREQ(name, L"Latin Captial Letter Eth");
  // The name is an allocated string that the caller frees, as are the character list and the
  // filled template below.
  free(name);
  wchar_t* all = CC708_GetAllCharacters();
  EXPECT_EQ(wcslen(all), static_cast<size_t>(kCc708CharCount));
  free(all);
  const int hcr = CC708_FindCommandByText(L"HCR", 3);
  ASSERT_NE(hcr, kCc708NoRow);
  EXPECT_EQ(CC708_Command(hcr).code, 0x0E);
  // The long name and the short one lead to the same code, 0x98 plus the window number 3.
  EXPECT_EQ(CC708_Command(CC708_FindCommandByText(L"DefineWindow3", 13)).code, 0x9B);
  EXPECT_EQ(CC708_Command(CC708_FindCommandByText(L"DF3", 3)).code, 0x9B);
  // The search minds case: lower case etx finds no row.
  EXPECT_EQ(CC708_FindCommandByText(L"etx", 3), kCc708NoRow);
  for (uint8_t code = 0x93; code <= 0x96; ++code) EXPECT_EQ(CC708_FindCommandByCode(code), kCc708NoRow);
  // Lengths count the bytes after the code, not the code itself. For 0x10 that is the one byte of
  // the extended character; an ordinary letter such as 0x41 has none.
  const struct {
    uint8_t code;
    int length;
  } lengths[] = {{0x10, 1}, {0x17, 1}, {0x18, 2}, {0x1F, 2}, {0x88, 1}, {0x8D, 1}, {0x8E, 0},
                 {0x90, 2}, {0x91, 3}, {0x92, 2}, {0x97, 4}, {0x98, 6}, {0x9F, 6}, {0x41, 0}};
  // The cast makes a failure print the code as a number instead of a character.
  for (const auto& c : lengths) EXPECT_EQ(CC708_ParameterLength(c.code), c.length) << std::hex << int(c.code);
  // Number 3 gives the same template as number 1.
  EXPECT_EQ(std::wstring(CC708_GetWindowTemplate(3)), CC708_GetWindowTemplate(1));
  wchar_t* filled = CC708_FillWindowTemplate(L"ab[br]cd", 0);
  EXPECT_NE(std::wstring(filled).find(L"}ab{CR}cd{ETX}"), std::wstring::npos);
  free(filled);
}

TEST(Cc708Codec, TokensEncodeAsTheirCodesAndParameterBytes) {
  // Window lists become a bit per window: 1 and 2 give 0x02 plus 0x04, which is 0x06, and the
  // digits 8 and 9 add nothing to 0xFF. In the first pen case STANDARD is 1 and NORMAL is 1
  // shifted by 2, giving 0x05; italics, underline and font style 1 give 0x80 plus 0x40 plus 1,
  // which is 0xC1. Properties may come in another order, and those left out are 0. An unknown
  // token is kept as its literal characters, braces included.
  const struct {
    const wchar_t* markup;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {L"{DSW (0)}", {0x89, 0x01}},
      {L"{DLW (01234567)}", {0x8C, 0xFF}},
      {L"{DLW (0123456789)}", {0x8C, 0xFF}},
      {L"{CLW (12)}", {0x88, 0x06}},
      {L"{DLY (5)*0.1seconds}", {0x8D, 0x05}},
      {L"{HCR}", {0x0E}},
      {L"{HorizontalCarriageReturn}", {0x0E}},
      {L"{SPA PenSize(STANDARD) | FontStyle(Monospaced with serifs) | TextTag(Dialog) | Offset(NORMAL) | "
       L"Italics(YES) | Underline(YES) | EdgeType(NONE)}",
       {0x90, 0x05, 0xC1}},
      {L"{SPA FontStyle(Default(Undefined)) | PenSize(LARGE)}", {0x90, 0x02, 0x00}},
      {L"{SPL Row(3) | Column(40)}", {0x92, 0x03, 0x28}},
      {L"{DF0 AnchorVertical(50) | Rows(2)}", {0x98, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}},
      {L"{XYZ}", {0x7B, 0x58, 0x59, 0x5A, 0x7D}},
      {L"A\u2026\u266A", {0x41, 0x10, 0x25, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.markup));
    // Service 5 rather than the default 0, so the channel check below shows that the service was
    // really carried over.
    const Record r = Encode(c.markup, 5);
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(r), c.bytes);
    EXPECT_EQ(r->standard, CCLib::kCaptionStandard708);
    EXPECT_EQ(r->channel, 5u);
  }
  // Set to a failure first, so the S_OK below must come from the call.
  HRESULT hr = E_FAIL;
  // Neither character is in the table, so nothing is left to encode: success, but no record.
  EXPECT_FALSE(Encode(L"\u0100\u0101", 0, &hr));
  EXPECT_EQ(hr, S_OK);
  // Services run from 0 to 62, so 63 is the first one refused.
  EXPECT_FALSE(Encode(L"A", 63, &hr));
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_FALSE(Encode(L"", 0, &hr));
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(Cc708Codec, CodesDecodeToTheirTokens) {
  // The 0x97 case holds values that have no word: its border bits, 3 from 0xC0 and 4 from 0x80,
  // make 7, and its display effect is 3. They read as NONE and SNAP, so such bytes would not
  // survive a round trip.
  const struct {
    std::vector<uint8_t> bytes;
    bool mnemonics;
    const wchar_t* markup;
  } cases[] = {
      {{0x8D, 0x05}, true, L"{DLY (5)*0.1seconds}"},
      {{0x0E}, true, L"{HCR}"},
      {{0x0E}, false, L"{HorizontalCarriageReturn}"},
      {{0x8C, 0x00}, true, L"{DLW (0)}"},
      {{0x88, 0x06}, true, L"{CLW (12)}"},
      {{0x8F, 0x41, 0x10, 0x25, 0x10, 0xA0}, true, L"{RST}A\u2026\uFFFC"},
      {{0x97, 0x00, 0xC0, 0x80, 0x03}, true,
       L"{SWA Justify(LEFT) | PrintDirection(LEFT_TO_RIGHT) | ScrollDirection(LEFT_TO_RIGHT) | WordWrap(NO) | "
       L"DisplayEffect(SNAP) | EffectDirection(LEFT_TO_RIGHT) | EffectSpeed((0)*0.5Seconds) | "
       L"FillColorRed(0)Green(0)Blue(0) | FillOpacity(SOLID) | BorderType(NONE) | BorderColorRed(0)Green(0)Blue(0)}"},
      {{0x01, 0x41}, true, L"A"},  // a C0 code without a row is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.markup));
    const Record r = Cc708RecordOf(c.bytes);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Markup(r.get(), c.mnemonics, &hr), c.markup);
    EXPECT_EQ(hr, S_OK);
  }
  // A window definition with two of its six parameter bytes, a code without a row, and an extended
  // prefix with nothing after it. Each refuses the whole record: even the good letter before the
  // lone prefix is not returned.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0x98, 1, 2}, {0x93}, {0x41, 0x10}}) {
    const Record r = Cc708RecordOf(bad);
    HRESULT hr = S_OK;
    EXPECT_EQ(Markup(r.get(), true, &hr), L"");
    EXPECT_EQ(hr, E_UNEXPECTED);
  }
  // A record of a header alone is refused too.
  const Record empty = Cc708RecordOf({});
  HRESULT hr = S_OK;
  Markup(empty.get(), true, &hr);
  EXPECT_EQ(hr, E_UNEXPECTED);
  const Record service = Cc708RecordOf({0x41}, 63);
  Markup(service.get(), true, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(Cc708Codec, PlainTextKeepsCharactersAndLineBreaks) {
  // The six parameters of the window definition must be skipped, not read as text. 0x0D becomes
  // the line break, 0x10 0x25 the ellipsis, and 0x18 introduces a two-byte character, here 0x263A.
  const Record r = Cc708RecordOf({0x98, 0, 0, 0, 0, 0, 0, 0x48, 0x69, 0x0D, 0x10, 0x25, 0x18, 0x26, 0x3A});
  wchar_t* text = nullptr;
  int32_t count = 0;
  ASSERT_EQ(CC708_DataToText(r.get(), &text, &count), S_OK);
  EXPECT_EQ(std::wstring(text, static_cast<size_t>(count)), L"Hi[br]\u2026\u263A");
  free(text);
  // A reset and an end of text hold no characters, which this function reports as E_FAIL.
  const Record none = Cc708RecordOf({0x8F, 0x03});
  EXPECT_EQ(CC708_DataToText(none.get(), &text, &count), E_FAIL);
  // The variable still held the pointer freed above, so null shows that the call clears its output
  // when it fails.
  EXPECT_EQ(text, nullptr);
}

TEST(Cc708Codec, From608MarkupMakesOneWindowWithThePenOfThe608Codes) {
  wchar_t* out = nullptr;
  ASSERT_EQ(CC708_From608Markup(L"{RCL}{ENM}{R15In08Wh}AB{EDM}{EOC}", &out), S_OK);
  // Compared letter for letter, so a change to any word, order or spacing in the generated markup
  // has to be made here too.
  const std::wstring expected =
      L"{DLW (01234567)}"
      L"{DF0 Priority(0) | AnchorPoint(7) | AnchorRelative(YES) | AnchnorVertical(92) | AnchorHorizontal(50) | "
      L"Rows(2) | Columns(31) | RowLocked(NO) | ColumnLocked(NO) | Visible(NO) | StyleID(2) | PenID(1)}"
      L"{SWA Justify(CENTER) | PrintDirection(LEFT_TO_RIGHT) | ScrollDirection(BOTTOM_TO_TOP) | WordWrap(NO) | "
      L"DisplayEffect(WIPE) | EffectDirection(LEFT_TO_RIGHT) | EffectSpeed((1)*0.5Seconds) | "
      L"FillColorRed(1)Green(1)Blue(1) | FillOpacity(TRANSPARENT) | BorderType(NONE) | BorderColorRed(1)Green(1)Blue(1)}"
      L"{SPA PenSize(STANDARD) | FontStyle(Monospaced with serifs) | TextTag(Dialog) | Offset(NORMAL) | Italics(NO) | "
      L"Underline(NO) | EdgeType(NONE)}{SPC ForegroundColorRed(3)Green(3)Blue(3) | ForegroundOpacity(SOLID) | "
      L"BackgroundColorRed(0)Green(0)Blue(0) | BackgroundOpacity(TRANSPARENT) | EdgeColorRed(1)Green(1)Blue(1)}"
      L"AB{HDW (01234567)}{DSW (0)}";
  EXPECT_EQ(std::wstring(out), expected);
  // It encodes: the window, the pen pair, two letters, hide and show.
  const Record r = Encode(out);
  free(out);
  ASSERT_TRUE(r);
  const std::vector<uint8_t> bytes = Bytes(r);
  EXPECT_EQ(bytes.front(), 0x8C);
  // The last six bytes are A, B, hide all windows and show window 0.
  EXPECT_EQ((std::vector<uint8_t>(bytes.end() - 6, bytes.end())), (std::vector<uint8_t>{0x41, 0x42, 0x8A, 0xFF, 0x89, 0x01}));

  // The row picks the anchor: row 3 gives point 1 at 10, row 7 point 4 at 50, and row 15 above
  // point 7 at 92. A transparent background changes only the opacity, so the blue set before it
  // stays. A new row gives one {CR}, even when the second row lies above the first.
  const struct {
    const wchar_t* markup;
    const wchar_t* contains;
  } cases[] = {
      {L"{R03Wh}A", L"AnchorPoint(1) | AnchorRelative(YES) | AnchnorVertical(10)"},
      {L"{R07Wh}A", L"AnchorPoint(4) | AnchorRelative(YES) | AnchnorVertical(50)"},
      {L"{R15Wh}{BgBlk}A", L"BackgroundColorRed(0)Green(0)Blue(0) | BackgroundOpacity(TRANSPARENT)"},
      {L"{R15Wh}{BgBl}A{BgGrSemi}B", L"BackgroundColorRed(0)Green(3)Blue(0) | BackgroundOpacity(TRANSLUCENT)"},
      {L"{R15Wh}{BgBlSemi}A{BgTran}B", L"BackgroundColorRed(0)Green(0)Blue(3) | BackgroundOpacity(TRANSPARENT)"},
      {L"{R15WhIU}A", L"Italics(YES) | Underline(YES)"},
      {L"{R15Wh}{RdUTxt}A", L"ForegroundColorRed(3)Green(0)Blue(0)"},
      {L"{R15Wh}A{R14Wh}B", L"A{CR}B"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(CC708_From608Markup(c.markup, &out), S_OK);
    // Only the fragment under test is searched for, since the rest of the markup is the same kind
    // of text as the full string above.
    EXPECT_NE(std::wstring(out).find(c.contains), std::wstring::npos) << Narrow(c.markup) << "\n" << Narrow(out);
    free(out);
  }
  ASSERT_EQ(CC708_From608Markup(L"{R15Wh}{BgBl}A{BgGrSemi}B", &out), S_OK);
  const std::wstring two = out;
  free(out);
  EXPECT_NE(two.find(L"}B{HDW"), std::wstring::npos);
  // The first and the last pen token differ in position only if there are at least two.
  EXPECT_NE(two.find(L"{SPA"), two.rfind(L"{SPA")) << "a new pen pair before B";
  ASSERT_EQ(CC708_From608Markup(L"no tokens", &out), S_OK);
  // Text outside any 608 code is not taken as caption text; only the delete and the hide remain.
  EXPECT_STREQ(out, L"{DLW (01234567)}{HDW (01234567)}");
  free(out);
  EXPECT_EQ(CC708_From608Markup(nullptr, &out), E_INVALIDARG);
}

// Random service data whose every value has its word: markup of it encodes
// back to the same bytes, and that markup decodes back to itself.
std::vector<uint8_t> RandomServiceData(std::mt19937& random) {
  std::vector<uint8_t> bytes;
  const int items = static_cast<int>(random() % 30) + 1;
  // Gives 0 to count minus 1, so value(3) never yields 3.
  auto value = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
  for (int i = 0; i < items; ++i) {
    // Cases 8 and 9 fall to the default, so plain characters come twice as often as any other
    // kind.
    switch (random() % 10) {
      case 0: {  // a C0 command
        const uint8_t c0[] = {0x03, 0x08, 0x0C, 0x0D, 0x0E};
        bytes.push_back(c0[value(5)]);
        break;
      }
      case 1: {  // window commands, delay, others without parameters
        const int kind = value(4);
        // The window bits are never 0. An empty set decodes to {DLW (0)}, which encodes as window
        // 0, bit 0x01, and the bytes would differ.
        if (kind == 0) bytes.insert(bytes.end(), {static_cast<uint8_t>(0x88 + value(5)), static_cast<uint8_t>(value(255) + 1)});
        else if (kind == 1) bytes.insert(bytes.end(), {0x8D, static_cast<uint8_t>(value(256))});
        else if (kind == 2) bytes.push_back(static_cast<uint8_t>(0x80 + value(8)));
        else bytes.push_back(static_cast<uint8_t>(0x8E + value(2)));
        break;
      }
      case 2:  // SPA
        // Each field is drawn only from values that have a word: 12 text tags, 3 offsets, 3 sizes,
        // 6 edge types and 8 font styles, although the tag, offset, size and edge bits could hold
        // more.
        bytes.insert(bytes.end(), {0x90, static_cast<uint8_t>(value(12) << 4 | value(3) << 2 | value(3)),
                                   static_cast<uint8_t>(value(2) << 7 | value(2) << 6 | value(6) << 3 | value(8))});
        break;
      case 3:  // SPC
        // The last byte carries only the six bits of the edge colour, so its top two stay 0.
        bytes.insert(bytes.end(), {0x91, static_cast<uint8_t>(value(256)), static_cast<uint8_t>(value(256)),
                                   static_cast<uint8_t>(value(64))});
        break;
      case 4:  // SPL
        // Four bits of row and six of column; higher bits would be lost in the markup.
        bytes.insert(bytes.end(), {0x92, static_cast<uint8_t>(value(16)), static_cast<uint8_t>(value(64))});
        break;
      case 5: {  // SWA
        // The border type is split over two bytes. Type 5 is 101 in binary: its low bits 01 go to
        // the top of the second parameter as 0x40, its high bit to the top of the third as 0x80.
        const int border = value(6);
        bytes.insert(bytes.end(), {0x97, static_cast<uint8_t>(value(256)),
                                   static_cast<uint8_t>((border & 3) << 6 | value(64)),
                                   static_cast<uint8_t>((border >> 2) << 7 | value(128)),
                                   static_cast<uint8_t>(value(16) << 4 | value(4) << 2 | value(3))});
        break;
      }
      case 6:  // DFx
        // Nine anchor points, 0 to 8, share a byte with the row count in the low four bits.
        bytes.insert(bytes.end(), {static_cast<uint8_t>(0x98 + value(8)), static_cast<uint8_t>(value(64)),
                                   static_cast<uint8_t>(value(256)), static_cast<uint8_t>(value(256)),
                                   static_cast<uint8_t>(value(9) << 4 | value(16)), static_cast<uint8_t>(value(64)),
                                   static_cast<uint8_t>(value(64))});
        break;
      case 7: {  // G2 and G3 characters
        // The extended characters are taken from table rows 192 to 218, after the 96 plus 96 of
        // the two basic sets. The cast keeps the low byte of the code, so 0x1025 is written as the
        // prefix and 0x25.
        const CC708CharEntry& c = CC708_Char(192 + value(27));
        bytes.insert(bytes.end(), {kCc708Ext1, static_cast<uint8_t>(c.code)});
        break;
      }
      default: {  // G0 and G1 characters, not the brace that starts a token
        uint8_t c = static_cast<uint8_t>(value(2) ? 0x20 + value(96) : 0xA0 + value(96));
        // Left in, a brace followed by random letters could read back as a command.
        if (c == 0x7B) c = 0x7C;
        bytes.push_back(c);
        break;
      }
    }
  }
  return bytes;
}

TEST(Cc708Codec, SeededServiceDataSurvivesMarkupBothWays) {
  for (int seed = 1; seed <= kIdentitySeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    const std::vector<uint8_t> bytes = RandomServiceData(random);
    // Runs through every valid service, 0 to 62.
    const Record data = Cc708RecordOf(bytes, static_cast<uint32_t>(seed % 63));
    // Odd seeds write the short command names, even ones the long names.
    const bool mnemonics = (seed & 1) != 0;
    HRESULT hr = E_FAIL;
    const std::wstring markup = Markup(data.get(), mnemonics, &hr);
    ASSERT_EQ(hr, S_OK) << "seed " << seed;
    const Record back = Encode(markup, seed % 63);
    ASSERT_TRUE(back) << "seed " << seed;
    // The first half of the round trip: the markup must lose no bit of the data.
    ASSERT_EQ(Bytes(back), bytes) << "seed " << seed << ": " << Narrow(markup);
    // The second half: the same naming style must give the same markup again.
    ASSERT_EQ(Markup(back.get(), mnemonics), markup) << "seed " << seed;
  }
}

TEST(Cc708Codec, SeededStreamsAndMarkupNeverReadPastTheirInput) {
  for (int seed = 1; seed <= kCc708BadInputSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    // From no data at all up to 299 bytes.
    std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + random() % 300);
    auto* header = reinterpret_cast<CCLib::CaptionData*>(block.data());
    header->kind = CCLib::kCaptionDataKind;
    header->size = static_cast<uint32_t>(block.size());
    header->standard = CCLib::kCaptionStandard708;
    // Goes up to 69, so some records carry a service that has to be refused.
    header->channel = random() % 70;
    for (size_t i = CCLib::kCaptionDataHeaderSize; i < block.size(); ++i) block[i] = static_cast<uint8_t>(random());
    // The copy ends at a guard page, so reading past the record's size faults instead of passing
    // unnoticed.
    GuardedBytes guarded(block.data(), block.size());
    const auto* record = reinterpret_cast<const CCLib::CaptionData*>(guarded.Data());
    CCLib::Caption708Text out;
    const HRESULT markup = CC708_DataToMarkup(record, &out, (seed & 1) != 0);
    // Random bytes may be refused, but only with the codes for a bad argument or bad data.
    ASSERT_TRUE(markup == S_OK || markup == E_INVALIDARG || markup == E_UNEXPECTED) << "seed " << seed;
    if (FAILED(markup)) {
      ASSERT_EQ(out.text, nullptr) << "seed " << seed;
    }
    free(const_cast<wchar_t*>(out.text));
    wchar_t* text = nullptr;
    int32_t count = 0;
    const HRESULT plain = CC708_DataToText(record, &text, &count);
    ASSERT_TRUE(plain == S_OK || plain == E_FAIL || plain == E_INVALIDARG) << "seed " << seed;
    free(text);

    // Markup: tokens, their pieces and random characters, ending at a guard page.
    static const wchar_t* const kPieces[] = {L"{", L"}", L"(", L")", L" | ", L"{DF0 ", L"{SWA ", L"{SPC ", L"{DLW (",
                                             L"{DLY (", L"FillColorRed(", L"EffectSpeed((", L"Italics(", L"{R15Wh}",
                                             L"{BgBlSemi}", L"{RdUTxt}", L"{P16 ", L"{CR}"};
    std::wstring m;
    const int items = static_cast<int>(random() % 60);
    for (int i = 0; i < items; ++i) {
      // The random characters start at 1, because a 0 in the middle would end the text early for a
      // reader that goes by the terminator.
      if (random() % 2) m += kPieces[random() % (sizeof(kPieces) / sizeof(kPieces[0]))];
      else m += static_cast<wchar_t>(random() % 0x300 + 1);
    }
    // Cuts at any length, zero included, so a token can stop in the middle of its name or value.
    m.resize(random() % (m.size() + 1));
    // The terminator is copied as well, because the 608 conversion below receives no length and
    // has to find the end itself.
    GuardedBytes guardedText(m.c_str(), (m.size() + 1) * sizeof(wchar_t));  // with its terminator
    const auto* guardedMarkup = reinterpret_cast<const wchar_t*>(guardedText.Data());
    CCLib::Caption708Text request;
    request.service = static_cast<int32_t>(random() % 63);
    request.text = guardedMarkup;
    request.length = static_cast<int32_t>(m.size());
    CCLib::CaptionData* encoded = nullptr;
    const HRESULT hr = CC708_MarkupToData(&request, &encoded);
    // Malformed markup is not an error; only empty text is refused. On success encoded can still
    // be null when nothing could be encoded.
    ASSERT_TRUE(hr == S_OK || (hr == E_INVALIDARG && m.empty())) << "seed " << seed;
    free(encoded);
    wchar_t* converted = nullptr;
    // Unlike the encoder, this conversion accepts empty text.
    ASSERT_EQ(CC708_From608Markup(guardedMarkup, &converted), S_OK) << "seed " << seed;
    free(converted);
  }
}

// A 608 record of the pairs (parity as given) on a channel.
Record Cc608RecordOf(const std::vector<uint8_t>& pairs, uint32_t channel) {
  // Takes any byte count, odd or zero included, so records meant to be refused can be built here
  // too.
  auto* r = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + pairs.size() + 1));
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + pairs.size());
  r->standard = CCLib::kCaptionStandard608;
  r->channel = channel;
  r->start = 20000000;
  r->display = 21000000;
  if (!pairs.empty()) memcpy(r->data, pairs.data(), pairs.size());
  return Record(r);
}

// The flag first asks for a reset code in front of the caption. The output is owned here even if
// the call fails, so a test cannot leak it.
Record Derive(const CCLib::CaptionData* record, bool first, HRESULT* result = nullptr) {
  CCLib::CaptionData* out = nullptr;
  const HRESULT hr = CC708_DeriveFrom608(record, first, &out);
  if (result) *result = hr;
  return Record(out);
}

TEST(Cc708Derive, A608CaptionBecomesOneWindowOfItsChannelsService) {
  const std::wstring markup = L"{RCL}{ENM}{R15In08Wh}AB{EDM}{EOC}";
  // Services are numbered from 0, and the middle two channels trade places: channel 2 goes to
  // service 1 and channel 1 to service 2.
  const struct {
    uint32_t channel;
    int32_t service;
  } kChannels[] = {{0, 0}, {2, 1}, {1, 2}, {3, 3}};
  for (const auto& c : kChannels) {
    CCLib::CaptionText request;
    request.channel = static_cast<int32_t>(c.channel);
    request.text = markup.c_str();
    request.length = static_cast<int32_t>(markup.size());
    request.time = 20000000;
    CCLib::CaptionData* encoded = nullptr;
    ASSERT_EQ(CC608_TextToData(&request, &encoded, false), S_OK) << c.channel;
    const Record r608(encoded);
    EXPECT_EQ(CC708_DerivedServiceOf(c.channel), c.service) << c.channel;
    HRESULT hr = E_FAIL;
    const Record first = Derive(r608.get(), true, &hr);
    ASSERT_EQ(hr, S_OK) << c.channel;
    const Record later = Derive(r608.get(), false);
    ASSERT_TRUE(first && later) << c.channel;
    EXPECT_EQ(first->standard, CCLib::kCaptionStandard708);
    EXPECT_EQ(first->channel, static_cast<uint32_t>(c.service));
    // The times of the 608 record are carried over unchanged.
    EXPECT_EQ(first->start, r608->start);
    EXPECT_EQ(first->display, r608->display);
    // The first caption of a service resets it first; otherwise the same codes.
    std::vector<uint8_t> reset = Bytes(later);
    // Puts the reset in front of the later caption's bytes; the first caption must equal exactly
    // that.
    reset.insert(reset.begin(), 0x8F);
    EXPECT_EQ(Bytes(first), reset) << c.channel;
    // Every window deleted, one defined, the text, then hidden and window 0 shown.
    const std::vector<uint8_t> codes = Bytes(later);
    // ASSERT, because the checks below index the first three bytes and step back four from the
    // end.
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 2), (std::vector<uint8_t>{0x8C, 0xFF}));
    EXPECT_EQ(codes[2], 0x98) << "window 0 defined";
    EXPECT_EQ(std::vector<uint8_t>(codes.end() - 4, codes.end()), (std::vector<uint8_t>{0x8A, 0xFF, 0x89, 0x01}));
    wchar_t* text = nullptr;
    int32_t count = 0;
    // The pen and window codes add nothing to the text, so only the two letters come back.
    ASSERT_EQ(CC708_DataToText(later.get(), &text, &count), S_OK);
    EXPECT_EQ(std::wstring(text, static_cast<size_t>(count)), L"AB") << c.channel;
    free(text);
  }
}

TEST(Cc708Derive, CodesWithoutTextHideAndDeleteTheWindowsAndBadRecordsAreRefused) {
  // Pairs of no caption code give no 608 markup: every window hidden, then deleted.
  const Record codeless = Cc608RecordOf({0x01, 0x02, 0x03, 0x04}, 0);
  // The two outcomes of this test differ only in order: data without caption codes hides the
  // windows and then deletes them, while null pairs delete first and hide second.
  HRESULT hr = E_FAIL;
  const Record none = Derive(codeless.get(), false, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(Bytes(none), (std::vector<uint8_t>{0x8A, 0xFF, 0x8C, 0xFF}));
  const Record noneFirst = Derive(codeless.get(), true);
  EXPECT_EQ(Bytes(noneFirst), (std::vector<uint8_t>{0x8F, 0x8A, 0xFF, 0x8C, 0xFF}));
  // Null pairs are markup (time holders) without a window: deleted, then hidden.
  const Record nulls = Cc608RecordOf({0x80, 0x80, 0x80, 0x80}, 0);
  EXPECT_EQ(Bytes(Derive(nulls.get(), false)), (std::vector<uint8_t>{0x8C, 0xFF, 0x8A, 0xFF}));

  // A well-formed record, so that the last refusal below can only be due to the null output
  // pointer.
  const Record cc1 = Cc608RecordOf({0x94, 0x2C}, 0);
  Record odd = Cc608RecordOf({0x94, 0x2C, 0x94}, 0);
  Record text = Cc608RecordOf({0x94, 0x2C}, 4);  // T1
  Record empty = Cc608RecordOf({}, 0);
  const Record service = Cc708RecordOf({0x89, 0x01});
  // A null record, an odd byte count, a text channel, no data, and a record that is already 708.
  const CCLib::CaptionData* refused[] = {nullptr, odd.get(), text.get(), empty.get(), service.get()};
  for (const CCLib::CaptionData* r : refused) {
    // Starts as a non-null value that is never read through, so the null check shows that the call
    // clears the output on refusal.
    CCLib::CaptionData* out = reinterpret_cast<CCLib::CaptionData*>(1);
    EXPECT_EQ(CC708_DeriveFrom608(r, true, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(CC708_DeriveFrom608(cc1.get(), true, nullptr), E_INVALIDARG);
  // A text channel has no service to go to.
  EXPECT_EQ(CC708_DerivedServiceOf(4), -1);
}

TEST(Cc708Derive, SeededRandom608CaptionsDeriveServiceDataWhoseCodesAreWhole) {
  // Whatever pairs a 608 caption holds, its 708 caption's codes end with
  // their parameters (so a caption file writer takes it) and are read by the
  // 708 decoder.
  for (int seed = 1; seed <= kCc708BadInputSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    // Between 2 and 160 bytes and always even, since an odd or empty record would be refused
    // instead of converted.
    std::vector<uint8_t> pairs(2 + 2 * (random() % 80));
    for (size_t i = 0; i < pairs.size(); i += 2) {
      // Mostly control and character pairs of the channel, some random bytes.
      const unsigned kind = random() % 4;
      // Kinds 1 and 2 start with a control byte from 0x10 to 0x17, and kind 3 is overwritten below
      // with a printable first byte. Parity is not corrected, so wrong parity is among the inputs.
      pairs[i] = kind == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(0x10 + random() % 8);
      pairs[i + 1] = static_cast<uint8_t>(kind == 1 ? 0x20 + random() % 0x60 : random());
      if (kind == 3) pairs[i] = static_cast<uint8_t>(0x20 + random() % 0x60);
    }
    const uint32_t channel = random() % 4;
    const Record r608 = Cc608RecordOf(pairs, channel);
    GuardedBytes guarded(r608.get(), r608->size);
    HRESULT hr = E_FAIL;
    // Odd seeds ask for the reset in front, even ones do not.
    const Record derived = Derive(reinterpret_cast<const CCLib::CaptionData*>(guarded.Data()), seed & 1, &hr);
    ASSERT_EQ(hr, S_OK) << "seed " << seed;
    ASSERT_TRUE(derived) << "seed " << seed;
    EXPECT_EQ(derived->channel, static_cast<uint32_t>(CC708_DerivedServiceOf(channel))) << "seed " << seed;
    const std::vector<uint8_t> codes = Bytes(derived);
    // Steps from code to code by one plus its parameter count. For 0x8A 0xFF 0x89 0x01 it goes 0,
    // 2, 4 and stops at the size; a missing last parameter would carry it past the end and fail
    // the comparison.
    size_t at = 0;
    while (at < codes.size()) at += 1 + static_cast<size_t>(CC708_ParameterLength(codes[at]));
    EXPECT_EQ(at, codes.size()) << "seed " << seed << ": a code's parameters run past the data";
    HRESULT decoded = E_FAIL;
    // The text is not needed, only the result: the decoder refuses a code whose parameters are cut
    // short.
    Markup(derived.get(), true, &decoded);
    EXPECT_EQ(decoded, S_OK) << "seed " << seed;
  }
}

}  // namespace
