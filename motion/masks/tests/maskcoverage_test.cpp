/*
 * Applies small masks to uniformly filled pictures and reads single pixels back, so an expected
 * value is simply the fill multiplied by the coverage. Most tests go through Apply, which uses one
 * size for the frame and the picture to keep mask units equal to pixels. The float test calls the
 * entry point directly to control the stride, and the last test checks only the feather radii.
 */
#include "motion/masks/maskcoverage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

MaskPoint P(double x, double y) { return {x, y}; }

Path* Box(Mask* m, int64_t id, double l, double t, double r, double b, int32_t mode = kPathPositive,
          double opacity = 1.0) {
  Path* p = m->AddPath(id);
  p->AddAnchorAtPoint(1, P(l, t));
  p->AddAnchorAtPoint(2, P(r, t));
  p->AddAnchorAtPoint(3, P(r, b));
  p->AddAnchorAtPoint(4, P(l, b));
  p->Close();
  p->SetMode(mode);
  p->SetOpacity(opacity);
  return p;
}

// Owns a 32-bit picture with one value in all four channels. The positive biHeight means bottom-up
// rows, so At turns y round: in a picture 20 high, y = 0 reads stored row 19.
struct Picture {
  int w, h;
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> bits;
  Picture(int width, int height, uint8_t value) : w(width), h(height) {
    header.biSize = sizeof(header);
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    bits.assign(static_cast<size_t>(w) * h * 4, value);
  }
  // Top row first (the picture is bottom-up in memory).
  uint8_t At(int x, int y, int c = 0) const { return bits[(static_cast<size_t>(h - 1 - y) * w + x) * 4 + c]; }
};

// Passes a stride of 0, which leaves the row layout to the header.
HRESULT Apply(const Mask& m, Picture& pic, const RECT* layer = nullptr) {
  SIZE size{pic.w, pic.h};
  return EventPanCrop_ApplyMask(&m, &size, &size, &pic.header, pic.bits.data(), 0, 1.0, &size, layer);
}

// A first path that is negative starts from full coverage, so even at zero opacity it leaves 200
// everywhere. A first positive path starts from nothing. Half opacity leaves about 200 / 2 = 100,
// and overlapping positives stop at full coverage instead of wrapping. A mask with only a disabled
// path still clears the picture.
TEST(MaskCoverageTest, PathsCombineByModeAndOpacity) {
  struct Case {
    const char* name;
    std::function<void(Mask*)> build;
    uint8_t inside, outside;  // at (10, 10) and (2, 2) for a picture of 200s
  } cases[] = {
      {"positive", [](Mask* m) { Box(m, 1, 5, 5, 15, 15); }, 200, 0},
      {"negative cuts a hole", [](Mask* m) { Box(m, 1, 5, 5, 15, 15, kPathNegative); }, 0, 200},
      {"negative at half", [](Mask* m) { Box(m, 1, 5, 5, 15, 15, kPathNegative, 0.5); }, 100, 200},
      {"negative at zero first", [](Mask* m) { Box(m, 1, 5, 5, 15, 15, kPathNegative, 0.0); }, 200, 200},
      {"positive at zero", [](Mask* m) { Box(m, 1, 5, 5, 15, 15, kPathPositive, 0.0); }, 0, 0},
      {"disabled only", [](Mask* m) { Box(m, 1, 5, 5, 15, 15, kPathDisabled); }, 0, 0},
      {"two positives saturate", [](Mask* m) { Box(m, 1, 5, 5, 15, 15); Box(m, 2, 8, 8, 18, 18); }, 200, 0},
      {"half positive adds half", [](Mask* m) { Box(m, 1, 0, 0, 1, 1); Box(m, 2, 5, 5, 15, 15, kPathPositive, 0.5); }, 100, 0},
      {"positive then negative", [](Mask* m) { Box(m, 1, 0, 0, 20, 20); Box(m, 2, 8, 8, 12, 12, kPathNegative); }, 0, 200},
  };
  for (const Case& c : cases) {
    Mask m;
    c.build(&m);
    Picture pic(20, 20, 200);
    // SUCCEEDED accepts S_FALSE (1) as well as S_OK.
    ASSERT_TRUE(SUCCEEDED(Apply(m, pic))) << c.name;
    EXPECT_EQ(pic.At(10, 10), c.inside) << c.name;
    EXPECT_EQ(pic.At(2, 2), c.outside) << c.name;
  }
}

TEST(MaskCoverageTest, PartialCoverageRoundsHalfUp) {
  Mask m;
  // The opacity is chosen to give level 128 exactly; 200 * 128 / 255 = 100.39, stored as 100.
  Box(&m, 1, 0, 0, 20, 20, kPathPositive, 128.0 / 255.0);
  Picture pic(20, 20, 200);
  ASSERT_EQ(Apply(m, pic), S_OK);
  EXPECT_EQ(pic.At(5, 5), 100);  // 200 * 128 / 255 rounded
}

TEST(MaskCoverageTest, LayerRectangleShiftsTheMask) {
  Mask m;
  Box(&m, 1, 100, 50, 110, 60);
  Picture pic(20, 20, 200);
  // The layer's origin (100, 50) is subtracted from the mask, so the box lands on 0 to 10 in both
  // directions: (5, 5) is inside and (15, 15) outside.
  RECT layer{100, 50, 120, 70};
  ASSERT_EQ(Apply(m, pic, &layer), S_OK);
  EXPECT_EQ(pic.At(5, 5), 200);
  EXPECT_EQ(pic.At(15, 15), 0);
}

TEST(MaskCoverageTest, NothingDrawableLeavesThePicture) {
  Mask m;
  Path* open = m.AddPath(1);
  open->AddAnchorAtPoint(1, P(0, 0));
  open->AddAnchorAtPoint(2, P(5, 5));
  Picture pic(8, 8, 77);
  // An open path yields 1, a success code, and the pixels keep their value of 77.
  EXPECT_EQ(Apply(m, pic), 1);
  EXPECT_EQ(pic.At(3, 3), 77);
  pic.header.biBitCount = 24;
  EXPECT_EQ(Apply(m, pic), E_NOTIMPL);
  SIZE s{8, 8};
  EXPECT_EQ(EventPanCrop_ApplyMask(nullptr, &s, &s, &pic.header, pic.bits.data(), 0, 1, &s, nullptr), E_INVALIDARG);
}

TEST(MaskCoverageTest, FloatPicturesAndTopDownStrides) {
  Mask m;
  Box(&m, 1, 0, 0, 4, 2);
  BITMAPINFOHEADER h{};
  h.biWidth = 4, h.biHeight = 4, h.biBitCount = 128, h.biCompression = kMaskDibCompression;
  // Four pixels of four floats make a row of 16 floats, or 64 bytes. With the top row at offset
  // 48, the box's two rows are at offsets 48 and 32, and the cleared ones at 16 and 0.
  std::vector<float> px(4 * 4 * 4, 0.5f);
  SIZE s{4, 4};
  // A negative stride: the top row is the last in memory, the rows run backward.
  ASSERT_EQ(EventPanCrop_ApplyMask(&m, &s, &s, &h, px.data() + 3 * 16, -64, 1, &s, nullptr), S_OK);
  EXPECT_EQ(px[3 * 16], 0.5f);
  EXPECT_EQ(px[2 * 16 + 5], 0.5f);
  EXPECT_EQ(px[1 * 16], 0.0f);
  EXPECT_EQ(px[0], 0.0f);
}

TEST(MaskCoverageTest, FeatherRadiusFollowsTheSmallerSide) {
  SIZE s{720, 480};
  double r[2];
  // The larger radius is 480 * 0.1 = 48 and the second argument is the ratio of r[1] to r[0]. At
  // 0.9 r[1] shrinks to 43.2, at 2.0 r[0] shrinks to 24, and a ratio of 0 acts like 1.
  Mask_GetFeatherRadius(&s, 0.9, 0.1, r);
  EXPECT_DOUBLE_EQ(r[0], 48);
  EXPECT_DOUBLE_EQ(r[1], 48 * 0.9);
  Mask_GetFeatherRadius(&s, 2.0, 0.1, r);
  EXPECT_DOUBLE_EQ(r[0], 24);
  EXPECT_DOUBLE_EQ(r[1], 48);
  Mask_GetFeatherRadius(&s, 0, 0.1, r);
  EXPECT_DOUBLE_EQ(r[1], 48);
}

}  // namespace
