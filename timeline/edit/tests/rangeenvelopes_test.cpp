// Keyframes following range edits: a row set's keyframes under inserted,
// deleted and rippled time; and on a strip's project the keyframes of a
// video track's FX chain and of the video output FX through Insert Time and
// Delete of a time selection, each one undo step.
#include <algorithm>
#include <string>

#include "model/core/keyframerowset.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/tests/keyframedeffect.h"
#include "model/tests/recordfakes.h"
#include "model/services/fxwindows.h"
#include "persistence/undocommands.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/edit/keyframes/hostkeyframerows.h"
#include "timeline/edit/clipboard/rangeenvelopes.h"
#include "timeline/edit/tests/rangeeditfixture.h"

namespace strip_test {
namespace {

// A video effect (stored as the fake formats store it) with one row of
// keyframes kept in a vector; it takes no new keyframes.
class KeyedEffect : public FakeInstance, public KeyframeVector {
 public:
  explicit KeyedEffect(std::vector<int64_t> times = {}) : FakeInstance(41) {
    for (int64_t t : times) keys.push_back({t, 0, 0, 0});
  }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new KeyedEffect(Times());
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, L"Keyed", size); }
  bool IsRowBypassed() const override { return false; }
  HRESULT SetRowBypass(bool) override { return S_OK; }
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }
};

std::vector<int64_t> Seconds(std::initializer_list<double> values) {
  std::vector<int64_t> out;
  for (double v : values) out.push_back(S(v));
  return out;
}

TEST(RangeKeyframes, RowsFollowInsertedDeletedAndRippledTime) {
  const struct {
    const char* name;
    std::vector<int64_t> before;
    int mode;
    double start, length;
    std::vector<int64_t> after;
    HRESULT result;
  } cases[] = {
      {"inserted time moves what lies at or after it", Seconds({1, 2, 3}), kRangeInsert, 2, 1, Seconds({1, 3, 4}),
       S_OK},
      {"a deleted range takes what lies inside it", Seconds({1, 2, 2.5, 3}), kRangeDelete, 2, 1, Seconds({1, 3}),
       S_OK},
      {"a rippled range also moves what follows", Seconds({1, 2, 3, 4}), kRangeRipple, 2, 1, Seconds({1, 2, 3}),
       S_OK},
      {"a move earlier takes the stretch it moves over", Seconds({1, 2.5, 3, 4}), kRangeShift, 3, -1,
       Seconds({1, 2, 3}), S_OK},
      {"a move later is an insert", Seconds({1, 2, 3}), kRangeShift, 2, 1, Seconds({1, 3, 4}), S_OK},
      {"a range before nothing changes nothing", Seconds({1, 2}), kRangeRipple, 5, 1, Seconds({1, 2}), S_FALSE},
      {"an empty range changes nothing", Seconds({1, 2}), kRangeDelete, 1, 0, Seconds({1, 2}), S_FALSE},
      {"time 0", Seconds({0, 1}), kRangeInsert, 0, 2, Seconds({2, 3}), S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyedEffect rows(c.before);
    EXPECT_EQ(KeyframeRows_EditRange(&rows, S(c.start), S(c.length), c.mode), c.result);
    EXPECT_EQ(rows.Times(), c.after);
  }
  KeyedEffect rows;
  EXPECT_EQ(KeyframeRows_EditRange(&rows, 0, S(1), 7), E_INVALIDARG);
  EXPECT_EQ(KeyframeRows_EditRange(nullptr, 0, S(1), kRangeInsert), E_POINTER);
}

class RangeKeyframeTest : public RangeEditTest {};

// A video track's FX keyframes and the video output FX keyframes follow
// Insert Time and the deletion of a time selection from every track; with
// selected events and no ripple they stay.
TEST_F(RangeKeyframeTest, VideoTrackAndOutputKeyframesFollowTheEditsOfEveryTrack) {
  FakeFormats formats;
  const struct {
    const char* name;
    std::function<void(RangeEditTest*)> edit;
    bool selectEvent;
    std::vector<int64_t> track, output;
  } cases[] = {
      {"insert time", [](RangeEditTest* t) { EXPECT_EQ(TrackView_InsertTimeCommand(t->ctx, S(2), S(1), 1), 0); },
       false, Seconds({1, 4, 6}), Seconds({1, 4, 6})},
      {"delete of the selection's time with ripple",
       [](RangeEditTest* t) {
         t->Select(2, 2);
         TrackView_Delete(t->ctx, 0, 1);
       },
       false, Seconds({1, 3}), Seconds({1, 3})},
      {"delete of the selection's time without ripple",
       [](RangeEditTest* t) {
         t->Select(2, 2);
         TrackView_Delete(t->ctx, 0, 0);
       },
       false, Seconds({1, 5}), Seconds({1, 5})},
      {"delete of a selected event's part leaves the keyframes",
       [](RangeEditTest* t) {
         t->Select(2, 2);
         TrackView_Delete(t->ctx, 0, 0);
       },
       true, Seconds({1, 3, 5}), Seconds({1, 3, 5})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FreshProject());
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    QZTRACK* video = Track(QZTRACK_VIDEO);
    Event(video, 0, 8, c.selectEvent);
    auto* trackEffect = new KeyedEffect(Seconds({1, 3, 5}));
    video->video.fxChain = new CVideoEffectChain();
    video->video.fxChain->InsertInstance(trackEffect);
    auto* outputEffect = new KeyedEffect(Seconds({1, 3, 5}));
    delete project->videoOutputFx;
    project->videoOutputFx = new CVideoEffectChain();
    project->videoOutputFx->InsertInstance(outputEffect);
    TrackView_SyncSelectedEvents(ctx);
    const int steps = Undo_GetStepCount(project, kCmdEditUndo);
    c.edit(this);
    EXPECT_EQ(Undo_GetStepCount(project, kCmdEditUndo), steps + 1);
    EXPECT_EQ(trackEffect->Times(), c.track);
    EXPECT_EQ(outputEffect->Times(), c.output);
  }
}


// The video FX window as the keyframe rows ask for it: the target it was opened on.
class OpenedFxWindows final : public IModelFxWindows {
 public:
  HRESULT ShowTrackFx(void*, QZTRACK*, const RECT*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return S_FALSE;
  }
  HRESULT ShowBusFx(MixerChannel*, const RECT*, int32_t, int32_t, int32_t, int32_t) override { return S_FALSE; }
  HRESULT OpenVideoFx(const VideoFxTarget* target, int64_t time) override {
    opened = *target;
    openedAt = time;
    ++opens;
    return S_OK;
  }
  BOOL GetOpenVideoFx(int32_t, VideoFxTarget*) override { return FALSE; }
  HRESULT RetargetVideoFx(const VideoFxTarget*) override { return S_FALSE; }
  VideoFxTarget opened{};
  int64_t openedAt = -1;
  int opens = 0;
};

// The video output FX rows of the video bus row: a double click on a
// keyframe opens the video FX window on that keyframe's plug-in of the
// output chain, and the rows' undo steps are named after the plug-in.
TEST_F(RangeKeyframeTest, OutputFxKeyframesOpenTheirPlugInAndNameTheirSteps) {
  FakeFormats formats;
  ASSERT_TRUE(FreshProject());
  delete project->videoOutputFx;
  project->videoOutputFx = new CVideoEffectChain();
  project->videoOutputFx->InsertInstance(new KeyedEffect(Seconds({1, 3})));
  project->videoOutputFx->InsertInstance(new KeyedEffect(Seconds({2})));
  OpenedFxWindows windows;
  ModelServices_SetFxWindows(&windows);
  VideoOutputFxHost host(project);
  ASSERT_EQ(host.GetRowCount(), 2);
  host.SetActingRow(1);
  EXPECT_EQ(host.OpenSurroundPanner(nullptr, RECT{}), S_OK);
  EXPECT_EQ(windows.opens, 1);
  EXPECT_EQ(windows.opened.kind, kVideoFxOutputChain);
  EXPECT_EQ(windows.opened.owner, project);
  EXPECT_EQ(windows.opened.chainIndex, 1) << "not the keyframe's plug-in";
  host.SetActingRow(7);
  EXPECT_EQ(host.OpenSurroundPanner(nullptr, RECT{}), S_FALSE) << "a row that is not there opens nothing";
  EXPECT_EQ(windows.opens, 1);
  ModelServices_SetFxWindows(nullptr);
  // A keyframe moved in row 0 is a step named after its plug-in.
  host.SetActingRow(0);
  ASSERT_TRUE(SUCCEEDED(host.UndoBegin(kUndoOpMoveLaneKeyframe)));
  host.UndoRecord();
  const int64_t moved = S(1.5);
  host.SetPoint(0, 0, nullptr, &moved, nullptr, nullptr);
  host.UndoEnd(FALSE);
  wchar_t name[64] = {}, text[200] = {};
  host.GetRowName(0, name, 64);
  ASSERT_NE(name[0], 0);
  ASSERT_TRUE(SUCCEEDED(Undo_GetHistoryText(project, kCmdEditUndo, 0, text, 200)));
  EXPECT_NE(std::wstring(text).find(name), std::wstring::npos) << "the step reads " << std::string(text, text + wcslen(text));
}
}  // namespace
}  // namespace strip_test
