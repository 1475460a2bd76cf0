/*
 * Checks how a track's automation interface stores values, spreads a change over the selected
 * tracks, and reports its parameters. StoreValue writes one parameter and tells whether it
 * changed, while SetValueAt is the full path that can act on a group, create envelopes and refuse
 * bad input. Trims are kept in the track's own fields, so several cases write through the
 * interface and read the track directly. The fixture turns automation off, and a test that needs
 * write state sets it on its interface.
 */
#include <cmath>

#include "audio/transportclient.h"
#include "model/tests/model_fixture.h"
#include "model/automation/trackautomation.h"
#include "model/core/tracksettings.h"
#include "model/core/ganggeneration.h"

namespace {

class TrackAutomationTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.audioAutomationState = kAutomationOff;  // stored values rule in these cases
    g_appPrefs.videoAutomationState = kAutomationOff;
  }
  void TearDown() override {
    // Transport state and the current project are global, so both are reset before the project
    // goes away.
    TransportClient_SetState(0);
    App_CurrentProject = nullptr;
    ModelTest::TearDown();
  }
  // The track holds its interface under a base type. The cast is unchecked, so it is right only
  // for interfaces that belong to tracks.
  static CTrackAutomationInterface* Of(QZTRACK* track) {
    return static_cast<CTrackAutomationInterface*>(track->automation);
  }
  // Selection is what puts tracks in a group, so two tracks made here react to each other's group
  // changes.
  QZTRACK* Selected(int type) {
    QZTRACK* track = AddTrack(type);
    EXPECT_EQ(Track_SetFlags(track, QZTRACK_F_SELECTED, QZTRACK_F_SELECTED), S_OK);
    return track;
  }
};

TEST_F(TrackAutomationTest, GroupChangesKeepEveryTrackInRange) {
  // Volumes change by a ratio and pans by an offset, cut down until the whole group fits. In the
  // first row 0.5 to 1.0 asks for 2, but 1.5 may only reach 2.0, so the ratio is 4/3 and the first
  // track ends at 2/3. In the third row an offset of -0.5 would take -0.9 below -1, so both move
  // by -0.1. From silence there is no ratio, so the other track stays.
  const struct {
    const char* name;
    int32_t type;
    float first, second, set;
    float firstAfter, secondAfter;
  } cases[] = {
      {"volume ratio narrowed by the louder track", kParamVolume, 0.5f, 1.5f, 1.0f, 2.0f / 3.0f, 2.0f},
      {"pan offset applies to both", kParamPan, 0.5f, -0.8f, 1.0f, 1.0f, -0.3f},
      {"pan offset narrowed at the low end", kParamPan, 0.0f, -0.9f, -0.5f, -0.1f, -1.0f},
      {"silence is not grouped", kParamVolume, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f},
      {"trim ratio", kParamVolumeTrim, 1.0f, 2.0f, 1.5f, 1.5f, 3.0f},
      {"FX send level ratio", kParamFxSendLevel, 0.5f, 0.25f, 1.0f, 1.0f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZTRACK* a = Selected(QZTRACK_AUDIO);
    QZTRACK* b = Selected(QZTRACK_AUDIO);
    Of(a)->StoreValue(c.type, 0, 0, c.first);
    Of(b)->StoreValue(c.type, 0, 0, c.second);
    Automation_BumpGangGeneration();
    ASSERT_EQ(Of(a)->SetValueAt(c.type, 0, 2, 0, c.set, TRUE), S_OK);
    EXPECT_NEAR(Of(a)->GetValue(c.type, 0), c.firstAfter, 1e-5);
    EXPECT_NEAR(Of(b)->GetValue(c.type, 0), c.secondAfter, 1e-5);
    // Each case adds new tracks to the same project, so the old pair is deselected or it would
    // join the next group.
    Track_SetFlags(a, 0, QZTRACK_F_SELECTED);
    Track_SetFlags(b, 0, QZTRACK_F_SELECTED);
  }
}

TEST_F(TrackAutomationTest, FxAndKeyframeParametersNeverActOnOtherTracks) {
  QZTRACK* a = Selected(QZTRACK_AUDIO);
  QZTRACK* b = Selected(QZTRACK_AUDIO);
  Of(b)->StoreValue(kParamPan, 0, 0, 0.25f);
  // The touch asks for the group, yet an FX parameter stays on its own track: holder 6 is recorded
  // on a and b keeps 0.
  Of(a)->Touch(kParamFxParameter, 3, 6, TRUE, TRUE, 0);
  EXPECT_EQ(Of(a)->GetParamRecord(kParamFxParameter, 3)->touchHolder, 6);
  EXPECT_EQ(Of(b)->GetParamRecord(kParamFxParameter, 3)->touchHolder, 0);
  Of(a)->Touch(kParamPan, 0, 6, TRUE, TRUE, 0);  // a group touch reaches both
  EXPECT_EQ(Of(b)->GetParamRecord(kParamPan, 0)->touchHolder, 6);
  QZTRACK* v1 = Selected(QZTRACK_VIDEO);
  QZTRACK* v2 = Selected(QZTRACK_VIDEO);
  // Type 27 on video tracks behaves the same way, although both tracks are selected.
  Of(v1)->Touch(27, 5, 6, TRUE, TRUE, 0);
  EXPECT_EQ(Of(v1)->GetParamRecord(27, 5)->touchHolder, 6);
  EXPECT_EQ(Of(v2)->GetParamRecord(27, 5)->touchHolder, 0);
}

TEST_F(TrackAutomationTest, TrimsLiveInTheTrackAndVideoAnswersZeroForAudioTypes) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  CTrackAutomationInterface* a = Of(audio);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->StoreValue(kParamFxSendPanTrim, 4, 0, 0.3f));  // the send pan trims share the pan trim
  EXPECT_FLOAT_EQ(audio->audio.params[0], 0.3f);
  EXPECT_TRUE(a->StoreValue(kParamBusSendPanTrim, 0, 0, -0.4f));
  // Written as a bus send pan trim and read back as the pan trim, because both use params[0].
  EXPECT_FLOAT_EQ(a->GetValue(kParamPanTrim, 0), -0.4f);
  EXPECT_FALSE(a->StoreValue(kParamPanTrim, 0, 0, -0.4f));  // unchanged
  // Index 25 is the last bus send accepted.
  EXPECT_TRUE(a->StoreValue(kParamBusSendLevelTrim, 25, 0, 1.5f));
  EXPECT_FLOAT_EQ(audio->audio.busSends[25].value, 1.5f);
  EXPECT_FALSE(a->StoreValue(kParamBusSendLevelTrim, 26, 0, 1.5f));  // past the count
  EXPECT_TRUE(a->StoreValue(kParamMuteTrim, 0, 0, 1.0f));
  // The mute trim is kept as a flag bit of the track and reads back as 1.0.
  EXPECT_NE(audio->flags & QZTRACK_F_MUTE, 0u);
  EXPECT_FLOAT_EQ(a->GetValue(kParamMuteTrim, 0), 1.0f);
  EXPECT_TRUE(a->StoreValue(kParamVolumeTrim, 0, 0, 0.5f));
  EXPECT_FLOAT_EQ(audio->audio.volume, 0.5f);
  EXPECT_EQ(a->GetValue(kParamFxParameter, 0), 0.0f);  // no envelope: no plug-in parameter
  // Trim records are never automated.
  a->GetParamRecord(kParamVolumeTrim, 0)->state = kParamStateRead;
  EXPECT_EQ(a->GetParamType(kParamVolumeTrim, 0), kParamStateOff);

  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  CTrackAutomationInterface* v = Of(video);
  // Types 1 to 18 have no instances on a video track. Reading gives 0 and storing reports no
  // change, so callers need not check the track kind first.
  for (int32_t type = 1; type <= 18; ++type) {
    EXPECT_EQ(v->GetParamCount(type), 0) << type;
    EXPECT_EQ(v->GetValue(type, 0), 0.0f) << type;
    EXPECT_FALSE(v->StoreValue(type, 0, 0, 0.5f)) << type;
  }
  EXPECT_TRUE(v->StoreValue(kParamCompositeLevelTrim, 0, 0, 0.25f));
  EXPECT_FLOAT_EQ(video->video.blocks[0].level, 0.25f);
  // Three instances means indexes 0 to 2, so index 3 has no record.
  EXPECT_EQ(v->GetParamCount(30), 3);
  EXPECT_EQ(v->GetParamRecord(30, 3), nullptr);
  EXPECT_EQ(v->GetValue(24, 0), 0.0f);
}

TEST_F(TrackAutomationTest, CountsUndoOpsAndCreation) {
  QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
  CTrackAutomationInterface* a = Of(audio);
  // Undo operations depend on the parameter type. Type 20 has none on an audio track and answers
  // 0.
  const struct {
    int32_t type, index, op;
  } ops[] = {{1, 0, 103}, {2, 0, 103}, {3, 0, 104}, {7, 0, 109}, {9, 0, 110}, {10, 3, 115},
             {14, 25, 169}, {18, 0, 97}, {19, 0, 98}, {21, 0, 1152}, {23, 0, 1153}, {20, 0, 0}};
  for (const auto& row : ops) EXPECT_EQ(a->GetUndoOp(row.type, row.index), row.op) << row.type;
  EXPECT_EQ(a->GetParamCount(13), 32);
  EXPECT_NE(a->GetParamRecord(17, 25), nullptr);
  EXPECT_EQ(a->GetOwner(), audio);
  EXPECT_EQ(a->GetEnvelopeList(), &audio->envelopes);
  EXPECT_EQ(Track_CreateAutomationInterface(nullptr), E_UNEXPECTED);
  // Must simply return for a null track, whereas creation reports E_UNEXPECTED.
  Track_FreeAutomationInterface(nullptr);
  // Write state creates the track's envelope on the first written value.
  a->SetAutomationState(kAutomationWrite, FALSE);
  EXPECT_EQ(a->SetValueAt(kParamVolume, 0, 1, 0, 0.5f, FALSE), S_OK);
  ASSERT_NE(EnvelopeList_Find(&audio->envelopes, kEnvVolume), nullptr);
  EXPECT_NE(RefreshFlags[2] & 0x200, 0);
  // NaN compares false with every bound, so a plain range check would not catch it.
  EXPECT_EQ(a->SetValueAt(kParamVolume, 0, 1, 0, NAN, FALSE), E_INVALIDARG);
  EXPECT_EQ(a->SetValueAt(25, 0, 1, 0, 0.5f, FALSE), S_FALSE);  // no instance on tracks
}

}  // namespace
