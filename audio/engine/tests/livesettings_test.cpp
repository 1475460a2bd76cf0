// A play takes new mix settings while it runs: a change handed over between
// two blocks is heard from the next chunk on, ramped in over its first
// frames, and is the mix the new settings make from there (compared with
// mixes made with the old and the new settings throughout); settings of
// another shape leave the mix as it was and ask for it to be made again; a
// reader handing settings over from its own thread while the mix runs on
// several workers never makes a sample that neither settings make.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/mixramp.h"
#include "audio/engine/mixing/mixsettings.h"
#include "audio/engine/mixing/mixsettingsexchange.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kLiveSettingsRate = 48000;
constexpr int64_t kMediaFrames = 2 * kLiveSettingsRate;
constexpr int32_t kLiveSettingsBlock = 480;
constexpr int32_t kBlocks = 40;
constexpr int32_t kChangeBlock = 9;  // the settings are handed over before this block
constexpr uint64_t kSession = 7;

int16_t LiveSettingsTone(int64_t frame, int channel) {
  return int16_t(9000.0 * std::sin(0.01 * double(frame) + channel) + 3000.0 * channel);
}

MixSettings* SettingsOf(const MixPlan& plan, uint64_t session) {
  auto* settings = new MixSettings;
  settings->session = session;
  EXPECT_EQ(S_OK, MixSettings_CopyPlan(plan, &settings->plan));
  EXPECT_EQ(S_OK, MixSettings_Hearing(settings->plan, &settings->hearing));
  return settings;
}

class LiveSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    a_.sample = b_.sample = &LiveSettingsTone;
    DiskReaderSettings settings;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader_));
  }
  void TearDown() override { DiskReader_Destroy(&reader_); }

  // Two tracks on the master and a bus, played live.
  MixPlan Plan() {
    MixPlan plan;
    plan.format = MixPlan_Format(kLiveSettingsRate);
    plan.live = true;
    plan.tracks = {MixPlanTrack_Default(), MixPlanTrack_Default()};
    plan.tracks[0].events = {MixPlanEvent_Make(&a_, 0, kMediaFrames)};
    plan.tracks[1].events = {MixPlanEvent_Make(&b_, 300, kMediaFrames - 300)};
    plan.tracks[1].volume = 0.5f;
    plan.buses = {MixPlanBus_Default()};
    return plan;
  }

  // The blocks of a play from frame 0, one worker; `between(block)` runs
  // before each block. The read-ahead has the media of each next chunk
  // before it is mixed, so no chunk is left out.
  std::vector<float> Play(const MixPlan& plan, const std::function<void(EngineMixer*, int32_t)>& between) {
    std::vector<float> out(size_t(2) * kLiveSettingsBlock * kBlocks);
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader_, 1, &mixer));
    if (!mixer) return out;
    for (int32_t n = 0; n < kBlocks; ++n) {
      if (between) between(mixer, n);
      EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, int64_t(n) * kLiveSettingsBlock, out.data() + size_t(2) * kLiveSettingsBlock * n,
                                    kLiveSettingsBlock, 2));
      mixer->GetPreroll()->Sync();
    }
    reshaped_ = mixer->Reshaped();
    delete mixer;
    DiskReader_Purge(reader_, &a_);
    DiskReader_Purge(reader_, &b_);
    return out;
  }

  FakeAudioStream a_{kMediaFrames, kLiveSettingsRate, 2}, b_{kMediaFrames, kLiveSettingsRate, 2};
  DiskReader* reader_ = nullptr;
  bool reshaped_ = false;
};

struct Change {
  const char* name;
  std::function<void(MixPlan&)> before;  // the plan's shape and the settings a play starts with
  std::function<void(MixPlan&)> after;   // the settings handed over while it plays
};

TEST_F(LiveSettingsTest, AChangeWhilePlayingIsHeardFromTheNextChunkRampedIn) {
  const auto none = [](MixPlan&) {};
  const auto toBus = [](MixPlan& p) { p.tracks[1].output = 0; };
  const auto withSend = [](MixPlan& p) { p.tracks[0].sends = {{0, 0.5f, 0.0f}}; };
  const Change changes[] = {
      {"track fader", none, [](MixPlan& p) { p.tracks[0].volume = 0.25f; }},
      {"track mute", none, [](MixPlan& p) { p.tracks[0].mute = true; }},
      {"track unmute", [](MixPlan& p) { p.tracks[1].mute = true; }, [](MixPlan& p) { p.tracks[1].mute = false; }},
      {"solo", none, [](MixPlan& p) { p.tracks[1].solo = true; }},
      {"track pan", none, [](MixPlan& p) { p.tracks[0].pan = -0.7f; }},
      {"bus fader", toBus, [](MixPlan& p) { p.buses[0].volume = p.buses[0].rightVolume = 0.3f; }},
      {"bus mute", toBus, [](MixPlan& p) { p.buses[0].mute = true; }},
      {"bus switched off", toBus, [](MixPlan& p) { p.buses[0].active = false; }},
      {"bus switched on", [&](MixPlan& p) { toBus(p); p.buses[0].active = false; },
       [](MixPlan& p) { p.buses[0].active = true; }},
      {"master fader", none, [](MixPlan& p) { p.master.volume = p.master.rightVolume = 2.0f; }},
      {"send level", withSend, [](MixPlan& p) { p.tracks[0].sends[0].gain = 0.9f; }},
      {"bus input fader", withSend, [](MixPlan& p) { p.buses[0].inputLeft = p.buses[0].inputRight = 0.4f; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    MixPlan before = Plan();
    change.before(before);
    MixPlan after = before;
    change.after(after);
    const std::vector<float> old = Play(before, nullptr), fresh = Play(after, nullptr);
    MixSettingsExchange exchange;
    const std::vector<float> played = Play(before, [&](EngineMixer* mixer, int32_t n) {
      if (n == 0) mixer->SetSettingsExchange(&exchange, kSession);
      if (n == kChangeBlock) exchange.Publish(SettingsOf(after, kSession));
    });
    EXPECT_FALSE(reshaped_);
    ASSERT_NE(old, fresh) << "the change is heard at all";
    // The chunk in hand when the settings came is mixed as it was; the next
    // ramps from the old mix to the new; after the ramp it is the new mix.
    const int64_t handed = int64_t(kChangeBlock) * kLiveSettingsBlock;
    const int64_t taken = (handed / STREAMWORKERS_CHUNK + 1) * STREAMWORKERS_CHUNK;
    for (size_t i = 0; i < played.size(); ++i) {
      const int64_t frame = int64_t(i / 2);
      float expected = frame < taken ? old[i] : fresh[i];
      if (frame >= taken && frame < taken + MIXRAMP_FRAMES) {
        const float share = float(frame - taken + 1) / float(MIXRAMP_FRAMES);
        expected = old[i] + share * (fresh[i] - old[i]);
      }
      ASSERT_NEAR(expected, played[i], 1e-5f) << "frame " << frame << " channel " << i % 2;
    }
  }
}

TEST_F(LiveSettingsTest, SettingsOfAnotherShapeOrPlayAreNotTaken) {
  const MixPlan plan = Plan();
  const std::vector<float> old = Play(plan, nullptr);
  struct Case {
    const char* name;
    std::function<void(MixPlan&)> change;
    uint64_t session;
    bool reshaped;
  } cases[] = {
      {"routed to a bus", [](MixPlan& p) { p.tracks[0].output = 0; }, kSession, true},
      {"a send added", [](MixPlan& p) { p.tracks[0].sends = {{0, 0.5f, 0.0f}}; }, kSession, true},
      {"a track fewer", [](MixPlan& p) { p.tracks.pop_back(); }, kSession, true},
      {"read for another play", [](MixPlan& p) { p.tracks[0].volume = 0.1f; }, kSession + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MixPlan after = plan;
    c.change(after);
    MixSettingsExchange exchange;
    const std::vector<float> played = Play(plan, [&](EngineMixer* mixer, int32_t n) {
      if (n == 0) mixer->SetSettingsExchange(&exchange, kSession);
      if (n == kChangeBlock) exchange.Publish(SettingsOf(after, c.session));
    });
    EXPECT_EQ(c.reshaped, reshaped_);
    EXPECT_EQ(old, played) << "the mix goes on with the settings in force";
  }
}

// Settings handed over from another thread as fast as it can while the mix
// runs on several workers: every frame after a chunk's ramp is what one of
// the two settings makes, and every frame of a ramp lies between them.
TEST_F(LiveSettingsTest, SettingsHandedOverFromAnotherThreadWhileMixingOnWorkers) {
  MixPlan loud = Plan(), quiet = Plan();
  loud.live = quiet.live = false;  // every chunk is made ready, whatever the workers' pace
  quiet.tracks[0].volume = 0.2f;
  quiet.tracks[1].mute = true;
  const auto mix = [&](const MixPlan& plan) {
    std::vector<float> out(size_t(2) * kLiveSettingsBlock * kBlocks);
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader_, 4, &mixer));
    for (int32_t n = 0; mixer && n < kBlocks; ++n)
      EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, int64_t(n) * kLiveSettingsBlock, out.data() + size_t(2) * kLiveSettingsBlock * n,
                                    kLiveSettingsBlock, 2));
    delete mixer;
    return out;
  };
  const std::vector<float> loudMix = mix(loud), quietMix = mix(quiet);
  for (int32_t round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    MixSettingsExchange exchange;
    std::atomic<bool> stop{false};
    std::vector<float> played(loudMix.size());
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&loud, reader_, 4, &mixer));
    mixer->SetSettingsExchange(&exchange, kSession);
    std::thread reader([&] {
      for (uint32_t n = 0; !stop.load(); ++n) exchange.Publish(SettingsOf(n % 2 ? loud : quiet, kSession));
    });
    for (int32_t n = 0; n < kBlocks; ++n)
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, int64_t(n) * kLiveSettingsBlock, played.data() + size_t(2) * kLiveSettingsBlock * n,
                                    kLiveSettingsBlock, 2));
    stop.store(true);
    reader.join();
    delete mixer;
    exchange.Drain();
    for (size_t i = 0; i < played.size(); ++i) {
      const int64_t inChunk = int64_t(i / 2) % STREAMWORKERS_CHUNK;
      const float lo = std::min(loudMix[i], quietMix[i]), hi = std::max(loudMix[i], quietMix[i]);
      if (inChunk < int64_t(MIXRAMP_FRAMES)) {
        ASSERT_TRUE(played[i] >= lo - 1e-5f && played[i] <= hi + 1e-5f) << "frame " << i / 2;
      } else {
        ASSERT_TRUE(std::fabs(played[i] - loudMix[i]) < 1e-5f || std::fabs(played[i] - quietMix[i]) < 1e-5f)
            << "frame " << i / 2;
      }
    }
  }
}

}  // namespace
