// The audio headers' output meters as the program's commands and colour
// scheme set them up: "Use Vertical Meters" and "Show Output Meters" from the
// main timeline's command route, a one-row header's horizontal meter between
// its name and its volume, and the scheme's meter colours.
#include "timeline/headers/trackmeters.h"

#include "framework/appprefs.h"
#include "framework/errorlog.h"
#include "kernel/ui/qzmeter.h"
#include "model/core/track.h"
#include "skins/skincolours.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackheight.h"

namespace {

using namespace tracklist_test;

class HeaderMeterTest : public TrackListTest {
 protected:
  void TearDown() override {
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    SkinColors_Reset();
    TrackListTest::TearDown();
  }
  // Track 0 as tall as `rows` rows of controls, in a list `width` wide.
  void MakeRows(int rows, int32_t width = kListDefaultWidth) {
    TrackView_SetTrackListWidth(ctx, width);
    TrackView_SetTrackRowHeight(ctx, Track(0), 0, rows * (state->metrics.lineHeight + 2) + 3, FALSE);
    state->flags |= kListRelayout;
    Pump();
    TrackList_HeaderAt(ctx, 0);
  }
  static bool Shown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
  static bool Across(const RECT& r) { return r.right - r.left > r.bottom - r.top; }
};

// The commands reach the track list from the main timeline as from its own
// header menu, and every view hears that the headers change.
TEST_F(HeaderMeterTest, TheMeterCommandsOfTheMainTimelineSetEveryHeader) {
  MakeRows(3);
  ASSERT_TRUE(Shown(Header(0)->outputMeter));
  EXPECT_FALSE(Across(Header(0)->outputMeter)) << "a column by default";
  InterlockedExchange(&RefreshFlags[3], 0);
  SendMessageW(window, WM_COMMAND, kCmdVerticalMeters, 0);
  EXPECT_TRUE(g_appPrefs.trackMeters.outputHorizontal);
  EXPECT_TRUE(RefreshFlags[3] & 1);
  ASSERT_TRUE(Shown(TrackList_HeaderAt(ctx, 0)->outputMeter));
  EXPECT_TRUE(Across(Header(0)->outputMeter)) << "a row of its own";
  SendMessageW(window, WM_COMMAND, kCmdShowOutputMeters, 0);
  EXPECT_FALSE(g_appPrefs.trackMeters.outputShown);
  EXPECT_FALSE(Shown(TrackList_HeaderAt(ctx, 0)->outputMeter));
  EXPECT_EQ(TrackMeters_Output(state, Track(0)), nullptr) << "hidden meters are freed";
  SendMessageW(window, WM_COMMAND, kCmdShowOutputMeters, 0);
  SendMessageW(window, WM_COMMAND, kCmdVerticalMeters, 0);
  EXPECT_TRUE(g_appPrefs.trackMeters.outputShown);
  EXPECT_FALSE(g_appPrefs.trackMeters.outputHorizontal);
  EXPECT_FALSE(Across(TrackList_HeaderAt(ctx, 0)->outputMeter));
}

// With horizontal meters a one-row header puts its meter between the name and
// the volume slider while the row has room for it, and it meters the track.
TEST_F(HeaderMeterTest, AOneRowHeaderShowsItsHorizontalMeterBetweenNameAndVolume) {
  g_appPrefs.trackMeters.outputHorizontal = TRUE;
  MakeRows(1, 420);
  const HeaderLayout* h = Header(0);
  ASSERT_TRUE(Shown(h->outputMeter));
  ASSERT_TRUE(Shown(h->nameBox));
  ASSERT_TRUE(Shown(h->slider1.rect));
  EXPECT_GE(h->outputMeter.left, h->nameBox.right);
  EXPECT_LE(h->outputMeter.right, h->slider1.rect.left);
  EXPECT_EQ(h->outputMeter.bottom - h->outputMeter.top, 16);
  EXPECT_FALSE(Shown(h->outputMeterLabel)) << "no room for its label in the row";
  EXPECT_EQ(PartAt(Centre(h->outputMeter)), static_cast<uint32_t>(kPartOutputMeter));
  EXPECT_NE(TrackMeters_Output(state, Track(0)), nullptr);
  EXPECT_EQ(Track(0)->audio.meterClients[0], 1) << "a shown meter reads the track's levels";
  // The share of the row's spare width grows it beyond its two buttons.
  const int b = state->metrics.buttonSize + (state->metrics.buttonSize & 1);
  EXPECT_GT(h->outputMeter.right - h->outputMeter.left, 2 * b);
  // A row too narrow leaves it out, and the reading stops.
  MakeRows(1, kListDefaultWidth / 2);
  EXPECT_FALSE(Shown(Header(0)->outputMeter));
  EXPECT_EQ(Track(0)->audio.meterClients[0], 0);
  // Two rows and more: the meter takes a row of its own.
  MakeRows(3, 420);
  EXPECT_TRUE(Across(Header(0)->outputMeter));
  EXPECT_GT(Header(0)->outputMeter.top, Header(0)->nameBox.bottom);
}

// While the colour scheme is on, new header meters take its colour ranges.
TEST_F(HeaderMeterTest, HeaderMetersTakeTheSchemesColours) {
  MakeRows(3);
  QzMeter* plain = TrackMeters_Output(state, Track(0));
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(MeterInst_RangeColour(plain, true, 0.6f, nullptr)) << "the built-in zones without a scheme";
  CQzErrorLog log;
  log.Init();
  SkinColourPrefs prefs;
  prefs.useScheme = TRUE;
  ASSERT_EQ(SkinColors_Apply(prefs, &log), S_OK);
  // The meters are made again as the output meters come back.
  SendMessageW(window, WM_COMMAND, kCmdShowOutputMeters, 0);
  TrackList_HeaderAt(ctx, 0);
  SendMessageW(window, WM_COMMAND, kCmdShowOutputMeters, 0);
  TrackList_HeaderAt(ctx, 0);
  QzMeter* skinned = TrackMeters_Output(state, Track(0));
  ASSERT_NE(skinned, nullptr);
  COLORREF c = 0;
  EXPECT_TRUE(MeterInst_RangeColour(skinned, true, 0.6f, &c));
  EXPECT_EQ(c, RGB(0xFF, 0, 0));
  EXPECT_TRUE(MeterInst_Message(skinned, kMeterGetOptions, 0, 0) & kMeterSkinned);
}

}  // namespace
