/*
 * Drives the metronome switch through Mixer_SetMetronomeActive and checks that the engine's mute
 * flag, the stored preference and the change notifications move together. When there is no kernel
 * mixer or the engine refuses the call, none of the three may move.
 */
#include "model/mixer/metronome.h"

#include "model/tests/mixer_fixture.h"

namespace {

class MetronomeTest : public MixerTest {
 protected:
  int TransportChanges() {
    int n = 0;
    for (const auto& change : changes) n += change.type == 2;
    return n;
  }
};

TEST_F(MetronomeTest, WithoutKernelMixerTheHostAnswersAndThePreferenceStays) {
  g_appPrefs.metronomeActive = 0;
  // Two ways to be without a kernel mixer: a host mixer with no engine, then no host mixer at all.
  // Both must give the same result code.
  ASSERT_EQ(HostMixer_SetEngine(nullptr), S_OK);
  EXPECT_EQ(Mixer_SetMetronomeActive(TRUE), E_NOINTERFACE);
  HostMixer_Shutdown();
  EXPECT_EQ(Mixer_SetMetronomeActive(TRUE), E_NOINTERFACE);
  EXPECT_EQ(g_appPrefs.metronomeActive, 0);
  EXPECT_EQ(TransportChanges(), 0);
  EXPECT_TRUE(engine->IsMetronomeMuted());
}

TEST_F(MetronomeTest, TheSwitchIsTheInverseAndThePreferenceFollows) {
  EXPECT_TRUE(engine->IsMetronomeMuted());  // a new engine is quiet
  ASSERT_EQ(Mixer_SetMetronomeActive(TRUE), S_OK);
  EXPECT_FALSE(engine->IsMetronomeMuted());
  EXPECT_EQ(g_appPrefs.metronomeActive, 1);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(TransportChanges(), 1);
  ASSERT_EQ(Mixer_SetMetronomeActive(FALSE), S_OK);
  EXPECT_TRUE(engine->IsMetronomeMuted());
  EXPECT_EQ(g_appPrefs.metronomeActive, 0);
  EXPECT_EQ(TransportChanges(), 2);
  // Release returns the remaining count, so the AddRef and Release pair reads the count and leaves
  // it unchanged.
  engine->AddRef();
  EXPECT_EQ(engine->Release(), 2u);  // the test's and the host mixer's: the switch let its reference go
}

TEST_F(MetronomeTest, ARefusedSwitchChangesNothing) {
  engine->FailCallsAfter(0);
  EXPECT_EQ(Mixer_SetMetronomeActive(TRUE), E_FAIL);
  EXPECT_TRUE(engine->IsMetronomeMuted());
  EXPECT_EQ(g_appPrefs.metronomeActive, 0);
  EXPECT_EQ(TransportChanges(), 0);
}

}  // namespace
