// A track's mute envelope: where it holds 0 the track plays as a muted track
// (silent on its output and its post-fader sends, heard through its
// pre-fader sends and a pre-fader entry of its output bus unless pre-fader
// sends listen to mute), elsewhere as it is; runs start and end on the frame
// of each point, across chunks, on a stereo and on a 5.1 master; checked
// sample by sample against the gains worked out here, with one and eight
// workers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"

namespace {

constexpr uint32_t kTrackMuteRate = 48000;
constexpr int64_t kTrackMuteSecond = 10000000;
constexpr int64_t kTrackMuteFrames = 9000;  // several chunks
constexpr int32_t kTrackMuteBlock = 1000;
// The mute envelope: plays, is muted from frame 3,001 to 6,499, then plays
// again from 6,500 (a run ending inside the third chunk and one inside the fourth).
constexpr int64_t kMutedFrom = 3001, kMutedTo = 6500;

double TrackMuteSource(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0; }
bool Muted(int64_t n) { return n >= kMutedFrom && n < kMutedTo; }

tQZENVELOPE_PT Point(int64_t frame, float value) {
  tQZENVELOPE_PT p = {};
  p.time = frame * kTrackMuteSecond / kTrackMuteRate;
  p.value = value;
  p.curve = 0;  // a hold
  return p;
}

struct Destination {
  int32_t id;  // MIXPLAN_MASTER or a bus
  std::function<double(int64_t, int)> expect;
};

class TrackMuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    const tQZENVELOPE_PT points[] = {Point(0, 1.0f), Point(kMutedFrom, 0.0f), Point(kMutedTo, 1.0f)};
    ASSERT_EQ(S_OK, Envelope_Create(&mute, 0.0f, 1.0f, 1.0f, kEnvMute, 3, points));
  }
  void TearDown() override {
    DiskReader_Purge(reader, &stream);
    Envelope_Destroy(mute);
    DiskReader_Destroy(&reader);
  }
  // A track at half volume, centred by the add-channels law (unity on both
  // sides), on the master; buses at volume 0 into the master, so that the
  // master hears the track's output alone and each bus shows what it was fed.
  MixPlan BasePlan() {
    MixPlan plan;
    plan.format = MixPlan_Format(kTrackMuteRate);
    for (int32_t b = 0; b < 2; ++b) {
      plan.buses.push_back(MixPlanBus_Default());
      plan.buses.back().volume = plan.buses.back().rightVolume = 0.0f;
    }
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.volume = 0.5f;
    t.muteEnvelope = mute;
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kTrackMuteFrames));
    plan.tracks.push_back(t);
    return plan;
  }
  // Each destination's frames, every block rendered for all of them in turn.
  std::vector<std::vector<float>> Mix(const MixPlan& plan, const std::vector<Destination>& destinations,
                                      int32_t workers, int32_t channels = 2) {
    std::vector<std::vector<float>> out(destinations.size(), std::vector<float>(size_t(channels * kTrackMuteFrames), -9.0f));
    EngineMixer* mixer = nullptr;
    HRESULT hr = EngineMixer::Create(&plan, reader, workers, &mixer);
    EXPECT_EQ(S_OK, hr);
    for (int64_t at = 0; SUCCEEDED(hr) && at < kTrackMuteFrames; at += kTrackMuteBlock)
      for (size_t d = 0; SUCCEEDED(hr) && d < destinations.size(); ++d)
        hr = mixer->Render(destinations[d].id, at, out[d].data() + channels * at, kTrackMuteBlock, channels);
    EXPECT_EQ(S_OK, hr);
    delete mixer;
    return out;
  }
  void Check(const char* name, const MixPlan& plan, const std::vector<Destination>& destinations) {
    const auto one = Mix(plan, destinations, 1);
    for (size_t d = 0; d < destinations.size(); ++d)
      for (int64_t n = 0; n < kTrackMuteFrames; ++n)
        for (int c = 0; c < 2; ++c)
          ASSERT_NEAR(destinations[d].expect(n, c), one[d][size_t(2 * n + c)], 1e-6)
              << name << ", destination " << destinations[d].id << ", frame " << n << " channel " << c;
    const auto eight = Mix(plan, destinations, 8);
    for (size_t d = 0; d < destinations.size(); ++d)
      EXPECT_EQ(0, std::memcmp(one[d].data(), eight[d].data(), one[d].size() * sizeof(float)))
          << name << ", destination " << destinations[d].id << ": one and eight workers";
  }

  FakeAudioStream stream{kTrackMuteFrames, kTrackMuteRate, 2};
  DiskReader* reader = nullptr;
  Envelope* mute = nullptr;
};

TEST_F(TrackMuteTest, AMutedRunSilencesTheOutputAndPostFaderSendsButNotThePreFaderOnes) {
  MixPlan plan = BasePlan();
  MixPlanSend pre = {0, 0.25f, 0.0f};
  pre.preFader = true;
  MixPlanSend post = {1, 0.75f, 0.0f};
  plan.tracks[0].sends = {pre, post};
  const auto output = [](int64_t n, int c) { return Muted(n) ? 0.0 : 0.5 * TrackMuteSource(n, c); };
  const auto preFader = [](int64_t n, int c) { return 0.25 * TrackMuteSource(n, c); };
  const auto postFader = [](int64_t n, int c) { return Muted(n) ? 0.0 : 0.5 * 0.75 * TrackMuteSource(n, c); };
  Check("sends", plan, {{MIXPLAN_MASTER, output}, {0, preFader}, {1, postFader}});

  plan.preFaderSendsListenToMute = true;
  const auto preListening = [](int64_t n, int c) { return Muted(n) ? 0.0 : 0.25 * TrackMuteSource(n, c); };
  Check("pre-fader sends listening to mute", plan, {{MIXPLAN_MASTER, output}, {0, preListening}, {1, postFader}});

  // Without a point the envelope never mutes.
  plan = BasePlan();
  Envelope* empty = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&empty, 0.0f, 1.0f, 1.0f, kEnvMute, 0, nullptr));
  plan.tracks[0].muteEnvelope = empty;
  Check("an envelope without points", plan, {{MIXPLAN_MASTER, [](int64_t n, int c) { return 0.5 * TrackMuteSource(n, c); }}});
  Envelope_Destroy(empty);
}

TEST_F(TrackMuteTest, APreFaderEntryOfTheOutputBusPlaysItsLevelAloneWhileMuted) {
  MixPlan plan = BasePlan();
  plan.tracks[0].output = 0;
  plan.tracks[0].outputSend = {0, 0.25f, 0.0f};
  plan.tracks[0].outputSend.preFader = true;
  Check("pre-fader entry", plan,
        {{0, [](int64_t n, int c) { return (Muted(n) ? 0.25 : 0.5 + 0.25) * TrackMuteSource(n, c); }},
         {MIXPLAN_MASTER, [](int64_t, int) { return 0.0; }}});
  plan.tracks[0].outputSend.preFader = false;
  Check("post-fader entry", plan,
        {{0, [](int64_t n, int c) { return Muted(n) ? 0.0 : 0.5 * 0.25 * TrackMuteSource(n, c); }}});
}

TEST_F(TrackMuteTest, OnASurroundMasterAMutedRunIsSilentOnEverySpeaker) {
  MixPlan plan = BasePlan();
  plan.surround = true;
  plan.tracks[0].panLaw = PANLAW_CONSTANT_POWER;
  plan.tracks[0].pan = -0.25f;
  plan.tracks[0].panY = 0.5f;
  plan.tracks[0].centre = 0.5f;
  constexpr int32_t kSix = 6;
  const auto one = Mix(plan, {{MIXPLAN_MASTER, nullptr}}, 1, kSix)[0];
  for (int64_t n = 0; n < kTrackMuteFrames; ++n) {
    double six[kSix] = {};
    if (!Muted(n)) MixRender_PanSix({0.5f, 0.5f, -0.25f, 0.5f, 0.5f, 0.0f, 0x37}, 1, TrackMuteSource(n, 0), TrackMuteSource(n, 1), six);
    for (int c = 0; c < kSix; ++c) ASSERT_NEAR(six[c], one[size_t(kSix * n + c)], 1e-6) << "frame " << n << " channel " << c;
  }
  const auto eight = Mix(plan, {{MIXPLAN_MASTER, nullptr}}, 8, kSix)[0];
  EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float))) << "one and eight workers";
}

}  // namespace
