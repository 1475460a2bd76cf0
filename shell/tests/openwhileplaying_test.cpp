// A project opened in place of the one that plays (a play begun while the
// file was read, as a play asked for at start-up before the command line's
// project opens): the play ends before the project it mixes is freed, so the
// output's thread never builds a mix of the freed project (before, it waited
// there on the freed project's lock and the clock stood still).
#include <gtest/gtest.h>

#include "audio/engine/enginemixdown.h"
#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "framework/appstate.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/files/projectfiles.h"
#include "shell/tests/frametransportfixture.h"

namespace {

class OpenWhilePlayingTest : public framefixture::FrameTransportFixture {};

TEST_F(OpenWhilePlayingTest, TheProjectThatPlaysStopsBeforeTheOpenedOneTakesItsPlace) {
  ASSERT_NE(nullptr, ToneTrack(8 * int64_t(kRate)));
  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump([] { return Playing() && EngineMixdown_InHand(); })) << "the play does not begin";
  ASSERT_TRUE(PumpBlocks(4));

  QZPROJECT* opened = Project_Create(TRUE, 0);
  ASSERT_NE(nullptr, opened);
  opened->audioProps->sampleRate = int32_t(kRate);
  // The played project, its tone's stream among its media, goes with the open.
  stream = nullptr;
  ASSERT_TRUE(SUCCEEDED(App_AdoptOpenedProject(opened, TempPath(L"opened.tav").c_str(), S_OK, 0)));
  project = App_CurrentProject;
  ASSERT_EQ(opened, project);
  EXPECT_FALSE(Transport_IsRunning()) << "the freed project still plays";
  EXPECT_FALSE(EngineMixdown_InHand()) << "a mix of the freed project is in hand";
  // The clock goes on (a mix of the freed project would hold it), and the
  // opened project plays.
  ASSERT_TRUE(PumpBlocks(8)) << "the output's clock stands still";
  ASSERT_TRUE(Pump([] { return Stopped(); }));
  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  EXPECT_TRUE(Pump([] { return Playing() && EngineMixdown_InHand(); })) << "the opened project does not play";
}

}  // namespace
