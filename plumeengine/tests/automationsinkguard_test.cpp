// The automation sink of a transform effect keys its filter's state through
// the instance, under the fault guard: a filter that faults or throws as its
// state is saved (the sink's first keyframe, a change the filter reports) is
// named once in the render log and not saved again, and the keyframes stay
// as they were (one at the cursor keeps its state, curve and flags).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kernel/videofx/qzvideofiltercache.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/tests/transformserver.h"
#include "video/output/videoautosink.h"

namespace {

using namespace plume_test;

constexpr int32_t kSinkKeptStrength = 30;
constexpr int32_t kSinkSoundStrength = 60;
constexpr int64_t kSinkCursor = 400;
const HRESULT kSinkAccessFault = HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION);

struct SinkCase {
  int32_t strength;  // the filter's strength as the sink saves it
  HRESULT first;     // what the first save gives
};
const std::vector<SinkCase> kSinkCases = {{kTestTransformFaultsWhenSaved, kSinkAccessFault},
                                          {kTestTransformThrowsWhenSaved, E_UNEXPECTED},
                                          {kSinkSoundStrength, S_OK}};

int32_t KeyStrength(const QZVIDEOKEYFRAME* key) {
  if (!key || key->stateLength != 2 * sizeof(uint32_t)) return INT32_MIN;
  return static_cast<const int32_t*>(key->state)[1];
}

class SinkGuard : public TransformServerTest {
 protected:
  void SetUp() override {
    TransformServerTest::SetUp();
    project_ = Project_Create(FALSE, 0);
    ASSERT_NE(project_, nullptr);
    project_->videoOutputFx = chain.get();  // the sink's owner: the project's output chain
    VideoAutoSink_SetProject(project_);
    logPath_ = folder_ + L"sinkguard.log";
    DeleteFileW(logPath_.c_str());
    ASSERT_EQ(VideoFx_RenderLog().Open(logPath_.c_str()), S_OK);
  }
  void TearDown() override {
    if (sink_) sink_->Release();
    VideoAutoSink_SetProject(nullptr);
    VideoAutoSink_SetCursorTime(0);
    if (project_) {
      project_->videoOutputFx = nullptr;
      Project_Destroy(project_, TRUE, TRUE);
    }
    VideoFx_RenderLog().Close();
    TransformServerTest::TearDown();
  }
  CQzVideoAutoSink* Bind(CVideoPluginInstance* instance) {
    if (sink_) sink_->Release();
    sink_ = nullptr;
    EXPECT_EQ(CQzVideoAutoSink::Bind(instance, nullptr, kVideoFxOwnerProject, &sink_), 0);
    return sink_;
  }
  // The render log's lines naming the filter failing in Save.
  size_t SaveFaultLines() {
    VideoFx_RenderLog().Close();
    std::ifstream file(std::string(logPath_.begin(), logPath_.end()));
    size_t count = 0;
    for (std::string line; std::getline(file, line);)
      if (line.find("\"Test Dimmer\" failed in Save") != std::string::npos) ++count;
    EXPECT_EQ(VideoFx_RenderLog().Open(logPath_.c_str()), S_OK);
    return count;
  }
  static tQZLIST* Keys(CVideoPluginInstance* instance) { return instance->GetFilterCache()->keyframes; }
  QZPROJECT* project_ = nullptr;
  CQzVideoAutoSink* sink_ = nullptr;
  std::wstring logPath_;
};

TEST_F(SinkGuard, TheFirstKeyframeOfAFilterThatFaultsInSaveIsNotMadeAndTheProgramGoesOn) {
  size_t faults = 0;
  for (const SinkCase& c : kSinkCases) {
    CVideoPluginInstance* instance = NewInstance(kSinkKeptStrength);
    tQZLIST* keys = Keys(instance);
    while (keys->count) {  // a stored effect without keyframes
      QzVideoKeyframe_FreeState(QzList_Item<QZVIDEOKEYFRAME>(keys, keys->count - 1));
      QzList_DeleteList(keys, keys->count - 1, 1, 0);
    }
    SetStrength(instance, c.strength);
    ASSERT_NE(Bind(instance), nullptr) << "strength " << c.strength;
    if (c.first != S_OK) ++faults;
    EXPECT_EQ(SaveFaultLines(), faults) << "strength " << c.strength;
    ASSERT_EQ(keys->count, c.first == S_OK ? 1 : 0) << "strength " << c.strength;
    // A change the filter reports: saved no more after a fault.
    VideoAutoSink_SetCursorTime(kSinkCursor);
    EXPECT_EQ(sink_->OnSettingsChanged(), c.first == S_OK ? S_OK : E_UNEXPECTED) << "strength " << c.strength;
    EXPECT_EQ(keys->count, c.first == S_OK ? 2 : 0) << "strength " << c.strength;
    EXPECT_EQ(SaveFaultLines(), faults) << "strength " << c.strength;
    if (c.first == S_OK) {
      const QZVIDEOKEYFRAME* added = QzList_Item<QZVIDEOKEYFRAME>(keys, 1);
      EXPECT_EQ(added->time, kSinkCursor);
      EXPECT_EQ(added->curve, kVideoAutoSinkNewCurve);
      EXPECT_EQ(added->flags, kVideoAutoSinkNewFlags);
      EXPECT_EQ(KeyStrength(added), c.strength);
    }
    VideoAutoSink_SetCursorTime(0);
    chain->RemoveAt(0);
  }
}

TEST_F(SinkGuard, AChangeReportedByAFilterThatFaultsInSaveKeepsTheKeyframeAtTheCursor) {
  size_t faults = 0;
  for (const SinkCase& c : kSinkCases) {
    CVideoPluginInstance* instance = NewInstance(kSinkKeptStrength);
    tQZLIST* keys = Keys(instance);
    ASSERT_EQ(keys->count, 1);
    QzList_Item<QZVIDEOKEYFRAME>(keys, 0)->curve = kQzKeyCurveSmooth;
    QzList_Item<QZVIDEOKEYFRAME>(keys, 0)->flags = kQzKeyFlagSelected;
    ASSERT_NE(Bind(instance), nullptr);
    SetStrength(instance, c.strength);
    EXPECT_EQ(sink_->OnSettingsChanged(), c.first) << "strength " << c.strength;
    if (c.first != S_OK) ++faults;
    EXPECT_EQ(SaveFaultLines(), faults) << "strength " << c.strength;
    ASSERT_EQ(keys->count, 1) << "strength " << c.strength;
    const QZVIDEOKEYFRAME* key = QzList_Item<QZVIDEOKEYFRAME>(keys, 0);
    EXPECT_EQ(key->time, 0);
    EXPECT_EQ(key->curve, kQzKeyCurveSmooth) << "strength " << c.strength;
    EXPECT_EQ(key->flags, kQzKeyFlagSelected) << "strength " << c.strength;
    EXPECT_EQ(KeyStrength(key), c.first == S_OK ? c.strength : kSinkKeptStrength) << "strength " << c.strength;
    chain->RemoveAt(0);
  }
}

}  // namespace
