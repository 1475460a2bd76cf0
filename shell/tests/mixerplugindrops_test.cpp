// A drag out of the plug-in explorer dropped on the mixer: its audio plug-ins
// join the strip's bus chain as one undo step and shape what the bus plays
// (the mixdown against the dry one, halved sample for sample); a drag of
// video plug-ins, folders or an FX package alone is refused and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/mixer/stripdrops.h"
#include "audio/mixer/tests/mixerfixture.h"
#include "kernel/audio/qzaudiofx.h"
#include "shell/frame/mixerplugindrops.h"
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

class MixerPlugInDropsTest : public MixerWindowTest {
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
    ASSERT_EQ(S_OK, MixerPlugInDrops_Start());
  }
  void TearDown() override {
    MixerPlugInDrops_Stop();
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

TEST_F(MixerPlugInDropsTest, TheExplorersAudioPlugInsJoinTheStripsChainAndTheRestIsRefused) {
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

}  // namespace
