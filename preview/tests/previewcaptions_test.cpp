// The caption overlay: the 608 screen decoded from the encoder's byte pairs,
// and the cells drawn where the geometry puts them over a grey frame.
#include <gtest/gtest.h>

#include <vector>

#include "preview/previewobject/previewcaptions.h"

namespace {

struct TextSpan {
  int row = -1, first = -1, last = -1;
};
std::vector<TextSpan> Spans(const CaptionScreen& s) {
  std::vector<TextSpan> out;
  for (int r = 0; r < CCLib::kCc608ScreenRows; ++r) {
    TextSpan t;
    for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c)
      if (s.memory[0].ch[r][c] && s.memory[0].ch[r][c] != L' ') {
        if (t.first < 0) t.first = c;
        t.last = c;
      }
    if (t.first >= 0) {
      t.row = r;
      out.push_back(t);
    }
  }
  return out;
}

TEST(CaptionGeometryTest, CellsOf720x480) {
  const CaptionGeometry g = Caption_Geometry(720, 480);
  EXPECT_EQ(g.cellWidth, 18);
  EXPECT_EQ(g.cellHeight, 25);
  EXPECT_EQ(g.left, 72);
  EXPECT_EQ(g.top, 48);
}

TEST(CaptionDecoder, PopOnTextLandsCentredOnTheBottomRows) {
  CCLib::CC608Screen decoder;
  CaptionScreen screen{};
  ASSERT_TRUE(Caption_DecodeText(&decoder, Caption_MarkupOf(L"HELLO[br]WORLD OF CAPTIONS").c_str(), 0, 29.97,
                                 &screen));
  const std::vector<TextSpan> spans = Spans(screen);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].row, spans[0].row + 1);
  EXPECT_EQ(spans[1].last - spans[1].first + 1, 17);
  EXPECT_EQ(spans[0].last - spans[0].first + 1, 5);
  EXPECT_EQ(screen.memory[0].ch[spans[0].row][spans[0].first], L'H');
  EXPECT_EQ(screen.memory[0].fg[spans[0].row][spans[0].first], CCLib::kCc608White);
}

// Characters of every kind are drawn as themselves on both data channels:
// the basic set's own (é, ñ), the special pairs (®, ♪, ½) and the extended
// ones (Á, «, ß), which replace the standard character sent before them.
TEST(CaptionDecoder, SpecialAndExtendedCharactersAreShownAsThemselvesOnEveryChannel) {
  const std::wstring text = L"\u00E9\u00F1 \u00AE\u266A\u00BD \u00C1\u00AB\u00DF end";
  for (int32_t channel = 0; channel < 4; ++channel) {
    CCLib::CC608Screen decoder;
    CaptionScreen screen{};
    ASSERT_TRUE(Caption_DecodeText(&decoder, Caption_MarkupOf(text.c_str()).c_str(), channel, 29.97, &screen))
        << "CC" << channel + 1;
    const std::vector<TextSpan> spans = Spans(screen);
    ASSERT_EQ(spans.size(), 1u) << "CC" << channel + 1;
    std::wstring shown;
    for (int c = spans[0].first; c <= spans[0].last; ++c) shown += static_cast<wchar_t>(screen.memory[0].ch[spans[0].row][c]);
    EXPECT_EQ(shown, text) << "CC" << channel + 1;
  }
}

// A standard character and the extended one that stands for it after it
// share one cell; after another character the extended one takes its own.
TEST(CaptionDecoder, AnExtendedCharacterReplacesOnlyTheStandardOneItStandsFor) {
  struct Case {
    const wchar_t* markup;
    const wchar_t* shown;
  } const cases[] = {
      {L"{RCL}{ENM}{R15In00Wh}A\u00C1B{EOC}", L"\u00C1B"},
      {L"{RCL}{ENM}{R15In00Wh}B\u00C1{EOC}", L"B\u00C1"},
      {L"{RCL}{ENM}{R15In00Wh}\"\u00AB x{EOC}", L"\u00AB x"},
      {L"{RCL}{ENM}{R15In00Wh}s\u00DF{EOC}", L"\u00DF"},
  };
  for (const Case& c : cases) {
    CCLib::CC608Screen decoder;
    CaptionScreen screen{};
    ASSERT_TRUE(Caption_DecodeText(&decoder, c.markup, 0, 29.97, &screen));
    const std::vector<TextSpan> spans = Spans(screen);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].first, 0);
    std::wstring shown;
    for (int col = spans[0].first; col <= spans[0].last; ++col) shown += static_cast<wchar_t>(screen.memory[0].ch[spans[0].row][col]);
    EXPECT_EQ(shown, c.shown) << std::string(c.markup, c.markup + wcslen(c.markup));
  }
}

// Background colours and opacity go with the characters written after them;
// black text on black comes out white on black.
TEST(CaptionDecoder, BackgroundAttributesGoWithTheCharactersAfterThem) {
  CCLib::CC608Screen decoder;
  CaptionScreen screen{};
  ASSERT_TRUE(Caption_DecodeText(&decoder, L"{RCL}{ENM}{R15In00Wh}{BgBl}A{BgRdSemi}B{BgTran}C{BlkTxt}{BgBlk}D{EOC}", 0,
                                 29.97, &screen));
  struct Cell {
    wchar_t ch;
    uint8_t fg, bg, opacity;
  } const cells[] = {
      {L'A', CCLib::kCc608White, CCLib::kCc608Blue, CCLib::kCc608Opaque},
      {L'B', CCLib::kCc608White, CCLib::kCc608Red, CCLib::kCc608SemiTransparent},
      {L'C', CCLib::kCc608White, CCLib::kCc608Red, CCLib::kCc608Transparent},
      {L'D', CCLib::kCc608White, CCLib::kCc608Black, CCLib::kCc608Opaque},
  };
  const int row = CCLib::kCc608ScreenRows - 1;
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(screen.memory[0].ch[row][c], cells[c].ch) << c;
    EXPECT_EQ(screen.memory[0].fg[row][c], cells[c].fg) << c;
    EXPECT_EQ(screen.memory[0].bg[row][c], cells[c].bg) << c;
    EXPECT_EQ(screen.memory[0].opacity[row][c], cells[c].opacity) << c;
  }
  // Black text on another background stays black.
  ASSERT_TRUE(Caption_DecodeText(&decoder, L"{RCL}{ENM}{R15In00Wh}{BgWh}{BlkTxt}E{EOC}", 0, 29.97, &screen));
  EXPECT_EQ(screen.memory[0].fg[row][0], CCLib::kCc608Black);
  EXPECT_EQ(screen.memory[0].bg[row][0], CCLib::kCc608White);
}

std::wstring RowText(const CaptionScreen& s, int row) {
  std::wstring text;
  for (int c = 0; c < CCLib::kCc608ScreenColumns; ++c)
    if (s.memory[0].ch[row][c]) text += static_cast<wchar_t>(s.memory[0].ch[row][c]);
  return text;
}

// Pop-on: the loaded caption shows at end of caption and the memory it was
// loaded in starts empty, so the next caption shows without the last one's
// rows; a doubled end of caption acts once.
TEST(CaptionDecoder, EndOfCaptionShowsTheLoadedCaptionAndEmptiesItsMemory) {
  CCLib::CC608Screen decoder;
  CaptionScreen screen{};
  ASSERT_TRUE(Caption_DecodeText(&decoder, L"{RCL}{ENM}{R15In00Wh}FIRST{EDM}{EOC}", 0, 29.97, &screen));
  EXPECT_EQ(RowText(screen, CCLib::kCc608ScreenRows - 1), L"FIRST");
  ASSERT_TRUE(Caption_DecodeText(&decoder, L"{RCL}{R14In00Wh}NEXT{EDM}{EOC}", 0, 29.97, &screen));
  EXPECT_EQ(RowText(screen, CCLib::kCc608ScreenRows - 2), L"NEXT");
  EXPECT_EQ(RowText(screen, CCLib::kCc608ScreenRows - 1), L"") << "the first caption's row is gone";
  ASSERT_TRUE(Caption_DecodeText(&decoder, L"{RCL}{R15In00Wh}A{EOC}{EOC}", 0, 29.97, &screen));
  EXPECT_EQ(RowText(screen, CCLib::kCc608ScreenRows - 1), L"A") << "the doubled end of caption did not swap the memories back";
}

// Roll-up: each carriage return moves the rows up, and only the window's
// rows show; a preamble for another row takes the window there.
TEST(CaptionDecoder, RollUpRowsMoveUpAndFollowTheirBaseRow) {
  CCLib::CC608Screen decoder;
  CaptionScreen screen{};
  for (const wchar_t* row : {L"{RU2}{CR}{R15In00Wh}ONE", L"{RU2}{CR}{R15In00Wh}TWO", L"{RU2}{CR}{R15In00Wh}THREE"})
    ASSERT_TRUE(Caption_DecodeText(&decoder, row, 0, 29.97, &screen));
  EXPECT_EQ(RowText(screen, CCLib::kCc608ScreenRows - 1), L"THREE");
  EXPECT_EQ(RowText(screen, CCLib::kCc608ScreenRows - 2), L"TWO");
  EXPECT_TRUE(screen.RollingUp());
  EXPECT_EQ(screen.baseRow - screen.rollRows + 1, CCLib::kCc608ScreenRows - 2) << "two rows show";
  ASSERT_TRUE(Caption_DecodeText(&decoder, L"{RU2}{R10In00Wh}UP", 0, 29.97, &screen));
  EXPECT_EQ(RowText(screen, 9), L"UPREE") << "the base row went to row 10 with its text, written over from column 0";
  EXPECT_EQ(RowText(screen, 8), L"TWO");
  EXPECT_EQ(screen.baseRow - screen.rollRows + 1, 8);
}

// Everything drawn lies in the text's cells plus one padding cell each side;
// those cells are all covered (white text on the opaque black box).
TEST(CaptionDraw, TextCellsAreDrawnWhereTheGeometryPutsThem) {
  for (auto [w, h] : {std::pair{720, 480}, std::pair{1920, 1080}}) {
    CCLib::CC608Screen decoder;
    CaptionScreen screen{};
    ASSERT_TRUE(Caption_DecodeText(&decoder, Caption_MarkupOf(L"CAPTION TEXT").c_str(), 0, 29.97, &screen));
    const std::vector<TextSpan> spans = Spans(screen);
    ASSERT_EQ(spans.size(), 1u);
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4, 128);
    ASSERT_EQ(Caption_DrawScreen(screen, frame.data(), w, h, w * 4, false), S_OK);
    const CaptionGeometry g = Caption_Geometry(w, h);
    const int top = g.top + spans[0].row * g.cellHeight, bottom = top + g.cellHeight;
    const int left = g.left + (spans[0].first - 1) * g.cellWidth, right = g.left + (spans[0].last + 2) * g.cellWidth;
    int white = 0, changedOutside = 0, greyInside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
        const bool inside = y >= top && y < bottom && x >= left && x < right;
        const bool grey = p[0] == 128 && p[1] == 128 && p[2] == 128;
        if (!inside && !grey) ++changedOutside;
        if (inside && grey) ++greyInside;
        if (inside && p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
      }
    EXPECT_EQ(changedOutside, 0) << w << "x" << h;
    EXPECT_EQ(greyInside, 0) << w << "x" << h;
    EXPECT_GT(white, 10 * 11) << w << "x" << h << ": no text drawn";
  }
}

}  // namespace

namespace {

// The overlay drawn over a grey 720x480 frame, and its pixel (0x00RRGGBB).
struct Drawn {
  std::vector<uint8_t> frame = std::vector<uint8_t>(720 * 480 * 4, 128);
  uint32_t At(int x, int y) const {
    const uint8_t* p = &frame[(static_cast<size_t>(y) * 720 + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
};

}  // namespace

// The blank cell before a caption's text shows its background: blue, half
// blue over the grey picture when semi-transparent, the picture itself when
// transparent.
TEST(CaptionDraw, BackgroundOpacityLetsThePictureThroughAsItSays) {
  struct Case {
    const wchar_t* background;
    uint32_t pixel;
  } const cases[] = {{L"{BgBl}", 0x0000FF}, {L"{BgBlSemi}", 0x4040C0}, {L"{BgTran}", 0x808080}};
  for (const Case& c : cases) {
    CCLib::CC608Screen decoder;
    CaptionScreen screen{};
    const std::wstring markup = std::wstring(L"{RCL}{ENM}{R15In04Wh}") + c.background + L"II{EOC}";
    ASSERT_TRUE(Caption_DecodeText(&decoder, markup.c_str(), 0, 29.97, &screen));
    Drawn drawn;
    ASSERT_EQ(Caption_DrawScreen(screen, drawn.frame.data(), 720, 480, 720 * 4, false), S_OK);
    const CaptionGeometry g = Caption_Geometry(720, 480);
    const int x = g.left + 3 * g.cellWidth + g.cellWidth / 2, y = g.top + (CCLib::kCc608ScreenRows - 1) * g.cellHeight + g.cellHeight / 2;
    EXPECT_EQ(drawn.At(x, y), c.pixel) << std::string(c.background, c.background + wcslen(c.background));
  }
}
