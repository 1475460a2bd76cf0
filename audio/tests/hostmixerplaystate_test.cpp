// The transport clock tells the host mixer whether the engine plays, through
// the sink the kernel mixer was opened with: the play-state words follow each
// start and stop, and the stop the host then asks for never moves the
// transport or stops a run the clock still plays.
#include <gtest/gtest.h>

#include "audio/hostmixer.h"
#include "audio/hostmixeractivate.h"
#include "audio/hostmixerengine.h"
#include "audio/hostmixerlive.h"
#include "audio/tests/transportfixture.h"
#include "audio/transportoperations.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/transport/qztransport.h"

namespace {

class HostMixerPlayStateTest : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
    mixer_->SetRunning(TRUE);
    ASSERT_EQ(S_OK, HostMixer_Activate(nullptr));
    ASSERT_EQ(S_OK, HostMixer_OnInitComplete());
  }
  void TearDown() override {
    TransportFixture::TearDown();
    HostMixer_Deactivate(nullptr);
    HostMixer_Shutdown();
    if (mixer_) mixer_->Release();
  }
  uint32_t PlayWord() {
    uint32_t a = 0, b = 0;
    HostMixer_GetPlayState(&a, &b);
    return a;
  }
  int64_t Position() {
    uint32_t format = QZTF_TIME;
    return TransportClient_GetPositionAs(&format);
  }
  QzMixerEngine* mixer_ = nullptr;
};

TEST_F(HostMixerPlayStateTest, TheClockTellsTheHostItsPlayStateAndTheStopItAsksForKeepsThePosition) {
  HostMixer_SetPlayState(0, 0);
  // A run to its end: the clock stops by itself at 2 s and the transport stays there.
  ASSERT_EQ(S_OK, TransportClient_Play(project_, kSecond, 2 * kSecond, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  EXPECT_TRUE(WaitUntil([&] { return (PlayWord() & QZTS_PLAYBACK) != 0u; }))
      << "the start's status word reached the host";
  ASSERT_TRUE(WaitStopped());
  PumpPending();
  ASSERT_TRUE(WaitUntil([] { return !Transport_IsRunning(); }));
  PumpPending();
  EXPECT_EQ(2 * kSecond, Position()) << "the stop the host asked for did not move the transport";

  // The host hearing that the engine stopped while the clock in fact still
  // runs (a stale notice) stops nothing.
  ClearSeen();
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  uint32_t stopped = 0;
  EXPECT_EQ(S_OK, QzMixerHost_SetProperty(QZPROP_PLAY_STATE, 0, 0, kQzPlayStateSize, &stopped));
  ASSERT_TRUE(WaitBlocks(4));
  EXPECT_TRUE(Playing());
  EXPECT_EQ(0, Count(WM_TRANSPORT_STOPPED));
  // A stop of the client: the clock's stop reaches the host with its word
  // (the clock tells the host after it posts the stop to the frame).
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  EXPECT_TRUE(WaitUntil([&] { return PlayWord() != 0u; })) << "the stop's status word reached the host";
}

}  // namespace

namespace {

// The host mixer's door to the engine's interfaces asks the kernel mixer,
// then the transport; an id neither knows answers E_NOINTERFACE with the out
// pointer cleared.
TEST_F(HostMixerPlayStateTest, TheDoorAsksTheKernelMixerThenTheTransport) {
  void* out = nullptr;
  EXPECT_EQ(S_OK, HostMixerEngine_QueryInterface(IID_IQzKernelMixer, &out));
  EXPECT_NE(nullptr, out);
  if (out) static_cast<IUnknown*>(out)->Release();
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  out = nullptr;
  EXPECT_EQ(S_OK, HostMixerEngine_QueryInterface(IID_IQzInternalTransport, &out));
  EXPECT_EQ(static_cast<void*>(transport), out);
  const GUID unknown = {0x2c1f05a7, 0x1d3e, 0x4f60, {0x9a, 0x11, 0x5e, 0x20, 0x7b, 0x43, 0xc8, 0x90}};
  out = &out;
  EXPECT_EQ(E_NOINTERFACE, HostMixerEngine_QueryInterface(unknown, &out));
  EXPECT_EQ(nullptr, out);
}

}  // namespace
