// The main timeline's answer to the change masks: what it rebuilds and which
// parts of the window it marks for repainting.
#include "model/edit/eventedit.h"
#include "timeline/edit/mainrefresh.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/trackviewselection.h"
#include "model/lifecycle/eventfree.h"
#include "model/video/videocontext.h"

namespace {

using namespace edit_test;

class MainRefreshTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO});
    AddEvent(0, 1 * kSecond, kSecond);
    Pump();
  }

  // Which rows the window would repaint (their centre points).
  std::vector<bool> RowsMarked() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, region, FALSE);
    std::vector<bool> marked;
    for (int row = 0; row < 3; ++row) marked.push_back(PtInRegion(region, X(5 * kSecond), RowY(row)) != 0);
    DeleteObject(region);
    return marked;
  }
};

TEST_F(MainRefreshTest, PartialRepaintsMarkOnlyTheRowsThatChanged) {
  Track(1)->flags |= kTrackFlagArmed;
  Track(2)->flags |= 0x100000;  // touched by a drag
  struct Case {
    const char* name;
    TimelineRefreshMasks masks;
    std::vector<bool> rows;
  };
  const Case cases[] = {
      {"record meters only: the armed row", {0x4, 0, 0, 0}, {false, true, false}},
      {"drag bits only: the touched row", {0, 0, 0x20 | 0x80, 0}, {false, false, true}},
      {"anything else: the whole strip", {0x4, 0, 0x2, 0}, {true, true, true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ValidateRect(window, nullptr);
    TrackView_RepaintChangedRows(ctx, k.masks);
    EXPECT_EQ(RowsMarked(), k.rows);
  }
  Track(1)->flags &= ~kTrackFlagArmed;
  Track(2)->flags &= ~0x100000u;
}

TEST_F(MainRefreshTest, SelectionListAndScrollExtentFollowTheModel) {
  QZEVENT* e = EventOf(0, 0);
  e->flags |= QZEVENT_F_SELECTED;
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 0);
  const uint32_t next = TrackView_OnRefresh(ctx, {0, 0, 0x8000, 0});
  EXPECT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
  EXPECT_NE(next & 0x10000, 0u);

  // The extent grows to cover a longer project in whole visible durations
  // and never shrinks when the project gets shorter.
  const int64_t extent = TrackView_TimelineLength(ctx);
  AddEvent(1, extent + 3 * kSecond, kSecond);
  TrackView_OnRefresh(ctx, {0, 0, 0x10400 | 0x1640000, 0});
  EXPECT_GE(TrackView_TimelineLength(ctx), extent + 4 * kSecond);
  EXPECT_EQ(TrackView_TimelineLength(ctx) % ctx->visibleDuration, 0);
  const int64_t grown = TrackView_TimelineLength(ctx);
  ASSERT_EQ(Track_DeleteEvent(project, EventOf(1, 0), 0), S_OK);
  TrackView_OnRefresh(ctx, {0, 0, 0x10400 | 0x1640000, 0});
  EXPECT_EQ(TrackView_TimelineLength(ctx), grown);
}

// A new frame rate in the project's video format moves the frame grid that
// edits snap to (the crossfade made at a cut, trims), as a new time format does.
TEST_F(MainRefreshTest, TheFrameGridFollowsTheProjectsFrameRate) {
  const int active = Project_GetActiveVideoContext(project, FALSE);
  ASSERT_EQ(Project_SetVideoFormat(project, active, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 29.97), S_OK);
  TrackView_OnRefresh(ctx, {QZCHANGE_VIDEO_FORMAT, 0, 0, 0});
  EXPECT_NEAR(ctx->frameDuration, 1e7 / 29.97, 1e-6);
  ASSERT_EQ(Project_SetVideoFormat(project, active, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 25.0), S_OK);
  EXPECT_NEAR(ctx->frameDuration, 1e7 / 29.97, 1e-6) << "unchanged until the refresh";
  TrackView_OnRefresh(ctx, {QZCHANGE_VIDEO_FORMAT, 0, 0, 0});
  EXPECT_EQ(ctx->frameDuration, 400000.0);
  if (ctx->frameQuantum != 0.0) {
    EXPECT_EQ(ctx->frameQuantum, 25.0);
  }
}

}  // namespace
