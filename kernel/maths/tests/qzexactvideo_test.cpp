#include <gtest/gtest.h>

#include "kernel/maths/qzexactvideo.h"

namespace {

struct ExactValueCase {
  double given, exact;
};

TEST(ExactVideoValues, NearStandardRatesBecomeExactOthersStay) {
  const ExactValueCase kCases[] = {
      {29.97, 30000.0 / 1001.0},  {29.971, 30000.0 / 1001.0}, {29.966, 30000.0 / 1001.0},
      {23.976, 24000.0 / 1001.0}, {59.94, 60000.0 / 1001.0},  {14.985, 15000.0 / 1001.0},
      {25.001, 25.0},             {30.0, 30.0},               {12.5, 12.5},
      {29.9, 29.9},               {29.98, 29.98},             {17.0, 17.0},
      {0.0, 0.0},                 {-29.97, -29.97},
  };
  for (const ExactValueCase& c : kCases) EXPECT_EQ(QzVideo_ApproxFrameRateToExact(c.given), c.exact) << c.given;
}

TEST(ExactVideoValues, NearPresetPixelAspectsBecomeExactOthersStay) {
  const ExactValueCase kCases[] = {
      {0.9091, 10.0 / 11.0}, {1.2121, 40.0 / 33.0}, {1.0926, 59.0 / 54.0}, {1.4568, 118.0 / 81.0},
      {1.3333, 4.0 / 3.0},   {1.00005, 1.0},        {0.9, 0.9},            {1.2, 1.2},
      {0.0, 0.0},            {-1.0, -1.0},
  };
  for (const ExactValueCase& c : kCases) EXPECT_EQ(QzVideo_ApproxPixelAspectToExact(c.given), c.exact) << c.given;
}

}  // namespace
