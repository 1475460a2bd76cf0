// A track's surround pan mode: the pan menu's two routings, each one undo
// step that centres the pan, and the mode read back as its command.
#include "audio/transportclient.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/automation/surroundpanmode.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr int32_t kLfeOnlyMask = 0x8;
// 0x37 is the six-bit mask 0x3F with 0x8 taken out, so it shares no bit with kLfeOnlyMask.
constexpr int32_t kTrackSpeakers = 0x37;  // every speaker but the LFE
constexpr int32_t kFrontPair = 0x3;

// Fixes the default speaker mask for the length of a test, so the mask expected after choosing
// surround panning does not depend on the preferences in force.
class SurroundPanModeTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.audioAutomationState = kAutomationOff;
    // The preferences are global, so the old value is kept here and put back in TearDown.
    keptSpeakers = g_appPrefs.defaultPanMode;
    g_appPrefs.defaultPanMode = kTrackSpeakers;
    track = AddTrack(QZTRACK_AUDIO);
    ASSERT_NE(track, nullptr);
  }
  void TearDown() override {
    g_appPrefs.defaultPanMode = keptSpeakers;
    TransportClient_SetPosition(0);
    ModelTest::TearDown();
  }
  int32_t Steps() const { return project->undoBuffer ? project->undoBuffer->stepCount : 0; }
  // Reads the pan at time 0. The check is an EXPECT because the function returns a value, which
  // ASSERT does not allow.
  SurroundPanState Pan() {
    SurroundPanState pan{};
    EXPECT_EQ(Track_GetPanAt(track, &pan, 0), S_OK);
    return pan;
  }
  QZTRACK* track = nullptr;
  int32_t keptSpeakers = 0;
};

TEST_F(SurroundPanModeTest, EachRoutingIsOneStepThatCentresThePan) {
  const struct {
    const char* name;
    int32_t mask;
    float x, y;
    UINT command;
    HRESULT result;
    int32_t maskAfter;
    bool step;
  } rows[] = {
      {"LFE only from the default speakers", kTrackSpeakers, 0.5f, -0.25f, CMD_TRACK_LFE_ONLY, S_OK, kLfeOnlyMask, true},
      {"surround panning from the LFE", kLfeOnlyMask, 0.0f, 0.0f, CMD_TRACK_SURROUND_PAN, S_OK, kTrackSpeakers, true},
      {"any other command is surround panning", kFrontPair, 0.0f, 0.0f, CMD_TRACK_SURROUND_FRONT, S_OK, kTrackSpeakers,
       true},
      {"the same routing off the centre", kTrackSpeakers, -1.0f, 0.0f, CMD_TRACK_SURROUND_PAN, S_OK, kTrackSpeakers,
       true},
      {"the same routing at the centre", kLfeOnlyMask, 0.0f, 0.0f, CMD_TRACK_LFE_ONLY, S_FALSE, kLfeOnlyMask, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    track->audio.panMode = row.mask;
    // Both S_OK and S_FALSE pass: the rows share one track, and a row that starts at 0, 0 finds it
    // already centred by the row before.
    ASSERT_EQ(Track_SetSurroundPanPosition(track, row.x, row.y) >= 0, true);
    // Counted after the pan is placed, so a step from that write is not charged to the mode
    // change.
    const int32_t before = Steps();
    EXPECT_EQ(Track_SetSurroundPanMode(track, row.command), row.result);
    EXPECT_EQ(track->audio.panMode, row.maskAfter);
    EXPECT_FLOAT_EQ(Pan().x, 0.0f);
    EXPECT_FLOAT_EQ(Pan().y, 0.0f);
    // Changing the mask and centring the pan together make one step. An unchanged mask still makes
    // one if the pan was off centre, as with x at -1.
    EXPECT_EQ(Steps(), before + (row.step ? 1 : 0));
  }
}

TEST_F(SurroundPanModeTest, TheModeReadsAsThePanMenusCommand) {
  UINT command = 0;
  track->audio.panMode = kLfeOnlyMask;
  // TRUE means LFE only. For other masks, such as 0x3 below, the result is FALSE but the command
  // is still filled in, so FALSE is not an error here.
  EXPECT_TRUE(Track_GetSurroundPanMode(track, &command));
  EXPECT_EQ(command, UINT(CMD_TRACK_LFE_ONLY));
  EXPECT_FALSE(Track_IsSurroundPanDefault(track));
  track->audio.panMode = kFrontPair;
  EXPECT_FALSE(Track_GetSurroundPanMode(track, &command));
  EXPECT_EQ(command, UINT(CMD_TRACK_SURROUND_PAN));
  EXPECT_TRUE(Track_IsSurroundPanDefault(track));
}

TEST_F(SurroundPanModeTest, OnlyAudioTracksHaveAMode) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  ASSERT_NE(video, nullptr);
  UINT command = 0;
  EXPECT_FALSE(Track_GetSurroundPanMode(video, &command));
  // For a video track the command is left untouched, which tells this FALSE apart from the one
  // that means surround panning.
  EXPECT_EQ(command, 0u);
  EXPECT_EQ(Track_SetSurroundPanMode(video, CMD_TRACK_LFE_ONLY), E_INVALIDARG);
  EXPECT_EQ(Track_SetSurroundPanMode(nullptr, CMD_TRACK_SURROUND_PAN), E_INVALIDARG);
}

}  // namespace
