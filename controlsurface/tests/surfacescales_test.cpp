// The surface value scales against a plain reference of the fader law written
// here in double precision from its anchors (0 dB at 7/9, -10 dB at 8/15,
// -30 dB at 3/10, the floor at 0, the top at 1), and the value texts.
#include <gtest/gtest.h>

#include <cmath>

#include "controlsurface/scales/surfacescales.h"

namespace {

// The fader position of d dB over lo..hi, straight from the anchors.
double ReferencePosition(double d, double lo, double hi) {
  // Clamping first leaves only values strictly between lo and hi for the segment search.
  if (d <= lo) return 0.0;
  if (d >= hi) return 1.0;
  struct Anchor { double db, position; };
  // Only the outer anchors move with the range; the three inner ones are fixed, so lo must lie
  // below -30 and hi above 0.
  const Anchor anchors[] = {{lo, 0.0}, {-30.0, 0.3}, {-10.0, 8.0 / 15.0}, {0.0, 7.0 / 9.0}, {hi, 1.0}};
  for (int i = 0; i + 1 < 5; ++i) {
    if (d <= anchors[i + 1].db) {
      // Linear in dB within a segment: -20 dB lies halfway between -30 and -10, so t is 0.5 and
      // the position 0.3 + 0.5 * (8/15 - 0.3), about 0.417.
      const double t = (d - anchors[i].db) / (anchors[i + 1].db - anchors[i].db);
      return anchors[i].position + t * (anchors[i + 1].position - anchors[i].position);
    }
  }
  return 1.0;
}

double Db(double gain) { return 20.0 * std::log10(gain); }

TEST(SurfaceScalesTest, FaderLawFollowsItsAnchorsBothWays) {
  struct Case { double db; float hi; };
  // The values fall in all four segments, with some on an anchor or just beside it, where a wrong
  // choice of segment would show.
  const Case cases[] = {{-59.0, 6}, {-45.5, 6}, {-30.0, 12}, {-29.9, 12}, {-20.0, 6}, {-10.0, 12}, {-9.99, 12},
                        {-3.0, 6},  {-0.1, 6},  {0.05, 6},   {3.0, 6},    {5.9, 6},   {6.0, 12},   {11.9, 12}};
  for (const Case& c : cases) {
    const double gain = std::pow(10.0, c.db / 20.0);
    const float p = Fader_GainToPosition(gain, kFaderFloorDb, c.hi);
    EXPECT_NEAR(p, ReferencePosition(c.db, kFaderFloorDb, c.hi), 2e-6) << c.db << " dB, hi " << c.hi;
    // Feeds back the computed position, not the reference one, so this checks that the two
    // functions undo each other.
    EXPECT_NEAR(Db(Fader_PositionToGain(p, kFaderFloorDb, c.hi)), c.db, 1e-3) << c.db << " dB, hi " << c.hi;
  }
}

TEST(SurfaceScalesTest, AnchorsAndEndsAreExact) {
  EXPECT_EQ(Fader_GainToPosition(1.0, kFaderFloorDb, kFaderTrimTopDb), 7.0f / 9.0f);
  // Exact equality, so a fader resting at 0 dB gives unity gain with no rounding residue.
  EXPECT_EQ(Fader_PositionToGain(7.0f / 9.0f, kFaderFloorDb, kFaderTrimTopDb), 1.0);
  EXPECT_EQ(Fader_GainToPosition(0.0, kFaderFloorDb, kFaderTrimTopDb), 0.0f);
  // Position 0 is true silence, a gain of 0.0, not the small gain that the floor in dB would give.
  EXPECT_EQ(Fader_PositionToGain(0.0f, kFaderFloorDb, kFaderTrimTopDb), 0.0);
  const double minus10 = std::pow(10.0, -10.0 / 20.0), minus30 = std::pow(10.0, -30.0 / 20.0);
  EXPECT_NEAR(Fader_GainToPosition(minus10, kFaderFloorDb, kFaderAutomationTopDb), 8.0 / 15.0, 1e-6);
  EXPECT_NEAR(Fader_GainToPosition(minus30, kFaderFloorDb, kFaderAutomationTopDb), 0.3, 1e-6);
  EXPECT_EQ(Fader_GainToPosition(std::pow(10.0, 12.0 / 20.0), kFaderFloorDb, kFaderAutomationTopDb), 1.0f);
  // 13 dB is above the 12 dB top and is held at position 1.
  EXPECT_EQ(Fader_GainToPosition(std::pow(10.0, 13.0 / 20.0), kFaderFloorDb, kFaderAutomationTopDb), 1.0f);
  EXPECT_NEAR(Fader_PositionToGain(1.0f, kFaderFloorDb, kFaderAutomationTopDb), std::pow(10.0, 12.0 / 20.0), 1e-12);
  // A MIDI controller's value as a fader position.
  EXPECT_NEAR(Db(Fader_PositionToGain(100.0f / 127.0f, kFaderFloorDb, kFaderTrimTopDb)),
              6.0 * (100.0 / 127.0 - 7.0 / 9.0) / (2.0 / 9.0), 1e-4);
}

TEST(SurfaceScalesTest, MetersPansAndPanTypes) {
  EXPECT_EQ(Meter_LevelToPosition(1.5, -60), 1.0f);
  EXPECT_EQ(Meter_LevelToPosition(0.0, -60), 0.0f);
  // The meter is linear in dB, unlike the fader: -15 dB over a -60 dB floor is 45/60, or 0.75.
  EXPECT_NEAR(Meter_LevelToPosition(std::pow(10.0, -15.0 / 20.0), -60), 0.75, 1e-6);
  EXPECT_EQ(Pan_ToUnit(-1.0), 0.0f);
  EXPECT_EQ(Pan_ToUnit(0.0), 0.5f);
  EXPECT_EQ(Pan_ToUnit(3.0), 1.0f);
  EXPECT_EQ(Pan_FromUnit(0.25f), -0.5);
  // List order differs from type number: type 1 sits at index 4, and types 2 to 4 each move up one
  // place.
  const int order[] = {0, 2, 3, 4, 1, 5};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(PanType_AtIndex(i), order[i]);
    EXPECT_EQ(PanType_IndexOf(order[i]), i);
  }
  // An unknown type gives 6, one past the last index, and index 6 in turn falls back to type 0.
  EXPECT_EQ(PanType_IndexOf(9), 6);
  EXPECT_EQ(PanType_AtIndex(6), 0);
  EXPECT_STREQ(PanType_Name(1, false), L"CPower");
  EXPECT_STREQ(PanType_Name(1, true), L"Constant power");
  EXPECT_STREQ(PanType_Name(7, false), L"Error");
}

TEST(SurfaceScalesTest, FloatParameterDecadeScaleRoundTrips) {
  double v = 0.5, lo = 0.0, hi = 1.0;
  // Scales the value and both bounds in place and returns the factor: 0.5 in 0..1 becomes 50 in
  // 0..100.
  EXPECT_EQ(ParamValue_DecadeScale(&v, &lo, &hi), 100.0);
  EXPECT_EQ(v, 50.0);
  EXPECT_EQ(hi, 100.0);
  // Maps back by proportion: 25 of 0..100 is a quarter of the way, so 0.25 of 0..1.
  EXPECT_EQ(ParamValue_FromSurface(25.0, lo, hi, 0.0, 1.0), 0.25);
  struct Case { double value, factor; };
  // The factor is a power of ten chosen by the value's magnitude, sign ignored: 0.05 takes 1000
  // and becomes 50, 20000 takes 0.01 and becomes 200. Zero has no magnitude and takes the largest
  // factor here, 10000.
  const Case cases[] = {{20000, 0.01}, {1000, 0.1}, {0, 10000}, {0.001, 10000}, {0.05, 1000},
                        {-0.7, 100},   {5, 10},     {10, 1},    {999, 1}};
  for (const Case& c : cases) {
    // With an upper bound of 1, the scaled bound equals the factor itself.
    double value = c.value, a = -1.0, b = 1.0;
    EXPECT_EQ(ParamValue_DecadeScale(&value, &a, &b), c.factor) << c.value;
    EXPECT_EQ(b, c.factor) << c.value;
  }
  // A surface range whose maximum is 0 takes the factor from the minimums.
  EXPECT_DOUBLE_EQ(ParamValue_FromSurface(-50.0, -100.0, 0.0, -1.0, 0.0), -0.5);
}

TEST(SurfaceScalesTest, ValueTexts) {
  struct Case { double gain; const wchar_t* text; };
  // Silence and 1e-9, which is -180 dB, both read as the -60.0 floor. The text cuts off further
  // decimals instead of rounding: -12.857 gives -12.8, not -12.9.
  const Case volumes[] = {{1.0, L"0.0"}, {0.0, L"-60.0"}, {0.5, L"-6.0"}, {2.0, L"6.0"}, {1e-9, L"-60.0"},
                          {std::pow(10.0, -12.857 / 20.0), L"-12.8"}};
  for (const Case& c : volumes) EXPECT_EQ(SurfaceText_Volume(c.gain), c.text) << c.gain;
  EXPECT_EQ(SurfaceText_Volume(0.5, true), L"-6.0 dB");
  struct Pan { int controller; const wchar_t* text; };
  // 64 is the centre, one step right of it reads 100/32 percent, and both ends read a full 100 %.
  const Pan pans[] = {{64, L"Center"}, {65, L"3.125 % R"}, {0, L"100 % L"}, {127, L"100 % R"}};
  for (const Pan& p : pans) EXPECT_EQ(SurfaceText_MidiPanController(p.controller), p.text) << p.controller;
  // The unit value is turned back into a controller number first, so 64/127 reads as the centre
  // although it is slightly above 0.5.
  EXPECT_EQ(SurfaceText_MidiPan(64.0 / 127.0), L"Center");
  EXPECT_EQ(SurfaceText_MidiVolume(100.0 / 127.0), L"100");
  EXPECT_EQ(SurfaceText_BusPan(-0.5, false), L"50 % L");
  EXPECT_EQ(SurfaceText_BusPan(0.0, false), L"Center");
  // The flag switches the wording to a front-to-back pan, so a positive value reads Back.
  EXPECT_EQ(SurfaceText_BusPan(0.25, true), L"25 % Back");
  // Decimals shrink as the magnitude grows: three for 0.05, two for -5, one for 12.34.
  EXPECT_EQ(SurfaceText_FloatParam(0.05), L"0.050");
  EXPECT_EQ(SurfaceText_FloatParam(-5.0), L"-5.00");
  EXPECT_EQ(SurfaceText_FloatParam(12.34), L"12.3");
  EXPECT_STREQ(SurfaceText_InputMonitor(2), L"Auto");
}

}  // namespace
