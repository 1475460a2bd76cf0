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
  for (int r = 0; r < kCaptionRows; ++r) {
    TextSpan t;
    for (int c = 0; c < kCaptionColumns; ++c)
      if (s.ch[r][c] && s.ch[r][c] != L' ') {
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
  Cc608Decoder decoder(0);
  CaptionScreen screen{};
  ASSERT_TRUE(Caption_DecodeText(&decoder, Caption_MarkupOf(L"HELLO[br]WORLD OF CAPTIONS").c_str(), 0, 29.97,
                                 &screen));
  const std::vector<TextSpan> spans = Spans(screen);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].row, spans[0].row + 1);
  EXPECT_EQ(spans[1].last - spans[1].first + 1, 17);
  EXPECT_EQ(spans[0].last - spans[0].first + 1, 5);
  EXPECT_EQ(screen.ch[spans[0].row][spans[0].first], L'H');
  EXPECT_EQ(screen.fg[spans[0].row][spans[0].first], kCaptionWhite);
}

// Everything drawn lies in the text's cells plus one padding cell each side;
// those cells are all covered (white text on the opaque black box).
TEST(CaptionDraw, TextCellsAreDrawnWhereTheGeometryPutsThem) {
  for (auto [w, h] : {std::pair{720, 480}, std::pair{1920, 1080}}) {
    Cc608Decoder decoder(0);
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
