// A wind or a scrub is heard at its speed: the mix renders every track on
// demand (nothing is rendered ahead while the speed is not 1) and each output
// frame up to normal speed is the normal-rate mix at the play's place, read
// between frames by linear interpolation, forwards and backwards, with one
// worker and several; back at normal rate the mix goes on where the play
// stands, the workers rendering ahead again. Faster, a tone under the
// output's half rate keeps its level and one above it is damped instead of
// folding back at full level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"

namespace {

constexpr uint32_t kVarispeedRate = 48000;
constexpr int64_t kVarispeedMediaFrames = 4 * kVarispeedRate;
constexpr int32_t kBlock = 480;

int16_t VarispeedRamp(int64_t frame, int channel) { return int16_t((frame * 3 + channel * 13) % 28000 - 14000); }

TEST(VarispeedTest, EachFrameAtAnotherSpeedIsTheNormalRateMixAtThePlaysPlace) {
  FakeAudioStream a(kVarispeedMediaFrames, kVarispeedRate, 2), b(kVarispeedMediaFrames, kVarispeedRate, 2);
  a.sample = b.sample = &VarispeedRamp;
  DiskReader* reader = nullptr;
  DiskReaderSettings settings;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  MixPlan plan;
  plan.format = MixPlan_Format(kVarispeedRate);
  plan.tracks = {MixPlanTrack_Default(), MixPlanTrack_Default()};
  plan.tracks[0].events = {MixPlanEvent_Make(&a, 0, kVarispeedMediaFrames)};
  plan.tracks[1].events = {MixPlanEvent_Make(&b, 5000, kVarispeedMediaFrames - 5000)};
  plan.tracks[1].volume = 0.25f;
  plan.tracks[1].pan = 0.6f;
  // The normal-rate mix the speeds read.
  const int64_t kReference = 3 * kVarispeedRate;
  std::vector<float> reference(size_t(2 * kReference));
  {
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 1, &mixer));
    ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, 0, reference.data(), int32_t(kReference), 2));
    delete mixer;
  }
  const auto at = [&](double place, int c) -> float {
    if (place < 0) return 0.0f;
    const int64_t whole = int64_t(place);
    const float w = float(place - double(whole));
    const float x = reference[size_t(2 * whole + c)];
    return w == 0.0f ? x : x + w * (reference[size_t(2 * (whole + 1) + c)] - x);
  };
  const double speeds[] = {-1.0, 0.5, -0.75, 0.25};
  for (int32_t workers : {1, 4}) {
    for (double speed : speeds) {
      SCOPED_TRACE(testing::Message() << workers << " workers, speed " << speed);
      EngineMixer* mixer = nullptr;
      ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
      // Played at normal rate first, then wound, then at normal rate again.
      int64_t position = 60000;
      std::vector<float> block(2 * kBlock);
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, position, block.data(), kBlock, 2));
      position += kBlock;
      for (int32_t n = 0; n < 40 && double(position) + speed * kBlock >= 0; ++n) {
        ASSERT_EQ(S_OK, mixer->RenderAtSpeed(MIXPLAN_MASTER, position, speed, block.data(), kBlock, 2));
        EXPECT_TRUE(mixer->Direct());
        EXPECT_EQ(0, mixer->FramesRenderedAhead(0)) << "nothing is rendered ahead at another speed";
        for (int32_t i = 0; i < kBlock; ++i)
          for (int c = 0; c < 2; ++c)
            ASSERT_EQ(at(double(position) + speed * i, c), block[size_t(2 * i + c)])
                << "block " << n << " frame " << i << " channel " << c;
        position += int64_t(speed * kBlock);
      }
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, position, block.data(), kBlock, 2));
      EXPECT_FALSE(mixer->Direct());
      for (int32_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(reference[size_t(2 * (position + i))], block[size_t(2 * i)]) << "back at normal rate, frame " << i;
      if (workers > 1) {
        bool ahead = false;
        for (int waited = 0; waited < 20000 && !ahead; ++waited) {
          ahead = mixer->FramesRenderedAhead(0) > 0;
          if (!ahead) Sleep(1);
        }
        EXPECT_TRUE(ahead) << "the workers render ahead again";
      }
      delete mixer;
    }
  }
  EngineMixer* mixer = nullptr;
  ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 1, &mixer));
  std::vector<float> block(2 * kBlock);
  EXPECT_EQ(E_INVALIDARG, mixer->RenderAtSpeed(MIXPLAN_MASTER, 0, std::nan(""), block.data(), kBlock, 2));
  // A speed whose block would read more than the mixer allows is refused.
  EXPECT_EQ(E_INVALIDARG, mixer->RenderAtSpeed(MIXPLAN_MASTER, 0, 1e12, block.data(), kBlock, 2));
  // Backwards from near the start: what lies before the timeline is silence.
  ASSERT_EQ(S_OK, mixer->RenderAtSpeed(MIXPLAN_MASTER, 100, -1.0, block.data(), kBlock, 2));
  for (int32_t i = 0; i < kBlock; ++i) ASSERT_EQ(at(100.0 - i, 0), block[size_t(2 * i)]) << i;
  delete mixer;
  DiskReader_Purge(reader, nullptr);
  DiskReader_Destroy(&reader);
}

// A stereo tone: the left channel at `kLowCycles`, the right at `kHighCycles` cycles a frame.
constexpr double kPi = 3.14159265358979323846;
double g_cycles[2] = {};
int16_t Tones(int64_t frame, int channel) {
  return int16_t(std::lround(16000.0 * std::sin(2 * kPi * g_cycles[channel] * double(frame))));
}

// The level of a tone of `cycles` cycles a frame in one channel (Goertzel over a Hann window), linear.
double ToneLevel(const std::vector<float>& sound, int channel, double cycles) {
  const size_t n = sound.size() / 2;
  const double c = 2 * std::cos(2 * kPi * cycles);
  double s1 = 0, s2 = 0, gain = 0;
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
    const double s0 = sound[2 * i + size_t(channel)] * hann + c * s1 - s2;
    s2 = s1;
    s1 = s0;
    gain += hann;
  }
  return 2 * std::sqrt(std::max(s1 * s1 + s2 * s2 - c * s1 * s2, 0.0)) / gain;
}

TEST(VarispeedTest, FasterThanNormalATonesLevelStaysUnderHalfTheRateAndIsDampedAboveIt) {
  const struct {
    double speed;
    double low, high;   // the tones' cycles a frame in the normal-rate mix
    double damping;     // the least the high tone's fold-back is damped by (linear)
  } cases[] = {
      // At least 40 dB below the tone, just past the half rate and far above it.
      {1.5, 0.01, 0.45, 0.01},
      {2.0, 0.01, 0.3, 0.01},
      {2.0, 0.1, 0.28, 0.01},
      {4.0, 0.005, 0.2, 0.01},
      {4.0, 0.05, 0.14, 0.01},
      {-4.0, 0.005, 0.2, 0.01},
      {10.0, 0.002, 0.08, 0.01},
  };
  DiskReader* reader = nullptr;
  DiskReaderSettings settings;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed);
    g_cycles[0] = c.low;
    g_cycles[1] = c.high;
    FakeAudioStream tones(kVarispeedMediaFrames, kVarispeedRate, 2);
    tones.sample = &Tones;
    MixPlan plan;
    plan.format = MixPlan_Format(kVarispeedRate);
    plan.tracks = {MixPlanTrack_Default()};
    plan.tracks[0].panLaw = PANLAW_ADD_CHANNELS;
    plan.tracks[0].events = {MixPlanEvent_Make(&tones, 0, kVarispeedMediaFrames)};
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 1, &mixer));
    constexpr int32_t kHeard = 8 * kBlock;
    std::vector<float> heard(2 * size_t(kHeard));
    int64_t position = c.speed > 0 ? kVarispeedRate / 10 : kVarispeedMediaFrames - kVarispeedRate / 10;
    for (int32_t b = 0; b < kHeard / kBlock; ++b) {
      ASSERT_EQ(S_OK, mixer->RenderAtSpeed(MIXPLAN_MASTER, position, c.speed, heard.data() + 2 * size_t(b) * kBlock,
                                           kBlock, 2));
      position += int64_t(c.speed * kBlock);
    }
    delete mixer;
    const double amplitude = 16000.0 / 32768.0;
    // Heard at the speed: the low tone at speed times its cycles, at its level.
    EXPECT_NEAR(amplitude, ToneLevel(heard, 0, std::fabs(c.speed) * c.low), 0.02 * amplitude);
    // The high tone would fold back to where speed times its cycles wraps.
    double folded = std::fmod(std::fabs(c.speed) * c.high, 1.0);
    if (folded > 0.5) folded = 1.0 - folded;
    EXPECT_LT(ToneLevel(heard, 1, folded), c.damping * amplitude) << "folded back at " << folded;
    DiskReader_Purge(reader, &tones);
  }
  DiskReader_Destroy(&reader);
}

}  // namespace
