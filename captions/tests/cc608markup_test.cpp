// The CEA-608 codec's markup side: byte pairs decoded to markup, seeded
// random captions of every mode through encode and decode back to their
// canonical markup, roll-up markup, channel conversion, and damaged records
// and markup read from guarded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/tables/cc608tables.h"
#include "captions/tests/guardedbytes.h"

namespace {

// Runs captions through the codec in both directions and compares the outcome with expected values
// built apart from it. For the round trip, MakeCaption writes the input markup and the markup the
// decoder should return side by side, Encode makes the record and Markup decodes it. RecordOf
// builds records byte by byte for streams that Encode would not give, such as odd lengths or
// missing parity. The random tests make a new engine from each seed, so a reported seed can be
// repeated without running those before it.
struct Cc608MarkupFreeBlock {
  void operator()(void* p) const { free(p); }
};
using Record = std::unique_ptr<CCLib::CaptionData, Cc608MarkupFreeBlock>;

// Seeds of the random tests: a test run tries the first ones, the long
// twin (captions_long) all of them.
#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kRoundTripSeeds = 10000;
constexpr int kBadInputSeeds = 5000;
#else
constexpr int kRoundTripSeeds = 300;
constexpr int kBadInputSeeds = 300;
#endif

// A failed encode is reported here but still returns an empty Record, so a caller that goes on to
// use it has to check.
Record Encode(const std::wstring& text, int channel, bool doubled = false) {
  CCLib::CaptionText request;
  request.channel = channel;
  request.text = text.c_str();
  request.length = static_cast<int32_t>(text.size());
  CCLib::CaptionData* out = nullptr;
  EXPECT_EQ(CC608_TextToData(&request, &out, doubled), S_OK);
  return Record(out);
}

// The data may be odd in length or empty. The allocation has one spare byte that the size field
// does not count.
Record RecordOf(const std::vector<uint8_t>& bytes, uint32_t channel, uint32_t mode = 1) {
  auto* r = static_cast<CCLib::CaptionData*>(calloc(1, CCLib::kCaptionDataHeaderSize + bytes.size() + 1));
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + bytes.size());
  r->channel = channel;
  r->mode = mode;
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) memcpy(r->data, bytes.data(), bytes.size());
  return Record(r);
}

std::wstring Markup(const CCLib::CaptionData* record, bool shortTokens = true, HRESULT* result = nullptr) {
  CCLib::CaptionText out;
  const HRESULT hr = CC608_DataToMarkup(record, &out, shortTokens);
  if (result) *result = hr;
  const std::wstring text = out.text ? std::wstring(out.text, static_cast<size_t>(out.length)) : std::wstring();
  // The text belongs to the caller and is freed once copied; after a failure it is null, which
  // free accepts.
  free(const_cast<wchar_t*>(out.text));
  return text;
}

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

TEST(Cc608Markup, PairsDecodeToTokensCharactersAndTimeHolders) {
  // A control pair that equals the one before it is taken as its doubled copy and dropped, and the
  // next equal pair counts as new. Three {EOC} pairs therefore give two tokens, and three 0x19
  // 0x37 pairs two notes. Time holders are exempt: two pairs stay two tokens.
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t channel;
    bool shortTokens;
    const wchar_t* markup;
  } cases[] = {
      {{0x94, 0x2F, 0x94, 0x2F, 0x94, 0x2F}, 0, true, L"{EOC}{EOC}"},
      {{0x80, 0x80, 0x80, 0x80}, 0, true, L"{TH}{TH}"},
      {{0x80, 0x80}, 0, false, L"{Time Holder}"},
      {{0x94, 0x20, 0xC1, 0xC2}, 0, false, L"{Resume Caption Loading}AB"},
      {{0x15, 0x20, 0x91, 0x37, 0x13, 0x2E}, 2, true, L"{RCL}\u266A|"},
      {{0x1C, 0x20, 0x19, 0x37, 0x19, 0x37, 0x19, 0x37}, 1, true, L"{RCL}\u266A\u266A"},
      {{0x94, 0x20, 0x04, 0x01}, 0, true, L"{RCL}"},  // XDS bytes write nothing
      {{0x14, 0x20}, 0, true, L""},                   // no parity: no row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.markup));
    const Record r = RecordOf(c.bytes, c.channel);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Markup(r.get(), c.shortTokens, &hr), c.markup);
    EXPECT_EQ(hr, S_OK);
  }
  // Time and mode: a paint-on caption is timed from its start.
  Record paint = RecordOf({0x94, 0x29, 0xC1, 0x80}, 0, CCLib::kCaptionModePaintOn);
  // Start and display differ so that the check on the time shows which of the two was taken.
  paint->start = 111;
  paint->display = 222;
  CCLib::CaptionText out;
  ASSERT_EQ(CC608_DataToMarkup(paint.get(), &out, true), S_OK);
  EXPECT_EQ(out.time, 111);
  EXPECT_EQ(out.mode, CCLib::kCaptionModePaintOn);
  EXPECT_EQ(out.shortMnemonics, 1);
  EXPECT_DOUBLE_EQ(out.frameRate, 29.97);
  free(const_cast<wchar_t*>(out.text));
}

// One random caption: its markup (short and long tokens mixed) and the
// canonical markup the decoder gives back (short tokens, characters as the
// table's first row of their code).
struct RandomCaption {
  std::wstring markup;
  std::wstring canonical;
};

RandomCaption MakeCaption(std::mt19937& random, int channel) {
  static const wchar_t* const kPreambles[] = {L"{RCL}", L"{RU2}", L"{RU3}", L"{RU4}", L"{RDC}"};
  RandomCaption c;
  int previous = -1;  // the last control pair, which a copy right after it would merge with
  auto addCommand = [&](int row) {
    const CC608CommandEntry& e = CC608_Command(row);
    const uint16_t code = e.codes[channel];
    // The decoder would drop a repeated control pair as a copy, and the canonical markup would
    // then hold one token too many. Time holders are not merged and may repeat.
    if (row != kCc608TimeHolderRow && code == previous) return;
    c.markup += (random() & 1) ? e.mnemonic : e.description;
    c.canonical += e.mnemonic;
    // A time holder leaves `previous` as it was, so the same command is not added again straight
    // after one either.
    if (row != kCc608TimeHolderRow) previous = code;
  };
  // The first command sets the mode: {RCL} pop-on, {RU2} to {RU4} roll-up, {RDC} paint-on.
  const wchar_t* preamble = kPreambles[random() % 5];
  addCommand(CC608_FindCommandByText(preamble, wcslen(preamble)));
  const int items = static_cast<int>(random() % 40) + 1;
  for (int i = 0; i < items; ++i) {
    if (random() % 3 == 0) {
      addCommand(static_cast<int>(random() % kCc608CommandCount));
      continue;
    }
    const CC608CharEntry& ch = CC608_Char(static_cast<int>(random() % kCc608CharCount));
    // Channels 1 and 3 use the second set of character codes, whose first byte is 0x08 higher.
    const uint16_t code = CC608_UnicodeToChar(static_cast<wchar_t>(ch.unicode), (channel & 1) ? 2 : 1);
    if (code > 0xFF) {
      // A special or extended character is a control pair of its own.
      const uint16_t withParity = static_cast<uint16_t>(CC608_WithParity(static_cast<uint8_t>(code >> 8)) << 8 |
                                                        CC608_WithParity(static_cast<uint8_t>(code)));
      if (withParity == previous) continue;
      previous = withParity;
    } else {
      // Plain text between two equal control pairs keeps them apart, so the second may be added
      // again. No 16-bit code equals -1.
      previous = -1;
    }
    c.markup += static_cast<wchar_t>(ch.unicode);
    // Built from the code, not from the character: 0x266B is encoded as 0x1137 and comes back as
    // 0x266A.
    c.canonical += static_cast<wchar_t>(CC608_CharToUnicode(code));
  }
  return c;
}

TEST(Cc608Markup, SeededCaptionsOfEveryModeComeBackAsTheirCanonicalMarkup) {
  for (int seed = 1; seed <= kRoundTripSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    const int channel = static_cast<int>(random() % 4);
    const RandomCaption c = MakeCaption(random, channel);
    // Encoded without doubling, so any pair the decoder dropped as a copy would be missing from
    // the result.
    const Record r = Encode(c.markup, channel);
    ASSERT_TRUE(r) << "seed " << seed;
    ASSERT_EQ(Markup(r.get()), c.canonical) << "seed " << seed << " channel " << channel << ": " << Narrow(c.markup);
  }
}

TEST(Cc608Markup, RollUpMarkupKeepsThirtyCharactersCentredOnRowFifteen) {
  auto rollUp = [](const wchar_t* text) {
    wchar_t* m = CC608_TextToRollUpMarkup(text);
    // Makes a null result visible, so it cannot pass for empty markup.
    const std::wstring s = m ? m : L"<null>";
    free(m);
    return s;
  };
  // Forty characters are cut to 30, which start at (32 - 30) / 2 = 1: indent 0 and a tab of 1.
  // Four characters start at 14, which is indent 12 and a tab of 2.
  EXPECT_EQ(rollUp(std::wstring(40, L'x').c_str()), L"{RU4}{CR}{R15In00Wh}{TabOff1}" + std::wstring(30, L'x'));
  EXPECT_EQ(rollUp(L"Hello"), L"{RU4}{CR}{R15In12Wh}{TabOff1}Hello");
  EXPECT_EQ(rollUp(L"abcd"), L"{RU4}{CR}{R15In12Wh}{TabOff2}abcd");
  // Roll-up still gives markup for null text, with the cursor at the middle column 16; pop-on
  // gives null.
  EXPECT_EQ(rollUp(nullptr), L"{RU4}{CR}{R15In16Wh}");
  EXPECT_EQ(CC608_TextToPopOnMarkup(L""), nullptr);
  EXPECT_EQ(CC608_TextToPopOnMarkup(nullptr), nullptr);
}

TEST(Cc608Markup, ChannelConversionMovesCommandsAndCharacters) {
  const std::wstring markup = L"{RCL}{ENM}{R15In08Wh}{TabOff1}A\u00AE\u00C1{GrTxt}{BgBl}{DSzCharSet}{EOC}";
  for (int from = 0; from < 4; ++from) {
    for (uint32_t to = 0; to < 4; ++to) {
      Record r = Encode(markup, from);
      // A converted record must equal one encoded for the target channel from the start, so parity
      // has to change with the code: {RCL} goes from 0x94 0x20 on channel 0 to 0x9D 0x20 on
      // channel 3. Equal channels are included and must change nothing.
      ASSERT_EQ(CC608_ConvertChannel(r.get(), to), S_OK);
      EXPECT_EQ(r->channel, to);
      const Record direct = Encode(markup, static_cast<int>(to));
      // Equal sizes are required first, because the comparison below reads that many bytes from
      // both records.
      ASSERT_EQ(r->size, direct->size);
      EXPECT_EQ(memcmp(r->data, direct->data, r->size - CCLib::kCaptionDataHeaderSize), 0) << from << " to " << to;
    }
  }
  Record r = Encode(L"{RCL}", 0);
  EXPECT_EQ(CC608_ConvertChannel(r.get(), 4), E_INVALIDARG);
  EXPECT_EQ(CC608_ConvertChannel(nullptr, 0), E_INVALIDARG);
}

TEST(Cc608Markup, BadRecordsGetTheirResultsWithNullOutputs) {
  CCLib::CaptionText out;
  // A stale pointer shows that the call clears the output even when it refuses the record. It
  // points to a literal and must not be freed.
  out.text = L"stale";
  EXPECT_EQ(CC608_DataToMarkup(nullptr, &out, true), E_INVALIDARG);
  EXPECT_EQ(out.text, nullptr);
  Record odd = RecordOf({0x94, 0x20, 0x80}, 0);
  EXPECT_EQ(CC608_DataToMarkup(odd.get(), &out, true), E_INVALIDARG);
  Record empty = RecordOf({}, 0);
  // A record without data has its own result here, E_UNEXPECTED, while reading plain text from one
  // gives E_INVALIDARG.
  EXPECT_EQ(CC608_DataToMarkup(empty.get(), &out, true), E_UNEXPECTED);
  Record channel4 = RecordOf({0x94, 0x20}, 4);
  EXPECT_EQ(CC608_DataToMarkup(channel4.get(), &out, true), E_INVALIDARG);
  Record wrong = RecordOf({0x94, 0x20}, 0);
  wrong->standard = CCLib::kCaptionStandard708;
  EXPECT_EQ(CC608_DataToMarkup(wrong.get(), &out, true), E_INVALIDARG);
  wchar_t* text = reinterpret_cast<wchar_t*>(1);
  int32_t count = 7;
  EXPECT_EQ(CC608_DataToText(odd.get(), &text, &count), E_INVALIDARG);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(count, 0);
  // Unknown tokens and a lone brace are characters, not errors.
  const Record lone = Encode(L"{", 0);
  EXPECT_EQ(Markup(lone.get()), L"{");
  const Record unknown = Encode(L"{XYZ}", 0);
  EXPECT_EQ(Markup(unknown.get()), L"{XYZ}");
}

TEST(Cc608Markup, SeededStreamsAndMarkupNeverReadPastTheirInput) {
  for (int seed = 1; seed <= kBadInputSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    // Bytes: a record whose data ends at a guard page.
    const size_t bytes = 2 * (random() % 200) + (random() % 4 == 0 ? 1 : 0);
    std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + bytes);
    auto* header = reinterpret_cast<CCLib::CaptionData*>(block.data());
    header->kind = CCLib::kCaptionDataKind;
    header->size = static_cast<uint32_t>(block.size());
    // Reaches 4, one past the last valid channel, so the refusal is tried as well as the decoding.
    header->channel = random() % 5;
    header->mode = random() % 5;
    for (size_t i = CCLib::kCaptionDataHeaderSize; i < block.size(); ++i) block[i] = static_cast<uint8_t>(random());
    GuardedBytes guarded(block.data(), block.size());
    ASSERT_NE(guarded.Data(), nullptr);
    const auto* record = reinterpret_cast<const CCLib::CaptionData*>(guarded.Data());
    CCLib::CaptionText out;
    const HRESULT markup = CC608_DataToMarkup(record, &out, (seed & 1) != 0);
    ASSERT_TRUE(markup == S_OK || markup == E_INVALIDARG || markup == E_UNEXPECTED) << "seed " << seed;
    if (FAILED(markup)) {
      ASSERT_EQ(out.text, nullptr) << "seed " << seed;
    }
    free(const_cast<wchar_t*>(out.text));
    wchar_t* text = nullptr;
    int32_t count = 0;
    const HRESULT plain = CC608_DataToText(record, &text, &count);
    ASSERT_TRUE(plain == S_OK || plain == E_INVALIDARG) << "seed " << seed;
    if (SUCCEEDED(plain)) {
      // No pair may give more than four characters, the length of a [br].
      ASSERT_LE(static_cast<size_t>(count), 2 * bytes) << "seed " << seed;
    }
    free(text);

    // Markup: random characters and brace tokens, cut anywhere, ending at a guard page.
    std::wstring m;
    const int items = static_cast<int>(random() % 60);
    for (int i = 0; i < items; ++i) {
      switch (random() % 4) {
        case 0: m += CC608_Command(static_cast<int>(random() % kCc608CommandCount)).mnemonic; break;
        case 1: m += L'{'; break;
        case 2: m += L'}'; break;
        // The range includes 0, so a zero character can stand in the middle of the text and only
        // the length tells where it ends.
        default: m += static_cast<wchar_t>(random() % 0x3000); break;
      }
    }
    // Cuts to any length from nothing to the whole text, often in the middle of a token.
    m.resize(random() % (m.size() + 1));
    // The copied text has no terminator, so the encoder must stop at the request's length and not
    // look for a closing zero.
    GuardedBytes guardedText(m.data(), m.size() * sizeof(wchar_t));
    CCLib::CaptionText request;
    request.channel = static_cast<int32_t>(random() % 4);
    request.text = reinterpret_cast<const wchar_t*>(guardedText.Data());
    request.length = static_cast<int32_t>(m.size());
    CCLib::CaptionData* encoded = nullptr;
    const HRESULT hr = CC608_TextToData(&request, &encoded, (seed & 2) != 0);
    // No markup is an error here: a broken token is encoded as its characters, and characters
    // without a code are left out.
    ASSERT_TRUE(hr == S_OK) << "seed " << seed;
    free(encoded);
  }
}

}  // namespace
