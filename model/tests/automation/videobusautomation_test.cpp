/*
 * Checks the automation interface of a project's video bus: how it is built from the preferences,
 * which parameters it has, and where their values and envelopes go. The bus has no list of its own
 * and uses the project's envelopes, and its mute trim is the bus switch of the active video
 * context. An instance made without a project looks up the current project at each call, so some
 * tests set App_CurrentProject partway through. The last test checks that reapplying automation
 * states also reaches the bus.
 */
#include "audio/transportclient.h"
#include "model/tests/model_fixture.h"
#include "model/automation/videobusautomation.h"
#include "model/video/videocontext.h"
#include "timeline/busrows.h"
#include "timeline/timelineservices.h"

namespace {

class VideoBusAutomationTest : public ModelTest {
 protected:
  // Several tests make their project the current one, so the global is cleared before that project
  // is released.
  void TearDown() override {
    App_CurrentProject = nullptr;
    ModelTest::TearDown();
  }
  CVideoBusAutomationInterface* Bus() { return Project_GetVideoBusAutomation(project); }
};

TEST_F(VideoBusAutomationTest, NewProjectsBuildTheirVideoBusFromThePreferences) {
  ASSERT_NE(Bus(), nullptr);
  EXPECT_EQ(Bus()->GetAutomationMode(), g_appPrefs.videoAutomationState);
  EXPECT_EQ(Bus()->GetWriteMode(), g_appPrefs.videoAutomationWriteMode);
  EXPECT_EQ(Bus()->GetParamType(kParamMute, 0), kParamStateArmed);
  EXPECT_FLOAT_EQ(Bus()->GetValue(kParamSupersampling, 0), 1.0f);
  EXPECT_EQ(Bus()->GetEnvelopeList(), &project->envelopes);
  EXPECT_EQ(Project_GetVideoBusAutomation(nullptr), nullptr);
  EXPECT_EQ(Project_CreateVideoBusAutomation(nullptr), E_POINTER);
  // A project that already has its interface answers S_FALSE, which still counts as success.
  EXPECT_EQ(Project_CreateVideoBusAutomation(project), S_FALSE);
}

TEST_F(VideoBusAutomationTest, FiveParametersWithOneInstanceEach) {
  for (int32_t type = 0; type <= kParamLastType; ++type) {
    // The five types the bus supports. Each has index 0 only, so index 1 gives no record.
    const bool has = type == 19 || type == 20 || type == 23 || type == 25 || type == 26;
    EXPECT_EQ(Bus()->GetParamCount(type), has ? 1 : 0) << type;
    EXPECT_EQ(Bus()->GetParamRecord(type, 0) != nullptr, has) << type;
    EXPECT_EQ(Bus()->GetParamRecord(type, 1), nullptr) << type;
  }
  EXPECT_EQ(Bus()->GetValue(kParamMotionBlur, 1), 0.0f);
  EXPECT_FALSE(Bus()->StoreValue(kParamMotionBlur, 1, 0, 0.5f));
  EXPECT_FALSE(Bus()->StoreValue(kParamVolume, 0, 0, 0.5f));
}

TEST_F(VideoBusAutomationTest, MuteTrimIsTheBusSwitchOfTheActiveContext) {
  const int context = Project_GetActiveVideoContext(project, FALSE);
  // Switched off first, so the reads and the change reported below start from a known state.
  ASSERT_EQ(Project_SetVideoBusSwitch(project, context, FALSE), S_OK);
  EXPECT_EQ(Bus()->GetValue(kParamMuteTrim, 0), 0.0f);
  // The trim is a switch: 0.5 turns it on, it then reads back as 1.0, and storing 1.0 afterwards
  // changes nothing.
  EXPECT_TRUE(Bus()->StoreValue(kParamMuteTrim, 0, 0, 0.5f));
  EXPECT_TRUE(Project_GetVideoBusSwitch(project, context));
  EXPECT_EQ(Bus()->GetValue(kParamMuteTrim, 0), 1.0f);
  EXPECT_FALSE(Bus()->StoreValue(kParamMuteTrim, 0, 0, 1.0f));  // no change
  EXPECT_TRUE(Bus()->ReleaseTouch(kParamMuteTrim, 0, 0));       // the changed flag was set once
  App_CurrentProject = project;
  project->changeWordPtr = &project->changeWord;
  // Cleared just before the write, so the bit found below comes from storing the fade value.
  InterlockedExchange(&project->changeWord, 0);
  EXPECT_TRUE(Bus()->StoreValue(kParamFadeToColor, 0, 0, 0.25f));
  EXPECT_NE(project->changeWord & 0x20000000, 0);
}

TEST_F(VideoBusAutomationTest, AnUnboundInstanceWorksOnTheCurrentProject) {
  CVideoBusAutomationInterface unbound(nullptr);
  EXPECT_EQ(unbound.GetProject(), nullptr);
  EXPECT_EQ(unbound.GetEnvelopeList(), nullptr);
  EXPECT_FALSE(unbound.StoreValue(kParamMuteTrim, 0, 0, 1.0f));  // no project: nothing to switch
  unbound.SetAutomationState(kAutomationWrite, FALSE);
  // Write state alone is not enough: without a project there is no list to hold the envelope.
  EXPECT_EQ(unbound.GetOrCreateEnvelope(kParamFadeToColor, 0), nullptr);
  App_CurrentProject = project;
  EXPECT_EQ(unbound.GetProject(), project);
  Envelope* fade = unbound.GetOrCreateEnvelope(kParamFadeToColor, 0);
  ASSERT_NE(fade, nullptr);
  // The envelope went into the current project's list under key 30, though the interface was built
  // without a project.
  EXPECT_EQ(EnvelopeList_Find(&project->envelopes, 30), fade);
  EXPECT_FLOAT_EQ(fade->minimum, -1.0f);
  // A touch in write state records an undo step and writes into the project's list.
  TransportClient_SetState(kTransportPlaying);
  EXPECT_EQ(unbound.SetValueAt(kParamSupersampling, 0, 1, 10 * kSecond, 4.0f, FALSE), S_OK);
  Envelope* supersampling = EnvelopeList_Find(&project->envelopes, 33);
  ASSERT_NE(supersampling, nullptr);
  // The upper limit of this envelope comes from the preferences, not from a constant.
  EXPECT_FLOAT_EQ(supersampling->maximum, g_appPrefs.maxSupersamples);
  EXPECT_TRUE(Envelope_HasPointAtTime(supersampling, 10 * kSecond));
  // TearDown does not touch the transport here, so the test stops it itself.
  TransportClient_SetState(0);
}

TEST_F(VideoBusAutomationTest, ReapplyReachesTheVideoBusRow) {
  // Only the address of this variable matters: it stands for the view.
  int viewToken = 0;
  STrackViewBusContext* rows[] = {nullptr};
  TrackView_Current = &viewToken;
  ASSERT_EQ(TrackView_SetBusRows(&viewToken, rows, 1, 0), S_OK);
  Bus()->SetAutomationState(kAutomationWrite, FALSE);
  Bus()->Touch(kParamMute, 0, 6, TRUE, FALSE, 0);
  // Shows that the touch in write state took hold, so the return to armed below is the work of the
  // reapply, which also clears the holder.
  ASSERT_EQ(Bus()->GetParamType(kParamMute, 0), kParamStateWriting);
  EXPECT_EQ(Project_ReapplyAutomationStates(project), S_OK);
  EXPECT_EQ(Bus()->GetParamType(kParamMute, 0), kParamStateArmed);
  EXPECT_EQ(Bus()->GetParamRecord(kParamMute, 0)->touchHolder, 0);
  // The view and its rows are locals, so both must be unregistered before the test returns.
  TrackView_SetBusRows(&viewToken, nullptr, 0, -1);
  TrackView_Current = nullptr;
}

}  // namespace
