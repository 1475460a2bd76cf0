// The VST host helper answers plug-ins' time requests from the transport:
// stopped it follows the timeline cursor, playing the position the plug-in
// gives; musical positions in quarter notes over the project's tempo map, the
// bar start, the loop while playing, the time signature and the SMPTE rate of
// the program's time format; the change bit only when something changed. The
// plug-in tempo host hands it on, and the kernel's VST host answers a
// plug-in's time request through it, at the transport's place.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/fxtempo.h"
#include "audio/hostmixer.h"
#include "audio/hostmixeractivate.h"
#include "audio/tests/transportfixture.h"
#include "audio/vsthosthelper.h"
#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "kernel/audio/qzvstprocessor.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/transport/qztransportclock.h"
#include "model/core/projectaccessors.h"
#include "model/core/tempomap.h"

namespace {

constexpr int32_t kAllFlags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid | kVstSmpteValid;

class VstHostHelperTest : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
    WAVEFORMATEX mix{WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 48000 * 8, 8, 32, 0};
    WAVEFORMATEX file{WAVE_FORMAT_PCM, 2, 48000, 48000 * 4, 4, 16, 0};
    ASSERT_EQ(S_OK, mixer_->SetSampleFormats(&mix, &file));
    savedProject_ = App_CurrentProject;
    savedFormat_ = App_TimeFormat;
    App_CurrentProject = project_;
    ASSERT_EQ(S_OK, VSTHostHelper_QueryInterface(IID_IVSTHostHelper, reinterpret_cast<void**>(&helper_)))
        << "the transport host made the helper";
  }
  void TearDown() override {
    if (helper_) helper_->Release();
    App_CurrentProject = savedProject_;
    App_TimeFormat = savedFormat_;
    TransportFixture::TearDown();
    HostMixer_Shutdown();
    if (mixer_) mixer_->Release();
  }
  QzMixerEngine* mixer_ = nullptr;
  IVSTHostHelper* helper_ = nullptr;
  QZPROJECT* savedProject_ = nullptr;
  QZTIMESETTINGS savedFormat_{};
};

TEST_F(VstHostHelperTest, StoppedTheTimeFollowsTheCursorAndOnlyAChangeSetsTheChangeBit) {
  QZTEMPOMAP* map = Project_GetTempoMap(project_);
  ASSERT_NE(nullptr, map);
  // 2.5 s at the map's tempo, whatever that is: the position in quarters and
  // the bar it lies in, counted the map's own way.
  TransportClient_SetCursor(25000000);
  const int64_t ticks = TempoMap_TimeToTicks(map, 25000000);
  QZMIDITIME meter{24576, 4, 4};
  int64_t measure = 0, rest = 0;
  ASSERT_EQ(S_OK, TempoMap_TickToMeasure(map, &meter, ticks, &measure, &rest, 0));
  App_TimeFormat.timeFormat = QZTIMEFORMAT_SMPTE_EBU;
  VstTimeInfo info{};
  ASSERT_EQ(S_OK, helper_->GetTimeInfo(123456, kAllFlags, &info));
  EXPECT_DOUBLE_EQ(25000000 * 1e-7 * 48000, info.samplePos) << "the cursor, not the plug-in's position";
  EXPECT_DOUBLE_EQ(48000.0, info.sampleRate);
  EXPECT_DOUBLE_EQ(double(ticks) / 24576, info.ppqPos);
  EXPECT_DOUBLE_EQ(double(ticks - rest) / 24576, info.barStartPos);
  EXPECT_EQ(int32_t(meter.numerator), info.timeSigNumerator);
  EXPECT_EQ(int32_t(meter.denominator), info.timeSigDenominator);
  EXPECT_DOUBLE_EQ(TempoToBpm(TempoMap_GetTempoAtTick(map, ticks, nullptr)), info.tempo);
  EXPECT_EQ(kVstSmpte25fps, info.smpteFrameRate);
  EXPECT_EQ(kAllFlags | kVstTransportChanged, info.flags) << "stopped: no playing bit, no cycle";
  ASSERT_EQ(S_OK, helper_->GetTimeInfo(123456, kAllFlags, &info));
  EXPECT_EQ(kAllFlags, info.flags) << "nothing changed since the last answer";
  // A time format without frames answers without a SMPTE rate, which is a change of flags.
  App_TimeFormat.timeFormat = 1;
  ASSERT_EQ(S_OK, helper_->GetTimeInfo(0, kAllFlags, &info));
  EXPECT_EQ((kAllFlags & ~kVstSmpteValid) | kVstTransportChanged, info.flags);
  // Only what is asked for is valid.
  VstTimeInfo bare{};
  ASSERT_EQ(S_OK, helper_->GetTimeInfo(0, 0, &bare));
  EXPECT_EQ(0, bare.flags & ~kVstTransportChanged);
  EXPECT_EQ(0.0, bare.ppqPos);
}

TEST_F(VstHostHelperTest, PlayingTheTimeIsThePluginsPositionWithTheLoop) {
  QZTEMPOMAP* map = Project_GetTempoMap(project_);
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, 30 * kSecond, kSecond, 2 * kSecond, QZTF_TIME, TRUE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  VstTimeInfo info{};
  ASSERT_EQ(S_OK, helper_->GetTimeInfo(96000, kVstPpqPosValid, &info));
  EXPECT_DOUBLE_EQ(96000.0, info.samplePos);
  EXPECT_DOUBLE_EQ(double(TempoMap_TimeToTicks(map, 2 * kSecond)) / 24576, info.ppqPos);
  EXPECT_DOUBLE_EQ(double(TempoMap_TimeToTicks(map, kSecond)) / 24576, info.cycleStartPos);
  EXPECT_DOUBLE_EQ(double(TempoMap_TimeToTicks(map, 3 * kSecond)) / 24576, info.cycleEndPos);
  EXPECT_EQ(kVstTransportPlaying | kVstPpqPosValid | kVstCyclePosValid | kVstTransportCycleActive,
            info.flags & ~kVstTransportChanged);
}

TEST_F(VstHostHelperTest, APluginsTimeRequestIsAnsweredWithTheTransportsTimeWhileTheHelperLives) {
  QZTEMPOMAP* map = Project_GetTempoMap(project_);
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 4 * kSecond, 30 * kSecond, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  const intptr_t answer = QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, kAllFlags, nullptr, 0.0f);
  const int64_t after = Transport_GetTimelineSample();
  ASSERT_NE(0, answer);
  const auto* info = reinterpret_cast<const QzVstTimeInfo*>(answer);
  EXPECT_GE(info->samplePos, 4.0 * 48000) << "the play's place, from its start";
  EXPECT_LE(info->samplePos, double(after));
  EXPECT_DOUBLE_EQ(48000.0, info->sampleRate);
  const int64_t ticks = TempoMap_TimeToTicks(map, std::llround(info->samplePos * 1e7 / 48000));
  EXPECT_DOUBLE_EQ(double(ticks) / 24576, info->ppqPos);
  EXPECT_DOUBLE_EQ(TempoToBpm(TempoMap_GetTempoAtTick(map, ticks, nullptr)), info->tempo);
  EXPECT_GT(info->timeSigNumerator, 0);
  EXPECT_EQ(kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid,
            info->flags & ~(kVstTransportChanged | kVstSmpteValid));
  // Without a project the request gets no record.
  App_CurrentProject = nullptr;
  EXPECT_EQ(0, QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, kAllFlags, nullptr, 0.0f));
}

TEST_F(VstHostHelperTest, WithoutAProjectTheTimeIsHalfAnswered) {
  App_CurrentProject = nullptr;
  VstTimeInfo info{};
  EXPECT_EQ(E_UNEXPECTED, helper_->GetTimeInfo(0, kAllFlags, &info));
  EXPECT_DOUBLE_EQ(48000.0, info.sampleRate) << "the rate was written before";
}

TEST_F(VstHostHelperTest, ThePluginTempoHostHandsTheHelperOnAndItGoesWithTheTransport) {
  ASSERT_EQ(S_OK, FxHost_Startup(project_));
  IFxHostTempo* tempo = nullptr;
  ASSERT_EQ(S_OK, FxHost_GetFactory()->CreateInstance(kIidFxHostTempo, reinterpret_cast<void**>(&tempo), nullptr));
  void* out = nullptr;
  EXPECT_EQ(S_OK, tempo->QueryInterface(kIidVstHostHelper, &out));
  EXPECT_EQ(static_cast<void*>(helper_), out);
  static_cast<IUnknown*>(out)->Release();
  tempo->Release();
  FxHost_Shutdown();
  helper_->Release();
  helper_ = nullptr;
  TransportHost_Destroy();
  EXPECT_EQ(0, QzVst_HostCallback(nullptr, kQzVstHostGetTime, 0, kAllFlags, nullptr, 0.0f)) << "no time source";
  EXPECT_EQ(E_NOINTERFACE, VSTHostHelper_QueryInterface(IID_IVSTHostHelper, &out));
  EXPECT_EQ(S_FALSE, VSTHostHelper_Release());
  TransportSettings settings = TransportSettings_Default();
  settings.silentOutputOnly = TRUE;
  ASSERT_EQ(S_OK, TransportHost_Create(settings));  // for the fixture's end
}

}  // namespace
