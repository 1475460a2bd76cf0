/*
 * Drives the pan functions of one audio track: its mode word, its pan state, the conversion of its
 * pan envelopes to surround, and the keyframe lanes. The fixture adds a fresh track with audio
 * automation off, and Create puts envelopes into that track's own list, which the conversion and
 * the lanes then change in place. Pan reads come from the track's parameters until the
 * automation-controls flag is set, and from the automation values in the case shown after that.
 * The last test needs no project and checks the surround command and channel mask lookups alone.
 */
#include "audio/transportclient.h"
#include "kernel/vocabulary/commandids.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelopeeval.h"
#include "model/automation/pan.h"
#include "model/tests/model_fixture.h"
#include "model/core/tracksettings.h"

namespace {

class PanTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.audioAutomationState = kAutomationOff;
    track = AddTrack(QZTRACK_AUDIO);
    // A fatal failure here makes gtest skip the test body, so the tests can use track without
    // checking it.
    ASSERT_NE(track, nullptr);
  }
  void TearDown() override {
    // The transport position is set without naming a project, so it is put back to 0 before the
    // next test.
    TransportClient_SetPosition(0);
    ModelTest::TearDown();
  }
  // Finds the new envelope again by its key. A new envelope already has a point at 0, so
  // Create(kEnvPan, {10, 30}) gives three points. The check is an EXPECT because ASSERT needs a
  // function that returns void.
  Envelope* Create(int32_t key, std::initializer_list<int64_t> times = {}) {
    EXPECT_EQ(EnvelopeList_CreateTyped(project, &track->envelopes, QZTRACK_AUDIO, key, nullptr), S_OK);
    Envelope* envelope = EnvelopeList_Find(&track->envelopes, key);
    for (int64_t t : times) Envelope_AddPointAt(&track->envelopes, envelope, t, FALSE);
    return envelope;
  }
  QZTRACK* track = nullptr;
};

TEST_F(PanTest, ModeChangesKeepTheSurroundBitAndSkipNoOps) {
  track->audio.panMode = kPanModeSurround | 1;
  // The undo buffer may be null, which counts as zero steps.
  const int32_t steps = project->undoBuffer ? project->undoBuffer->stepCount : 0;
  EXPECT_EQ(Track_SetPanMode(track, 3), kPanModeSurround | 3);
  EXPECT_EQ(track->audio.panMode, kPanModeSurround | 3);
  const int32_t after = project->undoBuffer ? project->undoBuffer->stepCount : 0;
  EXPECT_EQ(Track_SetPanMode(track, 3 | kPanModeSurround), kPanModeSurround | 3);  // the same word
  EXPECT_EQ(project->undoBuffer ? project->undoBuffer->stepCount : 0, after);
  EXPECT_GE(after, steps);
  // The result is a mode word rather than an HRESULT, so a null track answers 0.
  EXPECT_EQ(Track_SetPanMode(nullptr, 3), 0);
}

TEST_F(PanTest, PanStateComesFromThePathOrTheAutomationValues) {
  SurroundPanState state{};
  track->audio.params[0] = 0.25f;  // pan trim
  track->audio.params[1] = -0.5f;  // front/back trim
  ASSERT_EQ(Track_GetPanAt(track, &state, 0), S_OK);
  EXPECT_FLOAT_EQ(state.x, 0.25f);
  EXPECT_FLOAT_EQ(state.y, -0.5f);
  // Automation controls with the center envelope missing: the automation values of 3, 5, 9 and 7.
  Track_SetFlags(track, QZTRACK_F_AUTOMATION_CTRLS, QZTRACK_F_AUTOMATION_CTRLS);
  Create(kEnvPan);
  Create(kEnvSurroundFrontBack);
  Create(kEnvSurroundSmoothness);
  // These values differ from the trims set above (0.75 against 0.25 for x), so the next read shows
  // which source was used.
  track->automation->StoreValue(kParamPan, 0, 0, 0.75f);
  track->automation->StoreValue(kParamSurroundCenter, 0, 0, 0.5f);
  ASSERT_EQ(Track_GetPanAt(track, &state, 0), S_OK);
  EXPECT_FLOAT_EQ(state.x, 0.75f);
  EXPECT_FLOAT_EQ(state.center, 0.5f);
  EXPECT_EQ(Track_GetPanAt(track, nullptr, 0), E_POINTER);
  // Writing the position the track already has writes nothing.
  EXPECT_EQ(Track_SetSurroundPanPosition(track, 0.75f, state.y), S_FALSE);
  // y goes back as it was read, so x alone moves, from 0.75 to 0.5.
  EXPECT_EQ(Track_SetSurroundPanPosition(track, 0.5f, state.y), S_OK);
  EXPECT_FLOAT_EQ(track->automation->GetValue(kParamPan, 0), 0.5f);
}

TEST_F(PanTest, StereoConversionDropsFrontBackPointsWithoutPanPoints) {
  Envelope* pan = Create(kEnvPan, {10, 30});
  EXPECT_TRUE(EnvelopeList_HasPanPoints(&track->envelopes));
  // Before the conversion pan has points at 0, 10 and 30, and front/back at 0, 20, 30 and 40. Pan
  // sets the times: front/back gains 10 and loses 20 and 40, while pan keeps its three.
  Envelope* frontBack = Create(kEnvSurroundFrontBack, {20, 30, 40});
  ASSERT_EQ(EnvelopeList_CreateSurroundPanEnvelopes(project, &track->envelopes, 0.0f), S_OK);
  ASSERT_EQ(Envelope_PointCount(frontBack), 3);  // 0 kept, 10 and 30 shared, 20 and 40 gone
  EXPECT_EQ(Envelope_Points(frontBack)[1].time, 10);
  EXPECT_EQ(Envelope_Points(frontBack)[2].time, 30);
  EXPECT_NE(EnvelopeList_Find(&track->envelopes, kEnvSurroundCenter), nullptr);
  EXPECT_EQ(Envelope_PointCount(pan), 3);
  // In 5.1 both position envelopes share every time.
  project->audioProps->masterBusMode = kMasterModeSurround;
  // The new time is on front/back only. With a surround master the conversion adds it to pan
  // instead of dropping it.
  Envelope_AddPointAt(&track->envelopes, frontBack, 50, FALSE);
  ASSERT_EQ(EnvelopeList_CreateSurroundPanEnvelopes(project, &track->envelopes, 0.0f), S_OK);
  EXPECT_TRUE(Envelope_HasPointAtTime(pan, 50));
  // A list without envelopes is no error: the result is 0, which is S_OK.
  EnvelopeList empty{};
  EXPECT_EQ(EnvelopeList_CreateSurroundPanEnvelopes(project, &empty, 0.0f), 0);
  EXPECT_EQ(Project_ConvertPanToSurround(nullptr), E_POINTER);
  EXPECT_EQ(Project_ConvertPanToSurround(project), S_OK);
}

TEST_F(PanTest, KeyframeLanesWorkOnTheirEnvelopes) {
  EnvelopeList* list = &track->envelopes;
  // Without envelopes the current point is -1. Once the lane has points but none is current, the
  // answer is the point count instead, so callers must handle both.
  for (int32_t lane : {0, 1, 2, 3}) {
    EXPECT_EQ(SurroundPanLane_GetPointCount(list, lane), 0) << lane;
    EXPECT_EQ(SurroundPanLane_GetCurrentPoint(list, lane), -1) << lane;
  }
  Create(kEnvPan);
  Envelope* frontBack = Create(kEnvSurroundFrontBack);
  // Lane 0 edits pan and front/back together. Each has its point at 0, so the one at 100 becomes
  // index 1 in both.
  EXPECT_EQ(SurroundPanLane_AddPoint(list, 0, 100), 1);
  EXPECT_EQ(SurroundPanLane_GetPointCount(list, 0), 2);
  EXPECT_EQ(Envelope_PointCount(frontBack), 2);
  EXPECT_EQ(SurroundPanLane_GetCurrentPoint(list, 0), 2);  // none current: the count
  SurroundPanLane_SetCurrentPoint(list, 0, 1);
  EXPECT_EQ(SurroundPanLane_GetCurrentPoint(list, 0), 1);
  // Making a point current also marks its partner in the front/back envelope, as bit 2 of the
  // flags.
  EXPECT_NE(Envelope_Points(frontBack)[1].flags & 2u, 0u);
  const int32_t shape = EnvelopeCurve_ToShape(kCurveSmooth);
  const int64_t time = 150;
  const BOOL selected = TRUE;
  const uint8_t extra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Moves point 1 from 100 to 150 in both envelopes. The next call names index 5, past the two
  // points, and is refused.
  EXPECT_TRUE(SurroundPanLane_SetPoint(list, 0, 1, &shape, &time, &selected, 0, extra));
  EXPECT_FALSE(SurroundPanLane_SetPoint(list, 0, 5, &shape, nullptr, nullptr, 0, nullptr));
  // Starts at -1 so that the shape and the 0 expected in fourth must really have been written.
  int32_t gotShape = -1, fourth = -1;
  int64_t gotTime = 0;
  BOOL gotSelected = FALSE;
  uint8_t gotExtra[8] = {};
  ASSERT_TRUE(SurroundPanLane_GetPoint(list, 0, 1, &gotShape, &gotTime, &gotSelected, &fourth, gotExtra));
  EXPECT_EQ(gotShape, shape);
  EXPECT_EQ(gotTime, 150);
  EXPECT_TRUE(gotSelected);
  EXPECT_EQ(fourth, 0);
  EXPECT_EQ(gotExtra[7], 8);
  EXPECT_EQ(Envelope_Points(frontBack)[1].time, 150);
  EXPECT_FALSE(SurroundPanLane_GetPoint(list, 0, 2, nullptr, nullptr, nullptr, nullptr, nullptr));
  // No point stands at 200, so the answer is the last one before it, index 1 at 150.
  EXPECT_EQ(SurroundPanLane_PointIndexAtTime(list, 0, 200), 1);
  SurroundPanLane_DeletePoint(list, 0, 1);
  EXPECT_EQ(SurroundPanLane_GetPointCount(list, 0), 1);
  EXPECT_EQ(Envelope_PointCount(frontBack), 1);
  SurroundPanLane_ReduceInSelection(list, 3);  // no envelope: nothing
}

TEST(SurroundCommands, ChannelGroupsAndMasks) {
  for (int32_t command = CMD_TRACK_SURROUND_PAN; command <= CMD_TRACK_PAN_TYPE_MENU; ++command) {
    const bool group = command >= CMD_TRACK_SURROUND_FRONT && command <= CMD_TRACK_SURROUND_REAR;
    // The comparison with FALSE turns the BOOL into a bool, so any nonzero answer matches true.
    EXPECT_EQ(SurroundCommand_IsChannelGroup(command) != FALSE, group) << command;
    if (!group) {
      EXPECT_EQ(SurroundCommand_GetChannelName(command), nullptr) << command;
    }
  }
  // Empty, single-bit and three-bit masks (7 is 1, 2 and 4 together) that must have no name.
  for (uint32_t mask : {0u, 1u, 2u, 16u, 32u, 7u}) EXPECT_EQ(SurroundChannelMask_GetName(mask), nullptr) << mask;
}

}  // namespace
