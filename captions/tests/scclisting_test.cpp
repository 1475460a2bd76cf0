// CEA-608 records as plain text (characters of every kind, rows, indents and
// tab offsets, refusals), the listing of an SCC file and the overlap check,
// with damaged files on a seed table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captions/files/scclisting.h"
#include "captions/tests/testfiles.h"
#include "framework/rounding.h"

namespace {

#ifdef TAVRO_LONG_SEED_TABLES
// Seeds run from 1 up to this count, so the short table is the start of the long one and a seed
// keeps its number in both.
constexpr int kSccListingDamagedSeeds = 20000;
#else
constexpr int kSccListingDamagedSeeds = 300;
#endif

std::wstring TempPath(const std::wstring& name) { return CaptionTest_TempPath(L"tavro_ccl_", name); }

// A fatal assertion in a helper leaves the helper alone: when the write fails the test is marked
// failed, but the calling test goes on with whatever file is there.
void Put(const std::wstring& path, const std::string& text) { ASSERT_TRUE(CaptionTest_PutFile(path, text)); }

std::string Text(const std::wstring& path) { return CaptionTest_FileText(path); }

// The block is zero-filled, so header fields not set here read as 0. It has one byte more than the
// record: size counts the header and the data and leaves that last zero byte out.
std::vector<uint8_t> Record(uint32_t channel, const std::vector<uint8_t>& data, uint32_t standard = 0) {
  std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + data.size() + 1);
  auto* r = reinterpret_cast<CCLib::CaptionData*>(block.data());
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(CCLib::kCaptionDataHeaderSize + data.size());
  r->standard = standard;
  r->channel = channel;
  // An empty vector may give a null data pointer, which memcpy must not get even for a length of
  // 0.
  if (!data.empty()) memcpy(r->data, data.data(), data.size());
  return block;
}

// The pointer looks into the block and lasts no longer than it. A Record() made inside the call's
// own argument list lives until that whole expression ends, which is long enough for the call.
const CCLib::CaptionData* AsRecord(const std::vector<uint8_t>& block) {
  return reinterpret_cast<const CCLib::CaptionData*>(block.data());
}

std::wstring PlainText(uint32_t channel, const std::vector<uint8_t>& data, HRESULT* hr) {
  const std::vector<uint8_t> block = Record(channel, data);
  CC608_TextState state;
  *hr = CC608_RecordToPlainText(AsRecord(block), &state);
  // Taken by length and whatever the result was, so a refused or overfull record still shows the
  // text it left in the state.
  return std::wstring(state.text, state.textLength);
}

}  // namespace

TEST(CC608PlainText, CharactersRowsIndentsAndTabsOfTheRecordsChannel) {
  struct Case {
    const char* what;
    // Counted from 0: 0 is CC1, 1 is CC2 and 2 is CC3.
    uint32_t channel;
    std::vector<uint8_t> data;
    std::wstring text;
  } const cases[] = {
      {"a standard A then the extended A with acute: both, nothing replaced", 0,
       {0x94, 0x20, 0xc1, 0x80, 0x92, 0x20}, L"A\u00C1"},
      {"two row-15 preambles before the text: one row break", 0, {0x94, 0x70, 0x94, 0x70, 0xc8, 0xe9},
       L"\r\nHi"},
      {"a row-1 preamble first: no break; its indent of 4", 0, {0x91, 0x52, 0xc8, 0x80}, L"    H"},
      {"special characters, a doubled one once", 0, {0x91, 0x37, 0x91, 0x37, 0x91, 0xb0}, L"\u266A\u00AE"},
      {"a tab offset of 2, and the basic set's own letters", 0, {0x97, 0xa2, 0x2a, 0x5c}, L"  \u00E1\u00E9"},
      {"CC2 reads its own special codes, not CC1's", 1, {0x91, 0x37, 0x19, 0x37}, L"\u266A"},
      {"rows 14 and 15", 2, {0x15, 0x52, 0xc1, 0x80, 0x15, 0x70, 0xc2, 0x80}, L"\r\n    A\r\nB"},
  };
  for (const Case& c : cases) {
    HRESULT hr = E_FAIL;
    // This has to come before the check of hr, which the call fills in. Neither check is fatal, so
    // one wrong case does not hide the cases after it.
    EXPECT_EQ(PlainText(c.channel, c.data, &hr), c.text) << c.what;
    EXPECT_EQ(hr, S_OK) << c.what;
  }
}

TEST(CC608PlainText, OtherRecordsAreRefusedAndTooMuchTextKeepsWhatFitted) {
  CC608_TextState state;
  EXPECT_EQ(CC608_RecordToPlainText(AsRecord(Record(0, {0x8c, 0x01}, 1)), &state), E_INVALIDARG) << "CEA-708";
  EXPECT_EQ(CC608_RecordToPlainText(AsRecord(Record(0, {})), &state), E_INVALIDARG) << "no data";
  std::vector<uint8_t> odd = Record(0, {0xc1, 0xc1, 0xc1});
  EXPECT_EQ(CC608_RecordToPlainText(AsRecord(odd), &state), E_INVALIDARG) << "odd size";
  std::vector<uint8_t> many;
  // 600 characters, more than the state holds; the call must report that and still leave the state
  // filled to its last unit.
  for (int i = 0; i < 300; ++i) many.insert(many.end(), {0xc1, 0xc2});
  HRESULT hr = S_OK;
  const std::wstring text = PlainText(0, many, &hr);
  EXPECT_EQ(hr, E_UNEXPECTED);
  EXPECT_EQ(text.size(), kCc608TextStateUnits);
  EXPECT_EQ(text.substr(0, 4), L"ABAB");
}

TEST(CC608Listing, EachCaptionIsAnEntryOfItsTimeChannelAndRowsAndCea708LinesArePassedOver) {
  const std::wstring scc = TempPath(L"l.xcc"), listing = TempPath(L"l.txt");
  // The second caption's code is the first drop-frame code of its minute, frame 1800, since ;00
  // and ;01 are skipped there. The last line holds only commands that erase, and the expected
  // listing has no entry for it.
  Put(scc, "Ulvo_Tavro_XCC_V1.0\r\n\r\n00:00:01;00\t9420 9420 9470 9470 c8e9 942f 942f\r\n\r\n"
           "00:00:01;10/00\t8c01 48\r\n\r\n00:01:00;02\t1520 1570 d9ef 152f\r\n\r\n00:00:03;00\t942c 942c\r\n");
  ASSERT_EQ(CC608_SccToTextListing(scc.c_str(), listing.c_str(), 30000.0 / 1001.0), S_OK);
  EXPECT_EQ(Text(listing), "\r\n00:00:01;00\\00\r\nHi\r\n\r\n00:01:00;02\\02\r\nYo\r\n");
  // At 25 frames a second the time codes count whole frames.
  ASSERT_EQ(CC608_SccToTextListing(scc.c_str(), listing.c_str(), 25.0), S_OK);
  // Sixteen characters are the line break, the 11 of the time code and the 3 of the channel, so
  // the second entry's time code is not compared at this rate.
  EXPECT_EQ(Text(listing).substr(0, 16), "\r\n00:00:01;00\\00");
  EXPECT_EQ(CC608_SccToTextListing(TempPath(L"missing.scc").c_str(), listing.c_str(), 25.0), E_INVALIDARG);
  // The input exists here and the output's folder does not; both kinds of bad path give the same
  // result.
  EXPECT_EQ(CC608_SccToTextListing(scc.c_str(), TempPath(L"no folder\\l.txt").c_str(), 25.0), E_INVALIDARG);
  // A caption of more pairs than one entry holds goes on in the next.
  std::string longCaption = "Scenarist_SCC V1.0\r\n\r\n00:00:02;00\t9420";
  for (int i = 0; i < 700; ++i) longCaption += " c1c2";
  Put(scc, longCaption + "\r\n");
  ASSERT_EQ(CC608_SccToTextListing(scc.c_str(), listing.c_str(), 0), S_OK);
  const std::string listed = Text(listing);
  size_t letters = 0;
  // Headings hold digits and punctuation but no A or B, so the count does not depend on how many
  // entries the text was split into: 700 pairs of two letters make 1400.
  for (char c : listed) letters += c == 'A' || c == 'B';
  EXPECT_EQ(letters, 1400u) << "every character is listed";
  DeleteFileW(scc.c_str());
  DeleteFileW(listing.c_str());
}

TEST(CC608Overlap, ACaptionStartingBeforeTheLastOfItsFieldIsSentIsNamed) {
  const std::wstring scc = TempPath(L"o.scc");
  // Each pair takes one frame of its field. Three pairs from 00:00:01;00 fill frames ;00 to ;02,
  // so a caption at ;03 is clear of them and one at ;02 is not.
  struct Case {
    const char* what;
    std::string file;
    HRESULT hr;
    // The time code of the later caption, the one that starts too early; null where no overlap is
    // to be reported.
    const wchar_t* word;
  } const cases[] = {
      {"apart", "00:00:01;00\t9420 c1c1 942f\r\n00:00:01;03\t942c\r\n", S_OK, nullptr},
      {"the second starts on the first's last pair", "00:00:01;00\t9420 c1c1 942f\r\n00:00:01;02\t942c\r\n", E_FAIL,
       L"00:00:01;02"},
      {"CC3 beside CC1 is on the other field", "00:00:01;00\t9420 c1c1 942f\r\n00:00:01;01\t1520 152f\r\n", S_OK,
       nullptr},
      {"CEA-708 lines count for nothing", "00:00:01;00\t9420 942f\r\n00:00:01;01/00\t8c01\r\n00:00:01;02\t942c\r\n",
       S_OK, nullptr},
      {"a time code without a pair", "00:00:01;00\t9420\r\n00:00:02;00\tnothing\r\n", E_UNEXPECTED, nullptr},
      {"no time code", "Scenarist_SCC V1.0\r\n9420\r\n", E_UNEXPECTED, nullptr},
  };
  for (const Case& c : cases) {
    Put(scc, "Scenarist_SCC V1.0\r\n\r\n" + c.file);
    wchar_t* word = nullptr;
    EXPECT_EQ(CC608_CheckSccOverlap(scc.c_str(), &word, 0), c.hr) << c.what;
    // EXPECT_STREQ takes two nulls as equal and a null as different from any string, so this also
    // checks that no word is given without an overlap.
    EXPECT_STREQ(word, c.word) << c.what;
    // The word belongs to the caller and is released with free, which accepts the null of the
    // other cases.
    free(word);
  }
  // The file still exists at this point, so the refusal is for the null pointer and not for a
  // missing file.
  EXPECT_EQ(CC608_CheckSccOverlap(scc.c_str(), nullptr, 0), E_INVALIDARG);
  wchar_t* word = nullptr;
  EXPECT_EQ(CC608_CheckSccOverlap(TempPath(L"missing.scc").c_str(), &word, 0), E_INVALIDARG);
  DeleteFileW(scc.c_str());
}

TEST(CC608Listing, DamagedSccFilesGiveAListingOrAClearResult) {
  const std::string good =
      "Scenarist_SCC V1.0\r\n\r\n00:00:01;00\t9420 9420 9470 9470 c8e9 91b0 92a0 942f 942f\r\n\r\n"
      "00:00:01;10/00\t8c01 48\r\n\r\n00:00:05;02\t1520 1570 d9ef 97a2 152f\r\n\r\n00:00:09;00\t942c 942c\r\n";
  const std::wstring scc = TempPath(L"d.scc"), listing = TempPath(L"d.txt");
  for (int seed = 1; seed <= kSccListingDamagedSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    // Gives 0 to n - 1. For n of 0 the upper bound would wrap round to the largest size_t, so that
    // case is answered with 0 directly.
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(random) : 0; };
    std::string bad = good;
    switch (pick(5)) {
      // The new length runs from 0 to the full size, so an empty file and an unharmed one both
      // occur.
      case 0: bad.resize(pick(bad.size() + 1)); break;
      case 1:
        // The mask is 1 to 255 and never 0, so each step really changes the byte it hits.
        for (size_t n = 1 + pick(8); n-- && !bad.empty();) bad[pick(bad.size())] ^= static_cast<char>(1 + pick(255));
        break;
      // A run of 100 to 5099 copies of one character: a hex digit, a space or the start of a pair,
      // which makes very long words or gaps.
      case 2: bad.insert(pick(bad.size() + 1), std::string(100 + pick(5000), "c1 9"[pick(4)])); break;
      case 3:
        for (size_t n = 1 + pick(6); n--;) bad.insert(pick(bad.size() + 1), 1, '\0');
        break;
      // A UTF-8 or UTF-16 byte order mark is put before text that stays 8-bit, so the second mark
      // contradicts what follows it.
      default: bad = (pick(2) ? "\xEF\xBB\xBF" : "\xFF\xFE") + bad; break;
    }
    Put(scc, bad);
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0
    // between the two readings.
    const DWORD began = GetTickCount();
    const HRESULT listed = CC608_SccToTextListing(scc.c_str(), listing.c_str(), 0);
    // Whatever the damage, the listing has to succeed; damage may show in the result of the
    // overlap check alone.
    ASSERT_EQ(listed, S_OK) << "seed " << seed;
    wchar_t* word = nullptr;
    const HRESULT checked = CC608_CheckSccOverlap(scc.c_str(), &word, 0);
    ASSERT_TRUE(checked == S_OK || checked == E_FAIL || checked == E_UNEXPECTED) << "seed " << seed;
    // A word is handed out exactly when an overlap is reported, so a caller can rely on either
    // sign.
    ASSERT_EQ(checked == E_FAIL, word != nullptr) << "seed " << seed;
    free(word);
    ASSERT_LE(GetTickCount() - began, 1000u) << "seed " << seed;
  }
  DeleteFileW(scc.c_str());
  DeleteFileW(listing.c_str());
}
