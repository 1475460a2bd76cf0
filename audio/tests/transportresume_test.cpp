// The engine's suspend and restore requests around a change of its devices,
// sent through the real transport on the clocked silent output: what ran is
// stopped once, held, and started again once from where it stood. A play
// whose project changes its sample rate is stopped and started again so at
// the project's new rate.
#include <gtest/gtest.h>

#include "audio/mixerhold.h"
#include "audio/tests/transportfixture.h"
#include "audio/transportclientcontext.h"
#include "audio/transportrate.h"
#include "audio/transportresume.h"
#include "kernel/transport/qztransportclock.h"

namespace {

class TransportResumeTest : public TransportFixture {
 protected:
  void TearDown() override {
    while (TransportResumeState_IsSuspended()) Transport_RestoreAfterDeviceChange(TRUE);
    TransportFixture::TearDown();
    EXPECT_FALSE(HostMixerEngine_IsHeld()) << "every hold the suspend took went back";
  }
  // Plays from 0.5 s and lets the clock run a while.
  void PlayAWhile() {
    ASSERT_EQ(S_OK, TransportClient_Play(project_, kSecond / 2, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitBlocks(20));
  }
  int64_t FirstTimelineSample() {
    const std::vector<BlockSeen> blocks = Blocks();
    return blocks.empty() ? -1 : blocks.front().timeline;
  }
};

TEST_F(TransportResumeTest, NestedSuspendsRestartPlaybackOnceFromWhereTheFirstStoppedIt) {
  PlayAWhile();
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  const TransportResumeState* saved = TransportResumeState_Get();
  const int64_t stoppedAt = saved->start;
  EXPECT_GT(stoppedAt, kSecond / 2);
  EXPECT_EQ(saved->savedFlags, kResumeTimelineRan | kResumeStoppedAndHeld);
  EXPECT_TRUE(HostMixerEngine_IsHeld());
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(TransportClient_GetCursor(), stoppedAt) << "the stop leaves the cursor where playback stood";

  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());  // nested: nothing more to stop
  EXPECT_EQ(saved->suspendCount, 2);
  EXPECT_EQ(saved->start, stoppedAt);
  ClearSeen();
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(FALSE));  // the inner restore starts nothing
  EXPECT_TRUE(TransportResumeState_IsSuspended());
  EXPECT_TRUE(HostMixerEngine_IsHeld());
  EXPECT_TRUE(WaitBlocks(0));
  EXPECT_EQ(0, Count(WM_TRANSPORT_STARTED));

  EXPECT_EQ(S_OK, Transport_RestoreAfterDeviceChange(FALSE));
  EXPECT_FALSE(TransportResumeState_IsSuspended());
  EXPECT_FALSE(HostMixerEngine_IsHeld());
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(2));
  EXPECT_EQ(Transport_TimeToSamples(stoppedAt), FirstTimelineSample()) << "playback went on where it stopped";
  EXPECT_EQ(1, Count(WM_TRANSPORT_STARTED));
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(FALSE)) << "a restore without a suspend";
}

TEST_F(TransportResumeTest, ARestoreAfterAFailedChangeNeverRestartsPlayback) {
  PlayAWhile();
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  ASSERT_TRUE(WaitStopped());
  ClearSeen();
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(TRUE));
  EXPECT_FALSE(TransportResumeState_IsSuspended());
  EXPECT_FALSE(HostMixerEngine_IsHeld());
  EXPECT_TRUE(WaitBlocks(0));
  PumpPending();
  EXPECT_EQ(0, Count(WM_TRANSPORT_STARTED));
  EXPECT_FALSE(Playing());
}

TEST_F(TransportResumeTest, ASuspendWhileStoppedHoldsNothingAndRestartsNothing) {
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  EXPECT_EQ(TransportResumeState_Get()->savedFlags, 0u);
  EXPECT_FALSE(HostMixerEngine_IsHeld());
  EXPECT_FALSE(TransportResumeState_WasPreviewing());
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(FALSE));
  EXPECT_TRUE(WaitBlocks(0));
  EXPECT_EQ(0, Count(WM_TRANSPORT_STARTED));
}

TEST_F(TransportResumeTest, TheDispatcherOverThePlayContextAnswersAsTheClientsOwn) {
  TransportPlayContext* context = TransportClient_GetPlayContext();
  uint32_t status = 0;
  int64_t position = -1;
  EXPECT_EQ(E_UNEXPECTED, TransportClient_ClientContextCallback(nullptr, 0x4000, &status, nullptr, &position, 0));
  context->project = nullptr;
  EXPECT_EQ(kTransportNoProject, TransportClient_ClientContextCallback(nullptr, 0x4000, &status, context, &position, 0));
  context->project = project_;
  EXPECT_EQ(S_OK, TransportClient_ClientContextCallback(nullptr, 0x4000, &status, context, &position, 0));
  EXPECT_EQ(E_NOTIMPL, TransportClient_ClientContextCallback(nullptr, 0x7777, &status, context, &position, 0));
  EXPECT_EQ(E_POINTER, Transport_SetClientContext(nullptr, context));

  // Registered over the play context, the engine's own events reach the transport client.
  ASSERT_EQ(S_OK, TransportClient_RegisterPlayContext());
  PlayAWhile();
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  EXPECT_TRUE(WaitStopped());
}

// A play follows its project to each new sample rate (the project's audio
// properties write it while the play runs): the UI tick stops it where it
// stands and, once the stop has run, it starts again from there with the
// clock at the new rate: at the frame's handling of the stop, with no tick
// (a modal sheet holds the message loop), or at the tick after it.
TEST_F(TransportResumeTest, APlayWhoseProjectChangesRateGoesOnWhereItStoodAtTheNewRate) {
  project_->audioProps->sampleRate = 44100;
  PlayAWhile();
  EXPECT_EQ(44100u, Transport_GetSampleRate()) << "the play started at its project's rate";
  EXPECT_EQ(S_FALSE, TransportClient_FollowProjectRate()) << "the play runs at its project's rate";
  for (const uint32_t rate : {96000u, 32000u}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    project_->audioProps->sampleRate = int32_t(rate);
    ASSERT_EQ(S_OK, TransportClient_FollowProjectRate());
    const int64_t stoppedAt = TransportResumeState_Get()->start;
    EXPECT_GT(stoppedAt, kSecond / 2);
    // The clock's last block of the play is seen before the stop's message.
    const DWORD asked = GetTickCount();
    while (Transport_IsRunning() && GetTickCount() - asked < kWaitMs) Sleep(5);
    ASSERT_FALSE(Transport_IsRunning());
    ClearSeen();
    ASSERT_TRUE(WaitUntil([&] { return Count(WM_TRANSPORT_STOPPED) > 0; }));
    EXPECT_FALSE(TransportResumeState_IsSuspended()) << "the stop has run: the play starts again";
    EXPECT_EQ(S_FALSE, TransportClient_FollowProjectRate()) << "nothing is left for the tick";
    EXPECT_FALSE(HostMixerEngine_IsHeld());
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitBlocks(20));
    EXPECT_EQ(rate, Transport_GetSampleRate());
    EXPECT_EQ(Transport_TimeToSamples(stoppedAt), FirstTimelineSample()) << "the play went on where it stopped";
    EXPECT_EQ(1, Count(WM_TRANSPORT_STARTED));
    EXPECT_EQ(S_FALSE, TransportClient_FollowProjectRate());
  }
  // Stopped, the clock takes a new rate at the next start; the tick leaves it.
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  project_->audioProps->sampleRate = 48000;
  EXPECT_EQ(S_FALSE, TransportClient_FollowProjectRate());
  EXPECT_FALSE(TransportResumeState_IsSuspended());
}

}  // namespace
