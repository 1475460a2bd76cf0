// The CEA-708 window and text decoders: window definitions and their
// predefined styles, the cursor through print and scroll directions, pen
// attributes per cell, window lists, the service a decoder takes, captions
// the 708 codec encodes read back, and seeded damaged records that keep
// every cursor in its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

#include "captions/cc708/cc708codec.h"
#include "captions/screen/cc708screen.h"
#include "captions/tables/cc708tables.h"
#include "captions/tables/cc708vocabulary.h"

namespace cc708screen_test {

#ifdef TAVRO_LONG_SEED_TABLES
constexpr int kDamageSeeds = 20000;
#else
constexpr int kDamageSeeds = 300;
#endif

using CCLib::CC708Screen;
using CCLib::CC708ScreenState;
using Bytes = std::vector<uint8_t>;

Bytes Record(const Bytes& codes, uint32_t service = 0) {
  Bytes block(CCLib::kCaptionDataHeaderSize + codes.size());
  auto* r = reinterpret_cast<CCLib::CaptionData*>(block.data());
  r->kind = CCLib::kCaptionDataKind;
  r->size = static_cast<uint32_t>(block.size());
  r->standard = CCLib::kCaptionStandard708;
  r->channel = service;
  r->display = 1234;
  if (!codes.empty()) std::memcpy(r->data, codes.data(), codes.size());
  return block;
}
const CCLib::CaptionData* AsRecord(const Bytes& block) {
  return reinterpret_cast<const CCLib::CaptionData*>(block.data());
}

// DFn: visible, rows and columns as counts less one, window and pen style.
Bytes Define(int n, int rowsLessOne, int columnsLessOne, int windowStyle = 2, int penStyle = 1, bool visible = true) {
  return {static_cast<uint8_t>(0x98 + n), static_cast<uint8_t>(visible ? 0x20 : 0), 0x80, 0x00,
          static_cast<uint8_t>(rowsLessOne & 0x0F), static_cast<uint8_t>(columnsLessOne & 0x3F),
          static_cast<uint8_t>(windowStyle << 3 | penStyle)};
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

std::wstring RowText(const CCLib::CC708Window& w, int row) {
  std::wstring s;
  for (int c = 0; c < w.columns; ++c) s += w.cells[row][c].ch ? static_cast<wchar_t>(w.cells[row][c].ch) : L'.';
  return s;
}

CC708ScreenState RunCodes(const Bytes& codes, uint32_t service = 0) {
  CC708Screen screen;
  screen.Init(service);
  CC708ScreenState state{};
  EXPECT_EQ(screen.RunRecord(AsRecord(Record(codes, service)), &state), S_OK);
  return state;
}

TEST(Cc708Screen, DefineWindowTakesItsSizeStylesAndBecomesCurrent) {
  struct Case {
    int rows, columns, wantRows, wantColumns;
  } cases[] = {{14, 31, 15, 32}, {15, 40, 15, 32}, {0, 0, 1, 1}, {1, 9, 2, 10}};
  for (const Case& c : cases) {
    const CC708ScreenState s = RunCodes(Define(3, c.rows, c.columns));
    EXPECT_EQ(s.current, 3);
    EXPECT_TRUE(s.windows[3].defined && s.windows[3].visible);
    EXPECT_EQ(s.windows[3].rows, c.wantRows) << c.rows;
    EXPECT_EQ(s.windows[3].columns, c.wantColumns) << c.columns;
  }
  // Style 2 pops up without fill; style 7 is a ticker; pen style 6 is
  // sans serif with uniform edges on a transparent background.
  const CC708ScreenState popUp = RunCodes(Define(0, 1, 31, 2, 1));
  EXPECT_EQ(popUp.windows[0].attributes.scrollDirection, CCLib::kCc708BottomToTop);
  EXPECT_EQ(popUp.windows[0].attributes.fillOpacity, 3);
  EXPECT_EQ(popUp.windows[0].pen.foreground, 0x2A);
  const CC708ScreenState ticker = RunCodes(Define(0, 1, 31, 7, 6));
  EXPECT_EQ(ticker.windows[0].attributes.printDirection, CCLib::kCc708TopToBottom);
  EXPECT_EQ(ticker.windows[0].attributes.scrollDirection, CCLib::kCc708RightToLeft);
  EXPECT_EQ(ticker.windows[0].pen.font, 3);
  EXPECT_EQ(ticker.windows[0].pen.edgeType, 3);
  EXPECT_EQ(ticker.windows[0].pen.backgroundOpacity, 3);
  // Style 0 keeps an existing window's attributes (a justify set by SWA).
  const Bytes swaRight = {0x97, 0x00, 0x00, 0x0D, 0x00};  // right justified, bottom-to-top
  const CC708ScreenState kept = RunCodes(Define(0, 1, 31) + swaRight + Define(0, 1, 31, 0, 0));
  EXPECT_EQ(kept.windows[0].attributes.justify, 1);
}

TEST(Cc708Screen, CharactersFollowThePrintDirectionAndStayInTheWindow) {
  // 33 characters into a 32-column window: the 33rd starts the next row.
  std::string line(32, 'a');
  line += 'Z';
  CC708ScreenState s = RunCodes(Define(0, 2, 31) + Text(line.c_str()));
  EXPECT_EQ(RowText(s.windows[0], 0), std::wstring(32, L'a'));
  EXPECT_EQ(s.windows[0].cells[1][0].ch, L'Z');
  EXPECT_EQ(s.windows[0].cursorRow, 1);
  EXPECT_EQ(s.windows[0].cursorColumn, 1);
  // Right to left from SPL column 3 of a 4-column window.
  const Bytes rightToLeft = {0x97, 0x00, 0x00, 0x1C, 0x00};  // print right-to-left, scroll bottom-to-top
  s = RunCodes(Define(0, 1, 3) + rightToLeft + Bytes{0x92, 0x00, 0x03} + Text("ABCDE"));
  EXPECT_EQ(RowText(s.windows[0], 0), L"DCBA");
  EXPECT_EQ(s.windows[0].cells[1][3].ch, L'E');
  // A ticker prints down a column, then moves on to the next one.
  s = RunCodes(Define(0, 1, 3, 7) + Text("ABC"));
  EXPECT_EQ(s.windows[0].cells[0][0].ch, L'A');
  EXPECT_EQ(s.windows[0].cells[1][0].ch, L'B');
  EXPECT_EQ(s.windows[0].cells[0][1].ch, L'C');
  // Far more text than the window holds never leaves it.
  s = RunCodes(Define(0, 0, 1) + Text("ABCDEFGHIJ"));
  EXPECT_EQ(s.windows[0].cursorRow, 0);
  EXPECT_LT(s.windows[0].cursorColumn, 2);
  // An undefined window takes nothing.
  s = RunCodes(Text("AB"));
  EXPECT_EQ(s.windows[0].cells[0][0].ch, 0);
}

TEST(Cc708Screen, CarriageReturnScrollsAtTheWindowsEdgeAndEditingCodesMoveTheCursor) {
  // Two rows scrolling bottom to top: the third line pushes the first out.
  CC708ScreenState s = RunCodes(Define(0, 1, 3) + Text("AB") + Bytes{0x0D} + Text("CD") + Bytes{0x0D} + Text("EF"));
  EXPECT_EQ(RowText(s.windows[0], 0), L"CD..");
  EXPECT_EQ(RowText(s.windows[0], 1), L"EF..");
  // Backspace blanks the cell before the cursor.
  s = RunCodes(Define(0, 1, 3) + Text("ABC") + Bytes{0x08});
  EXPECT_EQ(RowText(s.windows[0], 0), L"AB .");
  EXPECT_EQ(s.windows[0].cursorColumn, 2);
  // SPL places the cursor, held inside the window.
  s = RunCodes(Define(0, 1, 3) + Bytes{0x92, 0x0E, 0x30} + Text("X"));
  EXPECT_EQ(s.windows[0].cells[1][3].ch, L'X');
  // Extended and 16-bit characters are drawn as their own characters.
  s = RunCodes(Define(0, 1, 7) + Bytes{0x10, 0x25, 0x18, 0x00, 0x41, 0x7F});
  EXPECT_EQ(s.windows[0].cells[0][0].ch, CC708_CharToUnicode(0x1025));
  EXPECT_EQ(s.windows[0].cells[0][1].ch, L'A');
  EXPECT_EQ(s.windows[0].cells[0][2].ch, CC708_CharToUnicode(0x7F));
  // An EXT1 control code is passed over with its parameters.
  s = RunCodes(Define(0, 1, 7) + Bytes{0x10, 0x08, 0x41, 0x42});
  EXPECT_EQ(RowText(s.windows[0], 0), L"B.......");
}

TEST(Cc708Screen, PenAttributesGoWithEachCharacter) {
  const Bytes spa = {0x90, 0x37, 0xC4};  // tag 3, offset 1, size 3 (taken as 1); italics, underline, font 4
  const Bytes spc = {0x91, 0x30, 0xC0, 0x15};  // red solid on black transparent, edge colour 0x15
  CC708ScreenState s = RunCodes(Define(0, 1, 7) + Text("A") + spa + spc + Text("B"));
  const CCLib::CC708Pen& a = s.windows[0].cells[0][0].pen;
  const CCLib::CC708Pen& b = s.windows[0].cells[0][1].pen;
  EXPECT_EQ(a.foreground, 0x2A);
  EXPECT_EQ(a.italics, 0);
  EXPECT_EQ(b.size, 1);
  EXPECT_EQ(b.textTag, 3);
  EXPECT_EQ(b.italics, 1);
  EXPECT_EQ(b.underline, 1);
  EXPECT_EQ(b.font, 4);
  EXPECT_EQ(b.foreground, 0x30);
  EXPECT_EQ(b.backgroundOpacity, 3);
  EXPECT_EQ(b.edgeColour, 0x15);
}

TEST(Cc708Screen, WindowListsShowHideToggleClearAndDelete) {
  const Bytes two = Define(0, 1, 3, 2, 1, false) + Define(1, 1, 3, 2, 1, false);
  CC708ScreenState s = RunCodes(two + Bytes{0x89, 0x03});
  EXPECT_TRUE(s.windows[0].visible && s.windows[1].visible);
  s = RunCodes(two + Bytes{0x8B, 0x01, 0x8B, 0x01});
  EXPECT_FALSE(s.windows[0].visible);
  s = RunCodes(two + Bytes{0x89, 0x03, 0x8A, 0x02});
  EXPECT_TRUE(s.windows[0].visible && !s.windows[1].visible);
  s = RunCodes(two + Text("AB") + Bytes{0x88, 0x02});
  EXPECT_EQ(RowText(s.windows[1], 0), L"    ");
  s = RunCodes(two + Bytes{0x8C, 0x02});
  EXPECT_FALSE(s.windows[1].defined);
  EXPECT_TRUE(s.windows[0].defined);
  s = RunCodes(two + Bytes{0x8F});
  EXPECT_FALSE(s.windows[0].defined || s.windows[1].defined);
  EXPECT_EQ(s.current, 0);
}

TEST(Cc708Screen, RecordsItCannotTakeAreRefusedAndChangeNothing) {
  CC708Screen screen;
  ASSERT_EQ(screen.SetService(2), S_OK);
  ASSERT_EQ(screen.RunRecord(AsRecord(Record(Define(0, 1, 3) + Text("A"), 2)), nullptr), S_OK);
  const CC708ScreenState before = screen.State();
  Bytes otherService = Record(Text("B"), 3);
  Bytes wrongStandard = Record(Text("B"), 2);
  reinterpret_cast<CCLib::CaptionData*>(wrongStandard.data())->standard = CCLib::kCaptionStandard608;
  Bytes empty = Record({}, 2);
  for (const Bytes* block : {&otherService, &wrongStandard, &empty}) {
    EXPECT_EQ(screen.RunRecord(AsRecord(*block), nullptr), E_INVALIDARG);
    EXPECT_EQ(std::memcmp(&before, &screen.State(), sizeof before), 0);
  }
  EXPECT_EQ(screen.RunRecord(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(screen.SetService(63), E_INVALIDARG);
  EXPECT_EQ(screen.GetService(), 2u);
  EXPECT_EQ(screen.SetService(4), S_OK);  // another service clears the windows
  EXPECT_FALSE(screen.State().windows[0].defined);
  screen.Init(70);
  EXPECT_EQ(screen.GetService(), 0u);
}

// The codec's captions, from the window templates the text file conversion
// fills, read back as the text shown in the window they name.
TEST(Cc708Screen, CaptionsTheCodecEncodesShowTheirTextInTheirWindow) {
  for (int templ = 0; templ < kCc708WindowTemplateCount; ++templ) {
    wchar_t* markup = CC708_FillWindowTemplate(L"Hello there", templ);
    ASSERT_NE(markup, nullptr);
    CCLib::Caption708Text request;
    request.service = 1;
    request.text = markup;
    request.length = static_cast<int32_t>(std::wcslen(markup));
    CCLib::CaptionData* record = nullptr;
    ASSERT_EQ(CC708_MarkupToData(&request, &record), S_OK);
    std::free(markup);
    CC708Screen screen;
    screen.Init(1);
    CC708ScreenState s{};
    ASSERT_EQ(screen.RunRecord(record, &s), S_OK);
    EXPECT_EQ(s.windows[templ].visible, 1) << templ;
    EXPECT_EQ(RowText(s.windows[templ], 0).substr(0, 11), L"Hello there") << templ;
    EXPECT_EQ(s.windows[1 - templ].visible, 0) << templ;

    CCLib::CC708_TextState text{}, copy{};
    ASSERT_EQ(CC708_RecordToPlainText(record, &text, &copy), S_OK);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(copy.windows[templ].text)), L"Hello there") << templ;
    EXPECT_EQ(copy.windows[templ].visible, 1);
    EXPECT_EQ(copy.service, 1u);
    std::free(record);
  }
}

TEST(Cc708Text, WindowsKeepTheirTextInWritingOrder) {
  CCLib::CC708_TextState s{};
  // Two windows; CR gives a space, BS blanks and steps back.
  const Bytes codes = Define(0, 1, 7) + Text("AB") + Bytes{0x0D} + Text("CX") + Bytes{0x08} + Define(2, 1, 7) +
                      Text("Z") + Bytes{0x80} + Text("D");
  ASSERT_EQ(CC708_RecordToPlainText(AsRecord(Record(codes, 5)), &s, nullptr), S_OK);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(s.windows[0].text)), L"AB CD");
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(s.windows[2].text)), L"Z");
  EXPECT_EQ(s.service, 5u);
  EXPECT_EQ(s.display, 1234);
  // A window holds 480 characters; the rest are dropped.
  std::string many(600, 'q');
  ASSERT_EQ(CC708_RecordToPlainText(AsRecord(Record(Define(0, 1, 7) + Text(many.c_str()))), &s, nullptr), S_OK);
  EXPECT_EQ(s.windows[0].position, CCLib::kCc708TextWindowChars);
  // The state starts clear each record but keeps the current window.
  ASSERT_EQ(CC708_RecordToPlainText(AsRecord(Record(Bytes{0x83} + Text("a"))), &s, nullptr), S_OK);
  ASSERT_EQ(CC708_RecordToPlainText(AsRecord(Record(Text("b"))), &s, nullptr), S_OK);
  EXPECT_EQ(s.current, 3);
  EXPECT_EQ(s.windows[3].text[0], L'b');
  EXPECT_EQ(s.windows[0].position, 0);
  EXPECT_EQ(CC708_RecordToPlainText(AsRecord(Record({})), &s, nullptr), E_INVALIDARG);
  EXPECT_EQ(CC708_RecordToPlainText(nullptr, &s, nullptr), E_INVALIDARG);
}

// Damaged records: every cursor stays in its window, every count in range,
// and the text decoder's positions within a window's text.
TEST(Cc708Screen, DamagedRecordsKeepEveryCursorInItsWindow) {
  const Bytes good = Define(0, 2, 20) + Bytes{0x90, 0x05, 0x00, 0x92, 0x01, 0x02} + Text("Caption text") +
                     Bytes{0x0D, 0x10, 0x25, 0x18, 0x00, 0x41, 0x89, 0x01} + Define(5, 14, 31, 7, 7) + Text("Tick");
  for (int seed = 1; seed <= kDamageSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    Bytes codes = good;
    switch (random() % 3) {
      case 0:
        codes.resize(1 + random() % codes.size());
        break;
      case 1:
        for (int flips = 1 + random() % 6; flips > 0; --flips) codes[random() % codes.size()] = static_cast<uint8_t>(random());
        break;
      default:
        codes.resize(1 + random() % 400);
        for (uint8_t& b : codes) b = static_cast<uint8_t>(random());
        break;
    }
    CC708Screen screen;
    CC708ScreenState s{};
    ASSERT_EQ(screen.RunRecord(AsRecord(Record(codes)), &s), S_OK) << "seed " << seed;
    ASSERT_TRUE(s.current >= 0 && s.current < CCLib::kCc708Windows) << "seed " << seed;
    for (const CCLib::CC708Window& w : s.windows) {
      ASSERT_LE(w.rows, CCLib::kCc708WindowRows) << "seed " << seed;
      ASSERT_LE(w.columns, CCLib::kCc708WindowColumns) << "seed " << seed;
      ASSERT_TRUE(w.cursorRow >= 0 && w.cursorRow < std::max<int>(w.rows, 1)) << "seed " << seed;
      ASSERT_TRUE(w.cursorColumn >= 0 && w.cursorColumn < std::max<int>(w.columns, 1)) << "seed " << seed;
      ASSERT_LE(w.attributes.borderType, 5) << "seed " << seed;
      ASSERT_LE(w.pen.edgeType, 5) << "seed " << seed;
    }
    CCLib::CC708_TextState text{};
    ASSERT_EQ(CC708_RecordToPlainText(AsRecord(Record(codes)), &text, nullptr), S_OK) << "seed " << seed;
    for (const CCLib::CC708TextWindow& w : text.windows)
      ASSERT_TRUE(w.position >= 0 && w.position <= CCLib::kCc708TextWindowChars) << "seed " << seed;
  }
}

}  // namespace cc708screen_test
