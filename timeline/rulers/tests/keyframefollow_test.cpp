// An event dragged on a video track carries the keyframes of the track's
// effects that lie under it, as part of the move's one undo step; Escape
// leaves them where they were.
#include <algorithm>
#include <vector>

#include "model/core/keyframerows.h"
#include "model/core/videopluginkeyframes.h"
#include "model/core/videoeffectchain.h"
#include "model/storage/subrecordstream.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/envelopefollow.h"
#include "timeline/view/trackviewmapping.h"

namespace {

using namespace edit_test;

// A track effect with one row of keyframes kept in time order.
class RowPlugin : public CVideoPluginInstance, public IVideoPluginKeyframes {
 public:
  HRESULT AttachToOwner(void*, int) override { return S_OK; }
  HRESULT ShiftKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* Clone() const override { return new RowPlugin(*this); }
  bool IsHidden() const override { return false; }
  void GetName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, L"Blur", size); }
  bool IsBypassed() const override { return false; }
  HRESULT SetBypass(bool) override { return S_OK; }
  int KeyframeCount(int) const override { return static_cast<int>(keys.size()); }
  bool GetKeyframe(int, int index, KeyframeInfo* info) const override {
    if (index < 0 || index >= KeyframeCount(0)) return false;
    *info = keys[static_cast<size_t>(index)];
    return true;
  }
  HRESULT SetKeyframe(int, int index, const KeyframeInfo& info) override {
    if (index < 0 || index >= KeyframeCount(0)) return E_INVALIDARG;
    keys[static_cast<size_t>(index)] = info;
    return S_OK;
  }
  HRESULT InsertKeyframe(int, int64_t time, int* index) override {
    auto at = std::find_if(keys.begin(), keys.end(), [&](const KeyframeInfo& k) { return k.time > time; });
    *index = static_cast<int>(at - keys.begin());
    keys.insert(at, KeyframeInfo{time, 0, 0, 0});
    return S_OK;
  }
  HRESULT DeleteKeyframe(int, int index) override {
    keys.erase(keys.begin() + index);
    return S_OK;
  }
  HRESULT SwapKeyframes(int, int a, int b) override {
    std::swap(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    return S_OK;
  }
  std::vector<int64_t> Times() const {
    std::vector<int64_t> out;
    for (const KeyframeInfo& k : keys) out.push_back(k.time);
    return out;
  }
  std::vector<KeyframeInfo> keys;
};

// The instance form of the test effect: its keyframe count and keyframes.
HRESULT PersistRowPlugin(CVideoPluginInstance* instance, IStream* stream) {
  const auto* plugin = dynamic_cast<RowPlugin*>(instance);
  if (!plugin) return E_INVALIDARG;
  const int32_t count = static_cast<int32_t>(plugin->keys.size());
  HRESULT hr = stream->Write(&count, sizeof(count), nullptr);
  if (SUCCEEDED(hr) && count) hr = stream->Write(plugin->keys.data(), static_cast<ULONG>(count * sizeof(KeyframeInfo)), nullptr);
  return hr;
}
HRESULT LoadRowPlugin(CVideoEffectChain* chain, IStream* stream, uint32_t, CVideoPluginInstance** instance, wchar_t*) {
  int32_t count = 0;
  ULONG read = 0;
  if (FAILED(stream->Read(&count, sizeof(count), &read)) || read != sizeof(count) || count < 0) return E_FAIL;
  auto* plugin = new RowPlugin;
  plugin->keys.resize(static_cast<size_t>(count));
  if (count && (FAILED(stream->Read(plugin->keys.data(), static_cast<ULONG>(count * sizeof(KeyframeInfo)), &read)) ||
                read != count * sizeof(KeyframeInfo))) {
    delete plugin;
    return E_FAIL;
  }
  chain->InsertAtEnd(plugin);
  if (instance) *instance = plugin;
  return S_OK;
}
const VideoPluginStreamOps kRowPluginOps = {PersistRowPlugin, LoadRowPlugin};

class KeyframeFollowTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedOps_ = VideoPluginStream_Install(&kRowPluginOps);
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_VIDEO});
    AddEvent(0, 1 * kSecond, 2 * kSecond);  // [1 s, 3 s]
    plugin = new RowPlugin;
    for (int64_t t : {kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}) plugin->keys.push_back({t, 0, 0, 0});
    Track(0)->video.fxChain->InsertAtEnd(plugin);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    MainTimelineTest::TearDown();
    VideoPluginStream_Install(savedOps_);
  }
  // The track's effect now (undo puts a restored instance in the chain).
  RowPlugin* Plugin() { return dynamic_cast<RowPlugin*>(Track(0)->video.fxChain->At(0)); }

  RowPlugin* plugin = nullptr;

 private:
  const VideoPluginStreamOps* savedOps_ = nullptr;
};

TEST_F(KeyframeFollowTest, KeyframesUnderADraggedEventMoveWithItInOneStep) {
  ASSERT_TRUE(Track_HasKeyframeRows(Track(0), 0));
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  const int steps = UndoSteps();
  const int x1 = x0 + 60;
  const int64_t delta = TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0);
  Drag(x0, RowY(0), x1, RowY(0));
  ASSERT_EQ(EventOf(0, 0)->start, 1 * kSecond + delta);
  EXPECT_EQ(plugin->Times(), (std::vector<int64_t>{kSecond / 2, 2 * kSecond + delta, 5 * kSecond / 2 + delta, 6 * kSecond}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  for (const KeyframeInfo& k : plugin->keys) EXPECT_EQ(k.flags & QZKEYFRAME_F_SELECTED, 0u);
  Undo();
  Pump();
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}));
  EXPECT_EQ(EventOf(0, 0)->start, 1 * kSecond);
}

TEST_F(KeyframeFollowTest, KeyframesTheUndoStoreCannotKeepStayAndTheMoveKeepsItsStep) {
  VideoPluginStream_Install(nullptr);  // effect instances cannot be stored
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  const int steps = UndoSteps();
  Drag(x0, RowY(0), x0 + 60, RowY(0));
  ASSERT_NE(EventOf(0, 0)->start, 1 * kSecond);
  EXPECT_EQ(plugin->Times(), (std::vector<int64_t>{kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  Pump();
  EXPECT_EQ(EventOf(0, 0)->start, 1 * kSecond);
}

TEST_F(KeyframeFollowTest, EscapeLeavesTheKeyframesWhereTheyWere) {
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  Mouse(WM_LBUTTONDOWN, x0, RowY(0), MK_LBUTTON);
  for (int i = 1; i <= 8; ++i) Mouse(WM_MOUSEMOVE, x0 + 8 * i, RowY(0), MK_LBUTTON);
  Key(VK_ESCAPE);
  Mouse(WM_LBUTTONUP, x0 + 64, RowY(0));
  EXPECT_EQ(EventOf(0, 0)->start, 1 * kSecond);
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}));
}

}  // namespace
