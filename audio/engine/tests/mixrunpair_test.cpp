// The 5.1 pair routines with gain envelopes: a pair that needs no pan takes
// the source's channels with the run's gains and one or both envelopes along
// their curves, worked out here frame by frame; a pair panned along the
// surround pan path takes both envelopes first, exactly as the path pans a
// source that carries their product already. On the path with only one of
// the pan and front/back envelopes, that one moves its axis frame by frame
// and the other axis holds the run's static pan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/signal/mixrun.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/envelopeformulas.h"
#include "audio/engine/mixing/trackmix.h"

namespace {

constexpr uint32_t kMixRunPairRate = 48000;
constexpr int64_t kMixRunPairFrames = 6000;
constexpr int64_t kStart = 1000;  // the run's first timeline frame

tQZENVELOPE_PT At(int64_t frame, float value, int32_t curve) {
  tQZENVELOPE_PT p = {};
  p.time = frame * 10000000 / kMixRunPairRate;
  p.value = value;
  p.curve = curve;
  return p;
}

double MixRunPairSource(int64_t n, int c) { return c ? std::cos(double(n) * 0.013) * 0.6 : std::sin(double(n) * 0.021) * 0.7; }

class MixRunPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int64_t n = 0; n < kMixRunPairFrames; ++n)
      for (int c = 0; c < 2; ++c) source[size_t(2 * n + c)] = float(MixRunPairSource(n, c));
    ASSERT_EQ(S_OK, Envelope_Create(&a, 0.0f, 4.0f, 1.0f, kEnvVolume, int32_t(pointsA.size()), pointsA.data()));
    ASSERT_EQ(S_OK, Envelope_Create(&b, 0.0f, 4.0f, 1.0f, 2 + 1, int32_t(pointsB.size()), pointsB.data()));
    ASSERT_EQ(S_OK, Envelope_Create(&pan, -1.0f, 1.0f, 0.0f, kEnvPan, int32_t(pointsPan.size()), pointsPan.data()));
    ASSERT_EQ(S_OK, Envelope_Create(&frontBack, -1.0f, 1.0f, 0.0f, kEnvSurroundFrontBack,
                                    int32_t(pointsFrontBack.size()), pointsFrontBack.data()));
    ASSERT_EQ(S_OK, Envelope_Create(&centre, 0.0f, 1.0f, 1.0f, kEnvSurroundCenter, int32_t(pointsCentre.size()),
                                    pointsCentre.data()));
  }
  void TearDown() override {
    for (Envelope* e : {a, b, pan, frontBack, centre}) Envelope_Destroy(e);
  }
  TrackMixRun Run(const float* data) {
    TrackMixRun run = TrackMix_MakeRun(MixPlan_Format(kMixRunPairRate), data, kStart, uint32_t(kMixRunPairFrames), 0.5f, 0.1f,
                                       PANLAW_CONSTANT_POWER);
    run.rightGain = 0.75f;
    run.centre = 0.5f;
    run.channelMask = 0x3F;
    return run;
  }
  double Gains(int64_t n, int32_t envelopes) {
    const int64_t frame = kStart + n;
    return (envelopes >= 1 ? EnvelopeValueAt(pointsA, frame, kMixRunPairRate) : 1.0) *
           (envelopes >= 2 ? EnvelopeValueAt(pointsB, frame, kMixRunPairRate) : 1.0);
  }

  std::vector<tQZENVELOPE_PT> pointsA = {At(0, 0.25f, 1), At(3400, 1.0f, 4), At(7000, 0.5f, 1)};
  std::vector<tQZENVELOPE_PT> pointsB = {At(0, 1.0f, 2), At(4000, 0.5f, 0), At(5500, 2.0f, -2), At(9000, 0.1f, 1)};
  std::vector<tQZENVELOPE_PT> pointsPan = {At(0, 0.8f, 1), At(3000, -0.6f, 4), At(6500, 0.4f, 1)};
  std::vector<tQZENVELOPE_PT> pointsFrontBack = {At(0, 0.9f, 1), At(4000, -0.7f, 1), At(7000, 0.2f, 1)};
  std::vector<tQZENVELOPE_PT> pointsCentre = {At(0, 0.6f, 1), At(9000, 0.6f, 1)};
  std::vector<float> source = std::vector<float>(size_t(2 * kMixRunPairFrames));
  Envelope *a = nullptr, *b = nullptr, *pan = nullptr, *frontBack = nullptr, *centre = nullptr;
};

TEST_F(MixRunPairTest, APairWithoutPanFollowsOneOrBothGainEnvelopes) {
  const struct {
    const char* name;
    MixRunRoutine routine;
    int32_t envelopes;
  } cases[] = {
      {"one envelope, front pair", [](TrackMixRun* r, float* d, float* s, bool m, bool add) {
         return MixRun_VolumeEnvelopePair(r, d, s, m, add, PANLAW_PAIR_FRONT); }, 1},
      {"one envelope, rear pair", [](TrackMixRun* r, float* d, float* s, bool m, bool add) {
         return MixRun_VolumeEnvelopePair(r, d, s, m, add, PANLAW_PAIR_SURROUND); }, 1},
      {"two envelopes, front pair", [](TrackMixRun* r, float* d, float* s, bool m, bool add) {
         return MixRun_TwoVolumeEnvelopesPair(r, d, s, m, add, PANLAW_PAIR_FRONT); }, 2},
      {"two envelopes, rear pair", [](TrackMixRun* r, float* d, float* s, bool m, bool add) {
         return MixRun_TwoVolumeEnvelopesPair(r, d, s, m, add, PANLAW_PAIR_SURROUND); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrackMixRun run = Run(source.data());
    run.gainEnvelopeA = a;
    run.gainEnvelopeB = c.envelopes == 2 ? b : nullptr;
    // Something in the destination already: the routines add.
    std::vector<float> out(size_t(2 * kMixRunPairFrames), 0.125f), scratch(size_t(2 * kMixRunPairFrames));
    TrackMix_RunWhole(c.routine, run, out.data(), scratch.data());
    for (int64_t n = 0; n < kMixRunPairFrames; ++n) {
      const double g = Gains(n, c.envelopes);
      ASSERT_NEAR(0.125 + 0.5 * g * MixRunPairSource(n, 0), out[size_t(2 * n)], 1e-6) << "frame " << n;
      ASSERT_NEAR(0.125 + 0.75 * g * MixRunPairSource(n, 1), out[size_t(2 * n + 1)], 1e-6) << "frame " << n;
    }
  }
}

TEST_F(MixRunPairTest, APairOnTheSurroundPathTakesBothGainEnvelopesFirst) {
  for (int32_t pair = 0; pair < TRACKMIX_SURROUND_PAIRS; ++pair) {
    for (int32_t envelopes = 0; envelopes <= 2; ++envelopes) {
      SCOPED_TRACE(testing::Message() << "pair " << pair << ", " << envelopes << " gain envelopes");
      TrackMixRun run = Run(source.data());
      TrackMix_SetSurroundPanEnvelopes(&run, pan, frontBack, nullptr, nullptr);
      run.gainEnvelopeA = envelopes >= 1 ? a : nullptr;
      run.gainEnvelopeB = envelopes >= 2 ? b : nullptr;
      std::vector<float> out(size_t(2 * kMixRunPairFrames), 0.0f), scratch(size_t(2 * kMixRunPairFrames));
      TrackMix_RunWhole(TrackMix_SurroundRoutine(envelopes, TrackMixSurroundPan::kPath, pair), run, out.data(),
                        scratch.data());
      // The same path over a source that already carries the envelopes' gains.
      std::vector<float> scaled(source.size());
      for (int64_t n = 0; n < kMixRunPairFrames; ++n)
        for (int c = 0; c < 2; ++c) scaled[size_t(2 * n + c)] = float(Gains(n, envelopes) * MixRunPairSource(n, c));
      TrackMixRun reference = Run(scaled.data());
      TrackMix_SetSurroundPanEnvelopes(&reference, pan, frontBack, nullptr, nullptr);
      std::vector<float> expected(size_t(2 * kMixRunPairFrames), 0.0f);
      TrackMix_RunWhole(TrackMix_SurroundRoutine(0, TrackMixSurroundPan::kPath, pair), reference, expected.data(),
                        scratch.data());
      double worst = 0, loudest = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        worst = std::max(worst, std::fabs(double(out[i]) - expected[i]));
        loudest = std::max(loudest, std::fabs(double(expected[i])));
      }
      EXPECT_LT(worst, 1e-6);
      if (pair != 1 || envelopes == 0) EXPECT_GT(loudest, 0.05) << "the pair is heard";
    }
  }
}

TEST_F(MixRunPairTest, OnThePathAnAxisWithoutItsEnvelopeHoldsItsStaticPan) {
  constexpr float kStaticY = 0.2f;
  constexpr uint32_t kPairMasks[TRACKMIX_SURROUND_PAIRS] = {PANLAW_PAIR_FRONT, PANLAW_PAIR_CENTRE_LFE,
                                                            PANLAW_PAIR_SURROUND};
  const struct {
    const char* name;
    bool pan, frontBack, centre;
  } cases[] = {
      {"pan and centre envelopes", true, false, true},
      {"front/back and centre envelopes", false, true, true},
      {"a front/back envelope alone", false, true, false},
  };
  for (const auto& c : cases) {
    Envelope* panEnvelope = c.pan ? pan : nullptr;
    Envelope* frontBackEnvelope = c.frontBack ? frontBack : nullptr;
    Envelope* centreEnvelope = c.centre ? centre : nullptr;
    ASSERT_EQ(TrackMix_SurroundPanOf(panEnvelope, frontBackEnvelope, centreEnvelope), TrackMixSurroundPan::kPath)
        << c.name;
    for (int32_t pair = 0; pair < TRACKMIX_SURROUND_PAIRS; ++pair) {
      SCOPED_TRACE(testing::Message() << c.name << ", pair " << pair);
      TrackMixRun run = Run(source.data());
      run.panY = kStaticY;
      TrackMix_SetSurroundPanEnvelopes(&run, panEnvelope, frontBackEnvelope, nullptr, centreEnvelope);
      std::vector<float> out(size_t(2 * kMixRunPairFrames), 0.0f), scratch(size_t(2 * kMixRunPairFrames));
      TrackMix_RunWhole(TrackMix_SurroundRoutine(0, TrackMixSurroundPan::kPath, pair), run, out.data(),
                        scratch.data());
      // Frame by frame: the pan law at the envelopes' values (pan stored with
      // the opposite sign) offset by the run's static pan.
      double worst = 0, loudest = 0;
      int64_t worstFrame = 0;
      for (int64_t n = 0; n < kMixRunPairFrames; ++n) {
        const int64_t frame = kStart + n;
        const double x = c.pan ? -EnvelopeValueAt(pointsPan, frame, kMixRunPairRate) + run.panX : run.panX;
        const double y = c.frontBack ? EnvelopeValueAt(pointsFrontBack, frame, kMixRunPairRate) + kStaticY : kStaticY;
        const double centreGain = c.centre ? EnvelopeValueAt(pointsCentre, frame, kMixRunPairRate) * run.centre
                                           : run.centre;
        PanLawInput in = {run.leftGain, run.rightGain, float(std::clamp(x, -1.0, 1.0)), float(std::clamp(y, -1.0, 1.0)),
                          float(centreGain), 1.0f, run.channelMask};
        tQZENGINE_PAN2STEREO g = {run.leftGain, run.rightGain, 0.0f, 0.0f};
        SurroundPan_ComputeGains(&in, &g, run.panLaw, kPairMasks[pair]);
        const double l = source[size_t(2 * n)], r = source[size_t(2 * n + 1)];
        const double expected[2] = {g.g0 * l + g.g3 * r, g.g1 * r + g.g2 * l};
        for (int ch = 0; ch < 2; ++ch) {
          const double difference = std::fabs(double(out[size_t(2 * n + ch)]) - expected[ch]);
          if (difference > worst) worst = difference, worstFrame = n;
          loudest = std::max(loudest, std::fabs(expected[ch]));
        }
      }
      EXPECT_LT(worst, 2e-5) << "frame " << worstFrame;
      EXPECT_GT(loudest, 0.05) << "the pair is heard";
    }
  }
}

}  // namespace
