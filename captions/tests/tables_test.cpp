// The caption vocabulary: every lookup the codecs rely on, by token, by code
// and by character, on each channel, the character names, the text helpers,
// and the same lookups from eight threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "captions/cc708/cc708codec.h"
#include "captions/tables/cc608tables.h"
#include "captions/tables/cc708tables.h"
#include "captions/tables/texthelpers.h"

namespace {

// One command token with the column its code is read from: `channel` indexes the row's `codes`, so
// the same token can be listed once per channel with a different code.
struct TokenCase {
  const wchar_t* token;
  int channel;
  uint16_t code;
};
// Codes here carry odd parity in both bytes, which is why a channel change can move the top bit
// too. {R02In24Wh} has first byte 0x11 on channel 0, two ones, so the parity bit makes it 0x91; on
// channel 1 it is 0x19, three ones already, and stays 0x19. Tokens may be the short mnemonic or
// the long description.
const TokenCase kTokenCases[] = {
    {L"{R02In24Wh}", 0, 0x917C},        {L"{R02In24Wh}", 1, 0x197C},
    {L"{R15In24Wh}", 0, 0x947C},        {L"{RCL}", 2, 0x1520},
    {L"{TabOff1}", 2, 0x97A1},          {L"{AlarmOff}", 0, 0x94A2},
    {L"{AlarmOn}", 0, 0x9423},          {L"{TH}", 3, 0x8080},
    {L"{Resume Caption Loading}", 0, 0x9420},
};

// The way back has its own field because two characters can share a code: 0x266B and 0x266A both
// encode as 0x1137, which decodes to 0x266A. A `code` of 0 marks a character the table does not
// hold.
struct CharCase {
  uint16_t unicode;
  int dataChannel;
  uint16_t code;       // what the character encodes as
  uint16_t decodesTo;  // what that code decodes to
};
// Unlike the command codes, these have no parity bits. Data channel 2 adds 0x0800 to a two-byte
// code, so 0x1228 becomes 0x1A28, while a one-byte code such as 0x0041 has no room for a channel
// and stays as it is.
const CharCase kCharCases[] = {
    {0x002A, 1, 0x1228, 0x002A}, {0x002A, 2, 0x1A28, 0x002A}, {0x266A, 1, 0x1137, 0x266A},
    {0x266B, 1, 0x1137, 0x266A}, {0x266A, 2, 0x1937, 0x266A}, {0x007C, 1, 0x132E, 0x007C},
    {0x005C, 1, 0x132B, 0x005C}, {0x007B, 1, 0x1329, 0x007B}, {0x007D, 1, 0x132A, 0x007D},
    {0x005E, 1, 0x132C, 0x005E}, {0x005F, 1, 0x132D, 0x005F}, {0x007E, 1, 0x132F, 0x007E},
    {0x00F4, 1, 0x113E, 0x00F4}, {0x00D4, 1, 0x123A, 0x00D4}, {0x00E1, 1, 0x002A, 0x00E1},
    {0x2584, 1, 0x007F, 0x2584}, {0x2117, 1, 0x122C, 0x2117}, {L'A', 2, 0x0041, L'A'},
    {0x0060, 1, 0x0000, 0x0000},
};

// The 708 lookups: a character both ways, a command word to its code and
// back, and two window commands encoded.
struct Code708Case {
  const wchar_t* markup;
  std::vector<uint8_t> bytes;
};
// The window commands turn a list of digits into a bit map: window 0 sets bit 0, giving 0x01, and
// windows 0 to 7 fill the byte to 0xFF. The digits 8 and 9 name no window and add neither a bit
// nor a byte.
const Code708Case k708Cases[] = {
    {L"\u266A", {0x7F}},
    {L"{HCR}", {0x0E}},
    {L"{DSW (0)}", {0x89, 0x01}},
    {L"{DLW (0123456789)}", {0x8C, 0xFF}},
};

// Reports by return value instead of by test assertions, so that the worker threads can run it and
// leave the verdict to the main thread. Empty means that the lookups agree.
std::string Check708Lookups() {
  if (CC708_UnicodeToChar(0x266A) != 0x7F || CC708_CharToUnicode(0x7F) != 0x266A) return "708 note";
  const int hcr = CC708_FindCommandByCode(0x0E);
  // The row must be compared with kCc708NoRow before it is used as an index; the order of the two
  // conditions does that.
  if (hcr == kCc708NoRow || std::wstring(CC708_Command(hcr).mnemonic) != L"HCR") return "708 HCR";
  for (const Code708Case& c : k708Cases) {
    CCLib::Caption708Text request;
    request.text = c.markup;
    request.length = static_cast<int32_t>(wcslen(c.markup));
    CCLib::CaptionData* out = nullptr;
    if (FAILED(CC708_MarkupToData(&request, &out)) || !out) return "708 encode";
    // `size` counts 40 bytes besides the data, so the two bytes of {DSW (0)} come as a size of 42.
    // The bytes are copied out because the record is freed before they are compared.
    const std::vector<uint8_t> bytes(out->data, out->data + out->size - 40);
    free(out);
    if (bytes != c.bytes) return "708 bytes";
  }
  return {};
}

// Every lookup of the case tables; an empty string when all agree, else the
// first disagreement.
std::string CheckAllLookups() {
  for (const TokenCase& c : kTokenCases) {
    const int row = CC608_FindCommandByText(c.token, wcslen(c.token));
    if (row == kCc608NoRow || CC608_Command(row).codes[c.channel] != c.code) return "token code";
    // The way back must use the same channel, since a code is looked up within one channel's
    // column.
    if (CC608_FindCommandByCode(c.code, c.channel) != row) return "code row";
  }
  for (const CharCase& c : kCharCases) {
    if (CC608_UnicodeToChar(static_cast<wchar_t>(c.unicode), c.dataChannel) != c.code) return "char code";
    // A code of 0 stands for no code at all, so there is nothing to decode.
    if (c.code && CC608_CharToUnicode(c.code) != c.decodesTo) return "code char";
  }
  return Check708Lookups();
}

TEST(CaptionTables, EveryListedLookupGivesItsRowCodeOrCharacter) {
  for (const TokenCase& c : kTokenCases) {
    SCOPED_TRACE(testing::Message() << std::string(c.token, c.token + wcslen(c.token)) << " channel " << c.channel);
    const int row = CC608_FindCommandByText(c.token, wcslen(c.token));
    // ASSERT rather than EXPECT: without a row the next line would index the table with
    // kCc608NoRow.
    ASSERT_NE(row, kCc608NoRow);
    EXPECT_EQ(CC608_Command(row).codes[c.channel], c.code);
    EXPECT_EQ(CC608_FindCommandByCode(c.code, c.channel), row);
  }
  for (const CharCase& c : kCharCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.unicode << " channel " << c.dataChannel);
    EXPECT_EQ(CC608_UnicodeToChar(static_cast<wchar_t>(c.unicode), c.dataChannel), c.code);
    if (c.code) {
      EXPECT_EQ(CC608_CharToUnicode(c.code), c.decodesTo);
    }
    EXPECT_EQ(CC608_IsCharInTable(static_cast<wchar_t>(c.unicode)), c.code != 0);
  }
  // A code no row holds comes back as itself.
  EXPECT_EQ(CC608_CharToUnicode(0x1120), 0x1120);
  // The pair without its parity bit is no command; the time holder is on every channel.
  EXPECT_EQ(CC608_FindCommandByCode(0x1420, 0), kCc608NoRow);
  // The length counts the braces: nine letters and two make 11. The row number is fixed here, so
  // inserting a row ahead of it fails this check.
  EXPECT_EQ(CC608_FindCommandByText(L"{Backspace}", 11), 16);
  EXPECT_EQ(CC608_FindCommandByText(L"{Backspace}", 11, true), 16);
  EXPECT_EQ(Check708Lookups(), "");
}

TEST(CaptionTables, TheColumnsAreUniqueAndEveryCodeHasOddParity) {
  size_t longest = 0;
  for (int a = 0; a < kCc608CommandCount; ++a) {
    const CC608CommandEntry& row = CC608_Command(a);
    longest = std::max(longest, wcslen(row.description));
    for (int channel = 0; channel < kCc608ChannelCount; ++channel) {
      // Parity8 gives 1 for an odd number of ones. In 0x9420 the high byte 0x94 has three ones and
      // the low byte 0x20 has one, so both pass.
      ASSERT_EQ(CCLib::Parity8(static_cast<uint8_t>(row.codes[channel] >> 8)), 1) << a;
      ASSERT_EQ(CCLib::Parity8(static_cast<uint8_t>(row.codes[channel])), 1) << a;
    }
    for (int b = a + 1; b < kCc608CommandCount; ++b) {
      const CC608CommandEntry& other = CC608_Command(b);
      ASSERT_NE(std::wstring(row.mnemonic), other.mnemonic) << a << " " << b;
      ASSERT_NE(std::wstring(row.description), other.description) << a << " " << b;
      // Mnemonics are also compared with the other rows' descriptions because the text lookup
      // accepts either; a clash across the columns would make a token ambiguous.
      ASSERT_NE(std::wstring(row.mnemonic), other.description) << a << " " << b;
      ASSERT_NE(std::wstring(row.description), other.mnemonic) << a << " " << b;
      // Codes need to differ within one channel, not between channels: {TH} is 0x8080 on each.
      for (int channel = 0; channel < kCc608ChannelCount; ++channel)
        ASSERT_NE(row.codes[channel], other.codes[channel]) << a << " " << b << " channel " << channel;
    }
  }
  EXPECT_EQ(longest, 37u);
}

TEST(CaptionTables, CharacterNamesAndTheWholeSet) {
  const struct {
    wchar_t character;
    const wchar_t* name;
  } cases[] = {{L'A', L"Capital Letter A"}, {0x266B, L"Music Note"}, {0x266A, L"Eighth Note"},
               {0x007C, L"Pipe"},           {L']', L"Right Square Bracket]"}, {0x2518, L"Drawings Lower right corner"},
               {L'`', L""}};
  for (const auto& c : cases) {
    wchar_t* name = CC608_GetCharName(c.character);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.name);
    // The buffer has a fixed width, and its last unit must stay zero however long the name is.
    EXPECT_EQ(name[kCc608CharNameUnits - 1], 0);
    free(name);
  }
  wchar_t* all = CC608_GetAllCharacters();
  ASSERT_NE(all, nullptr);
  // This also shows that no row holds a zero character, which would end the string early.
  ASSERT_EQ(wcslen(all), static_cast<size_t>(kCc608CharCount));
  for (int row = 0; row < kCc608CharCount; ++row) EXPECT_EQ(all[row], CC608_Char(row).unicode) << row;
  free(all);
}

TEST(CaptionTables, HelpersClassifyPairsAndReadNumbers) {
  const struct {
    uint16_t pair;
    bool known;
    uint32_t channel, mode;
  } pairs[] = {{0x942C, true, 0, 1}, {0x9425, true, 0, 2}, {0x1C29, true, 1, 3}, {0x152A, true, 2, 4},
               {0x9D2F, true, 3, 1}, {0x1424, false, 0, 99}, {0xC1C2, false, 99, 99}};
  for (const auto& c : pairs) {
    // 99 marks an output that was not written. 0x1424 is refused after its channel is set, leaving
    // 0 and 99, while 0xC1C2 touches neither.
    uint32_t channel = 99, mode = 99;
    EXPECT_EQ(CC608_ClassifyControlPair(c.pair, &channel, &mode), c.known) << std::hex << c.pair;
    EXPECT_EQ(channel, c.channel) << std::hex << c.pair;
    EXPECT_EQ(mode, c.mode) << std::hex << c.pair;
  }
  // Rows count from 0, so the code of {R15In24Wh}, 0x947C, gives row 14 and indent 24.
  EXPECT_EQ(CC608_PacRow(0x9140), 0);
  EXPECT_EQ(CC608_PacRow(0x947C), 14);
  EXPECT_EQ(CC608_PacRow(0x1C7C), 14);
  EXPECT_EQ(CC608_PacIndent(0x947C), 24);
  EXPECT_EQ(CC608_PacRow(0x9420), kCc608NoPacRow);
  uint16_t word = 0;
  EXPECT_TRUE(CCLib::ParseHexWord(&word, "94ae"));
  EXPECT_EQ(word, 0x94AE);
  EXPECT_FALSE(CCLib::ParseHexWord(&word, "zz"));
  EXPECT_FALSE(CCLib::ParseHexWord(&word, "12345"));
  EXPECT_EQ(CCLib::ParseDecimal("42"), 42);
  // Text that is no number gives 0, which a caller cannot tell from a real "0".
  EXPECT_EQ(CCLib::ParseDecimal("x"), 0);
  // Parity7 leaves out the top bit and Parity8 counts it, so 0x80 gives 0 and 1.
  EXPECT_EQ(CCLib::Parity7(0x80), 0);
  EXPECT_EQ(CCLib::Parity8(0x80), 1);
}

TEST(CaptionTables, EightThreadsLookingUpAtOnceAgree) {
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    // Each thread writes its own element, and the vector keeps its size while they run, so no lock
    // is needed. `t` is captured by value because the loop goes on changing it.
    threads.emplace_back([&results, t] {
      for (int round = 0; round < 200 && results[t].empty(); ++round) results[t] = CheckAllLookups();
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < results.size(); ++t) EXPECT_EQ(results[t], "") << "thread " << t;
}

}  // namespace
