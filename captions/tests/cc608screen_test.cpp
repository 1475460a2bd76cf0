// The CEA-608 screen decoder: the two caption memories kept from records of
// byte pairs (pop-on, roll-up, paint-on, preamble, mid-row and background
// codes, special and extended characters, the channel it takes), records it
// refuses, and seeded damaged records that leave the cursor on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captions/cc608/cc608codec.h"
#include "captions/screen/cc608screen.h"
#include "captions/tables/cc608tables.h"

namespace cc608screen_test {

#ifdef TAVRO_LONG_SEED_TABLES
// Feeds whole caption records to CC608Screen and compares the memories, cursor and mode that
// result with expected values. Record packs raw byte pairs, while Markup runs the 608 encoder and
// stamps a channel into the header, so an encoder failure shows up here too. Cc608ScreenAsRecord
// views either block as the record FeedRecord takes, and RowText reads a row back, mostly from the
// memory that Shown picks. A screen keeps its state from one feed to the next, so the order of
// feeds within a test matters.
constexpr int kDamageSeeds = 20000;
#else
// Seeds count up from 1, so a seed number reported by the long run gives the same records in the
// short one.
constexpr int kDamageSeeds = 300;
#endif

using CCLib::CC608Screen;

// A record of `pairs` (parity-stripped pairs get their parity) for a channel.
std::vector<uint8_t> Record(std::initializer_list<uint16_t> pairs, uint32_t channel = 0) {
  // The vector starts zeroed, so header fields not set below are 0.
  std::vector<uint8_t> block(CCLib::kCaptionDataHeaderSize + pairs.size() * 2);
  auto* r = reinterpret_cast<CCLib::CaptionData*>(block.data());
  r->kind = CCLib::kCaptionDataKind;
  // The size counts the header as well as the pairs.
  r->size = static_cast<uint32_t>(block.size());
  r->standard = CCLib::kCaptionStandard608;
  r->channel = channel;
  size_t i = 0;
  for (uint16_t p : pairs) {
    // The high byte goes first: 0x1420 is stored as 0x94 0x20, since odd parity sets the top bit
    // of 0x14 but not of 0x20.
    r->data[i++] = CC608_WithParity(static_cast<uint8_t>(p >> 8));
    r->data[i++] = CC608_WithParity(static_cast<uint8_t>(p & 0x7F));
  }
  return block;
}
// The pointer looks into the vector. A temporary vector passed inside a FeedRecord call lives
// until that whole expression ends, which is long enough; keeping the pointer longer is not.
const CCLib::CaptionData* Cc608ScreenAsRecord(const std::vector<uint8_t>& block) {
  return reinterpret_cast<const CCLib::CaptionData*>(block.data());
}

// A record of markup encoded for a channel, without doubled control codes.
std::vector<uint8_t> Markup(const wchar_t* markup, uint32_t channel = 0) {
  CCLib::CaptionText request;
  request.channel = static_cast<int32_t>(channel);
  request.text = markup;
  request.length = static_cast<int32_t>(wcslen(markup));
  request.frameRate = 29.97;
  CCLib::CaptionData* data = nullptr;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
  // one. A failed encode therefore comes back as an empty vector.
  EXPECT_EQ(CC608_TextToData(&request, &data, false), S_OK);
  if (!data) return {};
  std::vector<uint8_t> block(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + data->size);
  std::free(data);
  // Written after encoding, so the header holds the caller's channel whatever the encoder put
  // there.
  reinterpret_cast<CCLib::CaptionData*>(block.data())->channel = channel;
  return block;
}

// Cells holding 0 are skipped, not turned into spaces, and trailing spaces are cut. A row of A,
// two empty cells and B reads AB, so a check of positions has to look at the cells themselves.
// Rows count from 0: caption row 15 is index 14.
std::wstring RowText(const CCLib::CC608Memory& m, int row) {
  std::wstring text;
  for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c)
    if (m.ch[row][c]) text += static_cast<wchar_t>(m.ch[row][c]);
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return text;
}
// Returns a reference into the given screen, so the screen must outlive it.
const CCLib::CC608Memory& Shown(const CC608Screen& s) { return s.memory[CC608Screen::kDisplayed]; }

TEST(Cc608Screen, APopOnCaptionShowsAtEndOfCaptionAndADoubledOneActsOnce) {
  CC608Screen screen;
  CC608Screen copy;
  // {RCL}{ENM}{R15In00Wh}HELLO{EDM}{EOC}
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Record({0x1420, 0x142E, 0x1470, 0x4845, 0x4C4C, 0x4F00, 0x142C, 0x142F})),
                              &copy),
            S_OK);
  EXPECT_EQ(RowText(Shown(copy), 14), L"HELLO");
  EXPECT_EQ(RowText(copy.memory[CC608Screen::kNonDisplayed], 14), L"");
  // The flag is 1 for a row without text and 0 for one with text.
  EXPECT_EQ(copy.rowEmpty[14], 0);
  EXPECT_EQ(copy.rowEmpty[13], 1);
  // The next caption loads, and its doubled end of caption shows it once
  // (a second swap would show the emptied memory).
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Record({0x1420, 0x1450, 0x4E45, 0x5854, 0x142F, 0x142F})), &copy), S_OK);
  // The preamble 0x1450 names row 14, one above the 0x1470 of the first caption, so the row alone
  // tells the two captions apart.
  EXPECT_EQ(RowText(Shown(copy), 13), L"NEXT");
  EXPECT_EQ(RowText(Shown(copy), 14), L"") << "the first caption's memory was loaded again empty";
}

TEST(Cc608Screen, ExtendedCharactersReplaceTheStandardOneTheyStandFor) {
  struct Case {
    const wchar_t* markup;
    const wchar_t* shown;
    int column;  // the cursor after the text
  } const cases[] = {
      {L"{RCL}{ENM}{R15In00Wh}A\u00C1{EOC}", L"\u00C1", 1},
      {L"{RCL}{ENM}{R15In00Wh}A\u00C1B{EOC}", L"\u00C1B", 2},
      {L"{RCL}{ENM}{R15In00Wh}B\u00C1{EOC}", L"B\u00C1", 2},
      {L"{RCL}{ENM}{R15In00Wh}\"\u00AB x{EOC}", L"\u00AB x", 3},
      {L"{RCL}{ENM}{R15In00Wh}s\u00DF{EOC}", L"\u00DF", 1},
      // A special character right after the same one is its doubled copy.
      {L"{RCL}{ENM}{R15In00Wh}\u266A\u266A{EOC}", L"\u266A", 1},
      {L"{RCL}{ENM}{R15In00Wh}\u266Ax\u266A{EOC}", L"\u266Ax\u266A", 3},
  };
  for (const Case& c : cases) {
    // A new screen for each case, so no cursor position carries over.
    CC608Screen screen;
    ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(c.markup)), nullptr), S_OK);
    EXPECT_EQ(RowText(Shown(screen), 14), c.shown) << std::string(c.markup, c.markup + wcslen(c.markup));
    // The end of caption swaps the memories but leaves the cursor where the text stopped, so the
    // column can still be read here.
    EXPECT_EQ(screen.column, c.column);
  }
}

TEST(Cc608Screen, PreambleMidRowAndBackgroundCodesSetTheCellsAttributes) {
  CC608Screen screen;
  // Row 1 indent 8 underlined; "RED" in red after a mid-row code; then italics and backgrounds.
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(L"{RCL}{ENM}{R01In08WhU}AB{RdTxt}RED{ITxt}X{BgBl}Y{BgRdSemi}Z{BgTran}W"
                                              L"{BlkTxt}{BgBlk}K{EOC}")),
                              nullptr),
            S_OK);
  const CCLib::CC608Memory& m = Shown(screen);
  // Counting from the indent: A and B take columns 8 and 9, the red code 10, RED 11 to 13, the
  // italics code 14 and X 15. The background and black text codes take no column, so Y, Z, W and K
  // follow at 16 to 19.
  EXPECT_EQ(RowText(m, 0), L"AB RED XYZWK") << "each mid-row code took a space after text";
  // RowText drops empty cells and would hide the indent, so its last cell is checked directly.
  EXPECT_EQ(m.ch[0][7], 0) << "the indent leaves its cells empty";
  struct Cell {
    int column;
    wchar_t ch;
    uint8_t fg, style, bg, opacity;
  } const cells[] = {
      {8, L'A', CCLib::kCc608White, CCLib::kCc608Underline, CCLib::kCc608Black, CCLib::kCc608Opaque},
      {11, L'R', CCLib::kCc608Red, 0, CCLib::kCc608Black, CCLib::kCc608Opaque},
      {15, L'X', CCLib::kCc608Red, CCLib::kCc608Italics, CCLib::kCc608Black, CCLib::kCc608Opaque},
      {16, L'Y', CCLib::kCc608Red, CCLib::kCc608Italics, CCLib::kCc608Blue, CCLib::kCc608Opaque},
      // Red on red is stored as white on black, and so is black on black.
      {17, L'Z', CCLib::kCc608White, CCLib::kCc608Italics, CCLib::kCc608Black, CCLib::kCc608SemiTransparent},
      {18, L'W', CCLib::kCc608White, CCLib::kCc608Italics, CCLib::kCc608Black, CCLib::kCc608Transparent},
      {19, L'K', CCLib::kCc608White, 0, CCLib::kCc608Black, CCLib::kCc608Opaque},
  };
  // The cells also show what a code leaves alone: the red code ends the underline of the preamble,
  // and the italics code keeps the red.
  for (const Cell& c : cells) {
    EXPECT_EQ(m.ch[0][c.column], c.ch) << c.column;
    EXPECT_EQ(m.fg[0][c.column], c.fg) << c.column;
    EXPECT_EQ(m.style[0][c.column], c.style) << c.column;
    EXPECT_EQ(m.bg[0][c.column], c.bg) << c.column;
    EXPECT_EQ(m.opacity[0][c.column], c.opacity) << c.column;
  }
}

TEST(Cc608Screen, RollUpRowsMoveUpToTheBaseRowAndFollowAPreamble) {
  CC608Screen screen;
  // The carriage return comes before the text, so the newest row stays on the base row until the
  // next record. Repeating {RU2} does not clear the rows already shown.
  for (const wchar_t* row : {L"{RU2}{CR}{R15In00Wh}ONE", L"{RU2}{CR}{R15In00Wh}TWO", L"{RU2}{CR}{R15In00Wh}THREE"})
    ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(row)), nullptr), S_OK);
  EXPECT_EQ(screen.mode, CC608Screen::kRollUp2);
  EXPECT_EQ(RowText(Shown(screen), 14), L"THREE");
  EXPECT_EQ(RowText(Shown(screen), 13), L"TWO");
  // RowShown answers for the window only; a row outside it can still hold text in the memory.
  EXPECT_TRUE(screen.RowShown(13));
  EXPECT_FALSE(screen.RowShown(12)) << "ONE moved above the two-row window";
  EXPECT_EQ(RowText(Shown(screen), 12), L"ONE");
  // A preamble for row 10 takes the window there with its rows.
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(L"{RU2}{R10In00Wh}UP")), nullptr), S_OK);
  EXPECT_EQ(screen.baseRow, 9);
  // The preamble moves the cursor to column 0 without erasing, so UP overwrites the first two
  // letters of THREE.
  EXPECT_EQ(RowText(Shown(screen), 9), L"UPREE");
  EXPECT_EQ(RowText(Shown(screen), 8), L"TWO");
  EXPECT_EQ(RowText(Shown(screen), 14), L"THREE") << "rows the window leaves keep their text";
  EXPECT_TRUE(screen.RowShown(8));
  EXPECT_FALSE(screen.RowShown(14));
}

TEST(Cc608Screen, PaintOnWritesTheDisplayedMemoryAndEditsIt) {
  CC608Screen screen;
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(L"{RDC}{R05In00Wh}PAINTED{Backspace}{Backspace}XY{R06In00Wh}ROW SIX{R06In04Wh}{DelEndRow}")),
                              nullptr),
            S_OK);
  EXPECT_EQ(screen.mode, CC608Screen::kPaintOn);
  // One backspace removes the D, then XY follows PAINTE.
  EXPECT_EQ(RowText(Shown(screen), 4), L"PAINTEXY") << "the second backspace is the first's doubled copy";
  // The second preamble for row 6 puts the cursor on column 4, the S of SIX, and the delete clears
  // from there. The space left at column 3 is trimmed by RowText.
  EXPECT_EQ(RowText(Shown(screen), 5), L"ROW");
  // Roll-up after paint-on starts on an empty screen at the bottom.
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(L"{RU3}ROLL")), nullptr), S_OK);
  EXPECT_EQ(RowText(Shown(screen), 4), L"");
  EXPECT_EQ(RowText(Shown(screen), 14), L"ROLL");
  EXPECT_EQ(screen.rollRows, 3);
}

// Codes of the other data channel of the field are passed over; CC3 and CC4
// take the field's codes as CC1 and CC2 do.
TEST(Cc608Screen, EachChannelTakesTheCodesOfItsDataChannel) {
  for (uint32_t channel = 0; channel < 4; ++channel) {
    CC608Screen screen;
    ASSERT_EQ(screen.SetChannel(channel), S_OK);
    // The special and the extended character are included because their codes depend on the data
    // channel too, not only the control codes.
    std::vector<uint8_t> own = Markup(L"{RCL}{ENM}{R15In00Wh}OWN \u00AE\u00C9{EOC}", channel);
    ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(own), nullptr), S_OK) << channel;
    EXPECT_EQ(RowText(Shown(screen), 14), L"OWN \u00AE\u00C9") << channel;
    // The other data channel's erase is passed over.
    std::vector<uint8_t> other = Markup(L"{EDM}", channel ^ 1);
    // Markup stamped the other channel into the header. With this screen's channel put back, the
    // record is accepted and it is the codes inside that get passed over.
    reinterpret_cast<CCLib::CaptionData*>(other.data())->channel = channel;
    ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(other), nullptr), S_OK);
    EXPECT_EQ(RowText(Shown(screen), 14), L"OWN \u00AE\u00C9") << channel;
  }
}

TEST(Cc608Screen, RecordsItCannotTakeAreRefusedAndChangeNothing) {
  CC608Screen screen;
  ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(Markup(L"{RCL}{ENM}{R15In00Wh}KEPT{EOC}")), nullptr), S_OK);
  // An erase is used because accepting any altered copy of it would wipe KEPT and show.
  std::vector<uint8_t> good = Markup(L"{EDM}");
  auto with = [&](auto change) {
    std::vector<uint8_t> block = good;
    change(reinterpret_cast<CCLib::CaptionData*>(block.data()));
    return block;
  };
  // In order: a wrong kind, the 708 standard, a channel other than the selected one, a header
  // without data, and a size that cuts the last pair in half.
  const std::vector<uint8_t> refused[] = {
      with([](CCLib::CaptionData* r) { r->kind = 0; }),
      with([](CCLib::CaptionData* r) { r->standard = CCLib::kCaptionStandard708; }),
      with([](CCLib::CaptionData* r) { r->channel = 2; }),
      with([](CCLib::CaptionData* r) { r->size = CCLib::kCaptionDataHeaderSize; }),
      with([](CCLib::CaptionData* r) { r->size -= 1; }),
  };
  for (const std::vector<uint8_t>& block : refused) EXPECT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(block), nullptr), E_INVALIDARG);
  EXPECT_EQ(screen.FeedRecord(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(RowText(Shown(screen), 14), L"KEPT");
  // Text and XDS are selected but not decoded; the screen is cleared.
  EXPECT_EQ(screen.SetChannel(5), E_NOTIMPL);
  // The channel is selected even though the call reported E_NOTIMPL.
  EXPECT_EQ(screen.GetChannel(), 5u);
  EXPECT_EQ(RowText(Shown(screen), 14), L"");
  // Changes the first byte of the channel field, turning 0 into 5 on a little-endian machine. The
  // record now matches the selected channel and is still refused.
  good[offsetof(CCLib::CaptionData, channel)] = 5;
  EXPECT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(good), nullptr), E_INVALIDARG);
  // The answer for 9 depends on the current selection: E_NOTIMPL while 5 is selected, E_INVALIDARG
  // once 1 is, and then 1 stays selected.
  EXPECT_EQ(screen.SetChannel(9), E_NOTIMPL);
  EXPECT_EQ(screen.SetChannel(1), S_OK);
  EXPECT_EQ(screen.SetChannel(9), E_INVALIDARG);
  EXPECT_EQ(screen.GetChannel(), 1u);
}

// Damaged records (byte flips, any pairs, truncation) of every channel keep
// the cursor, the window and every attribute inside the screen's ranges.
TEST(Cc608Screen, DamagedRecordsKeepTheScreenInItsRanges) {
  const wchar_t* seeds[] = {
      L"{RCL}{ENM}{R15In00Wh}HELLO{RdTxt}THERE{BgBlSemi}\u00C1\u00AE{EDM}{EOC}",
      L"{RU4}{CR}{R12In28Wh}ROLL{TabOff3}LINE",
      L"{RDC}{R01In00WhU}PAINT{Backspace}{DelEndRow}{BlkUTxt}X",
  };
  for (int seed = 1; seed <= kDamageSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    const uint32_t channel = random() % 4;
    CC608Screen screen;
    ASSERT_EQ(screen.SetChannel(channel), S_OK);
    // Four records go to the same screen, so each starts from the state the damaged ones before it
    // left.
    for (int feed = 0; feed < 4; ++feed) {
      std::vector<uint8_t> block = Markup(seeds[random() % 3], channel);
      ASSERT_FALSE(block.empty());
      const size_t header = CCLib::kCaptionDataHeaderSize;
      // Only the data is damaged; a damaged header could get the record refused before any code is
      // decoded.
      std::vector<uint8_t> data(block.begin() + header, block.end());
      switch (random() % 3) {
        case 0:
          // Six single-bit flips; two can hit the same bit and cancel out.
          for (int k = 0; k < 6; ++k) data[random() % data.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
          break;
        case 1:
          for (uint8_t& b : data) b = static_cast<uint8_t>(random());
          break;
        default:
          // Keeps a whole number of pairs, at least one: 20 bytes become 2 to 20. An odd count
          // would be refused.
          data.resize(2 * (1 + random() % (data.size() / 2)));
          break;
      }
      block.resize(header);
      block.insert(block.end(), data.begin(), data.end());
      // The size has to match the data again after a truncation.
      reinterpret_cast<CCLib::CaptionData*>(block.data())->size = static_cast<uint32_t>(block.size());
      CC608Screen copy;
      ASSERT_EQ(screen.FeedRecord(Cc608ScreenAsRecord(block), &copy), S_OK) << "seed " << seed;
      ASSERT_EQ(std::memcmp(copy.memory[0].ch, screen.memory[0].ch, sizeof(copy.memory[0].ch)), 0) << "seed " << seed;
      ASSERT_EQ(copy.column, screen.column) << "seed " << seed << ": the copy is the screen";
      ASSERT_TRUE(screen.row >= 0 && screen.row < CCLib::kCc608ScreenRows) << "seed " << seed;
      // The column count itself is out of range, so a full row must not push the cursor past its
      // last cell.
      ASSERT_TRUE(screen.column >= 0 && screen.column < CCLib::kCc608ScreenColumns) << "seed " << seed;
      ASSERT_TRUE(screen.baseRow >= 0 && screen.baseRow < CCLib::kCc608ScreenRows) << "seed " << seed;
      ASSERT_TRUE(screen.mode >= CC608Screen::kPopOn && screen.mode <= CC608Screen::kPaintOn) << "seed " << seed;
      ASSERT_TRUE(screen.writing == CC608Screen::kDisplayed || screen.writing == CC608Screen::kNonDisplayed)
          << "seed " << seed;
      // Both memories are checked, since pop-on text is written to the one not displayed.
      for (const CCLib::CC608Memory& m : screen.memory)
        for (int r = 0; r < CCLib::kCc608ScreenRows; ++r)
          for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c) {
            ASSERT_LE(m.fg[r][c], CCLib::kCc608Black) << "seed " << seed;
            ASSERT_LE(m.style[r][c], 3) << "seed " << seed;
            ASSERT_LE(m.bg[r][c], CCLib::kCc608Black) << "seed " << seed;
            ASSERT_LE(m.opacity[r][c], CCLib::kCc608Transparent) << "seed " << seed;
          }
    }
  }
}

}  // namespace cc608screen_test
