// An event dragged in the main timeline with the mouse carries the track's
// envelope points under it; the drag is one undo step whose undo restores the
// envelopes with the events byte for byte, and Escape leaves them unmoved.
#include <algorithm>
#include <vector>

#include "framework/appprefs.h"
#include "model/core/envelope.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/envelopes/envelopefollow.h"
#include "timeline/envelopes/envelopesection.h"
#include "timeline/view/layout/trackviewmapping.h"

namespace {

using namespace edit_test;

class EnvelopeFollowDragTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedSection_ = g_appPrefs.editing;
    g_appPrefs.editing.envelopeFollowType = 0;
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO});
    a = AddEvent(0, 1 * kSecond, 2 * kSecond);  // [1 s, 3 s]
    tQZENVELOPE_PT points[3] = {};
    const int64_t times[3] = {0, 2 * kSecond, 5 * kSecond};
    for (int i = 0; i < 3; ++i) {
      points[i].time = times[i];
      points[i].value = 0.5f + 0.25f * i;
      points[i].curve = kCurveLinear;
    }
    ASSERT_EQ(EnvelopeList_Add(&Track(0)->envelopes, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume, 3, points),
              S_OK);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  void TearDown() override {
    g_appPrefs.editing = savedSection_;
    MainTimelineTest::TearDown();
  }
  std::vector<int64_t> Times() {
    std::vector<int64_t> out;
    const Envelope* e = EnvelopeList_Find(&Track(0)->envelopes, kEnvVolume);
    for (int i = 0; i < Envelope_PointCount(e); ++i) out.push_back(Envelope_Points(e)[i].time);
    return out;
  }

  QZEVENT* a = nullptr;

 private:
  AppEditingPrefs savedSection_;
};

TEST_F(EnvelopeFollowDragTest, DraggedEventCarriesItsPointsAsOneStep) {
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x1 = x0 + 60;
  const int64_t delta = TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0);
  Drag(x0, RowY(0), x1, RowY(0));
  ASSERT_EQ(a->start, kSecond + delta);
  EXPECT_EQ(Times(), (std::vector<int64_t>{0, 2 * kSecond + delta, 5 * kSecond}));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_FALSE(TrackEnvelopes_IsFollowing(Track(0)));
  Undo();
  EXPECT_EQ(Times(), (std::vector<int64_t>{0, 2 * kSecond, 5 * kSecond}));
  EXPECT_TRUE(Stored() == before);
}

TEST_F(EnvelopeFollowDragTest, EscapeLeavesThePointsWhereTheyWere) {
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  const int steps = UndoSteps();
  Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, RowY(0)));
  Post(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 30, RowY(0)));
  Post(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 60, RowY(0)));
  ASSERT_NE(Times()[1], 2 * kSecond);
  Key(VK_ESCAPE);
  Post(WM_LBUTTONUP, 0, MAKELPARAM(x0 + 60, RowY(0)));
  EXPECT_EQ(a->start, kSecond);
  EXPECT_EQ(Times(), (std::vector<int64_t>{0, 2 * kSecond, 5 * kSecond}));
  EXPECT_EQ(UndoSteps(), steps);
}

// A drag whose first mouse move already goes far (a busy program sees one
// move where the pointer passed many) takes along the points that were under
// the event before it moved, not those under where its first step put it: the
// point just after the event stays with follow type 1.
TEST_F(EnvelopeFollowDragTest, OneLongFirstStepTakesOnlyThePointsThatWereUnderTheEvent) {
  g_appPrefs.editing.envelopeFollowType = 1;
  EnvelopeList_Clear(&Track(0)->envelopes);
  const int64_t afterEvent = 3 * kSecond + kSecond / 4, lastPoint = 9 * kSecond;
  const int64_t times[4] = {0, 2 * kSecond, afterEvent, lastPoint};
  tQZENVELOPE_PT points[4] = {};
  for (int i = 0; i < 4; ++i) points[i] = tQZENVELOPE_PT{times[i], 0.5f + 0.25f * static_cast<float>(i), kCurveLinear};
  ASSERT_EQ(EnvelopeList_Add(&Track(0)->envelopes, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume, 4, points), S_OK);
  MainTimeline_InvalidateEvents(ctx);
  Pump();
  const int x0 = X(2 * kSecond);
  Click(x0, RowY(0));
  const int x1 = x0 + 60;
  const int64_t delta = TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0);
  ASSERT_GT(delta, afterEvent - 3 * kSecond) << "the step must carry the event's end past the point after it";
  ASSERT_LT(afterEvent + delta, lastPoint);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, RowY(0)));
  Post(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, RowY(0)));
  Post(WM_LBUTTONUP, 0, MAKELPARAM(x1, RowY(0)));
  ASSERT_EQ(a->start, kSecond + delta);
  std::vector<int64_t> expected{0, 2 * kSecond + delta, afterEvent, lastPoint};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Times(), expected);
}

}  // namespace
