// The mixer in the frame while the timeline plays: a bus strip in automation
// Read mode shows the bus's volume envelope at the played position (the
// transport's idle update hands the position to the mixer), and stays at the
// bus's own value while nothing plays.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/hostmixermodelservice.h"
#include "audio/mixer/mixersettings.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outmix.h"
#include "audio/mixerwindowmodelservice.h"
#include "kernel/ui/qzfader.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/edit/buses.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "shell/frame/mixerpane.h"
#include "shell/tests/frametransportfixture.h"

namespace {

class MixerAutomationTest : public framefixture::FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    savedSettings = g_mixerSettings;
    ASSERT_EQ(S_OK, MixerPane_Start());
  }
  void TearDown() override {
    MixerPane_Stop();
    g_mixerSettings = savedSettings;
    FrameTransportFixture::TearDown();
    ModelServices_SetMixerWindow(nullptr);
    ModelServices_SetHostMixer(nullptr);
  }
  // The idle step's refresh of what the commands changed.
  static void Refresh() {
    RefreshMasks masks;
    masks.project = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_PROJECT], 0));
    masks.ui = static_cast<uint32_t>(InterlockedExchange(&RefreshFlags[REFRESH_WORD_UI], 0));
    Frame_ApplyRefresh(Frame_GetContext(), masks, TRUE);
  }
  MixerSettings savedSettings{};
};

TEST_F(MixerAutomationTest, AStripInAutomationReadFollowsTheEnvelopeWhileThePlayRuns) {
  ASSERT_NE(nullptr, ToneTrack(8 * int64_t(kRate)));
  // The frame shown, with the mixer in it (a hidden mixer draws nothing).
  ShowWindow(frame, SW_SHOW);
  if (!MixerWindow_Handle()) Send(CMD_VIEW_MIXER);
  ASSERT_TRUE(MixerWindow_Handle() && IsWindowVisible(MixerWindow_Handle()));
  Send(CMD_INSERT_AUDIO_BUS);
  Refresh();
  OutMix* pane = MixerWindow_Pane();
  ASSERT_NE(nullptr, pane);
  MixerChannel* bus = Project_GetBusByKind(project, kMixerBus, 1);
  ASSERT_NE(nullptr, bus);
  MixerStrip* strip = pane->FindStrip(bus);
  ASSERT_NE(nullptr, strip);
  pane->SetStripAutomationMode(strip, TRUE);
  CAutomationInterface* automation = pane->AutomationOf(strip);
  ASSERT_NE(nullptr, automation);
  // The volume falls from 0 dB at the start to -20 dB at two seconds.
  automation->SetAutomationState(kAutomationWrite, FALSE);
  Envelope* volume = automation->GetOrCreateEnvelope(kParamVolume, 0);
  ASSERT_NE(nullptr, volume);
  ASSERT_GE(Envelope_InsertPoint(automation->GetEnvelopeList(), volume, 0, 1.0f, TRUE), -1);
  ASSERT_GE(Envelope_InsertPoint(automation->GetEnvelopeList(), volume, 2 * kSecond, 0.1f, TRUE), 0);
  automation->SetAutomationState(kAutomationRead, FALSE);
  ASSERT_TRUE(automation->IsAutomated(kParamVolume, 0));
  HWND fader = strip->fader.thumbs[0];
  ASSERT_NE(nullptr, fader);
  const auto tenths = [&] { return int32_t(SendMessageW(fader, kFaderGetPosition, 0, 0)); };
  MixerWindow_IdleUpdate();
  EXPECT_EQ(0, tenths()) << "at the start: 0 dB";

  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump(&Playing));
  // Past a second, and an automation display period after it.
  ASSERT_TRUE(Pump([] { return TransportClient_GetPlayCursor() >= kSecond; }));
  const DWORD until = GetTickCount() + 200;
  ASSERT_TRUE(Pump([&] { return static_cast<int>(until - GetTickCount()) <= 0; }));
  // The strip shows the level the engine mixes, which runs ahead of the
  // played position by the buffers it has filled: a quarter second at most.
  const int64_t at = TransportClient_GetPlayCursor() + kSecond / 4;
  const double gain = 1.0 + (0.1 - 1.0) * std::min(1.0, double(at) / double(2 * kSecond));
  const int32_t expected = int32_t(std::lround(200.0 * std::log10(gain)));
  EXPECT_LE(tenths(), -30) << "the fader has followed the envelope down";
  EXPECT_GE(tenths(), expected - 10) << "no further than the mixed position (" << expected << ")";
  StopTransport();
}

}  // namespace
