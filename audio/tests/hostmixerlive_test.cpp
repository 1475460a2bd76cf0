// The host mixer's live graph and driver model: the saved model chosen at
// start-up (or the default in its place), model changes, record monitoring,
// the suspension nesting and taking the live graph down and up.
#include <gtest/gtest.h>

#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "audio/mixerhold.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/results.h"

namespace {

// Gives each test a running engine with four drivers under a host mixer. The driver calls write to
// the global preferences, so these are copied first and put back at the end.
class HostMixerLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_appPrefs;
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 2));
    // Wave A has to be added before Wave B: both have model 3, and a saved model without a name
    // takes the first driver of its id.
    for (const auto& [model, name] : {std::pair<int32_t, const wchar_t*>{3, L"Wave A"}, {3, L"Wave B"},
                                      {kDriverModelSpecial, L"Special"}, {5, L"Low latency"}})
      ASSERT_EQ(S_OK, engine_->AddDriver(model, name));
    ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
    engine_->SetRunning(TRUE);
  }
  void TearDown() override {
    HostMixer_Shutdown();
    engine_->Release();
    g_appPrefs = saved_;
  }
  AppPrefs saved_;
  QzMixerEngine* engine_ = nullptr;
};

TEST_F(HostMixerLiveTest, TheSavedDriverModelIsChosenOrTheDefaultTakesItsPlace) {
  struct Case {
    const char* name;
    int32_t savedModel;
    const wchar_t* savedName;
    int32_t model;             // chosen
    const wchar_t* modelName;  // chosen, and kept in the preferences
    bool cleared;              // the saved model and the master port went back to the default
  } cases[] = {
      {"the named one of two", 3, L"Wave B", 3, L"Wave B", false},
      {"an empty name takes the first of the id", 3, L"", 3, L"Wave A", false},
      {"a name of another model's", 3, L"Low latency", 0, L"", true},
      {"a name that differs in case", 3, L"wave b", 0, L"", true},
      {"a model no longer offered", 9, L"Gone", 0, L"", true},
      {"the special model is never chosen from the preferences", kDriverModelSpecial, L"Special", 0, L"", true},
      {"the default", 0, L"", 0, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects model 5, so a right answer below cannot be left over from the case before.
    ASSERT_EQ(S_OK, engine_->SelectDriver(5, L"Low latency"));  // somewhere else first
    g_appPrefs.mixerDriverModel = c.savedModel;
    lstrcpynW(g_appPrefs.mixerDriverModelName, c.savedName, 260);
    // A nonzero port makes a reset visible: it stays 1 when the saved model is accepted and
    // becomes 0 when the default takes its place.
    g_appPrefs.defaultMasterPort = 1;
    ASSERT_EQ(S_OK, HostMixer_SelectDriverModel());
    EXPECT_EQ(c.model, engine_->GetDriverModel());
    EXPECT_STREQ(c.modelName, engine_->GetDriverName());
    // Saved model 9, "Gone", ends as model 0 with an empty name and port 0. Model 3 with an empty
    // name keeps its id and port, and only the name is filled in as "Wave A".
    EXPECT_EQ(c.cleared ? 0 : c.savedModel, g_appPrefs.mixerDriverModel);
    EXPECT_STREQ(c.modelName, g_appPrefs.mixerDriverModelName);
    EXPECT_EQ(c.cleared ? 0 : 1, g_appPrefs.defaultMasterPort);
  }
}

// This id differs from the other models that are not chosen: the mixer goes to the default, but
// the preference is not cleared. Its empty name is filled in from the driver of that id, and the
// master port stays 1.
TEST_F(HostMixerLiveTest, ASavedModel12IsKeptButTheMixerRunsOnTheDefault) {
  ASSERT_EQ(S_OK, engine_->AddDriver(kDriverModelResetToDefault, L"Legacy"));
  ASSERT_EQ(S_OK, engine_->SelectDriver(5, L"Low latency"));
  g_appPrefs.mixerDriverModel = kDriverModelResetToDefault;
  lstrcpynW(g_appPrefs.mixerDriverModelName, L"", 260);
  g_appPrefs.defaultMasterPort = 1;
  ASSERT_EQ(S_OK, HostMixer_SelectDriverModel());
  EXPECT_EQ(kDriverModelDefault, engine_->GetDriverModel());
  EXPECT_STREQ(L"", engine_->GetDriverName());
  EXPECT_EQ(kDriverModelResetToDefault, g_appPrefs.mixerDriverModel);
  EXPECT_STREQ(L"Legacy", g_appPrefs.mixerDriverModelName);
  EXPECT_EQ(1, g_appPrefs.defaultMasterPort);
}

// The steps run on one mixer, so each result depends on the model left by the one before. Wave A
// after Wave B is a change although the id stays 3: the name counts as well.
TEST_F(HostMixerLiveTest, AModelChangeIsRefusedWhenNothingChangesAndKeptWhenItDoes) {
  struct Step {
    int32_t model;
    const wchar_t* name;
    HRESULT result;
    int32_t kept;
  } steps[] = {
      {0, L"whatever name", QZ_S_NOTRUN, 0},  // the default stays the default
      {3, L"Wave B", S_OK, 3},
      {3, L"Wave B", QZ_S_NOTRUN, 3},
      {3, L"Wave A", S_OK, 3},
      {4, L"Not offered", QZ_E_NOTFOUND, 3},
      {0, L"", S_OK, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.model);
    EXPECT_EQ(s.result, HostMixer_SetDriverModel(s.model, s.name));
    // Preference and mixer have to agree after each step, also after a failed one: the model that
    // is not offered leaves both at 3.
    EXPECT_EQ(s.kept, g_appPrefs.mixerDriverModel);
    EXPECT_EQ(s.kept, engine_->GetDriverModel());
  }
  EXPECT_STREQ(L"", g_appPrefs.mixerDriverModelName);
}

TEST_F(HostMixerLiveTest, SuspensionLevelsAndTheLiveGraphReachTheMixerOnlyAtTheOutermostLevel) {
  int project = 0;
  // Only an address to compare. The int is no project, so nothing called with it here may look
  // inside.
  auto* p = reinterpret_cast<QZPROJECT*>(&project);
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(p));
  EXPECT_EQ(S_OK, HostMixer_StartMonitoring(nullptr)) << "already live: the project stays";
  EXPECT_EQ(p, HostMixer_GetMonitoringProject());

  // The first level pauses the graph and stops the streams. The second answers S_FALSE and only
  // adds to the count, and the removals mirror this: the first one answers S_FALSE, the second
  // reaches zero and starts the mixer again.
  EXPECT_EQ(S_OK, HostMixer_AddSuspendLevel());
  EXPECT_TRUE(engine_->IsGraphPaused());
  EXPECT_FALSE(engine_->IsRunning());
  EXPECT_EQ(S_FALSE, HostMixer_AddSuspendLevel());
  EXPECT_EQ(S_FALSE, HostMixer_RemoveSuspendLevel());
  EXPECT_TRUE(engine_->IsGraphPaused()) << "an inner level only counts";
  EXPECT_EQ(S_OK, HostMixer_RemoveSuspendLevel());
  EXPECT_FALSE(engine_->IsGraphPaused());
  EXPECT_TRUE(engine_->IsRunning());
  // 1 is S_FALSE, the same answer an inner level gets, so the result alone does not tell a surplus
  // removal from a nested one.
  EXPECT_EQ(1, HostMixer_RemoveSuspendLevel()) << "no level left";

  // Monitoring is live at this point, and the take-down has to remember that: bringing the graph
  // up restores monitoring together with its project.
  ASSERT_EQ(S_OK, HostMixer_TakeLiveDown());
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  EXPECT_FALSE(engine_->IsRunning());
  EXPECT_TRUE(engine_->IsGraphPaused());
  HostMixer_SetEngineHold(1);  // a holder around the change
  ASSERT_EQ(S_OK, HostMixer_BringLiveUp());
  EXPECT_TRUE(HostMixer_IsMonitoringLive()) << "monitoring that ran at the take-down runs again";
  EXPECT_EQ(p, HostMixer_GetMonitoringProject());
  EXPECT_TRUE(engine_->IsRunning());
  EXPECT_FALSE(engine_->IsGraphPaused());
  EXPECT_TRUE(HostMixerEngine_IsHeld()) << "the holder's hold is still there";
  HostMixer_SetEngineHold(0);
  EXPECT_FALSE(HostMixerEngine_IsHeld());

  // Monitoring is stopped first, so that the later take-down finds none to remember.
  ASSERT_EQ(S_OK, HostMixer_StopMonitoring());
  // Streams and graph are both put in the stopped state by hand, so the checks after the call show
  // that it starts the one and resumes the other.
  engine_->SetRunning(FALSE);
  ASSERT_EQ(S_OK, engine_->SetGraphPaused(TRUE));
  ASSERT_EQ(S_OK, HostMixer_OnInitComplete());
  EXPECT_TRUE(engine_->IsRunning()) << "the streams start when the program's initialisation completes";
  EXPECT_FALSE(engine_->IsGraphPaused());
  ASSERT_EQ(S_OK, HostMixer_TakeLiveDown());
  ASSERT_EQ(S_OK, HostMixer_BringLiveUp());
  EXPECT_FALSE(HostMixer_IsMonitoringLive()) << "nor starts monitoring that did not run";
  EXPECT_FALSE(HostMixer_IsRealTimeRendering());
}

TEST_F(HostMixerLiveTest, FailuresOfTheMixerAndAMissingHostAreAnswered) {
  engine_->FailCallsAfter(0);
  EXPECT_EQ(E_FAIL, HostMixer_StartMonitoring(nullptr));
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  // Turns the forced failure off, so the errors from here on come from the missing host alone.
  engine_->FailCallsAfter(-1);
  HostMixer_Shutdown();
  EXPECT_EQ(E_UNEXPECTED, HostMixer_StartMonitoring(nullptr));
  EXPECT_EQ(E_UNEXPECTED, HostMixer_StopMonitoring());
  EXPECT_EQ(E_UNEXPECTED, HostMixer_AddSuspendLevel());
  EXPECT_EQ(E_UNEXPECTED, HostMixer_TakeLiveDown());
  EXPECT_EQ(E_UNEXPECTED, HostMixer_BringLiveUp());
  EXPECT_EQ(E_UNEXPECTED, HostMixer_SelectDriverModel());
  EXPECT_EQ(E_UNEXPECTED, HostMixer_ResetMixer());
  // The two queries have no error to return; without a host they simply answer no.
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  EXPECT_FALSE(HostMixer_IsRealTimeRendering());
}

}  // namespace
