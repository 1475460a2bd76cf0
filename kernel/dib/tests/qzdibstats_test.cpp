/*
 * Checks on a two-pixel picture, small enough to work out by hand, that statistics come out per
 * channel as fractions of 255 and that alpha preparation rewrites the pixels in place, which is
 * why the statistics are taken first.
 */
#include <gtest/gtest.h>

#include "kernel/dib/qzdibstats.h"

namespace {

TEST(QzDibStats, ChannelRangesAndMeansOfAnImage) {
  QZDIB* dib = nullptr;
  ASSERT_EQ(QzDib_Create(2, 1, 32, &dib), S_OK);
  BYTE* a = QzDib_Pixel(dib, 0, 0);
  BYTE* b = QzDib_Pixel(dib, 1, 0);
  a[0] = 0, a[1] = 51, a[2] = 255, a[3] = 255;
  b[0] = 255, b[1] = 51, b[2] = 0, b[3] = 0;
  QZDIBSTATS stats{};
  ASSERT_EQ(QzDibStats(dib, &stats), S_OK);
  EXPECT_DOUBLE_EQ(stats.minimum[0], 0.0);
  EXPECT_DOUBLE_EQ(stats.maximum[0], 1.0);
  EXPECT_DOUBLE_EQ(stats.mean[0], 0.5);
  // Both pixels hold 51 here, and 51 / 255 is 0.2.
  EXPECT_DOUBLE_EQ(stats.minimum[1], 0.2);
  EXPECT_DOUBLE_EQ(stats.mean[1], 0.2);
  ASSERT_EQ(QzDibPrepAlpha(dib), S_OK);
  EXPECT_EQ(a[2], 255);
  EXPECT_EQ(b[0], 0);  // alpha 0 clears the colour
  EXPECT_EQ(QzDibStats(nullptr, &stats), E_POINTER);
  EXPECT_EQ(QzDibStats(dib, nullptr), E_POINTER);
  QzDib_Destroy(dib);
  ASSERT_EQ(QzDib_Create(1, 1, 24, &dib), S_OK);
  EXPECT_EQ(QzDibPrepAlpha(dib), E_INVALIDARG);
  EXPECT_EQ(QzDibStats(dib, &stats), S_OK);
  QzDib_Destroy(dib);
}

}  // namespace
