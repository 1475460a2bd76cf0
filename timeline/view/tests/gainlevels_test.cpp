// Gain and level conversions: exact against their formulas over the whole
// range of tenths the handles use, with the floor, unity and clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeline/view/gainlevels.h"

namespace {

TEST(GainLevelsTest, GainsGiveTheirTenths) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double gain;
    int32_t floor, tenths;
  } cases[] = {
      {1.0, -600, 0},           {-1.0, -600, 0},         {0.0, -600, -600},     {-0.0, -123, -123},
      {2.0, -600, 60},          {0.5, -600, -60},        {std::pow(10.0, -0.3), -600, -60},
      {10.0, -600, 200},        {0.1, -600, -200},       {1e-10, -600, -600},   {0.001, -600, -600},
      {0.0011, -600, -591},     {1e300, -600, 60000},    {inf, -600, 2147483647}, {-4.0, -600, 120},
      {std::nan(""), -77, -77}, {0.999, -600, 0},       {1.001, -600, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GainToTenthsDb(c.gain, c.floor), c.tenths) << "gain " << c.gain << " floor " << c.floor;
}

TEST(GainLevelsTest, EveryTenthAboveTheFloorRoundTripsExactly) {
  // Every tenth from just above the handles' floor to +24 dB: the gain is
  // exactly 10^(d / 200) and converts back to the same tenth.
  for (int32_t d = kHandleGainFloorTenths + 1; d <= 240; ++d) {
    const double gain = TenthsDbToGain(d, kHandleGainFloorTenths);
    if (d == 0) {
      EXPECT_EQ(gain, 1.0);
    } else {
      EXPECT_EQ(gain, std::pow(10.0, d / 200.0)) << d;
    }
    EXPECT_EQ(GainToTenthsDb(gain, kHandleGainFloorTenths), d) << d;
    EXPECT_EQ(GainToTenthsDb(-gain, kHandleGainFloorTenths), d) << d;
  }
}

TEST(GainLevelsTest, TenthsGiveTheirGains) {
  const struct {
    int32_t tenths, floor;
    double gain;
  } cases[] = {{0, -600, 1.0}, {0, 0, 1.0}, {0, 100, 1.0}, {-600, -600, 0.0}, {-601, -600, 0.0},
               {-5000, -600, 0.0}, {-599, -600, std::pow(10.0, -599 / 200.0)}, {60, -600, std::pow(10.0, 0.3)}};
  for (const auto& c : cases) EXPECT_EQ(TenthsDbToGain(c.tenths, c.floor), c.gain) << c.tenths << " " << c.floor;
  EXPECT_NEAR(TenthsDbToGain(-60, -600), 0.501187, 1e-6);
}

TEST(GainLevelsTest, SmallHelpers) {
  EXPECT_FALSE(Handle_IsValid(0));
  EXPECT_FALSE(Handle_IsValid(-1));
  EXPECT_TRUE(Handle_IsValid(1));
  EXPECT_TRUE(Handle_IsValid(-2));
  uint32_t record[10];
  for (uint32_t& w : record) w = 0xdeadbeef;
  TenWordRecord_Init(record, 7);
  EXPECT_EQ(record[0], 7u);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(record[i], 0u) << i;
  TenWordRecord_InitOne(record);
  EXPECT_EQ(record[0], 1u);
}

}  // namespace
