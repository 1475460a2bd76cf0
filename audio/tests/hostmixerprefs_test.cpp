/*
 * Exercises the two ways engine preferences reach the kernel mixer: single codes answered on
 * demand by HostMixer_PrefsCallback, and the whole set handed over by MixerPrefs_PushTo. The
 * fixture loads known values into g_enginePrefs, and the tests compare them with what the callback
 * or the mixer returns. The preferences, the current project and the host mixer are process-wide,
 * so each test starts from the fixture's values and leaves the earlier ones behind. Refused calls
 * are simulated with FailCallsAfter on the engine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/hostmixer.h"
#include "audio/hostmixerprefs.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixersettings.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/mixerprefcodes.h"
#include "model/tests/model_fixture.h"

namespace {

// The codes the mixer is given, in the order it is given them.
const uint32_t kPushOrder[] = {7, 6, 16, 17, 112, 113, 130, 96, 97, 64, 144, 145, 131, 10, 11, 114, 115, 116, 128, 129};

// Every preference of the table set to a value of its own.
void SetDistinctPreferences() {
  AppEnginePrefs& p = g_enginePrefs;
  p.engineTime = 1000000;
  // An odd multiplier, so that code 7 shows the halving: 1000000 * 3 / 2 = 1500000.
  p.circbufMultiplier = 3;
  p.property10 = 15000000;
  p.property11 = 700000;
  p.maxFxPerGraph = 40;
  p.property96 = 4096;
  p.meterPeakSampleSize = 256;
  p.property112 = 5;
  p.property113 = 6;
  p.try24BitPackedOnPlay = 1;
  p.property115 = 7;
  p.try24BitPackedOnRecord = 1;
  p.property128 = 8;
  p.property129 = 9;
  p.closePortsOnFocusLoss = 1;
  p.groupFxWithBuses = 1;
  p.property144 = 0;
  // Needs more than 32 bits, so an answer cut to a 32-bit word would not match.
  p.property145 = 0x123456789LL;
  p.mixFormatTag = 1;
  p.mixBitDepth = 24;
  p.rmsVuMeterMode = 0;
  p.vuMeterType = 2;
}

class HostMixerPrefsTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The copies must be taken before SetDistinctPreferences overwrites the global and before a
    // test switches the current project.
    saved = g_enginePrefs;
    savedProject = App_CurrentProject;
    // Code 18 is answered from the project's audio properties, so they have to exist before a test
    // writes a sample rate there.
    if (!project->audioProps) ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);
    SetDistinctPreferences();
    ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
  }
  void TearDown() override {
    // Runs before the engine's Release, because some tests end with the host mixer still set up on
    // this engine; others have already shut it down or never created it.
    HostMixer_Shutdown();
    engine->Release();
    App_CurrentProject = savedProject;
    g_enginePrefs = saved;
    ModelTest::TearDown();
  }
  QzMixerEngine* engine = nullptr;
  AppEnginePrefs saved;
  QZPROJECT* savedProject = nullptr;
};

TEST_F(HostMixerPrefsTest, EveryCodeIsAnsweredFromItsPreferenceInItsWidth) {
  App_CurrentProject = project;
  project->audioProps->sampleRate = 96000;
  // Two expected values are not plain copies: code 7 is computed from two preferences, and code
  // 130 is 0 because closePortsOnFocusLoss is 1. Code 18 comes from the project rather than from
  // g_enginePrefs.
  struct Case {
    uint32_t code;
    int64_t value;
    bool wide;
  } cases[] = {
      {6, 1000000, true},    {7, 1500000, true},  {10, 15000000, true}, {11, 700000, true},
      {18, 96000, false},    {64, 40, false},     {96, 4096, false},    {97, 256, false},
      {112, 5, false},       {113, 6, false},     {114, 1, false},      {115, 7, false},
      {116, 1, false},       {128, 8, false},     {129, 9, false},      {130, 0, false},
      {131, 1, false},       {144, 0, false},     {145, 0x123456789LL, true},
  };
  for (const Case& c : cases) {
    // A 32-bit answer leaves the word after it alone.
    int64_t value = -1;
    EXPECT_EQ(HostMixer_PrefsCallback(nullptr, 0, c.code, &value), 0) << c.code;
    // A narrow answer replaces only the low half of the -1 stored beforehand: for code 64 the
    // value 40 gives 0xFFFFFFFF00000028. A wide answer replaces all eight bytes.
    const int64_t expected = c.wide ? c.value : (c.value & 0xFFFFFFFFLL) | (int64_t(-1) << 32);
    EXPECT_EQ(value, expected) << c.code;
    EXPECT_EQ(MixerPrefs_IsWide(c.code), c.wide) << c.code;
  }
  // Codes without an answer (the mix format is only pushed) write nothing.
  for (uint32_t code : {0u, 1u, 16u, 17u, 19u, 99u, 146u, 0xFFFFFFFFu}) {
    int64_t value = 0x5A5A5A5A5A5A5A5ALL;
    EXPECT_EQ(HostMixer_PrefsCallback(nullptr, 0, code, &value), 1) << code;
    EXPECT_EQ(value, 0x5A5A5A5A5A5A5A5ALL) << code;
  }
  int64_t value = 0;
  // Code 6 has an answer, but a null destination is reported like a code without one.
  EXPECT_EQ(HostMixer_PrefsCallback(nullptr, 0, 6, nullptr), 1);
  App_CurrentProject = nullptr;  // no project: the rate is the kernel's own
  EXPECT_EQ(HostMixer_PrefsCallback(nullptr, 0, 18, &value), 1);
}

TEST_F(HostMixerPrefsTest, TheRingBufferLengthIsComputedAndStoredAtEveryQuery) {
  // The length is buffering * multiplier / 2 in integer arithmetic, rounded down: 333333 * 3 =
  // 999999, which gives 499999.
  struct Case {
    int64_t buffering;
    int32_t multiplier;
    int64_t expected;
  } cases[] = {{1000000, 3, 1500000}, {1000000, 2, 1000000}, {333333, 3, 499999}, {10000000, 10, 50000000}};
  for (const Case& c : cases) {
    g_enginePrefs.engineTime = c.buffering;
    g_enginePrefs.circbufMultiplier = c.multiplier;
    int64_t value = 0;
    ASSERT_EQ(HostMixer_PrefsCallback(nullptr, 0, 7, &value), 0);
    EXPECT_EQ(value, c.expected) << c.buffering << " x " << c.multiplier;
    EXPECT_EQ(g_enginePrefs.circbufTime, c.expected);
  }
}

TEST_F(HostMixerPrefsTest, KeepingPortsOpenIsTheNegationOfClosingThemOnFocusLoss) {
  // The 5 shows that any nonzero setting counts as closing, so the answer is a strict 0 or 1 and
  // not a bitwise inverse.
  for (int32_t close : {1, 0, 5}) {
    g_enginePrefs.closePortsOnFocusLoss = close;
    int32_t value = -1;
    ASSERT_EQ(HostMixer_PrefsCallback(nullptr, 0, 130, &value), 0);
    EXPECT_EQ(value, close == 0 ? 1 : 0) << close;
  }
}

TEST_F(HostMixerPrefsTest, TheKernelAsksTheHostWhileItLivesAndKeepsItsOwnValuesAfter) {
  int64_t value = 0;
  // With no host mixer to ask and nothing pushed yet, the engine has no value to return.
  EXPECT_EQ(Mixer_QueryPreference(engine, 6, &value), QZ_E_NOTFOUND);
  // The host is created without an engine, so the queries below can only be answered by the
  // callback: 2000000 * 4 / 2 = 4000000.
  ASSERT_EQ(HostMixer_Create(nullptr, FALSE), S_OK);
  g_enginePrefs.engineTime = 2000000;
  g_enginePrefs.circbufMultiplier = 4;
  ASSERT_EQ(Mixer_QueryPreference(engine, 7, &value), S_OK);
  EXPECT_EQ(value, 4000000);
  EXPECT_EQ(g_enginePrefs.circbufTime, 4000000);
  EXPECT_EQ(Mixer_QueryPreference(engine, 16, &value), QZ_E_NOTFOUND);  // not answered, not pushed
  // Installing the engine activates it: every value is pushed.
  ASSERT_EQ(HostMixer_SetEngine(engine), S_OK);
  ASSERT_EQ(Mixer_QueryPreference(engine, 16, &value), S_OK);
  EXPECT_EQ(value, 1);
  HostMixer_Shutdown();
  g_enginePrefs.engineTime = 5000000;  // the host is gone: the mixer keeps what it was given
  ASSERT_EQ(Mixer_QueryPreference(engine, 6, &value), S_OK);
  // The value pushed by HostMixer_SetEngine, not the 5000000 written after the shutdown.
  EXPECT_EQ(value, 2000000);
}

TEST_F(HostMixerPrefsTest, PushingGivesEveryCodeInTheMixersOrderThenTheMeterSettings) {
  // The k-th call to the mixer fails: exactly the k-th code of the order is missing.
  for (size_t k = 0; k < std::size(kPushOrder); ++k) {
    QzMixerEngine* fresh = nullptr;
    ASSERT_EQ(QzMixerEngine::Create(&fresh, 1, 1), S_OK);
    // k counts the calls that succeed first, so k = 0 refuses code 7 and k = 2 refuses code 16. A
    // refusal does not end the push: the later codes still arrive, and the failure shows in the
    // result.
    fresh->FailCallsAfter(static_cast<int32_t>(k));
    EXPECT_EQ(MixerPrefs_PushTo(fresh), E_FAIL) << k;
    for (size_t i = 0; i < std::size(kPushOrder); ++i) {
      int64_t value = 0;
      EXPECT_EQ(fresh->GetEngineProperty(kPushOrder[i], &value) == S_OK, i != k) << "failing call " << k;
    }
    int32_t rms = -1, vu = -1;
    // The meter modes are sent even when one of the properties was refused.
    EXPECT_EQ(QzMixerEngine_GetMeterModes(fresh, &rms, &vu), S_OK);
    fresh->Release();
  }
  // The RMS mode refused: the VU type is not sent.
  QzMixerEngine* fresh = nullptr;
  ASSERT_EQ(QzMixerEngine::Create(&fresh, 1, 1), S_OK);
  // All 20 property calls succeed, so the next call, the RMS mode, is the one refused.
  fresh->FailCallsAfter(static_cast<int32_t>(std::size(kPushOrder)));
  EXPECT_EQ(MixerPrefs_PushTo(fresh), E_FAIL);
  int32_t rms = -1, vu = -1;
  EXPECT_EQ(QzMixerEngine_GetMeterModes(fresh, &rms, &vu), QZ_E_NOTFOUND);
  fresh->Release();

  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);  // activation pushes
  int64_t value = 0;
  ASSERT_EQ(engine->GetEngineProperty(145, &value), S_OK);
  EXPECT_EQ(value, 0x123456789LL);
  ASSERT_EQ(engine->GetEngineProperty(17, &value), S_OK);
  EXPECT_EQ(value, 24);
  ASSERT_EQ(QzMixerEngine_GetMeterModes(engine, &rms, &vu), S_OK);
  EXPECT_EQ(rms, 0);
  EXPECT_EQ(vu, 2);
  EXPECT_EQ(MixerPrefs_PushTo(nullptr), E_POINTER);
}

TEST_F(HostMixerPrefsTest, MeterModesAreStoredAndGivenToTheMixer) {
  EXPECT_EQ(HostMixer_SetMeterModes(1, 3), S_FALSE);  // no host mixer: nothing changes
  EXPECT_EQ(g_enginePrefs.rmsVuMeterMode, 0);
  ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
  EXPECT_EQ(HostMixer_SetMeterModes(1, 3), S_OK);
  EXPECT_EQ(g_enginePrefs.rmsVuMeterMode, 1);
  EXPECT_EQ(g_enginePrefs.vuMeterType, 3);
  int32_t rms = -1, vu = -1;
  ASSERT_EQ(QzMixerEngine_GetMeterModes(engine, &rms, &vu), S_OK);
  EXPECT_EQ(rms, 1);
  EXPECT_EQ(vu, 3);
  // The mixer refuses the RMS mode: the VU type stays as it was there.
  engine->FailCallsAfter(0);
  EXPECT_EQ(HostMixer_SetMeterModes(0, 4), E_FAIL);
  // The preference is stored even though the mixer refused, so the two now differ: 4 here, 3 in
  // the mixer.
  EXPECT_EQ(g_enginePrefs.vuMeterType, 4);
  ASSERT_EQ(QzMixerEngine_GetMeterModes(engine, &rms, &vu), S_OK);
  EXPECT_EQ(vu, 3);
}

}  // namespace
