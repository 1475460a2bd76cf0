/*
 * Tests the layout that assigns each bus a range of channels in a multichannel render, and two
 * smaller mixer queries. The tests create buses, rebuild the channel lists and then ask for the
 * entries, which come out with their first channels laid end to end. A surround callback and an
 * output query can be installed globally to shape the result, so the tests that use them take them
 * out again.
 */
#include "model/tests/mixer_fixture.h"

#include "model/mixer/mixdown.h"

namespace {

class MixdownTest : public MixerTest {};

TEST_F(MixdownTest, LayoutStopsAtChannel32) {
  for (int i = 0; i < 16; ++i) ASSERT_NE(Create(kMixerBus), nullptr);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);  // master + 16 buses: 34 channels
  BusRenderEntry entries[64];
  // Holds the room in the array on the way in and the number of entries filled on the way out, so
  // it must be set before each call.
  int32_t count = 64;
  ASSERT_EQ(Project_BuildBusRenderLayout(project, &count, entries), S_OK);
  // At two channels each, 17 buses would need 34. The master and 15 buses fill exactly 32, and the
  // last entry starts at 15 * 2 = 30.
  ASSERT_EQ(count, 16);
  EXPECT_EQ(entries[0].busKind, kMixerMaster);
  EXPECT_EQ(entries[15].firstChannel, 30);
  EXPECT_EQ(entries[15].firstChannel + entries[15].width, 32);
  EXPECT_EQ(entries[1].busId, 1);
  EXPECT_EQ(entries[1].reserved, -1);
}

TEST_F(MixdownTest, SurroundMasterRendersSixChannelsWithItsCallback) {
  int marker = 0;
  // Only the address matters here; the layout passes it on and the test never calls it.
  BusRenderLayout_SetSurroundCallback(&marker);
  project->audioProps->masterBusMode = kMasterModeSurround;
  ASSERT_NE(Create(kMixerBus), nullptr);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  BusRenderEntry entries[8];
  int32_t count = 8;
  ASSERT_EQ(Project_BuildBusRenderLayout(project, &count, entries), S_OK);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(entries[0].width, 6);
  EXPECT_EQ(entries[0].surroundCallback, &marker);
  EXPECT_EQ(entries[0].callbackProject, project);
  // The master takes channels 0 to 5, so the next entry starts at 6.
  EXPECT_EQ(entries[1].firstChannel, 6);
  EXPECT_EQ(entries[2].surroundCallback, nullptr);
  BusRenderLayout_SetSurroundCallback(nullptr);
}

TEST_F(MixdownTest, OutputQueryOrdersTheLayout) {
  ASSERT_NE(Create(kMixerBus), nullptr);
  ASSERT_EQ(Project_BuildChannelLists(project, 0), S_OK);
  struct OrderedOutputs final : IBusRenderOutputs {
    // Asked for each bus in widths 1 and 2. The bus answers 0 both times and the master 11 and 12,
    // so the entries are bus, bus, master mono, master stereo.
    BOOL Renders(const MixerChannel* bus, int32_t width, int32_t* order) override {
      *order = bus->GetKind() == kMixerBus ? 0 : 10 + width;
      return TRUE;
    }
  } outputs;
  BusRenderLayout_InstallOutputs(&outputs);
  BusRenderEntry entries[8];
  int32_t count = 8;
  EXPECT_EQ(Project_BuildBusRenderLayout(project, &count, entries), S_OK);
  // Taken out before the first ASSERT, which could return early and leave the global pointing at a
  // local object.
  BusRenderLayout_InstallOutputs(nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(entries[0].busKind, kMixerBus);
  EXPECT_EQ(entries[2].busKind, kMixerMaster);
  EXPECT_EQ(entries[2].width, 1);  // order 11 before 12
  // The stereo master starts behind the bus in both widths and the mono master: channel 4.
  EXPECT_EQ(entries[3].firstChannel, 1 + 2 + 1);
}

TEST_F(MixdownTest, InputChannelsAreCountedOnRequest) {
  project->audioProps->inputChannelCount = 0;
  EXPECT_EQ(Project_GetInputChannelCount(project, FALSE), 0);
  // TRUE counts the inputs and stores the number, which is why the next call with FALSE returns 3
  // where it gave 0 before.
  EXPECT_EQ(Project_GetInputChannelCount(project, TRUE), 3);
  EXPECT_EQ(Project_GetInputChannelCount(project, FALSE), 3);
  const int32_t refreshes = engine->GetPortRefreshCount();
  EXPECT_EQ(Mixer_RefreshPorts(), S_OK);
  EXPECT_EQ(engine->GetPortRefreshCount(), refreshes + 1);
}

}  // namespace
