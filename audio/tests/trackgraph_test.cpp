// The tracks' effect graphs around playback and the holds on a track: a start
// prepares and starts every track's graph with the block time of the output
// (or of a render), a stop halts and un-prepares them (also those of deleted
// tracks kept for undo); a hold waits for the mixer to leave the track, stops
// its graph and silences it in the mix until the last release starts it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "audio/audioengine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/enginemixer.h"
#include "audio/engine/graph/converterchain.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/engine/graph/trackenginestream.h"
#include "audio/engine/graph/trackgraph.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "model/edit/trackremoval.h"
#include "model/mixer/trackfx.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr uint32_t kRate = 48000;

// The fixture supplies a model project and the mix format, and it owns what the tests hang on
// their tracks by hand: engine streams and reader converters. Tests drive the graphs through
// TrackGraph_PrepareAll and TrackHold_Change, then read the result from the graph object and from
// the fields of the track's engine stream.
class TrackGraphTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // A copy of the whole preferences, because they are global and a test changes
    // trackGraphSwitchOff; TearDown puts it back so that later tests do not inherit the change.
    savedEngine_ = g_enginePrefs;
    format = MixPlan_Format(kRate);
  }
  void TearDown() override {
    // The engine's session ends first: the reset un-prepares the graphs, which must happen while
    // the engine streams below still exist.
    EngineMixdown_Reset();
    for (QZTRACK* t : tracks_) {
      TrackEngineStream_Destroy(t->audio.engineStream);
      t->audio.engineStream = nullptr;
      // The loop variable is a reference to the pointer, so the null is written into the track's
      // own slot and the model's teardown finds no deleted converter there. Empty slots pass
      // through harmlessly, since deleting null does nothing.
      for (CQzReaderDataConverter*& c : t->converters) {
        delete c;
        c = nullptr;
      }
    }
    ModelTest::TearDown();
    g_enginePrefs = savedEngine_;
  }
  // An audio track with its engine stream and, when asked, an effect graph.
  QZTRACK* NewTrack(int type) {
    // This track gets no engine stream and is not entered in tracks_, so TearDown does nothing for
    // it. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns
    // a value; on failure the caller may get null.
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, nullptr, FALSE)));
    return track;
  }
  QZTRACK* AudioTrack(bool withGraph) {
    QZTRACK* track = NewTrack(QZTRACK_AUDIO);
    if (!track) return nullptr;
    EXPECT_EQ(S_OK, TrackEngineStream_Create(track, &track->audio.engineStream));
    // Registered here so that TearDown destroys the engine stream, even if the test removes the
    // track from the project later.
    tracks_.push_back(track);
    if (withGraph) {
      CQzAudioGraph* graph = Track_GetAudioFxChain(track);  // made on first use
      EXPECT_NE(nullptr, graph);
      // The getter hands out a reference that has to be given back. The track keeps its own, which
      // is why the next line still finds the graph.
      if (graph) graph->Release();
      EXPECT_NE(nullptr, Track_GetFxChainObject(track));
    }
    return track;
  }
  // The pointer is borrowed: callers do not release it, and they use it only on tracks made with a
  // graph.
  static CQzMixerTrackGraph* Graph(QZTRACK* track) { return Track_GetFxChainObject(track); }
  static DWORD SwitchOf(QZTRACK* track) {
    CQzMixerTrackProcessor* processor = nullptr;
    // The failure value is neither 0 nor 1, the two values the cases expect, so a missing
    // processor shows up as a failed comparison.
    if (FAILED(Graph(track)->GetProcessor(&processor))) return DWORD(-1);
    const DWORD value = processor->GetSwitch();
    processor->Release();
    return value;
  }

  WAVEFORMATEX format{};
  std::vector<QZTRACK*> tracks_;

 private:
  AppEnginePrefs savedEngine_;
};

TEST_F(TrackGraphTest, AStartPreparesEveryGraphWithTheBlockTimeAndAStopUndoesIt) {
  const struct {
    const char* name;
    bool render;
    // Times are in units of 100 ns, so 1000000 is 100 ms. Over 4 buffers that gives a block time
    // of 250000, or 25 ms; over 2 buffers, 600000 gives 300000.
    int64_t latency;
    int32_t buffers;
    int32_t switchOff;  // metric 10681
    int64_t blockTime;
    DWORD processorSwitch;
  } cases[] = {
      {"playback: the latency over the buffers", false, 1000000, 4, 0, 250000, 1},
      {"no buffers: the whole latency", false, 1000000, 0, 0, 1000000, 1},
      {"a render to a file: 20 ms whatever the device", true, 1000000, 4, 0, 200000, 1},
      {"the unnamed preference switches the processor off", false, 600000, 2, 1, 300000, 0},
  };
  QZTRACK* withGraph = AudioTrack(true);
  QZTRACK* plain = AudioTrack(false);
  ASSERT_TRUE(withGraph && plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_enginePrefs.trackGraphSwitchOff = c.switchOff;
    TrackGraphTiming timing;
    timing.renderToFile = c.render;
    timing.latency = c.latency;
    timing.bufferCount = c.buffers;
    // Any value but zero would do. It is set again for each case, so the zeros expected below
    // prove that this start rewound both tracks.
    withGraph->audio.engineStream->playPosition = plain->audio.engineStream->playPosition = 77;
    ASSERT_EQ(S_OK, TrackGraph_PrepareAll(project, &format, timing, true));
    EXPECT_TRUE(Graph(withGraph)->IsPrepared());
    EXPECT_TRUE(Graph(withGraph)->IsStarted());
    EXPECT_EQ(c.blockTime, Graph(withGraph)->GetBlockTime());
    EXPECT_EQ(c.processorSwitch, SwitchOf(withGraph));
    EXPECT_EQ(1, withGraph->audio.engineStream->graphActive);
    EXPECT_EQ(1, plain->audio.engineStream->graphActive) << "a track without a graph plays too";
    EXPECT_EQ(0, withGraph->audio.engineStream->playPosition);
    EXPECT_EQ(0, plain->audio.engineStream->playPosition);
    EXPECT_EQ(QZMIXERGRAPH_STATE_RUNNING, withGraph->audio.engineStream->graphStateFlags)
        << "the graph told its state (no plug-in in it)";
    // A stop needs no format, so null is accepted here, while a start with null is refused with
    // E_POINTER.
    ASSERT_EQ(S_OK, TrackGraph_PrepareAll(project, nullptr, timing, false));
    EXPECT_FALSE(Graph(withGraph)->IsPrepared());
    EXPECT_FALSE(Graph(withGraph)->IsStarted());
    EXPECT_EQ(0, withGraph->audio.engineStream->graphActive);
    EXPECT_EQ(0, plain->audio.engineStream->graphActive);
    EXPECT_EQ(0u, withGraph->audio.engineStream->graphStateFlags);
  }
  // With latency and buffer count both zero a render still gets its fixed 20 ms, as neither value
  // enters into it.
  EXPECT_EQ(200000, TrackGraph_BlockTime({true, 0, 0}));
}

TEST_F(TrackGraphTest, AGraphThatFailsToPrepareIsUnpreparedAndTheTracksAfterItWait) {
  QZTRACK* first = AudioTrack(true);
  QZTRACK* second = AudioTrack(true);
  ASSERT_TRUE(first && second);
  // Zero channels make the first graph's prepare fail. The format is broken in a copy so that the
  // fixture's own stays usable for the calls after it.
  WAVEFORMATEX broken = format;
  broken.nChannels = 0;
  EXPECT_EQ(E_INVALIDARG, TrackGraph_PrepareAll(project, &broken, TrackGraphTiming_Playback(), true));
  EXPECT_FALSE(Graph(first)->IsPrepared());
  EXPECT_FALSE(Graph(second)->IsPrepared());
  EXPECT_EQ(0, second->audio.engineStream->graphActive) << "the track after the failure is not reached";
  EXPECT_EQ(E_POINTER, TrackGraph_PrepareAll(project, nullptr, TrackGraphTiming_Playback(), true));
  // A video track is passed over with S_FALSE. That is a success code, so a test with FAILED would
  // not tell it from a prepared track.
  EXPECT_EQ(S_FALSE, TrackGraph_Prepare(project, NewTrack(QZTRACK_VIDEO), &format, {}, true));
}

TEST_F(TrackGraphTest, StoppingPlaybackStopsTheGraphsOfDeletedTracksKeptForUndo) {
  QZTRACK* kept = AudioTrack(true);
  ASSERT_NE(nullptr, kept);
  ASSERT_EQ(S_OK, TrackGraph_PrepareAll(project, &format, TrackGraphTiming_Playback(), true));
  ASSERT_TRUE(Graph(kept)->IsStarted());
  // The removed track stays alive for undo, so the pointer remains usable, and its graph was
  // running at the time. The stop that follows is given only the project and must still find it.
  ASSERT_EQ(S_OK, Project_RemoveTrack(project, kept, 0));
  ASSERT_EQ(S_OK, TrackGraph_PrepareAll(project, nullptr, TrackGraphTiming_Playback(), false));
  EXPECT_FALSE(Graph(kept)->IsPrepared());
  EXPECT_EQ(0, kept->audio.engineStream->graphActive);
}

TEST_F(TrackGraphTest, TheResetsClearMetersReadersAndPlayPositionsOfTracksNotHeld) {
  QZTRACK* metered = AudioTrack(false);
  QZTRACK* unwatched = AudioTrack(false);
  QZTRACK* held = AudioTrack(false);
  ASSERT_TRUE(metered && unwatched && held);
  // Every track starts with the same dirty state, so a difference after the resets can come only
  // from its meter clients or its hold.
  for (QZTRACK* t : {metered, unwatched, held}) {
    t->audio.engineStream->hasReading = 1;
    t->audio.engineStream->peaks[0] = 0.5f;
    t->audio.engineStream->playPosition = 99;
    t->converters[0] = new ConverterChain(nullptr);
  }
  metered->audio.meterClients[1] = 1;
  // The held track has a meter client too, so its untouched reading is explained by the hold and
  // not by the lack of a client.
  held->audio.meterClients[0] = 1;
  ASSERT_EQ(1, TrackHold_Change(held, 1));
  TrackMeters_Reset(project);
  TrackReaders_Reset(project);
  TrackRender_ResetState(project);
  EXPECT_EQ(0, metered->audio.engineStream->hasReading);
  EXPECT_EQ(0.0f, metered->audio.engineStream->peaks[0]);
  EXPECT_EQ(1, unwatched->audio.engineStream->hasReading) << "nobody reads its meter";
  EXPECT_EQ(1, held->audio.engineStream->hasReading) << "a held track is left alone";
  EXPECT_EQ(0, metered->audio.engineStream->playPosition);
  EXPECT_EQ(99, held->audio.engineStream->playPosition);
  // Unlike the meters and the play position, the readers are flushed even on the held track and on
  // the one without a meter client.
  for (QZTRACK* t : {metered, unwatched, held}) EXPECT_EQ(1, t->converters[0]->Flushes()) << "every reader";
  TrackReaders_ResetOne(metered);
  EXPECT_EQ(2, metered->converters[0]->Flushes());
  EXPECT_EQ(0, TrackHold_Change(held, 0));
}

TEST_F(TrackGraphTest, NestedHoldsStopTheGraphOnceAndTheLastReleaseStartsItAgain) {
  QZTRACK* track = AudioTrack(true);
  ASSERT_NE(nullptr, track);
  // The count must stay at zero. If it sank to -1, the next hold would only bring it back to 0 and
  // not count as the first.
  EXPECT_EQ(0, TrackHold_Change(track, 0)) << "releasing a track that is not held";
  EXPECT_EQ(0, track->engineHoldCount);
  ASSERT_EQ(S_OK, TrackGraph_PrepareAll(project, &format, TrackGraphTiming_Playback(), true));
  // The return value is the number of holds left after the change: 1, 2, 1 and 0 over the calls
  // below. Only the steps from 0 to 1 and from 1 to 0 touch the graph.
  EXPECT_EQ(1, TrackHold_Change(track, 1));
  EXPECT_FALSE(Graph(track)->IsStarted());
  EXPECT_EQ(1, track->audio.engineStream->graphPausedByHold);
  EXPECT_EQ(0, track->audio.engineStream->graphActive);
  EXPECT_EQ(2, TrackHold_Change(track, 1));
  EXPECT_EQ(1, TrackHold_Change(track, 0));
  EXPECT_FALSE(Graph(track)->IsStarted()) << "only the last release starts it";
  EXPECT_EQ(0, TrackHold_Change(track, 0));
  EXPECT_TRUE(Graph(track)->IsStarted());
  EXPECT_EQ(1, track->audio.engineStream->graphActive);
  EXPECT_EQ(0, track->audio.engineStream->graphPausedByHold);
  EXPECT_EQ(TrackGraph_BlockTime(TrackGraphTiming_Playback()), Graph(track)->GetBlockTime())
      << "with the format and timing of the start";
  // A start skips a held track and leaves it as it is.
  TrackGraph_PrepareAll(project, nullptr, TrackGraphTiming_Playback(), false);
  EXPECT_EQ(1, TrackHold_Change(track, 1));
  // Skipping the held track is no failure, so the start as a whole still answers S_OK.
  EXPECT_EQ(S_OK, TrackGraph_PrepareAll(project, &format, TrackGraphTiming_Playback(), true));
  EXPECT_FALSE(Graph(track)->IsPrepared());
  EXPECT_EQ(0, TrackHold_Change(track, 0));
}

TEST_F(TrackGraphTest, TheFirstHoldWaitsUntilNoEnginePassWorksOnThePlayingTrack) {
  QZTRACK* playing = AudioTrack(true);
  QZTRACK* idle = AudioTrack(false);
  ASSERT_TRUE(playing && idle);
  {
    // Without an active graph the hold does not wait for the pass.
    TrackIdleGuard busy(idle);
    // The guard is held by this same thread, so a hold that waited for the track to become idle
    // would never return here.
    EXPECT_EQ(1, TrackHold_Change(idle, 1));
    EXPECT_EQ(0, TrackHold_Change(idle, 0));
  }
  ASSERT_EQ(S_OK, TrackGraph_PrepareAll(project, &format, TrackGraphTiming_Playback(), true));
  // passStarted is set once the guard is taken, so the hold cannot slip in ahead of the pass.
  // passEnded is set before the guard is let go at the end of the lambda, so a hold that truly
  // waited must find it true.
  std::atomic<bool> passEnded{false}, passStarted{false};
  std::thread pass([&] {
    TrackIdleGuard busy(playing);
    passStarted = true;
    // Long enough for the hold to arrive while the pass is still at work; one that did not wait
    // would return during this sleep and see passEnded false.
    Sleep(50);
    passEnded = true;
  });
  while (!passStarted) Sleep(1);
  EXPECT_EQ(1, TrackHold_Change(playing, 1));
  EXPECT_TRUE(passEnded) << "the hold returned while a pass worked on the track";
  EXPECT_FALSE(Graph(playing)->IsStarted());
  pass.join();
  EXPECT_EQ(0, TrackHold_Change(playing, 0));
}

// Frames of a track's events that name their frame: a held track falls silent
// in the mix, the others play on, with one worker and with several.
TEST_F(TrackGraphTest, AHeldTrackIsSilentInTheMixAndTheOthersPlayOn) {
  QZTRACK* held = AudioTrack(false);
  QZTRACK* other = AudioTrack(false);
  ASSERT_TRUE(held && other);
  // Three full chunks and a partial one, so that several workers have chunks to share and the
  // shorter tail is covered as well.
  constexpr int64_t kFrames = 3 * STREAMWORKERS_CHUNK + 100;
  FakeAudioStream stream(kFrames, kRate, 2);
  DiskReader* reader = nullptr;
  DiskReaderSettings settings;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  auto mix = [&](bool withHeld, bool withOther, int32_t workers) {
    MixPlan plan;
    plan.format = format;
    // Both tracks are in every plan, and only their events come and go, so the mixes compared
    // differ in nothing but what is played.
    for (QZTRACK* owner : {held, other}) {
      MixPlanTrack t = MixPlanTrack_Default();
      t.owner = owner;
      // The two tracks are panned to opposite ends, so sound from the held one would not simply
      // look like a louder version of the other.
      t.pan = owner == held ? -1.0f : 1.0f;
      if ((owner == held && withHeld) || (owner == other && withOther))
        t.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
      plan.tracks.push_back(t);
    }
    return MixRender_Master(plan, reader, workers, kFrames);
  };
  // The reference is rendered before the hold, from a plan in which the held track has no events.
  // The samples are then compared for exact equality, as a silenced track must add nothing at all.
  const std::vector<float> otherAlone = mix(false, true, 1);
  ASSERT_EQ(1, TrackHold_Change(held, 1));
  for (int32_t workers : {1, 4}) {
    SCOPED_TRACE(workers);
    const std::vector<float> mixed = mix(true, true, workers);
    for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(otherAlone[i], mixed[i]) << "sample " << i;
  }
  EXPECT_EQ(0, TrackHold_Change(held, 0));
  EXPECT_NE(otherAlone, mix(true, true, 1)) << "released, it plays again";
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
}

// The engine's playback session prepares the graphs when it starts and stops
// them when playback ends.
TEST_F(TrackGraphTest, PlaybackThroughTheEngineStartsAndStopsTheGraphs) {
  QZTRACK* track = AudioTrack(true);
  ASSERT_NE(nullptr, track);
  std::vector<float> block(2 * 512);
  // No explicit start is needed: rendering the first live block opens the session, and that
  // prepares the graphs.
  ASSERT_EQ(S_OK, EngineMixdown_RenderLive(project, 0, block.data(), 512, 2));
  EXPECT_TRUE(Graph(track)->IsStarted());
  EXPECT_EQ(TrackGraph_BlockTime(TrackGraphTiming_Playback()), Graph(track)->GetBlockTime());
  EngineMixdown_Reset();
  EXPECT_FALSE(Graph(track)->IsPrepared());
  EXPECT_EQ(0, track->audio.engineStream->graphActive);
  // A render to a file prepares them with the render's block time.
  ASSERT_EQ(S_OK, EngineMixdown_Callbacks()->render(nullptr, project, 0, 0, block.data(), 512, 2));
  // The graph was last prepared for playback, so this shows that the render prepared it anew with
  // its own timing.
  EXPECT_EQ(TRACKGRAPH_RENDER_BLOCK_TIME, Graph(track)->GetBlockTime());
  EngineMixdown_Callbacks()->finished(project);
  EXPECT_FALSE(Graph(track)->IsPrepared());
}

}  // namespace
