// An event dragged on a video track carries the keyframes of the track's
// effects that lie under it, as part of the move's one undo step; Escape
// leaves them where they were. A right-button drag within the row that ends
// in the drop menu's Move Here carries them the same way.
#include <algorithm>
#include <vector>

#include "model/core/keyframerows.h"
#include "model/core/videopluginkeyframes.h"
#include "model/core/videoeffectchain.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/keyframedeffect.h"
#include "timeline/edit/eventmove.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/envelopes/envelopefollow.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

using namespace edit_test;

class KeyframeFollowTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedOps_ = ModelServices_SetVideoEffects(&g_keyframedEffectStream);
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_VIDEO});
    AddEvent(0, 1 * kSecond, 2 * kSecond);  // [1 s, 3 s]
    plugin = new KeyframedEffect;
    for (int64_t t : {kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}) plugin->keys.push_back({t, 0, 0, 0});
    Track(0)->video.fxChain->InsertInstance(plugin);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    MainTimelineTest::TearDown();
    ModelServices_SetVideoEffects(savedOps_);
    KeyframedEffect::storable = true;
  }
  // The track's effect now (undo puts a restored instance in the chain).
  KeyframedEffect* Plugin() { return dynamic_cast<KeyframedEffect*>(Track(0)->video.fxChain->GetAt(0)); }

  KeyframedEffect* plugin = nullptr;

 private:
  IModelVideoEffects* savedOps_ = nullptr;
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
  KeyframedEffect::storable = false;  // effect instances cannot be stored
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

TEST_F(KeyframeFollowTest, MoveHereOfARightDragWithinTheRowCarriesTheKeyframesInOneStep) {
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  const int steps = UndoSteps();
  Mouse(WM_MOUSEMOVE, x0, RowY(0));
  Mouse(WM_RBUTTONDOWN, x0, RowY(0), MK_RBUTTON);
  for (int i = 1; i <= 6; ++i) Mouse(WM_MOUSEMOVE, x0 + 8 * i, RowY(0), MK_RBUTTON);
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x0 + 48, RowY(0)));
  for (UINT key : {VK_DOWN, VK_RETURN}) {  // Move Here, the menu's first item
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
  }
  Pump();
  const int64_t delta = EventOf(0, 0)->start - 1 * kSecond;
  ASSERT_GT(delta, 0) << "Move Here did not move the event";
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Plugin()->Times(),
            (std::vector<int64_t>{kSecond / 2, 2 * kSecond + delta, 5 * kSecond / 2 + delta, 6 * kSecond}));
  for (const KeyframeInfo& k : Plugin()->keys) EXPECT_EQ(k.flags & QZKEYFRAME_F_SELECTED, 0u);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  Pump();
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}));
  EXPECT_EQ(EventOf(0, 0)->start, 1 * kSecond);
}

// Keyframes the moved ones pass over go, as at a drag's end; those the
// undo store cannot keep stay where they are and the move keeps its step.
TEST_F(KeyframeFollowTest, AMoveInOneGoDropsThePassedKeyframesOrLeavesUnstorableOnes) {
  struct Case {
    const char* name;
    bool storable;
    std::vector<int64_t> times;
  } cases[] = {
      {"storable", true, {kSecond / 2, 23 * kSecond / 4, 25 * kSecond / 4}},  // 6 s passed over and gone
      {"unstorable", false, {kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyframedEffect::storable = c.storable;
    Click(X(2 * kSecond), RowY(0));
    const int steps = UndoSteps();
    ASSERT_EQ(TrackView_MoveEventsByMapper(ctx, 15 * kSecond / 4, 0, FALSE), S_OK);
    EXPECT_EQ(EventOf(0, 0)->start, 19 * kSecond / 4);
    ASSERT_NE(Plugin(), nullptr);
    EXPECT_EQ(Plugin()->Times(), c.times);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    Pump();
    ASSERT_NE(Plugin(), nullptr);
    EXPECT_EQ(Plugin()->Times(), (std::vector<int64_t>{kSecond / 2, 2 * kSecond, 5 * kSecond / 2, 6 * kSecond}));
    EXPECT_EQ(EventOf(0, 0)->start, 1 * kSecond);
  }
}

}  // namespace
