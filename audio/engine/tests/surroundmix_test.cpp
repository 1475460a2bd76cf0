// The 5.1 master: tracks and buses panned over its three pairs into six
// channels, the stereo and mono downmix of what it plays, hardware buses on
// its front pair, and the LFE low-pass, checked sample by sample and by the
// filter's response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/lfefilter.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/envelopeformulas.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "model/automation/envelopesurround.h"

namespace {

constexpr uint32_t kSurroundMixRate = 48000;
constexpr int64_t kSurroundMixFrames = 9000;  // several chunks
constexpr int32_t kSurroundMixBlock = 1000;   // blocks cut across the chunks
constexpr int32_t kSix = 6;
constexpr double kSurroundMixPi = 3.14159265358979323846;
// The default downmix, normalised: front 1, centre and rear 1/sqrt(2), over
// their sum 1 + 2/sqrt(2).
constexpr double kDownFront = 0.41421356237309515, kDownOther = 0.29289321881345254;
// Mono: front, front and centre at 1, the rears at 1/sqrt(2), over their sum.
constexpr double kMonoFront = 1 / 4.4142135623730950, kMonoRear = 0.70710678118654752 / 4.4142135623730950;

// The reference reads FakeSample directly, so it fits the tests that leave stream.sample alone.
// The LFE test swaps that function and compares two renders with each other instead.
double SurroundMixSource(int64_t frame, int channel) { return FakeSample(frame, channel) / 32768.0; }

// Gives each test its own reader and two-channel stream, a base plan to alter, and a render
// helper. The plans point at the fixture's stream, so they must not outlive the test.
class SurroundMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
  }
  void TearDown() override {
    DiskReader_Purge(reader, &stream);
    DiskReader_Destroy(&reader);
  }

  // One track playing the whole stream, plus a bus that stays unused until a test sets the track's
  // output to 0, its index. Tests change the returned copy, so cases do not affect one another.
  MixPlan SurroundPlan() {
    MixPlan plan;
    plan.format = MixPlan_Format(kSurroundMixRate);
    plan.surround = true;
    plan.buses.push_back(MixPlanBus_Default());
    plan.buses.back().panLaw = PANLAW_ADD_CHANNELS;
    MixPlanTrack t = MixPlanTrack_Default();
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kSurroundMixFrames));
    plan.tracks.push_back(t);
    return plan;
  }

  std::vector<float> Mix(const MixPlan& plan, int32_t workers, int32_t channels) {
    EngineMixer* mixer = nullptr;
    // The buffer starts at -9, far outside the signal, so a sample that Render never writes shows
    // up as a large error and not as plausible silence.
    std::vector<float> out(size_t(channels * kSurroundMixFrames), -9.0f);
    HRESULT hr = EngineMixer::Create(&plan, reader, workers, &mixer);
    EXPECT_EQ(S_OK, hr);
    // Render is asked for a full block each time, so the frame count must stay a multiple of the
    // block size: the last block starts at 8000 and ends at 9000, the end of the buffer. A failed
    // Create or Render ends the loop, and the check after it reports the result.
    for (int64_t at = 0; SUCCEEDED(hr) && at < kSurroundMixFrames; at += kSurroundMixBlock)
      hr = mixer->Render(MIXPLAN_MASTER, at, out.data() + channels * at, kSurroundMixBlock, channels);
    EXPECT_EQ(S_OK, hr);
    // A mixer lives for one render, so filter memory or envelope positions cannot leak into the
    // next, and the envelopes a plan points at may be destroyed once Mix has returned.
    delete mixer;
    return out;
  }

  FakeAudioStream stream{kSurroundMixFrames, kSurroundMixRate, 2};
  DiskReader* reader = nullptr;
};

TEST_F(SurroundMixTest, TracksPanOverTheSixChannelsInTheirOrder) {
  const struct {
    const char* name;
    int32_t law;
    float x, y, centre;
    // One bit per channel in output order: 0x37 leaves out bit 3, the LFE, 0x3f lets it in, and
    // 0x0f leaves out bits 4 and 5, the rear pair.
    uint32_t speakers;
    int silentChannel;  // a channel the position must leave silent, or -1
  } cases[] = {
      {"adding channels, front left", PANLAW_ADD_CHANNELS, -1.0f, 1.0f, 0.0f, 0x37, 1},
      {"adding channels, rear right", PANLAW_ADD_CHANNELS, 1.0f, -1.0f, 0.0f, 0x37, 0},
      {"constant power, centre speaker", PANLAW_CONSTANT_POWER, 0.0f, 1.0f, 1.0f, 0x37, 4},
      {"constant power, rear middle", PANLAW_CONSTANT_POWER, 0.0f, -1.0f, 0.0f, 0x37, 0},
      {"film, the middle of the room", PANLAW_FILM, 0.0f, 0.0f, 1.0f, 0x37, 3},
      {"balance -3 dB, LFE allowed", PANLAW_BALANCE_3DB, 0.25f, 0.5f, 0.5f, 0x3f, -1},
      {"adding channels, without the rear speakers", PANLAW_ADD_CHANNELS, 0.0f, -1.0f, 0.0f, 0x0f, 5},
  };
  for (const auto& k : cases) {
    MixPlan plan = SurroundPlan();
    MixPlanTrack& t = plan.tracks[0];
    t.panLaw = k.law, t.pan = k.x, t.panY = k.y, t.centre = k.centre, t.speakerMask = k.speakers, t.volume = 0.5f;
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers, kSix);
      double worst = 0, loudest = 0;
      int64_t at = 0;
      for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
        double six[kSix];
        // The first two fields are the left and right gains; a track has a single volume, so it
        // fills both. Then come x, y, centre, a value that is zero here, and the speaker mask.
        MixRender_PanSix({t.volume, t.volume, t.pan, t.panY, t.centre, 0.0f, t.speakerMask}, t.panLaw, SurroundMixSource(n, 0),
                    SurroundMixSource(n, 1), six);
        for (int c = 0; c < kSix; ++c) {
          const double error = std::fabs(out[size_t(kSix * n + c)] - six[c]);
          if (error > worst) worst = error, at = n;
          // With silentChannel at -1 no channel matches, loudest stays 0 and the check below
          // passes by itself.
          if (c == k.silentChannel) loudest = std::max(loudest, std::fabs(double(out[size_t(kSix * n + c)])));
        }
      }
      EXPECT_LT(worst, 1e-6) << k.name << ", " << workers << " workers, worst at frame " << at;
      // Compared exactly, unlike the mix above: a channel the position shuts out must get no
      // signal, not merely one under the tolerance.
      EXPECT_EQ(0.0, loudest) << k.name << ": channel " << k.silentChannel;
    }
  }
}

TEST_F(SurroundMixTest, TheMasterFoldsDownToStereoAndMono) {
  MixPlan plan = SurroundPlan();
  plan.tracks[0].panLaw = PANLAW_CONSTANT_POWER;
  plan.tracks[0].pan = 0.5f, plan.tracks[0].panY = -0.25f, plan.tracks[0].centre = 0.5f;
  // These two gains belong to the front pair alone; the centre and rears keep theirs. Taking the
  // six-channel render as input below therefore requires the fold-down to come after the speaker
  // gains.
  plan.master.volume = plan.master.rightVolume = 0.5f;
  const std::vector<float> six = Mix(plan, 2, kSix);
  const std::vector<float> two = Mix(plan, 2, 2);
  const std::vector<float> one = Mix(plan, 2, 1);
  double worst = 0;
  for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
    const float* s = &six[size_t(kSix * n)];
    // The weights add up to 1, so the fold-down cannot exceed the loudest input: with every
    // channel at 1 the left is 0.4142 + 2 * 0.2929 = 1. The mono weights do the same, 3 / 4.4142 +
    // 1.4142 / 4.4142 = 1. Channel 3 appears in none of the three sums.
    const double left = kDownFront * s[0] + kDownOther * (s[2] + s[4]);
    const double right = kDownFront * s[1] + kDownOther * (s[2] + s[5]);
    const double mono = kMonoFront * (s[0] + s[1] + s[2]) + kMonoRear * (s[4] + s[5]);
    worst = std::max({worst, std::fabs(two[size_t(2 * n)] - left), std::fabs(two[size_t(2 * n + 1)] - right),
                      std::fabs(one[size_t(n)] - mono)});
  }
  EXPECT_LT(worst, 1e-6) << "the LFE stays out of the downmix";
}

// A track on a bus (added at unity into it) reaches the master through the
// bus's surround pan, its two gains and its mute; a bus on an output port
// plays on the front pair.
TEST_F(SurroundMixTest, BusesPanOverTheSixChannelsAndHardwareBusesPlayOnTheFront) {
  const struct {
    const char* name;
    int32_t law;
    float x, y, centre, left, right;
    uint32_t speakers;
    bool mute, hardware;
  } cases[] = {
      {"centred, adding channels", PANLAW_ADD_CHANNELS, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0x37, false, false},
      {"rear left, constant power", PANLAW_CONSTANT_POWER, -0.5f, -1.0f, 0.0f, 0.5f, 0.25f, 0x37, false, false},
      {"centre speaker, film", PANLAW_FILM, 0.0f, 1.0f, 1.0f, 0.75f, 0.75f, 0x3f, false, false},
      {"muted: silent on every pair", PANLAW_CONSTANT_POWER, 0.25f, 0.5f, 0.0f, 1.0f, 1.0f, 0x37, true, false},
      {"on an output port: the front pair", PANLAW_CONSTANT_POWER, 0.5f, -1.0f, 0.0f, 0.5f, 0.5f, 0x37, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MixPlan plan = SurroundPlan();
    plan.tracks[0].output = 0;
    plan.tracks[0].panLaw = PANLAW_ADD_CHANNELS;
    MixPlanBus& bus = plan.buses[0];
    bus.panLaw = k.law, bus.pan = k.x, bus.panY = k.y, bus.centre = k.centre, bus.speakerMask = k.speakers;
    bus.volume = k.left, bus.rightVolume = k.right, bus.mute = k.mute, bus.hardware = k.hardware;
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers, kSix);
      double worst = 0;
      int64_t at = 0;
      for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
        const double left = SurroundMixSource(n, 0), right = SurroundMixSource(n, 1);
        // The zeros are the expected result for a muted bus, and for channels 2 to 5 of a hardware
        // bus.
        double six[kSix] = {};
        // The pan is left out on purpose: the case asks for x 0.5 and y -1, towards the rear
        // right, yet the pair must arrive in front with just its gains. A left sample of 0.4 at
        // gain 0.5 gives 0.2 on channel 0.
        if (k.hardware) six[0] = k.left * left, six[1] = k.right * right;
        else if (!k.mute)
          MixRender_PanSix({k.left, k.right, k.x, k.y, k.centre, 0.0f, k.speakers}, k.law, left, right, six);
        for (int c = 0; c < kSix; ++c) {
          const double error = std::fabs(out[size_t(kSix * n + c)] - six[c]);
          if (error > worst) worst = error, at = n;
        }
      }
      EXPECT_LT(worst, 1e-6) << workers << " workers, worst at frame " << at;
    }
  }
}

// Pan envelopes on a 5.1 master: a track's (or a bus's) x follows its pan
// envelope (stored negated, the static pan as offset) over each curve shape,
// after its volume envelope, against the law's gains frame by frame.
TEST_F(SurroundMixTest, PanEnvelopesMoveTracksAndBusesAcrossTheSixChannels) {
  const struct {
    const char* name;
    bool onBus;
    int32_t law;
    // The shapes of the segments after the first and the second pan point. Read with the case
    // names, 1 is linear, 2 fast, -2 slow, 4 smooth, -4 sharp and 0 hold.
    int32_t curves[2];
    bool volumeEnvelope;
    uint32_t speakers;
  } cases[] = {
      {"track, constant power, linear then smooth", false, PANLAW_CONSTANT_POWER, {1, 4}, false, 0x37},
      {"track, film, fast then sharp, volume envelope", false, PANLAW_FILM, {2, -4}, true, 0x37},
      {"track, balance -3 dB, slow then hold, LFE allowed", false, PANLAW_BALANCE_3DB, {-2, 0}, false, 0x3f},
      {"track, adding channels across the centre", false, PANLAW_ADD_CHANNELS, {1, 1}, true, 0x37},
      {"bus, constant power, smooth then linear, volume envelope", true, PANLAW_CONSTANT_POWER, {4, 1}, true, 0x37},
      {"bus, film, linear then fast", true, PANLAW_FILM, {1, 2}, false, 0x3f},
  };
  auto at = [](int64_t frame, float value, int32_t curve) {
    tQZENVELOPE_PT p = {};
    // Envelope times count 100 ns units and the division truncates: frame 4000 becomes 833333, a
    // third of a unit early. The mixer's envelope and the reference are built from the same
    // points, so both carry this rounding.
    p.time = frame * 10000000 / kSurroundMixRate;
    p.value = value;
    p.curve = curve;
    return p;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Frame 4000 falls on a block boundary and 7100 inside a block, so the change of segment is
    // met in both places.
    const std::vector<tQZENVELOPE_PT> pan = {at(0, 0.8f, k.curves[0]), at(4000, -0.7f, k.curves[1]),
                                             at(7100, 0.3f, 1)};
    const std::vector<tQZENVELOPE_PT> volume = {at(0, 0.2f, 4), at(8000, 1.0f, 1)};
    Envelope* panEnvelope = nullptr;
    Envelope* volumeEnvelope = nullptr;
    ASSERT_EQ(S_OK, Envelope_Create(&panEnvelope, -1.0f, 1.0f, 0.0f, 0, int32_t(pan.size()), pan.data()));
    // Built for every case, even when the plan gets null in its place, so the cleanup at the end
    // of the loop is the same for all.
    ASSERT_EQ(S_OK, Envelope_Create(&volumeEnvelope, 0.0f, 4.0f, 1.0f, 0, int32_t(volume.size()), volume.data()));
    MixPlan plan = SurroundPlan();
    const float offset = 0.1f, y = 0.4f, centre = 0.6f, gain = 0.7f;
    MixPlanTrack& t = plan.tracks[0];
    if (k.onBus) {
      t.output = 0;
      t.panLaw = PANLAW_ADD_CHANNELS;
      MixPlanBus& b = plan.buses[0];
      b.panLaw = k.law, b.pan = offset, b.panY = y, b.centre = centre, b.speakerMask = k.speakers;
      b.volume = b.rightVolume = gain;
      b.panEnvelope = panEnvelope;
      b.volumeEnvelope = k.volumeEnvelope ? volumeEnvelope : nullptr;
    } else {
      t.panLaw = k.law, t.pan = offset, t.panY = y, t.centre = centre, t.speakerMask = k.speakers, t.volume = gain;
      t.panEnvelope = panEnvelope;
      t.volumeEnvelope = k.volumeEnvelope ? volumeEnvelope : nullptr;
    }
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers, kSix);
      double worst = 0;
      int64_t worstAt = 0;
      for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
        // The sign is turned before the offset is added: at frame 0 the stored 0.8 gives -0.8 +
        // 0.1 = -0.7, left of centre. Adding the offset first would give -0.9.
        const double x = std::clamp(-EnvelopeValueAt(pan, n, kSurroundMixRate) + offset, -1.0, 1.0);
        // The envelope multiplies the static gain, so frame 0 plays at 0.7 * 0.2 = 0.14 when the
        // volume envelope is in use. The product is narrowed to float because the pan law's input
        // takes floats.
        const float g = float(gain * (k.volumeEnvelope ? EnvelopeValueAt(volume, n, kSurroundMixRate) : 1.0));
        double six[kSix];
        MixRender_PanSix({g, g, float(x), y, centre, 0.0f, k.speakers}, k.law, SurroundMixSource(n, 0), SurroundMixSource(n, 1), six);
        for (int c = 0; c < kSix; ++c) {
          const double error = std::fabs(out[size_t(kSix * n + c)] - six[c]);
          if (error > worst) worst = error, worstAt = n;
        }
      }
      EXPECT_LT(worst, 1e-6) << workers << " workers, worst at frame " << worstAt;
    }
    Envelope_Destroy(panEnvelope);
    Envelope_Destroy(volumeEnvelope);
  }
}

// The surround pan path on a 5.1 master: a track's (or a bus's) position
// follows the path the model evaluates from its pan, front/back, smoothness
// and centre envelopes (the missing ones holding their static values), with
// its static x and y as offsets and its centre as factor, after its volume
// envelope, against the law's gains frame by frame (within 2e-6).
TEST_F(SurroundMixTest, SurroundPanPathsMoveTracksAndBusesOverTheSixChannels) {
  // Bit i stands for lanes[i], statics[i], played[i] and model[i] alike, so the order of these
  // four must stay in step.
  enum : uint32_t { kPan = 1, kFrontBack = 2, kSmoothness = 4, kCentre = 8, kAll = 15 };
  const struct {
    const char* name;
    bool onBus;
    int32_t law;
    uint32_t envelopes;
    bool volumeEnvelope;
    float x, y, centre;
    uint32_t speakers;
  } cases[] = {
      {"track, constant power, the whole path", false, PANLAW_CONSTANT_POWER, kAll, false, 0.0f, 0.0f, 1.0f, 0x37},
      {"track, film, the whole path, offsets, volume envelope", false, PANLAW_FILM, kAll, true, 0.2f, -0.3f, 0.8f,
       0x37},
      {"track, balance -3 dB, pan and front/back alone, LFE allowed", false, PANLAW_BALANCE_3DB,
       kPan | kFrontBack, false, 0.1f, 0.2f, 0.5f, 0x3f},
      {"track, adding channels, the centre alone", false, PANLAW_ADD_CHANNELS, kCentre, true, -0.4f, 0.5f, 1.0f,
       0x37},
      {"bus, constant power, the whole path, volume envelope", true, PANLAW_CONSTANT_POWER, kAll, true, 0.0f, 0.1f,
       1.0f, 0x37},
      {"bus, film, pan, front/back and centre", true, PANLAW_FILM, kPan | kFrontBack | kCentre, false, 0.0f, 0.0f,
       1.0f, 0x3f},
  };
  auto at = [](int64_t frame, float value, int32_t curve) {
    tQZENVELOPE_PT p = {};
    p.time = frame * 10000000 / kSurroundMixRate;
    p.value = value;
    p.curve = curve;
    return p;
  };
  const std::vector<tQZENVELOPE_PT> lanes[4] = {
      {at(0, 0.8f, 1), at(3000, -0.6f, 4), at(6200, 0.5f, -2), at(8400, -0.2f, 1)},  // pan, stored negated
      {at(0, 0.9f, 1), at(3000, -0.8f, 1), at(6200, 0.3f, 1), at(8400, -0.9f, 1)},   // front/back
      {at(0, 1.0f, 1), at(3000, 0.2f, 1), at(6200, 0.7f, 1), at(8400, 0.0f, 1)},     // smoothness
      {at(0, 0.1f, 4), at(5000, 1.0f, 1), at(8000, 0.4f, 1)},                        // centre
  };
  // What stands in for a missing envelope: one point at the static value.
  const float statics[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  const std::vector<tQZENVELOPE_PT> volume = {at(0, 0.2f, 4), at(8000, 1.0f, 1)};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The plan gets played, with null where a case has no envelope, while the model gets a full
    // set of four. Agreement between the two shows that the mixer treats a missing envelope as its
    // static value.
    Envelope* played[4] = {};
    Envelope* model[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
      if (k.envelopes & (1u << i)) {
        ASSERT_EQ(S_OK, Envelope_Create(&played[i], -1.0f, 1.0f, 0.0f, 0, int32_t(lanes[i].size()), lanes[i].data()));
        // Both arrays share this envelope, so the cleanup goes through model alone; destroying
        // played as well would free it twice.
        model[i] = played[i];
      } else {
        const tQZENVELOPE_PT held = at(0, statics[i], 1);
        ASSERT_EQ(S_OK, Envelope_Create(&model[i], -1.0f, 1.0f, 0.0f, 0, 1, &held));
      }
    }
    Envelope* volumeEnvelope = nullptr;
    ASSERT_EQ(S_OK, Envelope_Create(&volumeEnvelope, 0.0f, 4.0f, 1.0f, 0, int32_t(volume.size()), volume.data()));
    MixPlan plan = SurroundPlan();
    const float gain = 0.7f;
    MixPlanTrack& t = plan.tracks[0];
    if (k.onBus) {
      t.output = 0;
      t.panLaw = PANLAW_ADD_CHANNELS;
      MixPlanBus& b = plan.buses[0];
      b.panLaw = k.law, b.pan = k.x, b.panY = k.y, b.centre = k.centre, b.speakerMask = k.speakers;
      b.volume = b.rightVolume = gain;
      b.panEnvelope = played[0], b.frontBackEnvelope = played[1];
      b.smoothnessEnvelope = played[2], b.centreEnvelope = played[3];
      b.volumeEnvelope = k.volumeEnvelope ? volumeEnvelope : nullptr;
    } else {
      t.panLaw = k.law, t.pan = k.x, t.panY = k.y, t.centre = k.centre, t.speakerMask = k.speakers, t.volume = gain;
      t.panEnvelope = played[0], t.frontBackEnvelope = played[1];
      t.smoothnessEnvelope = played[2], t.centreEnvelope = played[3];
      t.volumeEnvelope = k.volumeEnvelope ? volumeEnvelope : nullptr;
    }
    // The model's path at every frame, and how far the position travels.
    std::vector<PanLawInput> position(static_cast<size_t>(kSurroundMixFrames));
    float lowestY = 1.0f, highestY = -1.0f;
    for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
      float x = 0, y = 0, z = 0, c = 0;
      // Rounded to the nearest unit, where the envelope points above are truncated: frame 2 is
      // 416.67 units and becomes 417, not 416.
      const int64_t time = int64_t(double(n) * 10000000.0 / kSurroundMixRate + 0.5);
      ASSERT_EQ(S_OK, Envelope_EvaluateSurroundPanPath(model[0], model[1], model[2], model[3], &x, &y, &z, &c, time));
      const float g = float(gain * (k.volumeEnvelope ? EnvelopeValueAt(volume, n, kSurroundMixRate) : 1.0));
      // x and y add the static value and are clamped: a path x of 0.9 with a static 0.2 gives 1.0,
      // not 1.1. The centre is multiplied instead, so 0.5 on the path with a static 0.8 gives 0.4.
      // The path's own z passes through unchanged.
      position[size_t(n)] = {g, g, std::clamp(x + k.x, -1.0f, 1.0f), std::clamp(y + k.y, -1.0f, 1.0f),
                             std::clamp(c * k.centre, 0.0f, 4.0f), z, k.speakers};
      lowestY = std::min(lowestY, y), highestY = std::max(highestY, y);
    }
    // A path stuck in one place could still agree with the mix, so the front/back travel must
    // exceed 1; its lane swings between 0.9 and -0.9. Without that envelope y is held at its
    // static value, and there is nothing to measure.
    if (k.envelopes & kFrontBack) {
      EXPECT_GT(highestY - lowestY, 1.0f) << "the path hardly moves";
    }
    for (int32_t workers : {1, 4}) {
      const std::vector<float> out = Mix(plan, workers, kSix);
      double worst = 0;
      int64_t worstAt = 0;
      for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
        double six[kSix];
        MixRender_PanSix(position[size_t(n)], k.law, SurroundMixSource(n, 0), SurroundMixSource(n, 1), six);
        for (int c = 0; c < kSix; ++c) {
          const double error = std::fabs(out[size_t(kSix * n + c)] - six[c]);
          if (error > worst) worst = error, worstAt = n;
        }
      }
      EXPECT_LT(worst, 2e-6) << workers << " workers, worst at frame " << worstAt;
    }
    for (int32_t i = 0; i < 4; ++i) Envelope_Destroy(model[i]);
    Envelope_Destroy(volumeEnvelope);
  }
}

// The steady amplitude of a sine of `hz` through a fresh filter.
double Response(double hz, double cutoff, int32_t quality, uint32_t rate) {
  LfeFilter f;
  EXPECT_TRUE(f.Design(cutoff, quality, rate));
  // The first second lets the filter's start-up ring die away; the peak is read from the half
  // second after it. The lowest tone used here, 20 / 8 = 2.5 Hz, still makes 1.25 cycles in that
  // time, enough to hold a full peak.
  const int32_t settle = int32_t(rate), measure = int32_t(rate / 2);
  std::vector<float> s(size_t(settle + measure));
  for (size_t i = 0; i < s.size(); ++i) s[i] = float(std::sin(2 * kSurroundMixPi * hz * double(i) / rate));
  f.Process(s.data(), uint32_t(s.size()), 1);
  double peak = 0;
  for (int32_t i = settle; i < settle + measure; ++i) peak = std::max(peak, std::fabs(double(s[size_t(i)])));
  // The input has amplitude 1, so the peak is the gain itself: 1 gives 0 dB and 0.7071 gives about
  // -3.01 dB.
  return 20 * std::log10(peak);
}

TEST(LfeFilterTest, AButterworthLowPassOfTheQualitysOrderAtTheCutoff) {
  const struct {
    int32_t quality, order;
    double cutoff;
    uint32_t rate;
  } cases[] = {{0, 3, 120, 48000}, {1, 5, 120, 48000}, {2, 8, 120, 48000},
               {0, 3, 80, 44100},  {2, 8, 240, 44100}, {1, 5, 20, 96000}};
  for (const auto& k : cases) {
    LfeFilter f;
    ASSERT_TRUE(f.Design(k.cutoff, k.quality, k.rate));
    EXPECT_EQ(k.order, f.Order());
    const double atCutoff = Response(k.cutoff, k.cutoff, k.quality, k.rate);
    // A Butterworth filter passes half the power at its cutoff whatever its order, and 10 *
    // log10(0.5) is -3.0103 dB.
    EXPECT_NEAR(-3.0103, atCutoff, 0.05) << "order " << k.order << " at " << k.cutoff << " Hz, " << k.rate;
    // Three octaves below the cutoff the response must still be flat: even for order 3 the loss is
    // 10 * log10(1 + (1/8)^6), under 0.0001 dB.
    EXPECT_NEAR(0.0, Response(k.cutoff / 8, k.cutoff, k.quality, k.rate), 0.05) << k.order;
    // The analogue prototype's attenuation two octaves up; the bilinear
    // transform only adds to it.
    const double analogue = -10 * std::log10(1 + std::pow(4.0, 2 * k.order));
    // Order 3 gives -10 * log10(1 + 4^6), about -36.1 dB, order 5 about -60.2 and order 8 about
    // -96.3, so a filter of too low an order fails here. The 0.1 dB leaves room for measuring
    // error.
    EXPECT_LT(Response(4 * k.cutoff, k.cutoff, k.quality, k.rate), analogue + 0.1) << k.order;
  }
  // What cannot be designed leaves the samples as they are.
  const struct {
    // In turn: a cutoff at half the sample rate, a quality above 2, one below 0, a cutoff of zero
    // and a sample rate of zero.
    double cutoff;
    int32_t quality;
    uint32_t rate;
  } bad[] = {{24000, 0, 48000}, {120, 3, 48000}, {120, -1, 48000}, {0, 0, 48000}, {120, 0, 0}};
  for (const auto& k : bad) {
    LfeFilter f;
    EXPECT_FALSE(f.Design(k.cutoff, k.quality, k.rate)) << k.cutoff << " " << k.quality << " " << k.rate;
    float samples[3] = {1.0f, -0.5f, 0.25f};
    // Process is called although Design refused, since a caller may go on regardless; the samples
    // must then pass through unchanged, bit for bit.
    f.Process(samples, 3, 1);
    EXPECT_EQ(1.0f, samples[0]);
    EXPECT_EQ(0.25f, samples[2]);
  }
}

int16_t SurroundMixTones(int64_t frame, int) {
  // 30 Hz under the cutoff and 1 kHz far above it, each at a quarter of full scale.
  const double t = double(frame) / kSurroundMixRate;
  // The two tones peak at 16384 together at most, so the sum fits 16 bits without clipping. The
  // channel is ignored, which makes both sides equal.
  return int16_t(8192 * std::sin(2 * kSurroundMixPi * 30 * t) + 8192 * std::sin(2 * kSurroundMixPi * 1000 * t));
}

TEST_F(SurroundMixTest, TheLfeChannelRunsThroughTheLowPassAcrossChunksAndNothingElseDoes) {
  // Set before the first render, so the dry and the wet mix read the same tones. The stream
  // belongs to this test's fixture, so other tests keep their own samples.
  stream.sample = &SurroundMixTones;
  MixPlan plan = SurroundPlan();
  plan.tracks[0].speakerMask = 0x3f;
  const std::vector<float> dry = Mix(plan, 1, kSix);
  plan.lfeCutoff = 120, plan.lfeQuality = 2;
  // Three workers against one for the dry mix: the exact comparison below also requires the other
  // channels not to depend on the number of workers.
  const std::vector<float> wet = Mix(plan, 3, kSix);
  // Every channel but the LFE is untouched.
  for (int64_t n = 0; n < kSurroundMixFrames; ++n)
    for (int c = 0; c < kSix; ++c)
      if (c != 3) ASSERT_EQ(dry[size_t(kSix * n + c)], wet[size_t(kSix * n + c)]) << n << " channel " << c;
  // The LFE equals the dry LFE through one filter run over the whole mix, so
  // its memory carried over every chunk and block boundary.
  LfeFilter f;
  // Cutoff, quality and rate must match those of the plan, or the reference would be a different
  // filter.
  ASSERT_TRUE(f.Design(120, 2, kSurroundMixRate));
  std::vector<float> lfe(static_cast<size_t>(kSurroundMixFrames));
  for (int64_t n = 0; n < kSurroundMixFrames; ++n) lfe[size_t(n)] = dry[size_t(kSix * n + 3)];
  // All 9000 samples go through in one call. A mixer that reset its filter at a chunk or block
  // edge would ring anew there and drift from this result.
  f.Process(lfe.data(), uint32_t(kSurroundMixFrames), 1);
  double worst = 0, dryPeak = 0;
  for (int64_t n = 0; n < kSurroundMixFrames; ++n) {
    worst = std::max(worst, std::fabs(double(lfe[size_t(n)] - wet[size_t(kSix * n + 3)])));
    dryPeak = std::max(dryPeak, std::fabs(double(dry[size_t(kSix * n + 3)])));
  }
  EXPECT_LT(worst, 1e-6);
  // Guards the comparison above: with a silent LFE, both sides would be zero and agree without any
  // filtering.
  EXPECT_GT(dryPeak, 0.1) << "the LFE is fed";
}

}  // namespace
