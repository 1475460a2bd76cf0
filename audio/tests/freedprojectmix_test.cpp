// A project freed while the engine still holds a mix of it (a play whose
// stop came before its last block, a render whose end never came): the
// engine lets the mix go with the project, so the next play of another
// project does not end it by walking the freed project's tracks.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/enginemixdown.h"
#include "audio/mixdownrouting.h"
#include "model/core/project.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/audioengine.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr int32_t kFrames = 512;
constexpr int32_t kChannels = 2;

class FreedProjectMixTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    savedEngine_ = ModelServices_GetAudioEngine();
    ModelServices_SetAudioEngine(AudioEngine_ModelService());
    savedCallbacks_ = AudioEngine_InstallRenderCallbacks(EngineMixdown_Callbacks());
    EngineMixdown_Reset();
  }
  void TearDown() override {
    EngineMixdown_Reset();
    AudioEngine_InstallRenderCallbacks(savedCallbacks_);
    ModelServices_SetAudioEngine(savedEngine_);
    ModelTest::TearDown();
  }
  // A project of its own with an audio track, freed by the test.
  static QZPROJECT* OtherProject() {
    QZPROJECT* other = Project_Create(TRUE, 0);
    QZTRACK* track = nullptr;
    if (other) EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, other, QZTRACK_AUDIO, -1, L"other", FALSE)));
    return other;
  }

  IModelAudioEngine* savedEngine_ = nullptr;
  const AudioEngine_RenderCallbacks* savedCallbacks_ = nullptr;
  std::vector<float> block_ = std::vector<float>(size_t(kFrames) * kChannels);
};

TEST_F(FreedProjectMixTest, AFreedProjectTakesTheEnginesMixOfItWithIt) {
  const struct {
    const char* name;
    bool live;
  } cases[] = {{"a play", true}, {"a render to a file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZPROJECT* other = OtherProject();
    ASSERT_NE(nullptr, other);
    const HRESULT mixed = c.live ? EngineMixdown_RenderLive(other, 0, block_.data(), kFrames, kChannels)
                                 : EngineMixdown_Callbacks()->render(nullptr, other, -1, 0, block_.data(), kFrames,
                                                                     kChannels);
    ASSERT_EQ(S_OK, mixed);
    ASSERT_TRUE(EngineMixdown_InHand());
    Project_Destroy(other, TRUE, FALSE);
    EXPECT_FALSE(EngineMixdown_InHand()) << "the mix outlives its project";
    // The play of the project in hand begins its own mix.
    EXPECT_EQ(S_OK, EngineMixdown_RenderLive(project, 0, block_.data(), kFrames, kChannels));
    EngineMixdown_Reset();
  }
}

}  // namespace
