// A track's sends into buses and FX sends: before and after the fader, with
// and without the track's pan, level envelopes, and what a muted or
// soloed-away track still feeds; checked sample by sample against the gains
// worked out here, with one and with four workers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

// Each case describes a plan and a function giving the master's expected sample at a frame and
// channel. The fixture owns the reader, the fake stream and the envelopes, and builds a base plan
// that the cases alter. Mix renders that plan block by block through a fresh mixer, and the test
// keeps the largest difference from the expected sound. Envelopes must outlive the mixers using
// them, so they are destroyed in TearDown and not at the end of a case.
constexpr uint32_t kTrackSendRate = 48000;
constexpr int64_t kTrackSendSecond = 10000000;
constexpr int64_t kTrackSendFrames = 9000;  // several chunks
// Has to divide kTrackSendFrames evenly: 9000 / 1000 gives nine full blocks, and a remainder would
// make the last one write past the end of the output buffer.
constexpr int32_t kTrackSendBlock = 1000;
// The square root of one half: the gain of each channel at the centre under the constant-power
// law.
constexpr double kTrackSendCentrePower = 0.70710678118654752;

// Turns a frame into a time in units of which kTrackSendSecond make a second. Multiplying before
// dividing keeps the integer result exact here: 4800 * 10000000 / 48000 = 1000000, a tenth of a
// second.
tQZENVELOPE_PT TrackSendPoint(int64_t frame, float value, int32_t curve) {
  tQZENVELOPE_PT p = {};
  p.time = frame * kTrackSendSecond / kTrackSendRate;
  p.value = value;
  p.curve = curve;
  return p;
}

double TrackSendSource(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0; }
// The envelopes of the cases rise linearly from 0 at frame 0 to 1 at 4,800.
double TrackSendRamp(int64_t n) { return n < 4800 ? double(n) / 4800.0 : 1.0; }

using EnvelopeMaker = std::function<Envelope*(int32_t key)>;
struct TrackSendCase {
  const char* name;
  // Receives the send before it is added to the track, and a maker that it calls for the envelopes
  // it wants.
  std::function<void(MixPlan&, MixPlanSend&, const EnvelopeMaker&)> build;
  std::function<double(int64_t, int)> expect;  // the master at a frame and channel
};

class TrackSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
  }
  // The stream is purged while both it and the reader still exist. By now Mix has deleted its
  // mixers, so none is left holding an envelope.
  void TearDown() override {
    DiskReader_Purge(reader, &stream);
    for (Envelope* e : envelopes) Envelope_Destroy(e);
    DiskReader_Destroy(&reader);
  }

  // The track at half volume, panned full right, plays into bus 1, which is
  // switched off, so that the master hears only what its send to bus 0 (or
  // to the FX send after the buses) brings.
  MixPlan BasePlan() {
    MixPlan plan;
    plan.format = MixPlan_Format(kTrackSendRate);
    for (int32_t b = 0; b < 3; ++b) {
      plan.buses.push_back(MixPlanBus_Default());
      // The buses stay centred under this law and so add no factor of their own to the expected
      // gains.
      plan.buses.back().panLaw = PANLAW_ADD_CHANNELS;
    }
    plan.buses[1].active = false;
    // Bus 2, the last of the three, is thereby the first FX send; buses 0 and 1 remain ordinary
    // ones.
    plan.fxSendBase = 2;
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.volume = 0.5f;
    t.pan = 1.0f;
    t.output = 1;
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kTrackSendFrames));
    plan.tracks.push_back(t);
    return plan;
  }

  // Makes the envelope that TrackSendRamp describes, 0 at frame 0 and 1 from frame 4800 on. The
  // plan gets a bare pointer, so the fixture keeps each envelope in its list until TearDown.
  Envelope* RampEnvelope(int32_t key) {
    const tQZENVELOPE_PT points[] = {TrackSendPoint(0, 0.0f, kCurveLinear), TrackSendPoint(4800, 1.0f, kCurveLinear)};
    Envelope* e = nullptr;
    EXPECT_EQ(S_OK, Envelope_Create(&e, -4.0f, 4.0f, 1.0f, key, 2, points));
    envelopes.push_back(e);
    return e;
  }

  std::vector<float> Mix(const MixPlan& plan, int32_t workers) {
    EngineMixer* mixer = nullptr;
    // No expected sample comes near -9, so a frame the mixer leaves unwritten shows up as a large
    // error.
    std::vector<float> out(size_t(2 * kTrackSendFrames), -9.0f);
    HRESULT hr = EngineMixer::Create(&plan, reader, workers, &mixer);
    // A function that returns a value cannot use ASSERT, so a failure is reported here and the
    // loop below is skipped through hr.
    EXPECT_EQ(S_OK, hr);
    // Stops at the first failing block, which the check after the loop reports. The buffer is
    // interleaved stereo, hence two floats for each frame of offset.
    for (int64_t at = 0; SUCCEEDED(hr) && at < kTrackSendFrames; at += kTrackSendBlock)
      hr = mixer->Render(MIXPLAN_MASTER, at, out.data() + 2 * at, kTrackSendBlock, 2);
    EXPECT_EQ(S_OK, hr);
    delete mixer;
    return out;
  }

  FakeAudioStream stream{kTrackSendFrames, kTrackSendRate, 2};
  DiskReader* reader = nullptr;
  std::vector<Envelope*> envelopes;
};

TEST_F(TrackSendTest, SendsTakeTheFaderAndPanTheirFlagsAskFor) {
  // Full pan under the adding law puts the sum of both source channels on one side and leaves the
  // other silent.
  const auto both = [](int64_t n) { return TrackSendSource(n, 0) + TrackSendSource(n, 1); };
  // The track's volume is 0.5, so a post-fader send at 0.5 arrives at 0.25, while a pre-fader one
  // arrives at 0.5.
  const TrackSendCase cases[] = {
      {"after the fader: volume times level, centred by the track's law",
       [](MixPlan&, MixPlanSend& s, auto&) { s.gain = 0.5f; },
       [](int64_t n, int c) { return 0.25 * TrackSendSource(n, c); }},
      {"after the fader under the constant-power law: the centre's share",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.5f, p.tracks[0].panLaw = PANLAW_CONSTANT_POWER; },
       [](int64_t n, int c) { return 0.25 * kTrackSendCentrePower * TrackSendSource(n, c); }},
      {"after the fader, following the track's pan full right",
       [](MixPlan&, MixPlanSend& s, auto&) { s.gain = 0.5f, s.followsPan = true; },
       [&](int64_t n, int c) { return c ? 0.25 * both(n) : 0.0; }},
      {"after the fader, not following the pan: the track's law at the send's own pan",
       [](MixPlan&, MixPlanSend& s, auto&) { s.gain = 0.5f, s.pan = 1.0f; },
       [&](int64_t n, int c) { return c ? 0.25 * both(n) : 0.0; }},
      {"after the fader, not following the pan, with metric 10996 on: not panned at all",
       [](MixPlan& p, MixPlanSend& s, auto&) {
         // The constant-power law and the send's full right pan are both set so that either would
         // show if it were applied: the expected 0.25 has no centre factor and keeps the channels
         // apart.
         s.gain = 0.5f, s.pan = 1.0f, p.tracks[0].panLaw = PANLAW_CONSTANT_POWER, p.postFaderSendsSkipPan = true;
       },
       [](int64_t n, int c) { return 0.25 * TrackSendSource(n, c); }},
      {"after the fader, following the pan, with metric 10996 on: still the track's pan",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.5f, s.followsPan = true, p.postFaderSendsSkipPan = true; },
       [&](int64_t n, int c) { return c ? 0.25 * both(n) : 0.0; }},
      {"after the fader: the volume envelope and the level envelope both apply",
       [](MixPlan& p, MixPlanSend& s, auto& env) {
         // The two ramps multiply. At frame 2400 each stands at 0.5, so the gain is 0.25 * 0.5 *
         // 0.5 = 0.0625.
         s.gain = 0.5f, p.tracks[0].volumeEnvelope = env(kEnvVolume), s.levelEnvelope = env(2 + 1);
       },
       [](int64_t n, int c) { return 0.25 * TrackSendRamp(n) * TrackSendRamp(n) * TrackSendSource(n, c); }},
      {"after the fader, muted: silent",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.5f, p.tracks[0].mute = true; },
       [](int64_t, int) { return 0.0; }},
      {"before the fader: the level alone, the volume and its envelope left out",
       [](MixPlan& p, MixPlanSend& s, auto& env) {
         // With the volume at 0, a fader that still had a say would silence the send; the rising
         // envelope would bend its start.
         s.gain = 0.5f, s.preFader = true, p.tracks[0].volume = 0.0f, p.tracks[0].volumeEnvelope = env(kEnvVolume);
       },
       [](int64_t n, int c) { return 0.5 * TrackSendSource(n, c); }},
      {"before the fader, not following the pan: no pan law at all",
       [](MixPlan& p, MixPlanSend& s, auto&) {
         // Had the law been applied, the centred send would come out at about 0.354 instead of
         // 0.5.
         s.gain = 0.5f, s.preFader = true, p.tracks[0].panLaw = PANLAW_CONSTANT_POWER;
       },
       [](int64_t n, int c) { return 0.5 * TrackSendSource(n, c); }},
      {"before the fader, following the pan full left",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.5f, s.preFader = true, s.followsPan = true,
                                                p.tracks[0].pan = -1.0f; },
       [&](int64_t n, int c) { return c ? 0.0 : 0.5 * both(n); }},
      {"before the fader with its level envelope",
       [](MixPlan&, MixPlanSend& s, auto& env) { s.gain = 0.5f, s.preFader = true, s.levelEnvelope = env(2 + 1); },
       [](int64_t n, int c) { return 0.5 * TrackSendRamp(n) * TrackSendSource(n, c); }},
      {"before the fader, muted: still heard",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.5f, s.preFader = true, p.tracks[0].mute = true; },
       [](int64_t n, int c) { return 0.5 * TrackSendSource(n, c); }},
      {"before the fader, muted, with pre-fader sends listening to mute: silent",
       [](MixPlan& p, MixPlanSend& s, auto&) {
         s.gain = 0.5f, s.preFader = true, p.tracks[0].mute = true, p.preFaderSendsListenToMute = true;
       },
       [](int64_t, int) { return 0.0; }},
      {"another track soloed: the pre-fader send still heard",
       [](MixPlan& p, MixPlanSend& s, auto&) {
         s.gain = 0.5f, s.preFader = true;
         // The added track gets no event, so it changes the mix only by being soloed. Growing the
         // track list here cannot invalidate the send, which is still a local of the test.
         p.tracks.push_back(MixPlanTrack_Default());
         p.tracks.back().solo = true;
       },
       [](int64_t n, int c) { return 0.5 * TrackSendSource(n, c); }},
      {"another track soloed: the post-fader send silent",
       [](MixPlan& p, MixPlanSend& s, auto&) {
         s.gain = 0.5f;
         p.tracks.push_back(MixPlanTrack_Default());
         p.tracks.back().solo = true;
       },
       [](int64_t, int) { return 0.0; }},
      {"into the FX send after the buses, through its fader",
       [](MixPlan& p, MixPlanSend& s, auto&) {
         // Bus 0 is turned down to 0, so what is heard must have come through the FX send: volume
         // 0.5, level 0.5 and its fader 0.5 make 0.125.
         s.gain = 0.5f, s.bus = p.fxSendBase, p.buses[0].volume = p.buses[0].rightVolume = 0.0f;
         p.buses[size_t(p.fxSendBase)].volume = p.buses[size_t(p.fxSendBase)].rightVolume = 0.5f;
       },
       [](int64_t n, int c) { return 0.125 * TrackSendSource(n, c); }},
  };
  for (const TrackSendCase& k : cases) {
    MixPlan plan = BasePlan();
    // Starts on bus 0 with a gain of 0, so every case has to set its own level.
    MixPlanSend send = {0, 0.0f, 0.0f};
    k.build(plan, send, [&](int32_t key) { return RampEnvelope(key); });
    // Added only after build has run, since the case shapes the send through a reference to this
    // local.
    plan.tracks[0].sends.push_back(send);
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers);
      // One worst error is kept for the whole run, so a wrong gain gives a single message with its
      // frame instead of one for each sample.
      double worst = 0;
      int64_t at = 0;
      for (int64_t n = 0; n < kTrackSendFrames; ++n)
        for (int c = 0; c < 2; ++c) {
          const double error = std::fabs(out[size_t(2 * n + c)] - k.expect(n, c));
          if (error > worst) worst = error, at = n;
        }
      // The expected values are worked out in double while the mix is float, so the comparison
      // leaves room for rounding.
      EXPECT_LT(worst, 1e-6) << k.name << ", " << workers << " workers, worst at frame " << at;
    }
  }
}

// Here the send goes to the same bus as the output and is stored in outputSend, not in sends. Were
// it added as a second path, the post-fader case would give 0.5 + 0.25 = 0.75 instead of 0.25.
TEST_F(TrackSendTest, TheSendEntryOfTheOutputBusShapesTheOutputInsteadOfAddingToIt) {
  const TrackSendCase cases[] = {
      {"no entry: the volume", [](MixPlan&, MixPlanSend&, auto&) {}, [](int64_t n, int c) { return 0.5 * TrackSendSource(n, c); }},
      {"after the fader: volume times level", [](MixPlan&, MixPlanSend& s, auto&) { s.gain = 0.5f; },
       [](int64_t n, int c) { return 0.25 * TrackSendSource(n, c); }},
      {"after the fader with both envelopes",
       [](MixPlan& p, MixPlanSend& s, auto& env) {
         // The volume envelope and the level envelope multiply on this path too, just as they do
         // for an ordinary send.
         s.gain = 0.5f, s.levelEnvelope = env(2 + 1), p.tracks[0].volumeEnvelope = env(kEnvVolume);
       },
       [](int64_t n, int c) { return 0.25 * TrackSendRamp(n) * TrackSendRamp(n) * TrackSendSource(n, c); }},
      {"after the fader, muted: silent",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.5f, p.tracks[0].mute = true; },
       [](int64_t, int) { return 0.0; }},
      {"before the fader: volume plus level", [](MixPlan&, MixPlanSend& s, auto&) { s.gain = 0.25f, s.preFader = true; },
       [](int64_t n, int c) { return 0.75 * TrackSendSource(n, c); }},
      {"before the fader, muted: the level alone",
       [](MixPlan& p, MixPlanSend& s, auto&) { s.gain = 0.25f, s.preFader = true, p.tracks[0].mute = true; },
       [](int64_t n, int c) { return 0.25 * TrackSendSource(n, c); }},
  };
  for (const TrackSendCase& k : cases) {
    MixPlan plan = BasePlan();
    // Moves the output off the inactive bus 1 onto bus 0, which the master hears.
    plan.tracks[0].output = 0;
    // Centred again, so that each channel carries its own source and the cases differ in gain
    // alone.
    plan.tracks[0].pan = 0.0f;
    MixPlanSend entry = {0, 0.0f, 0.0f};
    k.build(plan, entry, [&](int32_t key) { return RampEnvelope(key); });
    // Also assigned in the first case, whose entry keeps a gain of 0. The expected 0.5 there shows
    // that such an entry leaves the volume as it is instead of multiplying it to silence.
    plan.tracks[0].outputSend = entry;
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers);
      double worst = 0;
      int64_t at = 0;
      for (int64_t n = 0; n < kTrackSendFrames; ++n)
        for (int c = 0; c < 2; ++c) {
          const double error = std::fabs(out[size_t(2 * n + c)] - k.expect(n, c));
          if (error > worst) worst = error, at = n;
        }
      EXPECT_LT(worst, 1e-6) << k.name << ", " << workers << " workers, worst at frame " << at;
    }
  }
}

}  // namespace
