/*
 * Checks the colour operations on 32-bit DIBs against values worked out in the tests: level
 * curves, tint tables, automatic levels, the combined adjustment and the HSL adjustment. The curve
 * and table builders are tested on their own, and the tint arithmetic then reappears in a
 * whole-image call. Image tests fill a TestImage, run a call and compare pixels, several of them
 * over more than one row layout and noise seed. An adjustment record goes through DibAdjust_Init
 * before a test sets the few fields it is about.
 */
#include "ui/images/dibcolour.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/tests/testimage.h"

namespace {

TEST(DibLevels, NeutralCurveIsTheIdentityAndInvertMirrorsIt) {
  BYTE curve[256], inverted[256];
  LevelsCurve_Build(curve, 0.5, 0.5, 0.5, false);
  LevelsCurve_Build(inverted, 0.5, 0.5, 0.5, true);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(i, curve[i]);
    ASSERT_EQ(255 - i, inverted[i]);
  }
  // Any settings give a rising curve from 0 to 255.
  for (double b : {0.0, 0.3, 0.7, 1.0})
    for (double c : {0.0, 0.25, 0.75, 1.0})
      for (double m : {0.1, 0.5, 0.9}) {
        LevelsCurve_Build(curve, b, c, m, false);
        for (int i = 1; i < 256; ++i) ASSERT_GE(curve[i], curve[i - 1]) << b << " " << c << " " << m << " at " << i;
      }
}

TEST(DibLevels, TintTablesRiseThroughTheTintColour) {
  BYTE r[256], g[256], b[256];
  // The tint is given in blue, green, red order while the tables come red first, so 1.0 belongs to
  // r and 0.25 to b. Whatever its tint, a table ends at 254, as b shows.
  TintTables_Build(r, g, b, 0.25f, 0.5f, 1.0f);
  EXPECT_EQ(0, r[0]);
  EXPECT_EQ(254, r[127]);  // 254 · v at 127 for v = 1
  EXPECT_EQ(127, g[128]);  // 2 · (0 + 0.5 · 127)
  EXPECT_EQ(254, b[255]);
}

struct AutoLevelCase {
  const char* what;
  uint32_t first, second;  // half the pixels each
  float brightness, contrast;
};

TEST(DibAutoLevels, MeasuresTheTailsOfTheHistogram) {
  // The first two cases hold the same black and white and differ only in alpha, so their different
  // results show that alpha takes part in the measurement.
  const AutoLevelCase cases[] = {
      {"transparent", 0x00000000u, 0x00FFFFFFu, 0.5f, static_cast<float>(1 + 256.0 / 510)},
      {"black and white", 0xFF000000u, 0xFFFFFFFFu, static_cast<float>(0.5 + 1 / 255.0), 0.5f},
      {"grey", 0xFF808080u, 0xFF808080u, 0.5f, 1.0f},
  };
  for (const AutoLevelCase& c : cases)
    for (RowLayout layout : kLayouts) {
      TestImage image(8, 6, layout);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) memcpy(image.At(x, y), x < 4 ? &c.first : &c.second, 4);
      float b = 0, k = 0, m = 0;
      ASSERT_EQ(S_OK, QzDibAutoLevels(&image.header, image.pixels, nullptr, image.stride, &b, &k, &m)) << c.what;
      EXPECT_FLOAT_EQ(c.brightness, b) << c.what << " " << LayoutName(layout);
      EXPECT_FLOAT_EQ(c.contrast, k) << c.what << " " << LayoutName(layout);
      EXPECT_GE(m, 0.0f);
      EXPECT_LE(m, 1.0f);
    }
  TestImage image(2, 2, RowLayout::kBottomUp);
  float b, k, m;
  EXPECT_EQ(E_INVALIDARG, QzDibAutoLevels(&image.header, image.pixels, nullptr, 0, &b, nullptr, &m));
  // The rectangle starts at 5,5, outside the 2x2 image, so no pixel is left to measure.
  const RECT empty{5, 5, 9, 9};
  EXPECT_EQ(E_INVALIDARG, QzDibAutoLevels(&image.header, image.pixels, &empty, 0, &b, &k, &m));
  image.header.biBitCount = 24;
  EXPECT_EQ(E_NOTIMPL, QzDibAutoLevels(&image.header, image.pixels, nullptr, 0, &b, &k, &m));
}

TEST(DibAutoLevels, ChannelValuesAreRelativeToTheOverallOnes) {
  TestImage image(16, 4, RowLayout::kTopDown);
  image.FillNoise(11);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) image.At(x, y)[3] = 255;
  // Four groups of three: the overall values, then one group per channel. The third value of each
  // group is not asked for, which this call accepts, so v[2], v[5], v[8] and v[11] stay 0.
  float v[12] = {};
  ASSERT_EQ(S_OK, QzDibAutoLevelChannels(&image.header, image.pixels, nullptr, 0, &v[0], &v[1], nullptr, &v[3], &v[4],
                                         nullptr, &v[6], &v[7], nullptr, &v[9], &v[10], nullptr));
  // Channel values were reduced by (overall − 0.5): their mean is 0.5.
  EXPECT_NEAR(0.5, (v[3] + v[6] + v[9]) / 3, 1e-5);
  // This holds when the overall value is the mean of the unreduced channel values: 0.6, 0.7 and
  // 0.8 with an overall 0.7 become 0.4, 0.5 and 0.6.
  EXPECT_NEAR(0.5, (v[4] + v[7] + v[10]) / 3, 1e-5);
}

TEST(DibAdjust, NeutralRecordCopiesAndOrientationsMoveEveryPixel) {
  struct Orientation {
    const char* what;
    int8_t m00, m01, m10, m11;
  } orientations[] = {{"identity", 1, 0, 0, 1}, {"mirror", -1, 0, 0, 1}, {"flip", 1, 0, 0, -1}, {"quarter turn", 0, 1, -1, 0}};
  for (const Orientation& o : orientations)
    for (RowLayout layout : {RowLayout::kBottomUp, RowLayout::kTopDown})
      for (uint32_t seed : kSeeds) {
        const int w = 5, h = 3;
        TestImage src(w, h, layout);
        src.FillNoise(seed);
        // The matrix gives the target column as m00 · c + m01 · r and the target row as m10 · c +
        // m11 · r, with a negative term counted from the far edge. A zero m00 therefore means that
        // columns and rows trade places, and the target must be 3x5 for a 5x3 source.
        const bool turned = o.m00 == 0;
        TestImage dst(turned ? h : w, turned ? w : h, layout);
        tQZDIBADJUST a;
        DibAdjust_Init(&a);
        a.m00 = o.m00;
        a.m01 = o.m01;
        a.m10 = o.m10;
        a.m11 = o.m11;
        ASSERT_EQ(S_OK, QzDibAdjust(&dst.header, dst.pixels, nullptr, dst.stride, &src.header, src.pixels, nullptr,
                                    src.stride, &a));
        // Memory rows in both: source row r, column c lands where the orientation sends it.
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) {
            int dc = c, dr = r;
            if (o.m00 == -1) dc = w - 1 - c;
            if (o.m11 == -1) dr = h - 1 - r;
            if (turned) {
              // Source column 0, row 0 goes to column 0, row 4 of the turned picture; column 4,
              // row 2 goes to column 2, row 0.
              dc = r;
              dr = w - 1 - c;
            }
            ASSERT_EQ(0, memcmp(dst.AtMemoryRow(dc, dr), src.AtMemoryRow(c, r), 4))
                << o.what << " " << LayoutName(layout) << " seed " << seed << " at " << c << "," << r;
          }
      }
}

TEST(DibAdjust, TintOpacityAndGreyFollowTheirFormulas) {
  TestImage src(4, 4, RowLayout::kBottomUp), dst(4, 4, RowLayout::kBottomUp);
  src.Fill(0xFF808080u);
  tQZDIBADJUST a;
  DibAdjust_Init(&a);
  a.tintAmount = 1;
  // Grey 128 lies in the upper half of the tint table: 2 · (0 + 0.5 · 127) = 127, which is 0x7F.
  // Alpha is not tinted and stays 0xFF.
  a.tintBlue = a.tintGreen = a.tintRed = 0.5f;
  ASSERT_EQ(S_OK, QzDibAdjust(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, 0, &a));
  EXPECT_EQ(0xFF7F7F7Fu, *reinterpret_cast<uint32_t*>(dst.At(1, 1)));

  for (uint32_t seed : kSeeds) {
    src.FillNoise(seed);
    // A fresh record drops the tint set above, so that opacity acts alone.
    DibAdjust_Init(&a);
    a.opacity = 0.5;
    ASSERT_EQ(S_OK, QzDibAdjust(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, 0, &a));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(src.At(x, y)[c] / 2, dst.At(x, y)[c]) << "seed " << seed;
    DibAdjust_Init(&a);
    a.flags = QZADJUST_GREY;
    ASSERT_EQ(S_OK, QzDibAdjust(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, 0, &a));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint8_t* s = src.At(x, y);
        // Bytes run blue, green, red. Blue 10, green 20, red 30 give 6.375 + 14.308 + 0.721 =
        // 21.4, so 21 and 22 both pass.
        const double luma = 0.2125 * s[2] + 0.7154 * s[1] + 0.0721 * s[0];
        EXPECT_NEAR(luma, dst.At(x, y)[0], 1.0) << "seed " << seed;
        EXPECT_EQ(dst.At(x, y)[0], dst.At(x, y)[2]);
        EXPECT_EQ(s[3], dst.At(x, y)[3]);
      }
  }
  BITMAPINFOHEADER rgb = dst.header;
  rgb.biBitCount = 24;
  EXPECT_EQ(E_NOTIMPL, QzDibAdjust(&rgb, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, 0, &a));
}

TEST(DibAdjust, ConvertsFromTwentyFourBitSources) {
  // Three 24-bit pixels take 9 bytes, and DIB rows are padded to a multiple of four: 12 bytes a
  // row.
  std::vector<uint8_t> rgb(12 * 2);
  BITMAPINFOHEADER h{sizeof(h), 3, 2, 1, 24, BI_RGB};
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 9);
  TestImage dst(3, 2, RowLayout::kBottomUp);
  tQZDIBADJUST a;
  DibAdjust_Init(&a);
  a.opacity = 0.5;
  ASSERT_EQ(S_OK, QzDibAdjust(&dst.header, dst.pixels, nullptr, 0, &h, rgb.data(), nullptr, 0, &a));
  EXPECT_EQ(rgb[3 + 1] / 2, dst.AtMemoryRow(1, 0)[1]);
  // The source has no alpha, so its pixels count as opaque: 255 halved and truncated is 127.
  EXPECT_EQ(127, dst.AtMemoryRow(1, 0)[3]);
}

TEST(DibHsl, NeutralAdjustmentRoundTripsAndStaysPremultiplied) {
  for (uint32_t seed : kSeeds)
    for (RowLayout layout : kLayouts) {
      TestImage image(7, 3, layout);
      image.FillNoise(seed, true);
      const auto before = image.TopDownCopy();
      const tQZHSL neutral{0, 1, 1};
      ASSERT_EQ(S_OK, QzDibHSLAdjust(&image.header, image.pixels, nullptr, image.stride, nullptr, nullptr, nullptr, 0, &neutral));
      const auto after = image.TopDownCopy();
      for (size_t i = 0; i < after.size(); ++i) ASSERT_NEAR(before[i], after[i], 1) << "seed " << seed << " byte " << i;
      const tQZHSL bright{0.3, 2, 1.5};
      ASSERT_EQ(S_OK, QzDibHSLAdjust(&image.header, image.pixels, nullptr, image.stride, nullptr, nullptr, nullptr, 0, &bright));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
          for (int c = 0; c < 3; ++c) ASSERT_LE(image.At(x, y)[c], image.At(x, y)[3]) << "seed " << seed;
    }
  tQZHSL colour{0.5, 0.5, 0.5};
  // Hue is added and wraps at 1: 0.5 + 0.75 = 1.25 becomes 0.25.
  Hsl_Apply(&colour, tQZHSL{0.75, 1, 1});
  EXPECT_DOUBLE_EQ(0.25, colour.hue);
  TestImage image(4, 4, RowLayout::kBottomUp);
  const RECT part{0, 0, 2, 2};
  const tQZHSL neutral{0, 1, 1};
  EXPECT_EQ(E_NOTIMPL, QzDibHSLAdjust(&image.header, image.pixels, &part, 0, nullptr, nullptr, nullptr, 0, &neutral));
}

}  // namespace
