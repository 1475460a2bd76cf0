/*
 * Tests adding an FX send whose effect chain holds a given plug-in from the start. The fixture
 * registers a made-up plug-in class and builds the channel lists, and the tests then compare the
 * mixer, the project's counts, the undo steps and the change flags before and after the call. A
 * successful add has to show up in all of them, a refused one in none. Because the change word is
 * cleared by reading it, each test empties it before the call under test.
 */
#include <gtest/gtest.h>

#include "kernel/audio/qzaudiofx.h"
#include "model/edit/buses.h"
#include "model/tests/mixer_fixture.h"
#include "model/tests/servicefakes.h"
#include "persistence/undobuffer.h"

namespace {

const CLSID kReverb = {0x7a3e0c21, 0x2222, 0x4b3c, {0x81, 0x02, 0x21, 0x32, 0x43, 0x54, 0x65, 0x01}};
const CLSID kNotInstalled = {0x7a3e0c21, 0x2222, 0x4b3c, {0x81, 0x02, 0x21, 0x32, 0x43, 0x54, 0x65, 0x02}};

class FxSendPlugInTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    QzPlugIn_RegisterClass(kReverb, L"Reverb", 4);
    ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
    // Building the lists may set change flags; clearing them here leaves only what the test itself
    // causes.
    InterlockedExchange(project->changeWordPtr, 0);
  }
  void TearDown() override {
    // The class stays registered until the base fixture has taken the mixer down, so chains that
    // still hold the plug-in are released first.
    MixerTest::TearDown();
    QzPlugIn_UnregisterClass(kReverb);
  }
  // A project without an undo buffer counts as having 0 steps, so comparisons work in both cases.
  int32_t Steps() const { return project->undoBuffer ? project->undoBuffer->stepCount : 0; }
  // Reads and clears in one atomic step. A second call therefore returns 0 unless something
  // changed in between.
  LONG TakeChanges() { return InterlockedExchange(project->changeWordPtr, 0); }

  // The parts of the project and mixer that a refused add must leave alone.
  struct Shape {
    int32_t sends, listed, steps;
    LONG plugIns;
  };
  // Takes a snapshot to compare with later. The instance count is global, so a plug-in that leaks
  // from a failed add is seen even when no channel refers to it.
  Shape Now() {
    return {engine->CountChannels(kMixerFxSend), Project_GetBusListCount(project), Steps(), QzPlugIn_InstanceCount()};
  }
  void ExpectUnchanged(const Shape& before) {
    const Shape after = Now();
    EXPECT_EQ(after.sends, before.sends);
    EXPECT_EQ(after.listed, before.listed);
    EXPECT_EQ(after.steps, before.steps);
    EXPECT_EQ(after.plugIns, before.plugIns);  // the graph and its plug-in are gone again
    EXPECT_EQ(TakeChanges(), 0);
  }
};

TEST_F(FxSendPlugInTest, NewFxSendCarriesThePlugInAsItsPreparedChain) {
  Create(kMixerBus);
  Create(kMixerInputBus);
  Create(kMixerFxSend);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  // The three channels and the rebuilt lists have raised flags of their own, which would otherwise
  // hide a missing flag from the add.
  TakeChanges();
  const int32_t steps = Steps();
  MixerChannel* send = nullptr;
  {
    FakeWaitCursor cursor;
    ASSERT_EQ(Project_AddFxSendWithPlugIn(project, &send, kReverb, TRUE), S_OK);
    EXPECT_EQ(cursor.shown, 1);  // the plug-in is made under the wait cursor
    EXPECT_EQ(cursor.restored, 1);
    EXPECT_TRUE(cursor.restoredToken);
  }
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->GetKind(), kMixerFxSend);
  // One FX send with index 0 exists already, so the new one gets index 1 and the count becomes 2.
  EXPECT_EQ(send, Project_GetFxSendBus(project, 1));
  EXPECT_EQ(project->audioProps->fxSendCount, 2);
  auto* graph = static_cast<CQzAudioGraph*>(send->GetFxChain());
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->Count(), 1);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_ENABLED), 1u);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS), 32u);
  CQzAudioFilterEnum* walk = nullptr;
  ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
  IQzAudioFilter* filter = nullptr;
  ASSERT_EQ(walk->Next(1, &filter, nullptr), S_OK);
  CLSID id{};
  filter->GetClassId(&id);
  EXPECT_TRUE(IsEqualCLSID(id, kReverb));
  filter->Release();
  walk->Release();
  // Kept in a variable because reading clears the word; a second read for the other flag would
  // find nothing.
  const LONG changes = TakeChanges();
  EXPECT_TRUE(changes & QZCHANGE_BUS_SETTING);
  EXPECT_TRUE(changes & QZCHANGE_BUSES);
  if (project->undoBuffer) {
    EXPECT_EQ(Steps(), steps + 1);
  }
  // The channel comes back with a reference for the caller. Passing null instead, as below, leaves
  // nothing to release.
  send->Release();

  // The preference switches the new graph off; no channel is asked for.
  g_appPrefs.newFxSendGraphOff = 1;
  ASSERT_EQ(Project_AddFxSendWithPlugIn(project, nullptr, kReverb, FALSE), S_OK);
  graph = static_cast<CQzAudioGraph*>(Project_GetFxSendBus(project, 2)->GetFxChain());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_ENABLED), 0u);
}

TEST_F(FxSendPlugInTest, RefusedAddsLeaveMixerAndProjectAsTheyWere) {
  // An unknown class: the registry's failure, nothing made.
  Shape before = Now();
  // A pointer that is neither null nor usable shows that the call clears the result even when it
  // fails.
  MixerChannel* send = reinterpret_cast<MixerChannel*>(1);
  EXPECT_EQ(Project_AddFxSendWithPlugIn(project, &send, kNotInstalled, TRUE), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(send, nullptr);
  ExpectUnchanged(before);

  // The FX send is made, but its chain cannot be attached: it goes again.
  engine->FailCallsAfter(1);  // the creation passes, the attach fails
  EXPECT_EQ(Project_AddFxSendWithPlugIn(project, &send, kReverb, TRUE), E_FAIL);
  engine->FailCallsAfter(-1);
  EXPECT_EQ(send, nullptr);
  EXPECT_EQ(project->audioProps->fxSendCount, 0);
  ExpectUnchanged(before);

  // At 32 FX sends: 1, no step, no graph.
  for (int i = 0; i < 32; ++i) Create(kMixerFxSend);
  // The lists must know all 32 sends before the snapshot, or the listed count would change for
  // reasons outside the add.
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  TakeChanges();
  before = Now();
  // The full mixer is reported as 1, which is not a failure code. A caller that tests only for
  // failure has to check the channel for null as well.
  EXPECT_EQ(Project_AddFxSendWithPlugIn(project, &send, kReverb, TRUE), 1);
  EXPECT_EQ(send, nullptr);
  ExpectUnchanged(before);
}

}  // namespace
