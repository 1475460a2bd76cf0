// Where a track is heard: its gain towards its output and each send by the
// plan's rules, how many destinations receive it (the 5.1 master's pairs each
// count), and that a track reaching none is never read while the mix of the
// others is the same as without it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/engine/mixing/trackrouting.h"

namespace {

// Checks the routing at two depths. The first test fills a plan and a track for each case, lets
// TrackRouting_Refresh work out the gains and compares them, and the count of destinations, with a
// table. The second renders a whole mix through a disk reader and looks at the samples and at the
// read counters of the fake streams. The reader is shared by the renders there, so the streams are
// purged from it before it is destroyed.
constexpr uint32_t kTrackRoutingRate = 48000;

// The braces fill the first three fields only, so preFader is set by name afterwards. The result
// serves both as an entry of a track's sends and as its outputSend.
MixPlanSend Send(int32_t bus, float gain, bool preFader) {
  MixPlanSend s = {bus, gain, 0.0f};
  s.preFader = preFader;
  return s;
}

TEST(TrackRoutingTest, EachDestinationTakesTheGainItsRuleGives) {
  const struct {
    const char* name;
    std::function<void(MixPlan&, MixPlanTrack&)> build;
    // Handed to TrackRouting_Refresh as an argument; no case sets the mute of the track itself.
    bool muted;
    float output;
    std::vector<float> sends;
    int32_t audible;
  } cases[] = {
      {"on the master at its volume", [](MixPlan&, MixPlanTrack& t) { t.volume = 0.5f; }, false, 0.5f, {}, 1},
      {"at volume 0 nothing is heard", [](MixPlan&, MixPlanTrack& t) { t.volume = 0.0f; }, false, 0.0f, {}, 0},
      {"muted on the master", [](MixPlan&, MixPlanTrack&) {}, true, 0.0f, {}, 0},
      {"on a 5.1 master each pair counts", [](MixPlan& p, MixPlanTrack&) { p.surround = true; }, false, 1.0f, {}, 3},
      {"into a bus through a post-fader entry: volume times level",
       [](MixPlan&, MixPlanTrack& t) { t.volume = 0.5f, t.output = 0, t.outputSend = Send(0, 0.5f, false); }, false,
       0.25f, {}, 1},
      {"into a bus through a pre-fader entry: volume plus level",
       [](MixPlan&, MixPlanTrack& t) { t.volume = 0.5f, t.output = 0, t.outputSend = Send(0, 0.25f, true); }, false,
       0.75f, {}, 1},
      {"muted, a pre-fader entry still plays its level",
       [](MixPlan&, MixPlanTrack& t) { t.output = 0, t.outputSend = Send(0, 0.25f, true); }, true, 0.25f, {}, 1},
      {"muted, a post-fader entry is silent",
       [](MixPlan&, MixPlanTrack& t) { t.output = 0, t.outputSend = Send(0, 0.25f, false); }, true, 0.0f, {}, 0},
      {"a bus on a 5.1 master is one destination", [](MixPlan& p, MixPlanTrack& t) { p.surround = true, t.output = 0; },
       false, 1.0f, {}, 1},
      {"sends before and after the fader",
       [](MixPlan&, MixPlanTrack& t) {
         // The output gives 0.5, the pre-fader send keeps its 0.5, and the post-fader one becomes
         // 0.5 * 0.5 = 0.25. Output plus two sends makes three destinations.
         t.volume = 0.5f, t.sends = {Send(0, 0.5f, true), Send(1, 0.5f, false)};
       },
       false, 0.5f, {0.5f, 0.25f}, 3},
      {"at volume 0 only the pre-fader send is heard",
       [](MixPlan&, MixPlanTrack& t) {
         // Volume 0 takes the output and the post-fader send to 0, which leaves one destination
         // with a gain above zero.
         t.volume = 0.0f, t.sends = {Send(0, 0.5f, true), Send(1, 0.5f, false)};
       },
       false, 0.0f, {0.5f, 0.0f}, 1},
      {"muted, the pre-fader send keeps sounding",
       [](MixPlan&, MixPlanTrack& t) { t.sends = {Send(0, 0.5f, true), Send(1, 0.5f, false)}; }, true, 0.0f,
       {0.5f, 0.0f}, 1},
      {"unless pre-fader sends listen to mute",
       [](MixPlan& p, MixPlanTrack& t) {
         // The flag makes the mute reach the pre-fader send too, so both gains are 0 and the count
         // drops to 0.
         p.preFaderSendsListenToMute = true, t.sends = {Send(0, 0.5f, true), Send(1, 0.5f, false)};
       },
       true, 0.0f, {0.0f, 0.0f}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Plan and track are built anew for each case, so a flag such as surround cannot leak into the
    // next one.
    MixPlan plan;
    plan.format = MixPlan_Format(kTrackRoutingRate);
    MixPlanTrack track = MixPlanTrack_Default();
    c.build(plan, track);
    TrackRouting routing;
    TrackRouting_Refresh(plan, track, c.muted, &routing);
    EXPECT_FLOAT_EQ(c.output, routing.output);
    // Comparing the vectors also checks their length: a track without sends must give an empty
    // list. Exact equality works because 0.5 and 0.25 have exact float values.
    EXPECT_EQ(c.sends, routing.sends);
    EXPECT_EQ(c.audible, TrackRouting_CountAudible(routing));
  }
}

TEST(TrackRoutingTest, ATrackHeardNowhereIsNeverReadAndTheMixIsTheOthers) {
  constexpr int64_t kFrames = 6000;
  DiskReaderSettings settings;
  settings.bufferBytes = 16384;
  settings.poolMinBytes = 16384 * 64;
  DiskReader* reader = nullptr;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  // Two streams of the same shape, one for each track, so that the read counters tell which track
  // was rendered.
  FakeAudioStream heard{kFrames, kTrackRoutingRate, 2}, silent{kFrames, kTrackRoutingRate, 2};
  MixPlan plan;
  plan.format = MixPlan_Format(kTrackRoutingRate);
  // Gives the send of the second track a bus 0 to point at, so it is the gain and not a lacking
  // bus that keeps it silent.
  plan.buses.push_back(MixPlanBus_Default());
  MixPlanTrack one = MixPlanTrack_Default();
  // Under this law a centred track passes its channels unscaled, so the expected sample is just
  // 0.5 times the source.
  one.panLaw = PANLAW_ADD_CHANNELS;
  one.volume = 0.5f;
  one.events.push_back(MixPlanEvent_Make(&heard, 0, kFrames));
  // At volume 0 with only a post-fader send: its gain is 0 everywhere.
  MixPlanTrack nowhere = one;
  nowhere.volume = 0.0f;
  nowhere.sends = {Send(0, 1.0f, false)};
  // The copy also took over the event on the heard stream; replacing the list keeps this track
  // from reading that one.
  nowhere.events = {MixPlanEvent_Make(&silent, 0, kFrames)};
  plan.tracks = {one, nowhere};
  for (int32_t workers : {1, 4}) {
    const std::vector<float> out = MixRender_Master(plan, reader, workers, kFrames);
    for (int64_t n = 0; n < kFrames; ++n)
      for (int c = 0; c < 2; ++c)
        ASSERT_FLOAT_EQ(float(0.5 * FakeSample(n, c) / 32768.0), out[size_t(2 * n + c)]) << n << " " << workers;
  }
  // Guards the next check: a count of 0 means something only if the counter does rise for a track
  // that is heard.
  EXPECT_GT(heard.reads.load(), 0);
  EXPECT_EQ(0, silent.reads.load()) << "the track heard nowhere is not rendered";
  DiskReader_Purge(reader, &heard);
  DiskReader_Purge(reader, &silent);
  DiskReader_Destroy(&reader);
}

}  // namespace
