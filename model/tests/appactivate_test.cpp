/*
 * Calls Project_OnAppActivate and its forced variant under many application states and checks both
 * the result code and bit 0x200 of RefreshFlags[2]. The fixture creates the engine first and hands
 * it to the host mixer; each test then sets up global state, makes the call and reads the bit
 * through Marked. Preferences, transport state, busy counter and surface manager are all globals,
 * so TearDown puts them back for the next test. The last test works on the busy counter alone and
 * needs no project.
 */
#include "model/mixer/appactivate.h"

#include <functional>

#include "audio/hostmixerengine.h"
#include "audio/transportactivity.h"
#include "controlsurface/controlsurface.h"
#include "model/tests/model_fixture.h"
#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "framework/engineprefs.h"

namespace {

class AppActivateTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    savedEnginePrefs = g_enginePrefs;
    g_enginePrefs.closePortsOnFocusLoss = 1;
    ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
    InterlockedExchange(&RefreshFlags[2], 0);
  }
  // Resets what a test may leave switched; the forced test, for one, ends with the preferences
  // dialog still marked open.
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    TransportClient_SetState(0);
    TransportClient_SetMidiRecording(FALSE);
    App_SetPrefsDialogOpen(FALSE);
    while (App_GetBusyCount() > 0) App_LowerBusy();
    HostMixer_Shutdown();
    engine->Release();
    g_enginePrefs = savedEnginePrefs;
    ModelTest::TearDown();
  }
  bool Marked() {
    // Clears the whole word as it reads, so a result covers only the calls since the last check.
    // After two calls, true proves just that at least one of them marked.
    const bool marked = (RefreshFlags[2] & 0x200) != 0;
    InterlockedExchange(&RefreshFlags[2], 0);
    return marked;
  }

  QzMixerEngine* engine = nullptr;
  AppEnginePrefs savedEnginePrefs;
};

// A manager that takes every change and does nothing with it.
struct IdleManager final : IControlSurfaceManager {
  void QueueChange(const ControlSurfaceChangeEvent&, void*) override {}
} g_idleManager;

TEST_F(AppActivateTest, EachBusyConditionSkipsTheHookAndEveryCallMarksTheViews) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<void()> clear;
  };
  QZPROJECT* const none = nullptr;
  // The lambdas capture this by reference, so the "no project" case can swap it to null and back
  // between calls.
  QZPROJECT* target = project;
  const Case cases[] = {
      {"preferences dialog open", [] { App_SetPrefsDialogOpen(TRUE); }, [] { App_SetPrefsDialogOpen(FALSE); }},
      {"no project", [&] { target = none; }, [&] { target = project; }},
      {"application busy", [] { App_RaiseBusy(); }, [] { App_LowerBusy(); }},
      {"transport plays", [] { TransportClient_SetState(kTransportPlaying); }, [] { TransportClient_SetState(0); }},
      {"transport scrubs", [] { TransportClient_SetState(0x20); }, [] { TransportClient_SetState(0); }},
      {"MIDI records", [] { TransportClient_SetMidiRecording(TRUE); }, [] { TransportClient_SetMidiRecording(FALSE); }},
      {"external sync", [] { TransportClient_SetState(0x10000); }, [] { TransportClient_SetState(0); }},
      {"ports stay open on focus loss", [] { g_enginePrefs.closePortsOnFocusLoss = 0; },
       [] { g_enginePrefs.closePortsOnFocusLoss = 1; }},
      {"control surface active", [] { ControlSurface_InstallManager(&g_idleManager); },
       [] { ControlSurface_InstallManager(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    for (BOOL activating : {TRUE, FALSE}) {
      EXPECT_EQ(Project_OnAppActivate(target, activating), S_FALSE);
      EXPECT_TRUE(Marked());
    }
    c.clear();
    EXPECT_EQ(Project_OnAppActivate(project, TRUE), S_OK);  // the case alone made the difference
    EXPECT_TRUE(Marked());
  }
  EXPECT_EQ(Project_OnAppActivate(project, FALSE), S_OK);
  EXPECT_TRUE(Marked());
  engine->AddRef();
  // AddRef and Release cancel out, so the 2 returned is the count from before the pair; a
  // reference kept by an earlier call would raise it.
  EXPECT_EQ(engine->Release(), 2u);  // the hook let its mixer reference go
}

TEST_F(AppActivateTest, WithoutKernelMixerTheHostMixersFailureIsTheResult) {
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  EXPECT_EQ(Project_OnAppActivate(project, TRUE), E_NOINTERFACE);
  EXPECT_TRUE(Marked());
  // TearDown shuts the host mixer down once more after this, so a second shutdown has to be
  // harmless.
  HostMixer_Shutdown();
  EXPECT_EQ(Project_OnAppActivate(project, FALSE), E_NOINTERFACE);
  EXPECT_TRUE(Marked());
}

TEST_F(AppActivateTest, ForcedTakesThePreferenceAsOnForTheCallOnly) {
  g_enginePrefs.closePortsOnFocusLoss = 0;
  EXPECT_EQ(Project_OnAppActivate(project, TRUE), S_FALSE);
  EXPECT_EQ(Project_OnAppActivateForced(project, TRUE), S_OK);
  EXPECT_EQ(g_enginePrefs.closePortsOnFocusLoss, 0);
  EXPECT_TRUE(Marked());
  // With 7 instead of 1, the check shows that the exact old value comes back and not merely some
  // "on" value.
  g_enginePrefs.closePortsOnFocusLoss = 7;
  EXPECT_EQ(Project_OnAppActivateForced(project, FALSE), S_OK);
  EXPECT_EQ(g_enginePrefs.closePortsOnFocusLoss, 7);
  App_SetPrefsDialogOpen(TRUE);  // forcing lifts only the preference
  EXPECT_EQ(Project_OnAppActivateForced(project, FALSE), S_FALSE);
  EXPECT_EQ(g_enginePrefs.closePortsOnFocusLoss, 7);
  EXPECT_TRUE(Marked());
}

TEST(AppState, BusyCounterNeverGoesBelowZero) {
  // Needs the counter at zero on entry; the fixture's TearDown drains it for tests that ran
  // earlier.
  EXPECT_EQ(App_GetBusyCount(), 0);
  App_LowerBusy();
  EXPECT_EQ(App_GetBusyCount(), 0);
  App_RaiseBusy();
  App_RaiseBusy();
  EXPECT_EQ(App_GetBusyCount(), 2);
  App_LowerBusy();
  App_LowerBusy();
  // Two raises against three lowers: the count goes 2, 1, 0 and then stays at 0.
  App_LowerBusy();
  EXPECT_EQ(App_GetBusyCount(), 0);
}

}  // namespace
