// The global effect bypass through the host mixer: the kernel mixer's switch,
// the engine mixer's and the control surfaces' notice move together; a
// refused switch changes nothing, and without a host mixer nothing happens.
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/graph/trackfx.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerfxbypass.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"

namespace {

// Keeps the type of each change it is told of, in order, so a test can check both how many notices
// came and of which kind.
struct Feed final : IModelControlSurfaceFeed {
  std::vector<int32_t> kinds;
  HRESULT NotifyChange(const ControlSurfaceChangeEvent& change, void*) override {
    kinds.push_back(change.type);
    return S_OK;
  }
  int IsActive() override { return -1; }
  void RefreshChannelList() override {}
};

class HostMixerFxBypassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
    ModelServices_SetControlSurfaceFeed(&feed_);
  }
  void TearDown() override {
    // The feed is a member of the fixture, so the global pointer to it is withdrawn before the
    // fixture goes.
    ModelServices_SetControlSurfaceFeed(nullptr);
    HostMixer_Shutdown();
    engine_->Release();
    // This switch is global and not part of the engine just released, so it is put back for the
    // next test.
    TrackFx_SetGlobalBypass(false);
  }
  Feed feed_;
  QzMixerEngine* engine_ = nullptr;
};

TEST_F(HostMixerFxBypassTest, SettingAndTogglingMoveTheMixerTheEngineAndTheSurfacesTogether) {
  enum Op { kSetOn, kSetOff, kToggle };
  struct Step {
    // The steps run on one mixer and build on each other: a toggle's expected state depends on the
    // step before it.
    Op op;
    bool bypassed;
  } steps[] = {{kToggle, true}, {kToggle, false}, {kSetOn, true}, {kSetOn, true}, {kToggle, false}, {kSetOff, false}};
  size_t notices = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << notices);
    const HRESULT hr = s.op == kToggle ? HostMixer_ToggleFxBypass() : HostMixer_SetFxBypass(s.op == kSetOn);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(s.bypassed, engine_->IsFxBypassed() != FALSE);
    EXPECT_EQ(s.bypassed, HostMixer_IsFxBypassed() != FALSE);
    EXPECT_EQ(s.bypassed, TrackFx_IsGloballyBypassed());
    ++notices;
    // Expects one entry per step so far. After the fourth step, the repeated kSetOn, that is four
    // entries: setting the state already in force still sends a notice.
    EXPECT_EQ(std::vector<int32_t>(notices, kChangeKindHostState), feed_.kinds);
  }
}

TEST_F(HostMixerFxBypassTest, ARefusedSwitchOrAMissingHostChangesNothing) {
  engine_->FailCallsAfter(0);  // the next change of the mixer fails
  EXPECT_EQ(E_FAIL, HostMixer_SetFxBypass(TRUE));
  // Arms the failure again, so that the toggle meets a refusing mixer of its own and not what the
  // call before left.
  engine_->FailCallsAfter(0);
  EXPECT_EQ(E_FAIL, HostMixer_ToggleFxBypass());
  EXPECT_FALSE(engine_->IsFxBypassed());
  EXPECT_FALSE(TrackFx_IsGloballyBypassed());
  EXPECT_TRUE(feed_.kinds.empty());

  HostMixer_Shutdown();
  // HRESULT 1 is S_FALSE, a success code: a caller that tests with FAILED does not take a missing
  // host for an error.
  EXPECT_EQ(HRESULT(1), HostMixer_SetFxBypass(TRUE));
  EXPECT_EQ(HRESULT(1), HostMixer_ToggleFxBypass());
  EXPECT_FALSE(HostMixer_IsFxBypassed());
  EXPECT_FALSE(TrackFx_IsGloballyBypassed());
  EXPECT_TRUE(feed_.kinds.empty());
}

}  // namespace
