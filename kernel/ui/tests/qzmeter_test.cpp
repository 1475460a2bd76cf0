#include "kernel/ui/qzmeter.h"
#include "kernel/vocabulary/commandids.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <vector>

namespace {

DWORD g_now = 0;
DWORD TestClock() { return g_now; }

float Db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
uint32_t Rgb(COLORREF c) { return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }

// A 24 x 100 bitmap the size of the test meter, drawn into by its dc.
struct Canvas {
  static constexpr int kWidth = 24, kHeight = 100;
  Canvas() {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    if (bitmap) {
      SelectObject(dc, old);
      DeleteObject(bitmap);
    }
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return static_cast<const uint32_t*>(bits)[y * kWidth + x] & 0xFFFFFF; }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
};

class QzMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block.assign(MeterInst_GetSize(), 0);
    meter = reinterpret_cast<QzMeter*>(block.data());
    const RECT r = {0, 0, 24, 100};
    ASSERT_EQ(MeterInst_Init(meter, kMeterVertical, &r, nullptr, 7), S_OK);
    g_now = 1000;
    MeterInst_SetClock(meter, TestClock);
  }
  void TearDown() override { MeterInst_Deinit(meter); }
  void Feed(float left, float right) {
    const float levels[2] = {left, right};
    MeterInst_Message(meter, kMeterSetLevels, 2 << 16, reinterpret_cast<LPARAM>(levels));
  }
  float Hold(int c) {
    float hold = -2;
    EXPECT_TRUE(MeterInst_GetChannel(meter, c, nullptr, &hold, nullptr));
    return hold;
  }
  bool Clipped(int c) {
    bool clipped = false;
    EXPECT_TRUE(MeterInst_GetChannel(meter, c, nullptr, nullptr, &clipped));
    return clipped;
  }
  // About -36 dB of floor (-6 dB lies at 5/6 of the bar); the left channel at
  // -30 dB, the right at full scale (held and clipped), then at `right`; drawn.
  void DrawHeldFullScale(const Canvas& canvas, float right) {
    MeterInst_Message(meter, kMeterSetFloor, 0, 64);
    Feed(Db(-30), 1.5f);
    Feed(Db(-30), right);
    MeterInst_Draw(meter, canvas.dc, nullptr, nullptr);
    GdiFlush();
  }
  LRESULT ClickAt(int x, int y) { return MeterInst_Message(meter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }

  std::vector<unsigned char> block;
  QzMeter* meter = nullptr;
};

TEST(QzMeterScale, LevelsMapToPixelsExactlyAtTheFloorTheTopAndBetween) {
  struct Case {
    float level;
    int32_t floor;
    int length;
    int pixels;
  } const cases[] = {
      {0.0f, 1024, 100, 0},          {-1.0f, 1024, 100, 0},        {1.0f / 1024, 1024, 100, 0},
      {1.0f / 2048, 1024, 100, 0},   {1.0f, 1024, 100, 100},       {2.0f, 1024, 100, 100},
      {1.0f / 32, 1024, 100, 50},    {0.5f, 4, 60, 30},            {1.0f / 1024, 1048576, 120, 60},
      {0.5f, 1024, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MeterInst_LevelToPixels(c.level, c.floor, c.length), c.pixels)
        << "level " << c.level << " floor " << c.floor << " length " << c.length;
  EXPECT_NEAR(MeterInst_FloorDb(1024), -60.206, 0.001);
  EXPECT_NEAR(MeterInst_FloorDb(4), -12.041, 0.001);
}

TEST_F(QzMeterTest, APeakHoldStaysUntilItsTimeThenFallsToTheLevel) {
  Feed(Db(-6), Db(-20));
  Feed(Db(-30), Db(-10));
  EXPECT_FLOAT_EQ(Hold(0), Db(-6));
  EXPECT_FLOAT_EQ(Hold(1), Db(-10));
  g_now += kMeterPeakHoldMs;
  Feed(Db(-30), Db(-40));
  EXPECT_FLOAT_EQ(Hold(0), Db(-6)) << "still held at exactly the hold time";
  g_now += 1;
  Feed(Db(-30), Db(-40));
  EXPECT_FLOAT_EQ(Hold(0), Db(-30));
  EXPECT_FLOAT_EQ(Hold(1), Db(-40));
  // No signal leaves the hold where it was.
  Feed(-1.0f, -1.0f);
  float level = 0;
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, nullptr, nullptr));
  EXPECT_EQ(level, -1.0f);
  EXPECT_FLOAT_EQ(Hold(0), Db(-30));
}

TEST_F(QzMeterTest, HoldPeaksKeepsTheHighestUntilAClickAndValleysFollowTheLowest) {
  ASSERT_EQ(MeterInst_Message(meter, WM_COMMAND, kMeterCmdHoldPeaks, 0), 0);
  EXPECT_TRUE(MeterInst_Message(meter, kMeterGetOptions, 0, 0) & kMeterHoldPeaks);
  Feed(Db(-3), Db(-3));
  g_now += 10 * kMeterPeakHoldMs;
  Feed(Db(-40), Db(-40));
  EXPECT_FLOAT_EQ(Hold(0), Db(-3));
  // A click outside is not the meter's; inside it clears the holds.
  EXPECT_EQ(ClickAt(30, 50), 0);
  EXPECT_FLOAT_EQ(Hold(0), Db(-3));
  EXPECT_EQ(ClickAt(10, 50), 1);
  EXPECT_EQ(Hold(0), 0.0f) << "no hold until the next reading";
  Feed(Db(-40), Db(-40));
  EXPECT_FLOAT_EQ(Hold(0), Db(-40));

  ASSERT_EQ(MeterInst_Message(meter, WM_COMMAND, kMeterCmdHoldValleys, 0), 0);
  Feed(Db(-20), Db(-20));
  Feed(Db(-10), Db(-30));
  EXPECT_FLOAT_EQ(Hold(0), Db(-20));
  EXPECT_FLOAT_EQ(Hold(1), Db(-30));
}

TEST_F(QzMeterTest, FullScaleLightsTheClipLampUntilResetOrClicked) {
  Feed(0.5f, 1.00001f);
  EXPECT_FALSE(Clipped(0));
  EXPECT_TRUE(Clipped(1));
  Feed(0.1f, 0.1f);
  EXPECT_TRUE(Clipped(1)) << "the lamp stays lit";
  EXPECT_EQ(MeterInst_Message(meter, WM_COMMAND, kMeterCmdResetClip, 0), 0);
  EXPECT_FALSE(Clipped(1));
  Feed(1.0f, 0.1f);
  EXPECT_TRUE(Clipped(0));
  EXPECT_EQ(MeterInst_Message(meter, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(0, 99)), 1);
  EXPECT_FALSE(Clipped(0));
  EXPECT_FALSE(MeterInst_GetChannel(meter, 2, nullptr, nullptr, nullptr));
}

TEST_F(QzMeterTest, MenuCommandsSetTheFloorWithinTheRangeAndToggleTheLook) {
  struct Case {
    UINT id;
    int32_t floor;
  } const floors[] = {{CMD_METER_FLOOR_FIRST, 4}, {CMD_METER_FLOOR_FIRST + 3, 1024}, {CMD_METER_FLOOR_FIRST + 6, 1048576}, {CMD_METER_FLOOR_LAST, 8388608}};
  for (const Case& c : floors) {
    EXPECT_EQ(MeterInst_Message(meter, WM_COMMAND, c.id, 0), 0) << c.id;
    EXPECT_EQ(MeterInst_Message(meter, kMeterGetFloor, 0, 0), c.floor) << c.id;
  }
  MeterInst_Message(meter, kMeterSetRange, 0x10000, 1024);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetRange, 0, 0), 1024);
  EXPECT_EQ(MeterInst_Message(meter, WM_COMMAND, CMD_METER_FLOOR_FIRST + 4, 0), 1) << "beyond the range";
  EXPECT_EQ(MeterInst_Message(meter, WM_COMMAND, CMD_METER_FLOOR_FIRST + 1, 0), 0);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetFloor, 0, 0), 16);
  const LRESULT before = MeterInst_Message(meter, kMeterGetOptions, 0, 0);
  EXPECT_EQ(MeterInst_Message(meter, WM_COMMAND, kMeterCmdShowLabels, 0), 0);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetOptions, 0, 0), before ^ kMeterShowLabels);
  EXPECT_EQ(MeterInst_Message(meter, WM_COMMAND, 40009, 0), 1);
  // Options set and clear; the creation bit stays.
  MeterInst_Message(meter, kMeterSetOptions, kMeterVertical | kMeterCreated, 0);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetOptions, 0, 0) & (kMeterVertical | kMeterCreated), kMeterCreated);
  MeterInst_Message(meter, kMeterSetChannels, 0x10000, 6);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetChannels, 0, 0), 6);
  MeterInst_Message(meter, kMeterSetChannels, 0x10000, 9);
  EXPECT_EQ(MeterInst_Message(meter, kMeterGetChannels, 0, 0), 6);
}

TEST_F(QzMeterTest, TheMeterPaintsItsBarsHoldsAndClipLamp) {
  Canvas canvas;
  ASSERT_NE(canvas.bits, nullptr);
  DrawHeldFullScale(canvas, Db(-6));
  auto at = [&](int x, int y) { return canvas.At(x, y); };
  // Bars from y 5 (under the lamp) to 98; the left channel lit to 1/6, the right to 5/6.
  EXPECT_EQ(at(5, 96), Rgb(RGB(40, 200, 60)));
  EXPECT_EQ(at(5, 40), Rgb(RGB(24, 24, 24)));
  EXPECT_EQ(at(18, 90), Rgb(RGB(40, 200, 60)));
  EXPECT_EQ(at(18, 30), Rgb(RGB(230, 210, 40))) << "between -12 and -3 dB the bar is yellow";
  EXPECT_EQ(at(18, 15), Rgb(RGB(24, 24, 24)));
  EXPECT_EQ(at(18, 5), Rgb(RGB(230, 40, 30))) << "the held peak above -3 dB is a red mark at the top";
  EXPECT_EQ(at(5, 2), Rgb(RGB(90, 20, 20))) << "left lamp dark";
  EXPECT_EQ(at(18, 2), Rgb(RGB(255, 30, 20))) << "right lamp lit";
  EXPECT_EQ(at(0, 50), Rgb(GetSysColor(COLOR_BTNFACE))) << "the frame is the background";
}

// The colour scheme's ranges replace the built-in zones: the bars take the
// high table, the hold marks the low table, a lit lamp the clip colour.
TEST_F(QzMeterTest, TheSchemesColourRangesPaintTheBarsHoldsAndLamp) {
  Canvas canvas;
  ASSERT_NE(canvas.bits, nullptr);
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255), blue = RGB(80, 165, 237);
  const QzMeterColourRange high[] = {{Db(-6), red, 0}, {Db(-20), white, 0}, {0.0f, blue, 0}};
  const QzMeterColourRange low[] = {{Db(-3), RGB(0, 255, 0), 0}, {0.0f, RGB(0, 0, 255), 0}};
  MeterInst_Message(meter, kMeterSetColourRanges, 3 << 16 | 1, reinterpret_cast<LPARAM>(high));
  MeterInst_Message(meter, kMeterSetColourRanges, 2 << 16, reinterpret_cast<LPARAM>(low));
  MeterInst_Message(meter, kMeterSetClipPeak, RGB(255, 0, 255), -1);
  COLORREF c = 0;
  EXPECT_TRUE(MeterInst_RangeColour(meter, true, Db(-10), &c));
  EXPECT_EQ(c, white);
  EXPECT_TRUE(MeterInst_RangeColour(meter, true, Db(-40), &c));
  EXPECT_EQ(c, blue);
  EXPECT_TRUE(MeterInst_RangeColour(meter, false, Db(-1), &c));
  EXPECT_EQ(c, RGB(0, 255, 0));
  DrawHeldFullScale(canvas, Db(-9));
  auto at = [&](int x, int y) { return canvas.At(x, y); };
  // Bars from y 5 to 98: -20 dB at 4/9, -6 dB at 5/6 of the bar from the foot.
  EXPECT_EQ(at(5, 96), Rgb(blue)) << "below -20 dB";
  EXPECT_EQ(at(18, 90), Rgb(blue));
  EXPECT_EQ(at(18, 40), Rgb(white)) << "-9 dB lies between -20 and -6 dB";
  EXPECT_EQ(at(18, 5), Rgb(RGB(0, 255, 0))) << "the held full-scale peak takes the low table's top range";
  EXPECT_EQ(at(18, 2), Rgb(RGB(255, 0, 255))) << "the lit lamp in the clip colour";
  EXPECT_EQ(at(5, 2), Rgb(RGB(90, 20, 20))) << "an unlit lamp keeps its colour";
  // An empty table gives the built-in zones back.
  MeterInst_Message(meter, kMeterSetColourRanges, 0 << 16 | 1, reinterpret_cast<LPARAM>(high));
  EXPECT_FALSE(MeterInst_RangeColour(meter, true, Db(-10), &c));
}

}  // namespace
