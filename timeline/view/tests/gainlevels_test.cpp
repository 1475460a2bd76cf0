// Gain and level conversions: exact against their formulas over the whole
// range of tenths the handles use, with the floor, unity and clamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/mixer/qzmixer.h"
#include "timeline/view/paint/gainlevels.h"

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

// A dense sweep of gains from far below every floor to +120 dB, against
// the formulas in long double: 200 log10 |g| with a tenth of a tenth added
// away from zero, truncated toward zero, held at the floor below it.
TEST(GainLevelsTest, SweptGainsFollowTheirFormulaAtEveryFloor) {
  for (int32_t floor : {-600, -1000, -1440, -1}) {
    for (int step = -4000; step <= 1200; ++step) {
      const double gain = std::pow(10.0, step / 200.0) * (1.0 + 1e-7 * (step % 7));
      const long double tenths = 200.0L * std::log10(static_cast<long double>(gain));
      int32_t expected;
      if (gain == 1.0) {
        expected = 0;
      } else if (gain > 1.0) {
        expected = static_cast<int32_t>(tenths + 0.1L);
      } else {
        expected = std::max<int32_t>(floor, static_cast<int32_t>(std::max<long double>(tenths - 0.1L, floor)));
      }
      ASSERT_EQ(GainToTenthsDb(gain, floor), expected) << "gain " << gain << " floor " << floor;
      ASSERT_EQ(GainToTenthsDb(-gain, floor), expected) << "gain " << -gain << " floor " << floor;
    }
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

// A channel sending to the LFE alone has no panner, and neither has the
// master bus; every other channel has one.
TEST(GainLevelsTest, LfeOnlyChannelsAndTheMasterHaveNoPanner) {
  QzMixer* mixer = nullptr;
  ASSERT_EQ(QzMixer::Create(&mixer, 2, 0), S_OK);
  MixerChannel* master = mixer->FindChannel(kMixerMaster, 0);
  ASSERT_NE(master, nullptr);
  MixerChannel* bus = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 0, &bus), S_OK);
  const struct {
    MixerChannel* channel;
    int32_t panMode;
    bool lfeOnly;
    int hasPanner;
  } cases[] = {
      {bus, 0, false, 1},  {bus, 55, false, 1}, {bus, kChannelPanModeLfeOnly, true, 0}, {bus, 48, false, 1},
      {master, 0, false, 0}, {master, kChannelPanModeLfeOnly, true, 0},
  };
  for (const auto& c : cases) {
    const QzMixerPan pan = c.channel->GetPan();
    ASSERT_EQ(c.channel->SetPan(pan.x, pan.y, pan.depth, pan.center, pan.w, c.panMode, pan.extra), S_OK);
    EXPECT_EQ(Track_IsLfeOnly(c.channel), c.lfeOnly) << "kind " << c.channel->GetKind() << " mode " << c.panMode;
    EXPECT_EQ(Channel_HasPanner(c.channel), c.hasPanner) << "kind " << c.channel->GetKind() << " mode " << c.panMode;
  }
  EXPECT_FALSE(Track_IsLfeOnly(nullptr));
  EXPECT_EQ(Channel_HasPanner(nullptr), 0);
  bus->Release();
  QzMixer::Destroy(mixer);
}

}  // namespace
