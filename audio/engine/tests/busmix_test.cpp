// Buses in the engine mixer: their envelopes, mute runs, routing into other
// buses, sends, the inactive and the hardware bus, the master's fader and the
// dim gain, checked sample by sample against the gains worked out here.
#include "audio/engine/mixing/busmix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

// Builds small mix plans in memory, renders them through EngineMixer and compares the master with
// gains computed in double precision. The fixture owns the fake stream, the disk reader and the
// envelopes, while a plan only points at the stream and envelopes, so these have to outlive each
// mixer. A routing case starts from a base plan, lets its build function change it, renders it
// block by block and checks each sample against its expect function. The other tests need no full
// comparison: one checks which routings Create refuses and the order buses are mixed in, the other
// calls the mute run function directly.
constexpr uint32_t kBusMixRate = 48000;
constexpr int64_t kSecond = 10000000;
constexpr int64_t kBusMixFrames = 9000;  // several chunks
constexpr int32_t kBusMixBlock = 1000;   // blocks cut across the chunks
constexpr double kCentrePower = 0.70710678118654752;  // the constant-power law at the centre

// The division truncates: frame 4,800 gives exactly 1,000,000, but frame 4,000 gives 833,333, a
// little before the frame. The expectations still want the change on frame 4,000 itself, so the
// mixer has to bring such a time back to the whole frame.
tQZENVELOPE_PT Point(int64_t frame, float value, int32_t curve) {
  tQZENVELOPE_PT p = {};
  p.time = frame * kSecond / kBusMixRate;
  p.value = value;
  p.curve = curve;
  return p;
}

// Dividing by 32768 puts the stream's sample on the scale of the mixer's float output.
double Source(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0; }

// A volume envelope rising linearly from 0 at frame 0 to 1 at frame 4,800.
double Ramp(int64_t n) { return n < 4800 ? double(n) / 4800.0 : 1.0; }
// The mute envelope of the cases: silent over frames 1,500 to 3,999.
bool Heard(int64_t n) { return n < 1500 || n >= 4000; }

struct Case {
  const char* name;
  // Changes the base plan in place. The second argument makes an envelope from a key and its
  // points; the plan stores the bare pointer and the fixture keeps ownership.
  std::function<void(MixPlan&, std::function<Envelope*(int32_t key, std::vector<tQZENVELOPE_PT>)>)> build;
  // The expected master sample at a frame and channel.
  std::function<double(int64_t, int)> expect;
};

class BusMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    s.bufferBytes = 16384;
    // Room for 64 buffers, 1,048,576 bytes.
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
  }
  void TearDown() override {
    // The stream is purged while both it and the reader still exist. The envelopes can go here
    // because Mix has already deleted every mixer that played them.
    DiskReader_Purge(reader, &stream);
    for (Envelope* e : envelopes) Envelope_Destroy(e);
    DiskReader_Destroy(&reader);
  }

  // One track of the stream at unity, unpanned, into bus 0 (or the master).
  MixPlan BasePlan(int32_t buses) {
    MixPlan plan;
    plan.format = MixPlan_Format(kBusMixRate);
    for (int32_t b = 0; b < buses; ++b) {
      plan.buses.push_back(MixPlanBus_Default());
      // Adding channels leaves a centred bus at unity, so expected values contain only the gains a
      // case sets. The constant-power case overrides this law and expects 0.7071 instead.
      plan.buses.back().panLaw = PANLAW_ADD_CHANNELS;
    }
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.output = buses ? 0 : MIXPLAN_MASTER;
    // One event covers the whole mix from frame 0, so the output frame number is also the source
    // frame number.
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kBusMixFrames));
    plan.tracks.push_back(t);
    return plan;
  }

  Envelope* MakeEnvelope(int32_t key, const std::vector<tQZENVELOPE_PT>& points) {
    Envelope* e = nullptr;
    EXPECT_EQ(S_OK, Envelope_Create(&e, -4.0f, 4.0f, 1.0f, key, int32_t(points.size()), points.data()));
    // Remembered for TearDown, which destroys it; callers must not.
    envelopes.push_back(e);
    return e;
  }

  // Makes a new mixer for each call, so no state carries over between cases or worker counts.
  std::vector<float> Mix(const MixPlan& plan, int32_t workers) {
    EngineMixer* mixer = nullptr;
    // No expected sample comes near -9, so a frame the mixer leaves unwritten shows up as a large
    // error.
    std::vector<float> out(size_t(2 * kBusMixFrames), -9.0f);
    HRESULT hr = EngineMixer::Create(&plan, reader, workers, &mixer);
    EXPECT_EQ(S_OK, hr);
    // Stops at the first failing block. Positions are in frames while the buffer holds interleaved
    // pairs, hence 2 * at; the minimum keeps a last partial block inside the buffer.
    for (int64_t at = 0; SUCCEEDED(hr) && at < kBusMixFrames; at += kBusMixBlock)
      hr = mixer->Render(MIXPLAN_MASTER, at, out.data() + 2 * at, int32_t(std::min<int64_t>(kBusMixBlock, kBusMixFrames - at)),
                         2);
    EXPECT_EQ(S_OK, hr);
    // Deleted before returning, while the caller's plan and the fixture's envelopes are still
    // alive.
    delete mixer;
    return out;
  }

  FakeAudioStream stream{kBusMixFrames, kBusMixRate, 2};
  DiskReader* reader = nullptr;
  std::vector<Envelope*> envelopes;
};

TEST_F(BusMixTest, BusesShapeTheirInputIntoTheirOutputsAndSends) {
  // The same curve as Ramp: after its last point at frame 4,800 the envelope stays at 1.
  const std::vector<tQZENVELOPE_PT> ramp = {Point(0, 0.0f, kCurveLinear), Point(4800, 1.0f, kCurveLinear)};
  // The same runs as Heard: 0 silences and 1 lets through, and the hold curve makes each change a
  // step.
  const std::vector<tQZENVELOPE_PT> mute = {Point(0, 1.0f, kCurveHold), Point(1500, 0.0f, kCurveHold),
                                            Point(4000, 1.0f, kCurveHold)};
  const Case cases[] = {
      {"a bus's left and right gains",
       [](MixPlan& p, auto) { p.buses[0].volume = 0.5f, p.buses[0].rightVolume = 0.25f; },
       [](int64_t n, int c) { return (c ? 0.25 : 0.5) * Source(n, c); }},
      {"volume envelope times the bus's gain",
       [&](MixPlan& p, auto env) { p.buses[0].volume = p.buses[0].rightVolume = 0.5f,
                                   p.buses[0].volumeEnvelope = env(kEnvVolume, ramp); },
       [](int64_t n, int c) { return 0.5 * Ramp(n) * Source(n, c); }},
      {"constant-power law at the centre",
       [](MixPlan& p, auto) { p.buses[0].panLaw = PANLAW_CONSTANT_POWER; },
       [](int64_t n, int c) { return kCentrePower * Source(n, c); }},
      {"mute envelope silences its runs",
       [&](MixPlan& p, auto env) { p.buses[0].muteEnvelope = env(kEnvMute, mute); },
       [](int64_t n, int c) { return Heard(n) ? Source(n, c) : 0.0; }},
      {"mute envelope with a volume envelope",
       [&](MixPlan& p, auto env) { p.buses[0].muteEnvelope = env(kEnvMute, mute),
                                   p.buses[0].volumeEnvelope = env(kEnvVolume, ramp); },
       [](int64_t n, int c) { return Heard(n) ? Ramp(n) * Source(n, c) : 0.0; }},
      {"own mute over the mute envelope",
       [&](MixPlan& p, auto env) { p.buses[0].muteEnvelope = env(kEnvMute, mute), p.buses[0].mute = true; },
       [](int64_t, int) { return 0.0; }},
      {"inactive bus and its sends are silent",
       [](MixPlan& p, auto) { p.buses[0].active = false, p.buses[0].output = 1,
                              p.buses[0].sends.push_back({1, 1.0f, 0.0f}); },
       [](int64_t, int) { return 0.0; }},
      {"bus into a bus into the master",
       [](MixPlan& p, auto) { p.buses[0].volume = p.buses[0].rightVolume = 0.5f, p.buses[0].output = 1,
                              p.buses[1].volume = p.buses[1].rightVolume = 0.25f; },
       [](int64_t n, int c) { return 0.125 * Source(n, c); }},
      {"send before the fader, unpanned",
       [](MixPlan& p, auto) {
         MixPlanSend s = {1, 0.5f, 0.0f};
         s.unpanned = true;
         s.preFader = true;
         // The closed fader removes bus 0's direct path, so the master holds only what came
         // through the send. Its pan of 1 would empty the left channel if the unpanned flag were
         // ignored.
         p.buses[0].volume = p.buses[0].rightVolume = 0.0f, p.buses[0].pan = 1.0f, p.buses[0].sends.push_back(s);
       },
       [](int64_t n, int c) { return 0.5 * Source(n, c); }},
      {"send level envelope and the bus's pan",
       [&](MixPlan& p, auto env) {
         MixPlanSend s = {1, 0.5f, 0.0f};
         // The level envelope multiplies the send's fixed level: at frame 2,400 the send plays at
         // 0.5 * 0.5 = 0.25.
         s.levelEnvelope = env(3, ramp);
         s.preFader = true;
         p.buses[0].volume = p.buses[0].rightVolume = 0.0f, p.buses[0].pan = 1.0f, p.buses[0].sends.push_back(s);
       },
       // Full right by adding channels: the left channel moves over to the right.
       [](int64_t n, int c) { return c ? 0.5 * Ramp(n) * (Source(n, 0) + Source(n, 1)) : 0.0; }},
      // Bus 0 plays into the master beside its send to bus 1, which plays there too.
      {"send before the fader hears neither the fader nor its envelope",
       [&](MixPlan& p, auto env) {
         MixPlanSend s = {1, 0.5f, 0.0f};
         s.preFader = true;
         // Only the direct path follows the fader and ramp. At frame 2,400 it gives 0.25 and the
         // send a steady 0.5, together 0.75.
         p.buses[0].volume = p.buses[0].rightVolume = 0.5f, p.buses[0].volumeEnvelope = env(kEnvVolume, ramp);
         p.buses[0].sends.push_back(s);
       },
       [](int64_t n, int c) { return (0.5 * Ramp(n) + 0.5) * Source(n, c); }},
      {"send after the fader takes the bus's pair of gains",
       [](MixPlan& p, auto) {
         p.buses[0].volume = 0.5f, p.buses[0].rightVolume = 0.25f;
         // With preFader left alone the send follows the fader: the right channel gets 0.25
         // directly and 0.5 * 0.25 = 0.125 through bus 1.
         p.buses[0].sends.push_back({1, 0.5f, 0.0f});
       },
       [](int64_t n, int c) { return (c ? 0.25 + 0.125 : 0.5 + 0.25) * Source(n, c); }},
      {"send after the fader: the volume envelope times the level envelope",
       [&](MixPlan& p, auto env) {
         MixPlanSend s = {1, 0.5f, 0.0f};
         s.levelEnvelope = env(3, ramp);
         // The ramp counts twice in the send, once from the bus and once from the level. At frame
         // 2,400 the sum is 0.5 + 0.5 * 0.25 = 0.625.
         p.buses[0].volumeEnvelope = env(kEnvVolume, ramp);
         p.buses[0].sends.push_back(s);
       },
       [](int64_t n, int c) { return (Ramp(n) + 0.5 * Ramp(n) * Ramp(n)) * Source(n, c); }},
      {"send after a silent fader is silent",
       [](MixPlan& p, auto) {
         p.buses[0].volume = p.buses[0].rightVolume = 0.0f;
         p.buses[0].sends.push_back({1, 1.0f, 0.0f});
       },
       [](int64_t, int) { return 0.0; }},
      {"hardware bus: not panned, not through the master's fader, dimmed",
       [](MixPlan& p, auto) { p.buses[0].hardware = true, p.buses[0].pan = -1.0f, p.master.volume = 0.0f,
                              p.master.rightVolume = 0.0f, p.dimGain = 0.1f; },
       [](int64_t n, int c) { return 0.1 * Source(n, c); }},
      {"master fader, envelope and dim",
       [&](MixPlan& p, auto env) { p.master.volume = p.master.rightVolume = 0.5f,
                                   p.master.volumeEnvelope = env(kEnvVolume, ramp), p.master.pan = 1.0f,
                                   p.dimGain = 0.5f; },
       [](int64_t n, int c) { return 0.25 * Ramp(n) * Source(n, c); }},
      {"master's mute envelope",
       [&](MixPlan& p, auto env) { p.master.muteEnvelope = env(kEnvMute, mute); },
       [](int64_t n, int c) { return Heard(n) ? Source(n, c) : 0.0; }},
  };
  for (const Case& k : cases) {
    // A fresh plan for each case, since build changes it. Where a case leaves bus 1 unfed, it adds
    // only silence.
    MixPlan plan = BasePlan(2);
    k.build(plan, [&](int32_t key, std::vector<tQZENVELOPE_PT> points) { return MakeEnvelope(key, points); });
    // One and four workers must both meet the same expectation, so the result may not depend on
    // how the work is divided.
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers);
      double worst = 0;
      int64_t at = 0;
      for (int64_t n = 0; n < kBusMixFrames; ++n)
        for (int c = 0; c < 2; ++c) {
          const double error = std::fabs(out[size_t(2 * n + c)] - k.expect(n, c));
          // Keeping only the worst error gives one message per case instead of thousands; on a tie
          // the earliest frame is named.
          if (error > worst) worst = error, at = n;
        }
      // The tolerance allows for float rounding yet is about thirty times finer than one 16-bit
      // step, 1/32768.
      EXPECT_LT(worst, 1e-6) << k.name << ", " << workers << " workers, worst at frame " << at;
    }
  }
}

TEST_F(BusMixTest, RoutingThatLoopsIsRefused) {
  const struct {
    const char* name;
    void (*spoil)(MixPlan&);
  } bad[] = {
      {"a bus into itself", [](MixPlan& p) { p.buses[1].output = 1; }},
      {"a bus sending to itself", [](MixPlan& p) { p.buses[1].sends.push_back({1, 1.0f, 0.0f}); }},
      {"two buses into each other", [](MixPlan& p) { p.buses[0].output = 1, p.buses[1].output = 0; }},
      {"an output and a send closing a ring",
       [](MixPlan& p) { p.buses[0].output = 1, p.buses[1].output = 2, p.buses[2].sends.push_back({0, 1.0f, 0.0f}); }},
      {"output to a missing bus", [](MixPlan& p) { p.buses[2].output = 3; }},
      {"send to the master", [](MixPlan& p) { p.buses[2].sends.push_back({MIXPLAN_MASTER, 1.0f, 0.0f}); }},
      {"master's pan law out of range", [](MixPlan& p) { p.master.panLaw = PANLAW_COUNT; }},
  };
  for (const auto& k : bad) {
    // Three buses are numbered 0 to 2, which makes 3 the first missing one and leaves enough for a
    // ring of three.
    MixPlan plan = BasePlan(3);
    k.spoil(plan);
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(E_INVALIDARG, EngineMixer::Create(&plan, reader, 1, &mixer)) << k.name;
    // A refused plan leaves the pointer null, so there is nothing to delete here.
    EXPECT_EQ(nullptr, mixer) << k.name;
  }
  // A chain fed from its far end is fine: buses are mixed after their feeders.
  MixPlan chain = BasePlan(3);
  // The track feeds 2, which feeds 0, which feeds 1, which plays into the master. Mixing by number
  // would take bus 0 before bus 2 had fed it.
  chain.tracks[0].output = 2;
  chain.buses[2].output = 0;
  chain.buses[0].output = 1;
  EXPECT_EQ((std::vector<int32_t>{2, 0, 1}), MixPlan_BusOrder(chain));
  const std::vector<float> out = Mix(chain, 2);
  // All gains are unity, so the source must arrive unchanged. The stride of 331 does not divide
  // the block length, so the checked frames fall at different places in the blocks.
  for (int64_t n = 0; n < kBusMixFrames; n += 331) EXPECT_FLOAT_EQ(float(Source(n, 1)), out[size_t(2 * n + 1)]) << n;
}

TEST_F(BusMixTest, MuteRunsEndAtTheNextChangeOfTheEnvelope) {
  // The point at 200 repeats the value 0, which separates a run ending at the next point from one
  // ending at the next change of value.
  Envelope* mute = MakeEnvelope(kEnvMute, {Point(100, 0.0f, kCurveHold), Point(200, 0.0f, kCurveHold),
                                           Point(300, 1.0f, kCurveHold)});
  const struct {
    int64_t position;
    uint32_t asked;
    bool heard;
    uint32_t run;
  } cases[] = {
      {0, 1000, false, 100},   // before the first point its value holds, up to that point
      {150, 1000, false, 50},  // a point of the same value still ends the run
      {250, 1000, false, 50},
      {300, 1000, true, 1000}, // the last point holds on
      {299, 1, false, 1},      // never past what was asked
  };
  for (const auto& k : cases) {
    // Goes in as the number of frames asked for and comes back as the length of the run. At
    // position 150 the next point is frame 200, so 1,000 becomes 50.
    uint32_t frames = k.asked;
    EXPECT_EQ(k.heard, BusMix_MuteRun(mute, kBusMixRate, k.position, &frames)) << k.position;
    EXPECT_EQ(k.run, frames) << k.position;
  }
}

}  // namespace
