// The take grid's geometry: the side for a take count, where each take's
// cell lies and how a picture of another display aspect is fitted into it.
#include "video/compositing/takegrid.h"

#include <gtest/gtest.h>

namespace {

constexpr int kShift = 14;

RECT Fixed(int l, int t, int r, int b) { return RECT{l << kShift, t << kShift, r << kShift, b << kShift}; }

TEST(TakeGrid, TheSideIsTheCeilingOfTheSquareRoot) {
  struct Case {
    int32_t cells, side;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{9, 3}, Case{10, 4},
                        Case{kTakeGridMaxCells, 6}})
    EXPECT_EQ(TakeGrid_Side(c.cells), c.side) << c.cells << " takes";
}

TEST(TakeGrid, FiveTakesFillFiveCellsOfAThreeByThreeGrid) {
  const int32_t side = TakeGrid_Side(5);
  ASSERT_EQ(side, 3);
  // Take i in column i mod 3, row i div 3 of a 720 x 480 frame (cells of 240 x 160).
  const RECT expected[] = {Fixed(0, 0, 240, 160), Fixed(240, 0, 480, 160), Fixed(480, 0, 720, 160),
                           Fixed(0, 160, 240, 320), Fixed(240, 160, 480, 320)};
  for (int i = 0; i < 5; ++i) {
    const RECT cell = TakeGrid_Cell(i, side, 720, 480);
    EXPECT_TRUE(EqualRect(&cell, &expected[i])) << "take " << i;
  }
}

TEST(TakeGrid, APictureKeepsItsDisplayAspectCentredInItsCell) {
  struct Case {
    const char* what;
    double pictureAspect, pixelAspect;
    RECT fitted;
  };
  const RECT cell = Fixed(360, 240, 720, 480);  // 360 x 240 square pixels: 3:2
  const Case cases[] = {
      {"the cell's own aspect", 1.5, 1.0, cell},
      {"wider: bars above and below", 3.0, 1.0, Fixed(360, 300, 720, 420)},
      {"narrower: bars left and right", 0.75, 1.0, Fixed(450, 240, 630, 480)},
      // Pixels half as wide as high make the cell 3:4: a 3:1 picture across it is 60 pixels high.
      {"wide pixels", 3.0, 0.5, Fixed(360, 330, 720, 390)},
      {"no picture: the whole cell", 0.0, 1.0, cell},
  };
  for (const Case& c : cases) {
    const RECT fit = TakeGrid_Fit(cell, c.pictureAspect, c.pixelAspect);
    EXPECT_TRUE(EqualRect(&fit, &c.fitted)) << c.what << ": " << (fit.left >> kShift) << "," << (fit.top >> kShift)
                                            << " - " << (fit.right >> kShift) << "," << (fit.bottom >> kShift);
  }
}

}  // namespace
