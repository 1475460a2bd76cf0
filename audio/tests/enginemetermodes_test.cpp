// The level queries read a track's and the master's meters as the meter mode
// asks: peaks, or a VU meter's RMS or mean level. The mode is the one the
// kernel mixer was told (HostMixer_SetMeterModes), the preferences while
// there is no kernel mixer; the peak query reads peaks in every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/graph/trackenginestream.h"
#include "audio/enginemeters.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerprefs.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixerengine.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kSecond = 10000000;
constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kFrames = kRate;  // one second of tone
constexpr int32_t kFront = 0x03;

// Left: a 750 Hz sine of 0.8 (64 frames a period, whole periods in every
// meter block); right: a square of 0.5.
std::vector<float> Tones() {
  std::vector<float> s(size_t(2 * kFrames));
  for (int64_t n = 0; n < kFrames; ++n) {
    s[size_t(2 * n)] = float(0.8 * std::sin(2.0 * kPi * double(n) / 64.0));
    s[size_t(2 * n + 1)] = n % 2 ? 0.5f : -0.5f;
  }
  return s;
}

class EngineMeterModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_enginePrefs;
    const std::vector<float> tones = Tones();
    for (int64_t at = 0; at < kFrames; at += 2000) {
      stream.meter.PostChunk(at, tones.data() + 2 * at, 2000, 1, 0, kRate);
      MixMeters_BusRing(MIXPLAN_MASTER)->PostChunk(at, tones.data() + 2 * at, 2000, 1, 0, kRate);
    }
  }
  void TearDown() override {
    MixMeters_ClearAll(nullptr);
    HostMixer_Shutdown();
    if (engine) engine->Release();
    g_enginePrefs = saved;
  }
  AudioEngineStream stream = {};
  QzMixerEngine* engine = nullptr;
  AppEnginePrefs saved;
};

TEST_F(EngineMeterModesTest, TheLevelQueriesReadTheModeTheMixerWasToldAndThePeakQueryPeaks) {
  const double meanSine = 0.8 / std::tan(kPi / 64.0) / 32.0;  // the mean of |sin| over 64 samples
  const struct {
    const char* name;
    bool kernelMixer;  // told through the host mixer, else the preferences alone
    int32_t rmsMode, vuType;
    double left, right;
  } cases[] = {
      {"peak meters by the preferences' defaults", false, 1, 0, 0.8, 0.5},
      {"RMS VU meters by the preferences", false, 1, 1, 0.8 / std::sqrt(2.0), 0.5},
      {"average VU meters by the preferences", false, 0, 1, meanSine, 0.5},
      {"RMS VU meters told to the kernel mixer", true, 1, 1, 0.8 / std::sqrt(2.0), 0.5},
      {"average VU meters told to the kernel mixer", true, 0, 3, meanSine, 0.5},
      {"peak meters told to the kernel mixer", true, 0, 0, 0.8, 0.5},
  };
  const int64_t time = kFrames / 2 * kSecond / kRate;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kernelMixer && !engine) {
      ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
      ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    }
    if (c.kernelMixer) {
      ASSERT_EQ(S_OK, HostMixer_SetMeterModes(c.rmsMode, c.vuType));
      // The kernel mixer's setting rules over a preference changed since.
      g_enginePrefs.rmsVuMeterMode = 1 - c.rmsMode;
      g_enginePrefs.vuMeterType = c.vuType ? 0 : 1;
    } else {
      g_enginePrefs.rmsVuMeterMode = c.rmsMode;
      g_enginePrefs.vuMeterType = c.vuType;
    }
    float levels[2] = {}, peaks[2] = {};
    int32_t clips[2] = {1, 1};
    ASSERT_EQ(S_OK, AudioEngineStreams_GetLevels(&stream, kFront, time, levels, clips));
    EXPECT_NEAR(c.left, levels[0], 2e-6);
    EXPECT_NEAR(c.right, levels[1], 2e-6);
    EXPECT_EQ(0, clips[0] + clips[1]);
    ASSERT_EQ(S_OK, AudioEngineStreams_GetPeaks(&stream, kFront, time, peaks));
    EXPECT_NEAR(0.8, peaks[0], 1e-6);
    EXPECT_NEAR(0.5, peaks[1], 1e-6);
    ASSERT_EQ(S_OK, AudioEngine_GetBusLevels(MIXPLAN_MASTER, kFront, time, levels, clips));
    EXPECT_NEAR(c.left, levels[0], 2e-6) << "the master";
    EXPECT_NEAR(c.right, levels[1], 2e-6) << "the master";
  }
}

}  // namespace
