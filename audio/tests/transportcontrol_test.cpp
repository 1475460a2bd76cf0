// Shuttle, the panic stop, the suspension by other subsystems and the time
// offset, through the real transport on the clocked silent output with a
// host mixer over a kernel mixer engine. Positions are the clock's samples.
#include <gtest/gtest.h>

#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "audio/tests/transportfixture.h"
#include "audio/transporthold.h"
#include "audio/transportmodelservice.h"
#include "audio/transportresume.h"
#include "audio/transportsync.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransport.h"
#include "kernel/transport/qztransportsuspend.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/transport.h"
#include "model/core/event.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "model/lifecycle/eventfree.h"
#include "model/lifecycle/tracklifecycle.h"
#include "midi/midiengineobject.h"

namespace {

int64_t Samples(int64_t time) { return Transport_TimeToSamples(time); }

class TransportControlTest : public TransportFixture {
 protected:
  void SetUp() override {
    // The range the shuttle plays to: an empty project's reaches "Min project display length".
    savedMinLength_ = g_appPrefs.minProjectDisplayLength;
    g_appPrefs.minProjectDisplayLength = 120 * kSecond;
    TransportFixture::SetUp();
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
    mixer_->SetRunning(TRUE);
    ModelServices_SetTransport(TransportClient_ModelService());  // the model's suspension reaches this transport
  }
  void TearDown() override {
    while (TransportResumeState_IsSuspended()) Transport_RestoreAfterDeviceChange(TRUE);
    while (HostMixer_GetSuspendLevel() > 0) TransportState_ResumeHeld(FALSE);
    ModelServices_SetTransport(nullptr);
    TransportFixture::TearDown();
    HostMixer_Shutdown();
    if (mixer_) mixer_->Release();
    g_appPrefs.minProjectDisplayLength = savedMinLength_;
  }
  // The timeline moved by each of the last blocks.
  int64_t LastStep() {
    const std::vector<BlockSeen> b = Blocks();
    return b.size() < 2 ? -1 : b.back().timeline - b[b.size() - 2].timeline;
  }
  uint32_t ScrubShuttleBits() { return TransportClient_GetState() & (kTransportScrub | kTransportShuttle); }

  QzMixerEngine* mixer_ = nullptr;
  int64_t savedMinLength_ = 0;
};

// From stillness the shuttle plays at rate 0 from the position; the rate the
// timeline sets moves it; its end stops with the cursor at the end's position.
TEST_F(TransportControlTest, AShuttleFromStillnessMovesAtTheRateItIsGivenAndEndsWithTheCursorThere) {
  EXPECT_EQ(kTransportNotDone, TransportClient_EndShuttle(project_, 0)) << "not shuttling";
  ASSERT_EQ(S_OK, TransportClient_Shuttle(project_, 2 * kSecond, QZTF_TIME));
  EXPECT_EQ(kTransportShuttle, ScrubShuttleBits());
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(3));
  EXPECT_EQ(0, LastStep()) << "rate 0 stands still";
  EXPECT_EQ(Samples(2 * kSecond), Blocks().back().timeline);
  struct Case {
    double rate;
    int64_t perBlock;
  } cases[] = {{2.0, 960}, {-1.0, -480}, {0.5, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ASSERT_EQ(S_OK, TransportClient_SetRate(c.rate));
    ASSERT_TRUE(WaitBlocks(3));
    EXPECT_EQ(c.perBlock, LastStep());
  }
  ASSERT_EQ(S_OK, TransportClient_EndShuttle(project_, 3 * kSecond));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(0u, ScrubShuttleBits());
  EXPECT_EQ(3 * kSecond, TransportClient_GetCursor());
}

// Scrub and shuttle take over from each other at rate 0; a running playback
// becomes the shuttle; a plain stop ends it; monitoring refuses it.
TEST_F(TransportControlTest, ScrubShuttleAndPlaybackHandOverAndAStopEndsTheShuttle) {
  ASSERT_EQ(S_OK, TransportClient_Scrub(project_, nullptr, kSecond, QZTF_TIME));
  ASSERT_TRUE(WaitStarted());
  ASSERT_EQ(S_OK, TransportClient_SetScrubSpeed(project_, 0, 2.0));
  ASSERT_TRUE(WaitBlocks(3));
  ASSERT_EQ(960, LastStep());
  ASSERT_EQ(S_OK, TransportClient_Shuttle(project_, kSecond, QZTF_TIME));
  EXPECT_EQ(kTransportShuttle, ScrubShuttleBits());
  ASSERT_TRUE(WaitBlocks(3));
  EXPECT_EQ(0, LastStep()) << "the scrub speed no longer drives it";
  ASSERT_EQ(S_OK, TransportClient_Scrub(project_, nullptr, kSecond, QZTF_TIME));
  EXPECT_EQ(kTransportScrub, ScrubShuttleBits());
  ASSERT_EQ(S_OK, TransportClient_EndScrub(project_, kSecond));
  ASSERT_TRUE(WaitStopped());
  ClearSeen();

  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  EXPECT_EQ(kTransportNotDone, TransportClient_Shuttle(project_, 0, QZTF_TIME));
  EXPECT_EQ(kTransportShuttle, ScrubShuttleBits());
  ASSERT_TRUE(WaitBlocks(3));
  EXPECT_EQ(480, LastStep()) << "playback runs on at its rate";
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, 4 * kSecond, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(0u, ScrubShuttleBits());
  EXPECT_EQ(4 * kSecond, TransportClient_GetCursor());

  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  EXPECT_EQ(kTransportNotDone, TransportClient_Shuttle(project_, 0, QZTF_TIME));
  EXPECT_EQ(kTransportNotDone, TransportClient_Scrub(project_, nullptr, 0, QZTF_TIME));
  EXPECT_EQ(0u, ScrubShuttleBits());
  ASSERT_EQ(S_OK, HostMixer_StopMonitoring());
}

// With a timeline run the stop of the transport controls is the timeline's.
TEST_F(TransportControlTest, TheStopOfTheControlsStopsARunningTimelineAtThePosition) {
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_EQ(S_OK, TransportClient_StopOrStopPreview(project_, 5 * kSecond));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(5 * kSecond, TransportClient_GetCursor());
}

TEST_F(TransportControlTest, PanicStopsEverythingAndStartsTheLiveGraphAfresh) {
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  const int32_t resets = mixer_->GetResetCount();
  ASSERT_EQ(S_OK, TransportClient_Panic());
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(resets + 1, mixer_->GetResetCount());
  EXPECT_FALSE(HostMixer_IsMonitoringLive()) << "monitoring stopped with everything else";
  EXPECT_TRUE(mixer_->IsRunning());
  EXPECT_FALSE(mixer_->IsGraphPaused());
  EXPECT_FALSE(HostMixerEngine_IsHeld());
}

// The held suspension of other subsystems nests: the kernel mixer's graph
// and streams pause at the first level and run again at the last, the engine
// is held meanwhile, and the kernel transport hears every level and whether
// the change made meanwhile failed. Playback goes on through it.
TEST_F(TransportControlTest, NestedHeldSuspensionsPauseTheMixerUntilTheLastResume) {
  ASSERT_EQ(S_OK, TransportClient_Play(project_, kSecond, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  const LONG depth = Transport_GetSuspendDepth();
  struct Step {
    bool suspend;
    BOOL failed;
    int32_t level;
    bool paused;
  } steps[] = {{true, FALSE, 1, true}, {true, FALSE, 2, true}, {false, TRUE, 1, true}, {false, FALSE, 0, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.level);
    if (step.suspend) {
      ASSERT_EQ(S_OK, TransportClient_Suspend());
    } else {
      ASSERT_EQ(S_OK, TransportClient_ResumeHeld());
    }
    EXPECT_EQ(step.level, HostMixer_GetSuspendLevel());
    EXPECT_EQ(depth + step.level, Transport_GetSuspendDepth());
    EXPECT_EQ(step.paused, bool(mixer_->IsGraphPaused()));
    EXPECT_EQ(!step.paused, bool(mixer_->IsRunning()));
    EXPECT_EQ(step.level > 0, bool(HostMixerEngine_IsHeld()));
  }
  EXPECT_EQ(0, Transport_GetLastResumeFailed()) << "the model's resume reports no failure";
  ASSERT_TRUE(WaitBlocks(3));
  EXPECT_TRUE(Playing());

  // A suspension another subsystem made without the mixer's level pairs with the plain resume.
  ASSERT_EQ(S_OK, Transport_SuspendEx());
  EXPECT_EQ(0, HostMixer_GetSuspendLevel());
  EXPECT_EQ(S_OK, TransportClient_Resume(1));
  EXPECT_EQ(1, Transport_GetLastResumeFailed());
  EXPECT_EQ(depth, Transport_GetSuspendDepth());
  EXPECT_EQ(S_FALSE, TransportClient_Resume(0)) << "nothing left to resume";
}

// Monitoring goes down with the suspended devices and comes back with the
// restore, also after a recording the suspension ended.
TEST_F(TransportControlTest, RecordMonitoringIsLiveAgainAfterTheRestore) {
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  EXPECT_EQ(kResumeMonitoring, TransportResumeState_Get()->savedFlags & kResumeMonitoring);
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  EXPECT_EQ(S_OK, Transport_RestoreAfterDeviceChange(FALSE));
  EXPECT_TRUE(HostMixer_IsMonitoringLive());
  EXPECT_EQ(project_, HostMixer_GetMonitoringProject());

  ASSERT_EQ(S_OK, HostMixer_StopMonitoring());
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(TRUE)) << "nothing restarts after a failure";
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
}

// A play that hears its inputs (record monitoring live beside it) is stopped
// by the suspension and started again from where it stood by the restore,
// with its inputs monitored again: the suspension stopped no take.
TEST_F(TransportControlTest, APlayWithItsInputsMonitoredGoesOnAfterTheRestore) {
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  ASSERT_EQ(S_OK, TransportClient_Play(project_, kSecond / 2, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(20));
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  const int64_t stoppedAt = TransportResumeState_Get()->start;
  EXPECT_EQ(kResumeTimelineRan | kResumeMonitoring,
            TransportResumeState_Get()->savedFlags & (kResumeTimelineRan | kResumeMonitoring | kResumeRecording));
  ASSERT_TRUE(WaitStopped());
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  ClearSeen();
  EXPECT_EQ(S_OK, Transport_RestoreAfterDeviceChange(FALSE));
  EXPECT_TRUE(HostMixer_IsMonitoringLive()) << "the inputs are monitored again";
  ASSERT_TRUE(WaitStarted()) << "the play started again";
  ASSERT_TRUE(WaitBlocks(2));
  const std::vector<BlockSeen> blocks = Blocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(Samples(stoppedAt), blocks.front().timeline) << "the play went on where it stopped";
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  ASSERT_EQ(S_OK, HostMixer_StopMonitoring());
}

// The control surfaces hear of every start, rate change and stop, and of
// every position the cursor is given (a stop's own position change names none).
TEST_F(TransportControlTest, TheControlSurfacesHearTheTransportsChangesAndPositions) {
  struct Feed final : IModelControlSurfaceFeed {
    std::vector<std::pair<int32_t, int64_t>> heard;  // kind, position (0 for a transport change)
    HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void*) override {
      const int64_t position =
          change.type == kChangeKindPosition ? int64_t(uint64_t(change.words[1]) | uint64_t(change.words[2]) << 32) : 0;
      heard.emplace_back(change.type, position);
      return S_OK;
    }
    int IsActive() override { return -1; }
    void RefreshChannelList() override {}
  } feed;
  ModelServices_SetControlSurfaceFeed(&feed);
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_EQ(S_OK, TransportClient_Locate(2 * kSecond, QZTF_TIME));
  ASSERT_EQ(S_OK, TransportClient_SetRate(2.0));
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, 3 * kSecond, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  ModelServices_SetControlSurfaceFeed(nullptr);
  const std::vector<std::pair<int32_t, int64_t>> expected = {
      {kChangeKindTransport, 0},           {kChangeKindPosition, 2 * kSecond}, {kChangeKindTransport, 0},
      {kChangeKindPosition, 3 * kSecond}, {kChangeKindTransport, 0},          {kChangeKindPosition, -1}};
  EXPECT_EQ(expected, feed.heard);
}

TEST_F(TransportControlTest, TheTimeOffsetReachesTheKernelAndTheMidiEngineNegated) {
  const int64_t saved = g_appPrefs.defaultTime.rulerOffset;
  EXPECT_EQ(kTransportNotDone, TransportClient_SetOffsetFromProject(nullptr));
  for (int64_t offset : {int64_t(3600) * kSecond, int64_t(0), -kSecond / 4}) {
    SCOPED_TRACE(offset);
    g_appPrefs.defaultTime.rulerOffset = offset;
    ASSERT_EQ(S_OK, TransportClient_SetOffsetFromProject(project_));
    EXPECT_EQ(offset, Transport_GetOffset());
    ASSERT_NE(nullptr, MIDIEngine_Get());
    EXPECT_EQ(-offset, MIDIEngine_Get()->GetTimeOffset());
  }
  g_appPrefs.defaultTime.rulerOffset = saved;
  TransportClient_SetOffsetFromProject(project_);
}

TEST_F(TransportControlTest, TheStatusCarriesTheGeneratorsBitsOnlyWithAMidiEngine) {
  const uint32_t generators = kStatusTimeCodeSending | kStatusClockSending;
  EXPECT_EQ(0u, TransportClient_GetStatus() & generators) << "neither generator sends";
  HostMixer_Shutdown();
  EXPECT_EQ(0u, TransportClient_GetStatus()) << "no MIDI engine";
  ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
}

// A play that runs to the project's end goes on when the project grows
// while it plays (an event added past the old end is heard to the new end);
// a play to a selection inside the project keeps its end.
TEST_F(TransportControlTest, APlayToTheProjectsEndFollowsTheProjectAsItGrows) {
  const int64_t savedPastEnd = g_appPrefs.playPastEndOfProject;
  g_appPrefs.playPastEndOfProject = kSecond / 10;
  const int64_t first = 3 * kSecond / 10, grown = 9 * kSecond / 10;
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(S_OK, Track_AddEvent(&event, project_, track, 0, first));
  Project_UpdateLength(project_, TRUE, FALSE);
  ASSERT_EQ(first, Project_GetLength(project_));
  const struct {
    const char* name;
    int64_t end;       // where the play was asked to end
    int64_t stopsAt;   // where it ends once the project grew
  } cases[] = {
      {"to the project's end", first + kSecond / 10, grown + kSecond / 10},
      {"to a selection inside the project", first / 2, first / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSeen();
    ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, c.end, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    QZEVENT* later = nullptr;
    ASSERT_EQ(S_OK, Track_AddEvent(&later, project_, track, first, grown - first));
    Project_UpdateLength(project_, FALSE, FALSE);
    ASSERT_EQ(grown, Project_GetLength(project_));
    ASSERT_TRUE(WaitStopped());
    // The last block played reaches the end.
    const BlockSeen last = Blocks().back();
    EXPECT_LE(last.timeline, Samples(c.stopsAt));
    EXPECT_GE(last.timeline + int64_t(last.frames), Samples(c.stopsAt));
    // The project as it was before the case.
    ASSERT_EQ(S_OK, Track_DeleteEvent(project_, later, 0));
    Project_UpdateLength(project_, FALSE, FALSE);
    ASSERT_EQ(first, Project_GetLength(project_));
  }
  g_appPrefs.playPastEndOfProject = savedPastEnd;
}

}  // namespace
