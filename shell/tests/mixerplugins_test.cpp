// The plug-in explorer and chooser as the mixer uses them. A drag out of the
// explorer dropped on a strip: its audio plug-ins join the strip's bus chain
// as one undo step and shape what the bus plays (the mixdown against the dry
// one, halved sample for sample); a drag of video plug-ins, folders or an FX
// package alone is refused and changes nothing. A click on a strip's FX
// button runs the chooser, driven with real clicks, and what is picked there
// joins the chain; a cancelled chooser adds nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/mixer/stripdrops.h"
#include "audio/mixer/tests/mixerfixture.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "effectsui/tests/chooserdriver.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/base/qzmetric.h"
#include "model/tests/servicefakes.h"
#include "shell/frame/mixerplugins.h"
#include "ui/plugindragformat.h"

namespace {

using namespace mixer_test;

constexpr int64_t kFrames = 6000;
constexpr int64_t kEventFrames = 5000;
const CLSID kHalfClass = {0x6b1a2f41, 0x7c1d, 0x4a77, {0x9a, 0x21, 0x3d, 0x55, 0x0e, 0x8b, 0x41, 0x12}};

int16_t Sample(int64_t frame, int channel) {
  return channel == 0 ? int16_t((frame * 37) % 20011 - 10005) : int16_t((frame * 53) % 16001 - 8000);
}
void Half(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

PlugInDragItem Record(uint32_t kind, uint32_t flags, const CLSID& id, const wchar_t* name, int32_t memberOf = -1) {
  PlugInDragItem item{};
  item.record.kind = kind;
  item.record.flags = flags;
  item.record.classId = id;
  item.record.memberOf = memberOf;
  lstrcpynW(item.record.name, name, kPlugInDragTextChars);
  return item;
}

class MixerPlugInsTest : public MixerWindowTest {
 protected:
  void SetUp() override {
    MixerWindowTest::SetUp();
    if (HasFatalFailure()) return;
    QZMEDIA* media = Open(WriteFile(L"mixerdrops", ProjectMixdown_Wav(kMixRate, 2, kEventFrames, &Sample)));
    ASSERT_NE(nullptr, media);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_AUDIO, -1, L"source", FALSE)));
    ASSERT_NE(nullptr, AddEvent(track_, 0, Time(kEventFrames), media));
    track_->audio.panType = 0;
    track_->audio.outputSelection = 1;  // through bus A
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kHalfClass, L"Ulvo Half", 0, FALSE, &Half));
    ASSERT_EQ(S_OK, MixerPlugIns_Start());
  }
  void TearDown() override {
    MixerPlugIns_Stop();
    MixerWindowTest::TearDown();
    QzPlugIn_UnregisterClass(kHalfClass);
  }
  // Drags the explorer's data over bus A's strip and drops it; the drop's effect.
  DWORD DropOnStrip(const PlugInDrag& drag, DWORD* entered) {
    IDataObject* data = PlugInDrag_CreateDataObject(drag);
    EXPECT_NE(nullptr, data);
    IDropTarget* target = MixerDrop_Target(pane);
    EXPECT_NE(nullptr, target);
    if (!data || !target) return DROPEFFECT_NONE;
    POINT at = Centre(BusStrip(1)->meterRect);
    ClientToScreen(window, &at);
    *entered = DROPEFFECT_COPY;
    EXPECT_EQ(S_OK, target->DragEnter(data, 0, POINTL{at.x, at.y}, entered));
    DWORD effect = DROPEFFECT_COPY;
    if (*entered == DROPEFFECT_NONE) {
      target->DragLeave();
      effect = DROPEFFECT_NONE;
    } else {
      EXPECT_EQ(S_OK, target->Drop(data, 0, POINTL{at.x, at.y}, &effect));
    }
    target->Release();
    data->Release();
    Pump();
    return effect;
  }
  int ChainCount() {
    auto* chain = static_cast<CQzAudioGraph*>(Bus(1)->GetFxChain());
    return chain ? chain->Count() : 0;
  }

  QZTRACK* track_ = nullptr;
};

TEST_F(MixerPlugInsTest, TheExplorersAudioPlugInsJoinTheStripsChainAndTheRestIsRefused) {
  const std::vector<float> dry = Mixdown(kFrames, 1);
  const int steps = UndoSteps();

  // Nothing the mixer takes: a folder, a video plug-in and a package with its member.
  PlugInDrag refused;
  refused.items.push_back(Record(kPlugInDragPlugIn, kPlugInDragFolder, GUID{}, L"Reverbs"));
  refused.items.push_back(Record(kPlugInDragPlugIn, kPlugInDragVideo, GUID{}, L"Glow"));
  refused.items.push_back(Record(kPlugInDragPackage, 0, GUID{}, L"Warm Package"));
  refused.items.push_back(Record(kPlugInDragPlugIn, 0, kHalfClass, L"Ulvo Half", 2));
  DWORD entered = 0;
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), DropOnStrip(refused, &entered));
  EXPECT_EQ(DWORD(DROPEFFECT_NONE), entered);
  EXPECT_EQ(0, ChainCount());
  EXPECT_EQ(steps, UndoSteps());

  // The audio plug-in among them is taken, the rest left out: one undo step.
  PlugInDrag mixed = refused;
  mixed.items.push_back(Record(kPlugInDragPlugIn, 0, kHalfClass, L"Ulvo Half"));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), DropOnStrip(mixed, &entered));
  EXPECT_EQ(DWORD(DROPEFFECT_COPY), entered);
  ASSERT_EQ(1, ChainCount());
  EXPECT_EQ(steps + 1, UndoSteps());
  const std::vector<float> halved = Mixdown(kFrames, 1);
  ASSERT_EQ(dry.size(), halved.size());
  for (size_t i = 0; i < dry.size(); ++i) ASSERT_NEAR(dry[i] * 0.5f, halved[i], 1e-6) << "sample " << i;
  UndoOnce();
  EXPECT_EQ(0, ChainCount());
}

TEST_F(MixerPlugInsTest, TheFxButtonRunsThePlugInChooserAndWhatIsPickedJoinsTheChain) {
  // The chooser runs over the main frame and keeps its tree in a settings section of the test's own.
  constexpr wchar_t kProduct[] = L"Tavro Mixer Chooser Tests";
  constexpr DWORD kVersion = 0x0A000000;
  FakeToolWindows frame(owner);
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
  HQZMETRIC settings = nullptr;
  ASSERT_EQ(S_OK, QzMetric_Open(kProduct, kVersion, L"Plug-In Manager.1", &settings));
  PlugInTree_SetSettingsKey(settings);
  wchar_t half[128] = {};
  PlugInName_GetDisplayName(L"Ulvo Half", half, 128);
  const std::vector<float> dry = Mixdown(kFrames, 1);

  fx_test::ChooserDriver driver;
  driver.folder = L"All";
  // Cancelled: nothing joins.
  Click(window, Centre(BusStrip(1)->fx));
  EXPECT_EQ(1, driver.runs);
  EXPECT_NE(std::wstring::npos, driver.lastTitle.find(Bus(1)->GetName())) << "the chooser names the bus";
  EXPECT_EQ(0, ChainCount());
  // Picked and OK: the plug-in plays on the bus.
  driver.picks = {half};
  const int steps = UndoSteps();
  Click(window, Centre(BusStrip(1)->fx));
  EXPECT_EQ(2, driver.runs);
  EXPECT_TRUE(driver.missed.empty());
  ASSERT_EQ(1, ChainCount());
  EXPECT_EQ(steps + 1, UndoSteps());
  const std::vector<float> halved = Mixdown(kFrames, 1);
  for (size_t i = 0; i < dry.size(); ++i) ASSERT_NEAR(dry[i] * 0.5f, halved[i], 1e-6) << "sample " << i;

  PlugInTree_SetSettingsKey(nullptr);
  QzMetric_Close(settings);
  QzMetric_DeleteUserMetrics(kProduct, kVersion);
}

}  // namespace
