#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "audio/tests/transportfixture.h"
#include "audio/fxtempo.h"
#include "audio/transportcountin.h"
#include "audio/transportmeters.h"
#include "audio/transportview.h"
#include "framework/appprefs.h"
#include "model/core/tempomap.h"
#include "model/mixer/audioproperties.h"

namespace {

int64_t Samples(int64_t time) { return Transport_TimeToSamples(time); }

struct PlayCase {
  const char* name;
  int64_t start, end, loopStart, loopLength;
  BOOL loop;
  double rate;
  bool stopsByItself;
};

// Where the clock must stand after `stream` samples of the run.
int64_t Expected(const PlayCase& c, int64_t stream) {
  int64_t t = Samples(c.start) + static_cast<int64_t>(std::floor(c.rate * double(stream)));
  if (c.loop) {
    const int64_t loopStart = Samples(c.loopStart), loopEnd = Samples(c.loopStart + c.loopLength);
    if (t >= loopEnd) t = loopStart + (t - loopEnd) % (loopEnd - loopStart);
  }
  if (c.end >= 0 && t > Samples(c.end)) t = Samples(c.end);
  return t < 0 ? 0 : t;
}

class TransportPlay : public TransportFixture, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(TransportPlay, PositionsFollowTheClocksSampleCount) {
  const PlayCase& c = GetParam();
  ASSERT_EQ(S_OK, TransportClient_Play(project_, c.start, c.end, c.loopStart, c.loopLength, QZTF_TIME, c.loop, c.rate,
                                       nullptr));
  ASSERT_TRUE(WaitStarted());
  if (!c.stopsByItself) {
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(TransportClient_IsIdleUpdateInstalled());
    ASSERT_TRUE(WaitBlocks(40));
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  }
  ASSERT_TRUE(WaitStopped());
  const std::vector<BlockSeen> blocks = Blocks();
  ASSERT_FALSE(blocks.empty());
  for (const BlockSeen& b : blocks) ASSERT_EQ(Expected(c, b.stream), b.timeline) << "stream " << b.stream;
  const BlockSeen& last = blocks.back();
  const int64_t final = Expected(c, last.stream + last.frames);
  uint32_t format = 0;
  EXPECT_EQ(Transport_SamplesToTime(final), TransportClient_GetPositionAs(&format));
  EXPECT_EQ(QZTF_TIME, format);
  if (c.stopsByItself) EXPECT_EQ(c.end >= 0 ? c.end : 0, TransportClient_GetPositionAs(&format));
  EXPECT_EQ(TransportClient_GetPositionAs(&format), TransportClient_GetPlayCursor());
  const std::vector<UINT> messages = Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(UINT(WM_TRANSPORT_STARTED), messages.front());
  EXPECT_EQ(UINT(WM_TRANSPORT_STOPPED), messages.back());
  EXPECT_EQ(0u, TransportClient_GetState() & (kTransportPlaying | kTransportRecording | kTransportFastForward));
  // With nothing running the idle update takes itself away.
  EXPECT_EQ(0, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
  EXPECT_FALSE(TransportClient_IsIdleUpdateInstalled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportPlay,
    ::testing::Values(PlayCase{"to_the_end", kSecond / 2, kSecond / 2 + kSecond / 10, -1, -1, FALSE, 1.0, true},
                      PlayCase{"double_rate", 0, kSecond / 5, -1, -1, FALSE, 2.0, true},
                      PlayCase{"half_rate", 0, kSecond / 20, -1, -1, FALSE, 0.5, true},
                      PlayCase{"loop", 0, -1, kSecond / 10, kSecond / 20, TRUE, 1.0, false},
                      PlayCase{"rewind_to_zero", kSecond / 10, -1, -1, -1, FALSE, -10.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The meter display the idle update drives, recorded.
struct MeterPass {
  int64_t time;
  BOOL clear;
};
std::vector<MeterPass> g_meterPasses;
struct RecordMeterPass final : ITransportMeters {
  void Update(int64_t time, BOOL clear) override { g_meterPasses.push_back({time, clear}); }
} g_recordMeterPass;

class TransportMeters : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    g_meterPasses.clear();
    TransportClient_InstallMeters(&g_recordMeterPass);
  }
  void TearDown() override {
    TransportFixture::TearDown();
    TransportClient_InstallMeters(nullptr);
    g_meterPasses.clear();
  }
};

TEST_F(TransportMeters, TheIdleUpdateDrawsTheMetersAtThePlayPositionAndClearsThemOnceStopped) {
  ASSERT_EQ(S_OK, TransportClient_Play(project_, kSecond, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(WaitBlocks(3));
    ASSERT_EQ(1, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
    ASSERT_FALSE(g_meterPasses.empty());
    EXPECT_EQ(TransportClient_GetPlayCursor(), g_meterPasses.back().time);
    EXPECT_GT(g_meterPasses.back().time, kSecond) << "the position moved on from the start";
    EXPECT_FALSE(g_meterPasses.back().clear);
  }
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  g_meterPasses.clear();
  EXPECT_EQ(0, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
  ASSERT_EQ(1u, g_meterPasses.size());
  EXPECT_TRUE(g_meterPasses.back().clear);
  // Taken back, the stopped update draws nothing.
  TransportClient_InstallMeters(nullptr);
  EXPECT_EQ(0, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
  EXPECT_EQ(1u, g_meterPasses.size());
}

// The strip playback shows in, recorded: where a run started, every position
// the idle update moved it to, and the stop.
struct ViewCalls {
  std::vector<int64_t> started, moved, followed;
  int stopped = 0;
};
ViewCalls g_viewCalls;
int g_viewToken = 0;  // the strip the installed view answers with
struct RecordedView final : ITransportView {
  void* MainView() override { return &g_viewToken; }
  void Started(void* view, int64_t position) override {
    EXPECT_EQ(&g_viewToken, view);
    g_viewCalls.started.push_back(position);
  }
  void Moved(void* view, int64_t position) override {
    EXPECT_EQ(&g_viewToken, view);
    g_viewCalls.moved.push_back(position);
  }
  void Stopped(void* view) override {
    EXPECT_EQ(&g_viewToken, view);
    ++g_viewCalls.stopped;
  }
  void FollowAutomation(void* view, int64_t position) override {
    EXPECT_EQ(&g_viewToken, view);
    g_viewCalls.followed.push_back(position);
  }
} g_recordedView;

class TransportViewTest : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    g_viewCalls = ViewCalls{};
    TransportClient_InstallView(&g_recordedView);
  }
  void TearDown() override {
    TransportFixture::TearDown();
    TransportClient_InstallView(nullptr);
  }
};

// The controls that follow automation read the played position at most once
// per "Automation GUI update period (ms)": a turn within the period after the
// last one is skipped, one a period or more after it is taken.
TEST_F(TransportViewTest, TheAutomationDisplayFollowsThePositionOncePerItsPeriod) {
  const int32_t saved = g_appPrefs.automationGuiPeriodMs;
  struct Turn {
    uint64_t after;  // milliseconds after the first turn
    bool followed;
  };
  struct Case {
    int32_t period;
    std::vector<Turn> turns;
  };
  const Case cases[] = {{75, {{0, true}, {74, false}, {75, true}, {100, false}, {150, true}}},
                        {200, {{0, true}, {75, false}, {199, false}, {200, true}, {399, false}, {400, true}}}};
  // Far past any tick count an earlier turn was given.
  uint64_t base = uint64_t(1) << 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    g_appPrefs.automationGuiPeriodMs = c.period;
    for (const Turn& t : c.turns) {
      const size_t before = g_viewCalls.followed.size();
      TransportView_FollowAutomation(int64_t(t.after), base + t.after);
      EXPECT_EQ(g_viewCalls.followed.size() > before, t.followed) << "at " << t.after;
      if (t.followed) EXPECT_EQ(g_viewCalls.followed.back(), int64_t(t.after));
    }
    base += uint64_t(1) << 30;
  }
  g_appPrefs.automationGuiPeriodMs = saved;
}

// The strip hears the start at the start position, then at every idle update
// a play position the clock has reached by its sample count (never beyond the
// samples it ran, never going back), and the stop once.
TEST_F(TransportViewTest, TheStripsPlayLineFollowsTheClocksSampleCount) {
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 2 * kSecond, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  // The start is told where the transport stands as the frame handles it.
  ASSERT_EQ(1u, g_viewCalls.started.size());
  EXPECT_GE(g_viewCalls.started[0], 2 * kSecond);
  // The start may be told before the first block has run.
  ASSERT_TRUE(WaitBlocks(1));
  EXPECT_LE(Samples(g_viewCalls.started[0]), Blocks().back().timeline + Blocks().back().frames);
  EXPECT_EQ(&g_viewToken, TransportClient_GetPlayContext()->mainView);
  for (int pass = 0; pass < 5; ++pass) {
    ASSERT_TRUE(WaitBlocks(2));
    const std::vector<BlockSeen> before = Blocks();
    ASSERT_EQ(1, TransportClient_IdleUpdate(TransportClient_GetPlayContext()));
    // The clock counts a block's samples before its sink hears the block, so
    // the position may already include the block being rendered: wait for it.
    ASSERT_TRUE(WaitBlocks(1));
    const std::vector<BlockSeen> after = Blocks();
    ASSERT_FALSE(g_viewCalls.moved.empty());
    const int64_t at = Samples(g_viewCalls.moved.back());
    // The position lies between the last block run before the update and
    // the end of the last one run after it.
    EXPECT_GE(at, before.back().timeline) << "pass " << pass;
    EXPECT_LE(at, after.back().timeline + after.back().frames) << "pass " << pass;
  }
  for (size_t i = 1; i < g_viewCalls.moved.size(); ++i) EXPECT_GE(g_viewCalls.moved[i], g_viewCalls.moved[i - 1]);
  EXPECT_EQ(0, g_viewCalls.stopped);
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(1, g_viewCalls.stopped);
  // Without a strip nothing is told.
  TransportClient_InstallView(nullptr);
  ClearSeen();
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(1));
  TransportClient_IdleUpdate(TransportClient_GetPlayContext());
  EXPECT_EQ(1u, g_viewCalls.started.size());
  EXPECT_EQ(nullptr, TransportClient_GetPlayContext()->mainView);
}

// The state word's queries, by the bits each one reads.
TEST(TransportStateQueries, EachQueryReadsItsBitsOfTheStateWord) {
  const struct {
    uint32_t state;
    bool stopped, midiOnlyPreview, forward, rewind, scrub, shuttle;
  } cases[] = {
      {0, true, false, false, false, false, false},
      {kTransportPlaying, false, false, false, false, false, false},
      {kTransportPlaying | kTransportRecording, false, false, false, false, false, false},
      {kTransportMidiPreview, true, true, false, false, false, false},
      {kTransportMidiPreview | kTransportPreviewPlaying, true, false, false, false, false, false},
      {kTransportPlaying | kTransportFastForward, false, false, true, false, false, false},
      {kTransportPlaying | kTransportRewind, false, false, false, true, false, false},
      {kTransportPlaying | kTransportScrub, false, false, false, false, true, false},
      {kTransportShuttle, true, false, false, false, false, true},
  };
  const uint32_t saved = TransportClient_GetState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    TransportClient_SetState(c.state);
    EXPECT_EQ(c.stopped, bool(TransportClient_IsStopped()));
    EXPECT_EQ(c.midiOnlyPreview, bool(TransportClient_IsMIDIOnlyPreview()));
    EXPECT_EQ(c.forward, bool(TransportClient_IsFastForwarding()));
    EXPECT_EQ(c.rewind, bool(TransportClient_IsRewinding()));
    EXPECT_EQ(c.scrub, bool(TransportClient_IsScrubbing()));
    EXPECT_EQ(c.shuttle, bool(TransportClient_IsShuttling()));
  }
  TransportClient_SetState(saved);
}

using TransportControl = TransportFixture;

TEST_F(TransportControl, PauseLeavesTheCursorWherePlaybackStoodAndPlayGoesOnFromThere) {
  TransportClient_SetCursor(kSecond);
  ASSERT_EQ(S_OK, TransportClient_Pause(project_));  // stopped: plays from the cursor
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(5));
  ASSERT_EQ(S_OK, TransportClient_Pause(project_));
  ASSERT_TRUE(WaitStopped());
  const std::vector<BlockSeen> first = Blocks();
  EXPECT_EQ(Samples(kSecond), first.front().timeline);
  const int64_t stoppedAt = first.back().timeline + first.back().frames;
  EXPECT_EQ(Transport_SamplesToTime(stoppedAt), TransportClient_GetCursor());
  ClearSeen();
  ASSERT_EQ(S_OK, TransportClient_PlayFromCursor(project_, 1.0));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(2));
  EXPECT_EQ(stoppedAt, Blocks().front().timeline);
}

TEST_F(TransportControl, RateChangesTakeEffectOnTheNextBlock) {
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  for (double rate : {2.0, 0.5, 1.0}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(S_OK, TransportClient_SetRate(rate));
    EXPECT_EQ(rate, TransportClient_GetRate());
    ASSERT_TRUE(WaitBlocks(3));
    const std::vector<BlockSeen> blocks = Blocks();
    const BlockSeen& a = blocks[blocks.size() - 2];
    const BlockSeen& b = blocks.back();
    EXPECT_EQ(int64_t(rate * a.frames), b.timeline - a.timeline);
  }
}

TEST_F(TransportControl, ScrubMovesAtTheClampedScrubSpeedAndEndsWithTheCursorThere) {
  ASSERT_EQ(kTransportNotDone, TransportClient_SetScrubSpeed(project_, 0, 2.0));  // not scrubbing yet
  ASSERT_EQ(S_OK, TransportClient_Scrub(project_, nullptr, 2 * kSecond, QZTF_TIME));
  ASSERT_TRUE(WaitStarted());
  EXPECT_TRUE(TransportClient_GetState() & kTransportScrub);
  struct Case {
    uint32_t direction;
    double speed;
    int64_t perBlock;
  } cases[] = {{0, 2.0, 960}, {0, 100.0, 1920}, {0, -3.0, 48}, {1, 1.0, -480}, {0, 0.5, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_EQ(S_OK, TransportClient_SetScrubSpeed(project_, c.direction, c.speed));
    ASSERT_TRUE(WaitBlocks(3));
    const std::vector<BlockSeen> blocks = Blocks();
    EXPECT_EQ(c.perBlock, blocks.back().timeline - blocks[blocks.size() - 2].timeline);
  }
  ASSERT_EQ(S_OK, TransportClient_EndScrub(project_, 3 * kSecond));
  ASSERT_TRUE(WaitStopped());
  EXPECT_FALSE(TransportClient_GetState() & kTransportScrub);
  EXPECT_EQ(3 * kSecond, TransportClient_GetCursor());
}

TEST_F(TransportControl, FastForwardFromStillnessWindsAndTheSecondPressStops) {
  // Far from the start, so that the rewind below cannot reach time 0 (and
  // stop by itself) however many blocks a loaded machine lets pass.
  ASSERT_EQ(S_OK, TransportClient_FastForward(project_, 600 * kSecond, -1, -1, -1, QZTF_TIME, FALSE));
  ASSERT_TRUE(WaitStarted());
  EXPECT_EQ(kTransportFastForward | kTransportWindStopsAtEnd,
            TransportClient_GetState() & (kTransportFastForward | kTransportWindStopsAtEnd | kTransportRewind));
  ASSERT_TRUE(WaitBlocks(3));
  std::vector<BlockSeen> blocks = Blocks();
  EXPECT_EQ(4800, blocks.back().timeline - blocks[blocks.size() - 2].timeline);
  // Rewind over the wind turns it round.
  ASSERT_EQ(S_OK, TransportClient_Rewind(project_, 0, -1, -1, -1, QZTF_TIME, FALSE));
  EXPECT_TRUE(TransportClient_GetState() & kTransportRewind);
  ASSERT_TRUE(WaitBlocks(3));
  blocks = Blocks();
  EXPECT_EQ(-4800, blocks.back().timeline - blocks[blocks.size() - 2].timeline);
  ASSERT_EQ(S_OK, TransportClient_Rewind(project_, 0, -1, -1, -1, QZTF_TIME, FALSE));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(0u, TransportClient_GetState() & (kTransportFastForward | kTransportRewind | kTransportWindStopsAtEnd));
}

TEST_F(TransportControl, EngineEventsAnswerByTheirTable) {
  TransportClient_GetPlayContext()->project = nullptr;
  EXPECT_EQ(E_UNEXPECTED, TransportClient_EngineCallback(nullptr, 1, nullptr, nullptr, nullptr, 0));
  void* client = TransportClient_Get();
  struct Case {
    uint32_t code;
    HRESULT answer;
  } cases[] = {{3, S_OK},      {4, S_OK},          {16, S_OK},        {0x2500, S_OK},
               {0x8006, S_OK}, {0x4000, kTransportNoProject},         {0x99, E_NOTIMPL},
               {0, kTransportNoProject}};
  for (const Case& c : cases) {
    uint32_t status = 0;
    int64_t position = 0;
    EXPECT_EQ(c.answer, TransportClient_EngineCallback(nullptr, c.code, &status, client, &position, 0)) << c.code;
  }
  TransportClient_GetPlayContext()->project = project_;
  EXPECT_EQ(S_OK, TransportClient_EngineCallback(nullptr, 0x4000, nullptr, client, nullptr, 0));
  // A stop report with status 0 changes no state bits.
  TransportClient_SetState(kTransportPlaying | kTransportScrub);
  uint32_t status = 0;
  EXPECT_EQ(S_OK, TransportClient_EngineCallback(nullptr, QZTE_STOPPED, &status, client, nullptr, 0));
  EXPECT_EQ(kTransportPlaying | kTransportScrub, TransportClient_GetState());
  TransportClient_SetState(0);
  PumpPending();
}

// A start told on the engine's thread puts the play cursor at the start
// before the state says playing: the GUI's part of the start is a posted
// message, and a reader that sees the transport play before it has run (a
// wait for the cursor to pass a time) read the last play's stop position.
TEST_F(TransportControl, AStartToldOffTheGuiThreadPutsThePlayCursorAtTheStartWithTheState) {
  void* client = TransportClient_Get();
  // The last play stopped at three seconds.
  TransportClient_SetState(kTransportPlaying);
  uint32_t status = QZTS_PLAYBACK;
  int64_t position = 3 * kSecond;
  ASSERT_EQ(S_OK, TransportClient_EngineCallback(nullptr, QZTE_STOPPED, &status, client, &position, 0));
  ASSERT_EQ(3 * kSecond, TransportClient_GetPlayCursor());
  std::thread engine([&] {
    uint32_t started = QZTS_PLAYBACK;
    int64_t from = kSecond / 2;
    TransportClient_EngineCallback(nullptr, QZTE_STARTED, &started, client, &from, 0);
  });
  engine.join();
  // Nothing of the frame's messages has run yet.
  EXPECT_TRUE(Playing());
  EXPECT_EQ(kSecond / 2, TransportClient_GetPlayCursor());
  TransportClient_SetState(0);
  PumpPending();
}

TEST_F(TransportControl, StartsAreRefusedWhileRecordingAndWithoutAClient) {
  TransportClient_SetState(kTransportRecording);
  EXPECT_EQ(kTransportRefusedWhileRecording, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  EXPECT_EQ(kTransportRefusedWhileRecording, TransportClient_SetRate(2.0));
  TransportClient_SetState(0);
  TransportHost_Destroy();
  EXPECT_EQ(E_UNEXPECTED, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  EXPECT_EQ(E_UNEXPECTED, TransportClient_Stop(project_, 0, QZTF_TIME));
  EXPECT_EQ(1.0, TransportClient_GetRate());
  TransportSettings settings = TransportSettings_Default();
  settings.silentOutputOnly = TRUE;
  ASSERT_EQ(S_OK, TransportHost_Create(settings));
  // The kernel always gets these mixer flags.
  const uint32_t flags = Transport_GetMixerFlags();
  EXPECT_EQ(0x151800u, flags & 0x151900u);
}

}  // namespace

namespace {

constexpr int64_t kQuarter = 24576;  // ticks; half a second at 120 BPM

// Starts in ticks go through the project's tempo map and carry the count-in.
TEST_F(TransportControl, TickStartsAreConvertedOverTheTempoMapWithTheirCountIn) {
  const struct {
    const char* name;
    int64_t start;
    bool loopHolds;  // a start beyond the loop's end plays without the loop
  } cases[] = {{"start before the loop", 2 * kQuarter, true}, {"start beyond the loop's end", 8 * kQuarter, false}};
  QZPROJECT* savedCurrent = App_CurrentProject;
  App_CurrentProject = project_;
  const TransportCountInPrefs savedPrefs = g_transportCountInPrefs;
  g_transportCountInPrefs.metronomeFlags = kMetronomeCountInOn | kMetronomeCountInPlayback;
  g_transportCountInPrefs.countInBars = 1;
  ASSERT_EQ(S_OK, TempoMap_Init(&project_->tempoMap, 500000, 0, Meter_Make(4, 4)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSeen();
    // The loop from 2 s to 3 s in ticks.
    ASSERT_EQ(S_OK, TransportClient_Play(project_, c.start, -1, 4 * kQuarter, 2 * kQuarter, QZTF_TICKS, TRUE, 1.0,
                                         nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitBlocks(450));  // the 2 s count-in and 2.5 s of playback
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(2 * kSecond, TransportClient_Get()->countInTime) << "one bar of 4/4 at 120 BPM";
    const std::vector<BlockSeen> blocks = Blocks();
    ASSERT_FALSE(blocks.empty());
    // The clock plays the count-in bar first, from a bar before the start,
    // and moves the timeline only after it.
    const int64_t start = Samples(c.start / kQuarter * kSecond / 2), countIn = Samples(2 * kSecond);
    EXPECT_EQ(start - countIn, blocks.front().timeline);
    for (const BlockSeen& b : blocks) {
      int64_t t = start - countIn + b.stream;
      if (c.loopHolds && t >= Samples(3 * kSecond)) t = Samples(2 * kSecond) + (t - Samples(3 * kSecond)) % Samples(kSecond);
      ASSERT_EQ(t, b.timeline) << "stream " << b.stream;
    }
  }
  g_transportCountInPrefs = savedPrefs;
  App_CurrentProject = savedCurrent;
}

// The loop a start hands the clock is the loop the plug-ins' tempo host wraps at.
TEST_F(TransportControl, ThePlayedLoopReachesTheTempoHostAtTheProjectRate) {
  WAVEFORMATEX mix{};
  ASSERT_EQ(S_OK, Project_GetAudioFormats(project_, &mix, nullptr));
  const struct {
    const char* name;
    BOOL loop;
    int64_t loopStart, loopLength;
  } cases[] = {{"looping", TRUE, kSecond / 10, kSecond / 20}, {"loop off", FALSE, kSecond / 10, kSecond / 20}};
  for (const auto& c : cases) {
    FxTempo_SetLoopPoint(TRUE, 1, 1);
    ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, c.loopStart, c.loopLength, QZTF_TIME, c.loop, 1.0, nullptr))
        << c.name;
    ASSERT_TRUE(WaitStarted()) << c.name;
    int64_t start = -1, length = -1;
    EXPECT_EQ(c.loop, FxTempo_GetLoopPoint(&start, &length)) << c.name;
    if (c.loop) {
      EXPECT_EQ(int64_t(mix.nSamplesPerSec) / 10, start) << c.name;
      EXPECT_EQ(int64_t(mix.nSamplesPerSec) / 20, length) << c.name;
    }
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME)) << c.name;
    ASSERT_TRUE(WaitStopped()) << c.name;
  }
  FxTempo_SetLoopPoint(FALSE, 0, 0);
}

}  // namespace
