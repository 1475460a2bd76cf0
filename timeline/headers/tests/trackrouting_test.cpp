// Routing in the track list: the multipurpose slider's chooser and its
// choice kept valid when buses and effect sends go, track outputs, and record
// inputs that went away.
#include "timeline/headers/trackrouting.h"

#include "model/mixer/audioproperties.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheight.h"

namespace {

using namespace tracklist_test;

class TrackRoutingTest : public TrackListTest {
 protected:
  void SetUp() override {
    TrackListTest::SetUp();
    ASSERT_NE(project->audioProps, nullptr);
    saved_ = *project->audioProps;
  }
  void TearDown() override {
    *project->audioProps = saved_;
    TrackListTest::TearDown();
  }
  void Counts(int32_t buses, int32_t sends) {
    project->audioProps->busCount = buses;
    project->audioProps->fxSendCount = sends;
  }
  QZAUDIOPROPS saved_{};
};

TEST_F(TrackRoutingTest, TheChoiceFollowsBusesAndSendsThatGo) {
  struct Case {
    const char* name;
    int32_t choice;
    int32_t buses, sends;
    int32_t expected;
  };
  const Case cases[] = {
      {"a remaining bus stays", kControlBusSend + 1, 3, 0, kControlBusSend + 1},
      {"a bus beyond the rest becomes the last", kControlBusSend + 3, 2, 0, kControlBusSend + 1},
      {"no bus left gives pan", kControlBusSend, 0, 0, kControlPan},
      {"a remaining send stays", kControlFxSend + 2, 0, 4, kControlFxSend + 2},
      {"a send beyond the rest becomes the last", kControlFxSend + 3, 0, 2, kControlFxSend + 1},
      {"no send left gives pan", kControlFxSend, 0, 0, kControlPan},
      {"pan stays", kControlPan, 0, 0, kControlPan},
  };
  for (const Case& c : cases) {
    Counts(c.buses, c.sends);
    state->audioParameter = c.choice;
    TrackView_KeepChoiceValid(ctx);
    EXPECT_EQ(state->audioParameter, c.expected) << c.name;
  }
}

TEST_F(TrackRoutingTest, TheSliderModeButtonOpensTheChooserAndTheHeadersShowTheChoice) {
  Counts(3, 4);
  // Audio headers show the multipurpose slider from five rows on.
  const int32_t fiveRows = 5 * (state->metrics.lineHeight + 2) + 6;
  for (int row : {0, 2}) TrackView_SetTrackRowHeight(ctx, Track(row), 0, fiveRows, FALSE);
  state->flags |= kListRelayout;
  Pump();
  ASSERT_LT(Header(0)->sliderMode.left, Header(0)->sliderMode.right);
  HMENU menu = TrackHeader_CreateMultipurposeMenu(ctx, Track(0), TRUE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1 + 4 + 3);  // pan, four sends, three buses
  EXPECT_TRUE(GetMenuState(menu, kCmdMultipurposeBase + kControlPan, MF_BYCOMMAND) & MF_CHECKED);
  DestroyMenu(menu);
  {
    // Pan, FX 1 to 4, bus A, B, C: the eighth item.
    MenuChooser choose(8);
    ClickAt(Centre(Header(0)->sliderMode));
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(state->audioParameter, kControlBusSend + 2);
  EXPECT_EQ(Header(2)->slider2.control, kControlBusSend + 2);
  // Buses removed down to one: the headers show bus A.
  Counts(1, 4);
  state->flags |= kListRelayout;
  EXPECT_EQ(Header(2)->slider2.control, kControlBusSend);
  // Without buses and sends a video track still offers its fade.
  Counts(0, 0);
  menu = TrackHeader_CreateMultipurposeMenu(ctx, Track(1), TRUE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  DestroyMenu(menu);
}

TEST_F(TrackRoutingTest, OutputsAndRemovedInputs) {
  EXPECT_EQ(TrackView_SetTrackOutput(ctx, Track(0), 0), S_FALSE);
  EXPECT_EQ(TrackView_SetTrackOutput(ctx, Track(0), 2), S_OK);
  EXPECT_EQ(Track(0)->audio.outputSelection, 2);
  EXPECT_EQ(TrackView_SetTrackOutput(ctx, Track(1), 1), E_INVALIDARG);  // a video track
  Track(0)->audio.recordInput = 3;
  Track(0)->audio.recordInputKind = kRecordInputDevice;
  Track(0)->audio.recordChannelMode = 2;
  Track(2)->audio.recordInput = 4;
  Track(2)->audio.recordInputKind = kRecordInputDevice;
  const int steps = UndoSteps();
  UndoBegin(project, 16, nullptr);
  EXPECT_EQ(TrackView_OnInputRemoved(ctx, 3, kRecordInputDevice, TRUE), S_OK);
  UndoEnd(project, FALSE);
  EXPECT_EQ(Track(0)->audio.recordInput, kDefaultRecordInput);
  EXPECT_EQ(Track(0)->audio.recordChannelMode, 2);
  EXPECT_EQ(Track(2)->audio.recordInput, 4);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(Track(0)->audio.recordInput, 3);
  EXPECT_EQ(TrackView_OnInputRemoved(ctx, 9, kRecordInputDevice, FALSE), S_FALSE);
}

}  // namespace
