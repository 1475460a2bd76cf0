// Placing: an item's natural size placed in a rectangle against plain
// references, the clipped paint parameters, and the placing painters of
// fills and controls painting only where the item was placed.
#include <gtest/gtest.h>

#include "skins/placement.h"
#include "skins/skinfills.h"
#include "skins/tests/canvas.h"
#include "skins/tests/teststart.h"
#include "skins/wskynmanager.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
// A red fill 10 by 10 pixels (stored numbers 20: 10 pixels), and one 60 by 10.
constexpr int32_t kSquareFill = 1251, kWideFill = 1252;

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

class ManagerWithFills : public CQzWSkynManager {
 protected:
  HRESULT AddAppElements(IQzWSkynManagerAdd* add) override {
    HRESULT hr = add->AddElement(kSquareFill, L"Test.Square.Fill", Red(20, 20));
    if (SUCCEEDED(hr)) hr = add->AddElement(kWideFill, L"Test.Wide.Fill", Red(120, 20));
    return hr;
  }

 private:
  static CQzWSkynElement* Red(int32_t widthWord, int32_t heightWord) {
    WSKYN_FILL_GEOMETRY g = WSkyn_FillGeometry();
    g.preferredSize[0] = widthWord;
    g.preferredSize[1] = heightWord;
    return new CQzWSkynElementColorFill(WSkyn_ColourPair(WSkyn_LiteralColour(0xFFFF0000)), g);
  }
};

class PlacedPainters : public ::testing::Test {
 protected:
  void SetUp() override {
    const WSKYN_START start = TestStartRecord();
    ASSERT_EQ(S_OK, manager.Init(&start));
  }
  void TearDown() override { manager.Cleanup(); }
  // The rectangle of the canvas's pixels of the colour; empty when none has it.
  static RECT Extent(Canvas& canvas, int width, int height, uint32_t colour) {
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (canvas.At(x, y) != colour) continue;
        r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                 std::max<LONG>(r.bottom, y + 1)};
      }
    }
    return r.right > r.left ? r : RECT{};
  }
  ManagerWithFills manager;
};

TEST(PlaceInRect, PlacesScalesAndRefusesAsTheReferencesGive) {
  struct Case {
    int width, height;
    RECT rect;
    DWORD flags;
    int result;
    RECT placed;
  } cases[] = {
      {10, 10, {0, 0, 21, 31}, 0x000, 1, {0, 0, 10, 10}},
      {10, 10, {0, 0, 21, 31}, 0x005, 1, {5, 10, 15, 20}},     // centred: (21 - 10) / 2 = 5, (31 - 10) / 2 = 10
      {10, 10, {0, 0, 21, 31}, 0x00A, 1, {11, 21, 21, 31}},    // against the right and bottom edges
      {10, 10, {0, 0, 21, 31}, 0x400, 1, {0, 0, 21, 21}},      // grown by min(31/10, 21/10)
      {40, 20, {0, 0, 20, 20}, 0x200, 1, {0, 0, 20, 10}},      // shrunk by a half
      {40, 20, {0, 0, 20, 20}, 0x400, 1, {0, 0, 40, 20}},      // too big, and only growing asked
      {10, 10, {5, 5, 40, 40}, 0x200, 1, {5, 5, 15, 15}},      // small enough: not scaled
      {10, 10, {-20, 0, -9, 10}, 0x001, 1, {-20, 0, -10, 10}}, // (11 - 10) / 2 truncates to 0
      {30, 10, {0, 0, 21, 10}, 0x001, 1, {-4, 0, 26, 10}},     // (21 - 30) / 2 truncates towards zero
      {10, 10, {0, 0, 0, 31}, 0x005, 0, {0, 0, 0, 0}},         // an empty rectangle
      {10, 10, {0, 31, 21, 0}, 0x005, 0, {0, 0, 0, 0}},
      {0, 10, {0, 0, 21, 31}, 0x005, 0, {0, 0, 0, 0}},         // an empty item
      {10, -1, {0, 0, 21, 31}, 0x005, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RECT out{7, 7, 7, 7};
    EXPECT_EQ(c.result, WSkyn_PlaceInRect(&out, c.width, c.height, c.rect, c.flags))
        << c.width << "x" << c.height << " flags " << std::hex << c.flags;
    EXPECT_TRUE(Same(c.placed, out)) << c.width << "x" << c.height << " flags " << std::hex << c.flags << ": ("
                                     << std::dec << out.left << ", " << out.top << ", " << out.right << ", "
                                     << out.bottom << ")";
  }
}

TEST(ClipPaintParams, ClipsOnlyWhenAskedAndThePlacedItemReachesOut) {
  const RECT rect{0, 0, 20, 20};
  const RECT inside{5, 5, 15, 15}, wider{-5, 5, 25, 15}, lower{5, -5, 15, 25};
  const WSKYN_FILL_PAINT_PARAMS half{0.5f, 0, RECT{}, 0, POINT{3, 4}, 1.0f, 1.0f};
  WSKYN_FILL_PAINT_PARAMS scratch{};
  EXPECT_EQ(&half, WSkyn_ClipPaintParams(rect, 0x005, wider, &scratch, &half)) << "no clip asked";
  EXPECT_EQ(&half, WSkyn_ClipPaintParams(rect, 0x105, inside, &scratch, &half)) << "nothing outside";
  EXPECT_EQ(nullptr, WSkyn_ClipPaintParams(rect, 0x105, inside, &scratch, nullptr));
  for (const RECT& placed : {wider, lower}) {
    scratch = WSKYN_FILL_PAINT_PARAMS{};
    const WSKYN_FILL_PAINT_PARAMS* clipped = WSkyn_ClipPaintParams(rect, 0x105, placed, &scratch, &half);
    ASSERT_EQ(&scratch, clipped);
    EXPECT_EQ(1, clipped->hasClip);
    EXPECT_TRUE(Same(rect, clipped->clip));
    EXPECT_EQ(0.5f, clipped->opacity) << "the rest of the caller's record is kept";
    EXPECT_EQ(3, clipped->origin.x);
  }
  // Without a record of the caller's the item is clipped at full opacity all the same.
  const WSKYN_FILL_PAINT_PARAMS* clipped = WSkyn_ClipPaintParams(rect, 0x100, wider, &scratch, nullptr);
  ASSERT_EQ(&scratch, clipped);
  EXPECT_EQ(1.0f, clipped->opacity);
  EXPECT_EQ(1, clipped->hasClip);
}

TEST_F(PlacedPainters, AFillPaintsAtItsPlaceAndNowhereElse) {
  struct Case {
    int32_t id;
    RECT rect;
    DWORD flags;
    RECT painted;
  } cases[] = {
      {kSquareFill, {0, 0, 40, 30}, 0x005, {15, 10, 25, 20}},
      {kSquareFill, {0, 0, 40, 30}, 0x00A, {30, 20, 40, 30}},
      {kSquareFill, {0, 0, 40, 30}, 0x400, {0, 0, 30, 30}},
      {kWideFill, {10, 0, 40, 30}, 0x001, {0, 0, 55, 10}},   // left -5, cut by the canvas
      {kWideFill, {10, 0, 40, 30}, 0x101, {10, 0, 40, 10}},  // clipped to the rectangle
      {kWideFill, {10, 0, 40, 30}, 0x201, {10, 0, 40, 5}},   // shrunk to 30 by 5
  };
  for (const Case& c : cases) {
    Canvas canvas(60, 30);
    manager.PaintFillPlaced(canvas.Dc(), c.id, &c.rect, c.flags, nullptr);
    const RECT got = Extent(canvas, 60, 30, kRed);
    EXPECT_TRUE(Same(c.painted, got)) << "fill " << c.id << " flags " << std::hex << c.flags << std::dec << ": ("
                                      << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom << ")";
    EXPECT_EQ((c.painted.right - c.painted.left) * (c.painted.bottom - c.painted.top), canvas.Count(kRed));
  }
  Canvas canvas(60, 30);
  manager.PaintFillAt(canvas.Dc(), kSquareFill, 7, 3, nullptr);
  EXPECT_TRUE(Same(RECT{7, 3, 17, 13}, Extent(canvas, 60, 30, kRed)));
  EXPECT_EQ(100, canvas.Count(kRed));
}

TEST_F(PlacedPainters, AControlPaintsItsStateAtItsNaturalSize) {
  // "System.CheckBox.Control": 26 by 26 stored, 13 by 13 pixels.
  constexpr int32_t kCheckBox = 1058;
  SIZE size{};
  manager.GetControlStateSize(kCheckBox, 1, &size);
  ASSERT_EQ(13, size.cx);
  ASSERT_EQ(13, size.cy);
  Canvas placed(40, 40), at(40, 40);
  const RECT rect{0, 0, 40, 40};
  manager.PaintControlPlaced(placed.Dc(), kCheckBox, 1, &rect, 0x005, nullptr);
  manager.PaintControlAt(at.Dc(), kCheckBox, 1, 3, 4, nullptr);
  // Every pixel painted lies in the placed 13 by 13 square.
  int inside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inCentre = x >= 13 && x < 26 && y >= 13 && y < 26;
      const bool inCorner = x >= 3 && x < 16 && y >= 4 && y < 17;
      if (!inCentre) EXPECT_EQ(kWhite, placed.At(x, y)) << x << ", " << y;
      if (!inCorner) EXPECT_EQ(kWhite, at.At(x, y)) << x << ", " << y;
      inside += inCentre && placed.At(x, y) != kWhite;
    }
  }
  EXPECT_GT(inside, 13 * 4) << "the check box was painted";
}

}  // namespace
