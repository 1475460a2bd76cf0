// Track heights: the height steps, the limits of a row, minimising all
// tracks and giving each its own state back, and heights changed with the
// mouse on the headers, with the main timeline's rows following.
#include "timeline/headers/trackheight.h"

#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "model/core/tracksettings.h"

namespace {

using namespace tracklist_test;

TEST(TrackHeightSteps, StepsFollowFractionsOfTheViewThenFixedSteps) {
  struct Case {
    int32_t visible;
    int mode;
    int32_t current;
    int32_t expected;
  };
  const Case cases[] = {
      {640, kHeightStepLarger, 100, 106},  {640, kHeightStepSmaller, 100, 91},
      {640, kHeightStepSmaller, 71, 48},   {640, kHeightStepSmaller, 48, 40},
      {640, kHeightStepSmaller, 40, 32},   {640, kHeightStepSmaller, 32, 24},
      {640, kHeightStepSmaller, 700, 640}, {640, kHeightStepLarger, 640, 640},
      {640, kHeightStepLarger, 500, 640},  {640, kHeightStepSmaller, 640, 480},
      {640, kHeightStepLarger, 24, 32},    {300, kHeightStepSmaller, 150, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackView_NextHeightStep(c.visible, c.mode, c.current), c.expected)
        << c.visible << " " << c.mode << " " << c.current;
  // 640, 480, eight fractions down to 71, then 48, 40, 32, 24.
  EXPECT_EQ(TrackView_NextHeightStep(640, kHeightStepCount, 0), 14);
}

class TrackHeightTest : public TrackListTest {
 protected:
  int RowHeight(int i) {
    TrackRowLayout row{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, i, &row));
    return row.row.bottom - row.row.top;
  }
  int RowTop(int i) {
    TrackRowLayout row{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, i, &row));
    return row.row.top;
  }
  bool Minimized(int i) { return (Track(i)->flags & kTrackFlagMinimized) != 0; }
};

TEST_F(TrackHeightTest, RowHeightsStayWithinTheirLimits) {
  struct Case {
    const char* name;
    int32_t height;
    int32_t stored;
  };
  const Case cases[] = {{"plain", 120, 120}, {"too large", 5000, kTrackMaxRowHeight},
                        {"too small", 5, kTrackMinRowHeight}, {"least", 23, 23}};
  for (const Case& c : cases) {
    TrackView_SetTrackRowHeight(ctx, Track(0), 0, c.height, FALSE);
    EXPECT_EQ(Track(0)->height, c.stored) << c.name;
    EXPECT_EQ(TrackView_TrackRowHeight(0, ctx), c.stored) << c.name;
  }
  // A group's first track keeps room for its group header row.
  Track(1)->flags |= QZTRACK_F_GROUP_MEMBER;
  const int32_t groupRow = TrackHeight_GroupHeaderHeight(ctx);
  TrackView_SetTrackRowHeight(ctx, Track(0), 0, 10, FALSE);
  EXPECT_EQ(TrackView_TrackRowHeight(0, ctx), groupRow + kTrackMinRowHeight);
  EXPECT_EQ(Track(0)->height, kTrackMinRowHeight);
}

TEST_F(TrackHeightTest, MinimisingAllTracksGivesEachItsOwnStateBack) {
  TrackView_ToggleTrackMinimized(ctx, 1);
  ASSERT_TRUE(Minimized(1));
  TrackView_SetAllTracksMinimized(ctx, TRUE);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Minimized(i)) << i;
  EXPECT_TRUE(TrackView_AreAllTracksMinimized(ctx));
  TrackView_SetAllTracksMinimized(ctx, TRUE);
  EXPECT_EQ((std::vector<bool>{Minimized(0), Minimized(1), Minimized(2), Minimized(3)}),
            (std::vector<bool>{false, true, false, false}));
  TrackView_SetAllTracksMinimized(ctx, FALSE);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(Minimized(i)) << i;
    EXPECT_EQ(Track(i)->height, kTrackRestoredHeight) << i;
  }
}

TEST_F(TrackHeightTest, SteppingChangesEveryTrackAndEndsInMinimisedOrOneTrackFillingTheView) {
  const int32_t visible = TrackHeight_VisibleHeight(ctx);
  ASSERT_GT(visible, 100);
  TrackView_ChangeTrackHeight(ctx, 0, FALSE);
  EXPECT_EQ(Track(0)->height, g_appPrefs.defaultAudioTrackHeight);
  EXPECT_EQ(Track(1)->height, g_appPrefs.defaultVideoTrackHeight);
  TrackView_ChangeTrackHeight(ctx, 1, TRUE);
  const int32_t average = (2 * g_appPrefs.defaultAudioTrackHeight + 2 * g_appPrefs.defaultVideoTrackHeight) / 4;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Track(i)->height, average + 1) << i;
  for (int step = 0; step < 40 && !TrackView_AreAllTracksMinimized(ctx) && !Minimized(0); ++step)
    TrackView_ChangeTrackHeight(ctx, -1, FALSE);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Minimized(i)) << i;
  EXPECT_GE(Track(0)->height, kTrackMinRowHeight);
  TrackView_ChangeTrackHeight(ctx, 0, FALSE);
  for (int step = 0; step < 40 && !TrackView_IsTrackMaximized(ctx); ++step) TrackView_ChangeTrackHeight(ctx, 1, FALSE);
  EXPECT_TRUE(TrackView_IsTrackMaximized(ctx));
  EXPECT_EQ(RowHeight(0), ctx->panes[kPaneEventArea]->height);
}

// The reference of a height step is the rows shown: a hidden track's
// stored height counts for nothing.
TEST_F(TrackHeightTest, AHiddenTracksHeightIsNoPartOfTheStepsReference) {
  TrackView_ChangeTrackHeight(ctx, 0, FALSE);
  TrackView_SetTrackRowHeight(ctx, Track(2), 0, 400, FALSE);
  ASSERT_EQ(Track_SetFlags(Track(2), QZTRACK_F_UNNUMBERED, QZTRACK_F_UNNUMBERED), S_OK);
  TrackView_UpdateProjectExtent(ctx);
  Pump();
  TrackView_ChangeTrackHeight(ctx, 1, TRUE);
  const int32_t shown = (2 * g_appPrefs.defaultVideoTrackHeight + g_appPrefs.defaultAudioTrackHeight) / 3;
  for (int i : {0, 1, 3}) EXPECT_EQ(Track(i)->height, shown + 1) << i;
}

TEST_F(TrackHeightTest, DraggingARowsBottomEdgeResizesItAndTheRowsBelowFollow) {
  const int top1 = RowTop(1), top2 = RowTop(2);
  const int height0 = RowHeight(0);
  const HeaderLayout* header = Header(0);
  const int x = header->minimize.right + 20;
  const int edge = header->body.bottom;
  ASSERT_EQ(PartAt(POINT{x, edge - 1}), kPartTrackBottom);
  Drag(x, edge - 1, x, edge + 39);
  EXPECT_NEAR(RowHeight(0), height0 + 40, 2);
  EXPECT_EQ(RowTop(1), RowTop(0) + RowHeight(0));
  EXPECT_NEAR(RowTop(1), top1 + 40, 2);
  EXPECT_NEAR(RowTop(2), top2 + 40, 2);
  // The header follows its row.
  EXPECT_EQ(Header(0)->body.bottom, RowTop(1));
  // Cancelling a drag puts the height back.
  const int32_t stored = Track(0)->height;
  Mouse(WM_MOUSEMOVE, x, Header(0)->body.bottom - 1);
  Mouse(WM_LBUTTONDOWN, x, Header(0)->body.bottom - 1, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x, Header(0)->body.bottom + 30, MK_LBUTTON);
  EXPECT_NE(Track(0)->height, stored);
  Post(WM_CANCELMODE, 0, 0);
  EXPECT_EQ(Track(0)->height, stored);
  Mouse(WM_LBUTTONUP, x, 10);
}

TEST_F(TrackHeightTest, MinimiseAndMaximiseButtonsChangeTheRowOfTheirTrack) {
  const int full = RowHeight(2);
  ClickAt(Centre(Header(2)->minimize));
  EXPECT_TRUE(Minimized(2));
  EXPECT_LT(RowHeight(2), full);
  EXPECT_EQ(RowHeight(2), TrackHeight_ToScreen(ctx, kTrackMinRowHeight));
  ClickAt(Centre(Header(2)->minimize));
  EXPECT_FALSE(Minimized(2));
  EXPECT_EQ(RowHeight(2), full);
  ClickAt(Centre(Header(2)->maximize));
  EXPECT_TRUE(TrackView_IsTrackMaximized(ctx));
  EXPECT_EQ(RowTop(2), ctx->panes[kPaneEventArea]->rect.top);
  EXPECT_EQ(RowHeight(2), ctx->panes[kPaneEventArea]->height);
  ClickAt(Centre(Header(2)->maximize));
  EXPECT_FALSE(TrackView_IsTrackMaximized(ctx));
  EXPECT_NEAR(RowHeight(2), full, 1);  // the view may now start inside a row
}

}  // namespace

namespace {

// The row height asked by track: a minimised group head keeps its group
// header row, a member of a collapsed group that heads none has no row, nor
// has a hidden track or a track of another project.
TEST_F(TrackHeightTest, RowHeightByTrackFollowsGroupsAndMinimising) {
  Track(1)->flags |= QZTRACK_F_GROUP_MEMBER;
  const int32_t groupRow = TrackHeight_GroupHeaderHeight(ctx);
  TrackView_SetTrackRowHeight(ctx, Track(0), 0, 80, FALSE);
  EXPECT_EQ(TrackView_GetTrackRowHeight(ctx, Track(0)), Track(0)->height + groupRow);
  EXPECT_GT(Track(0)->height, kTrackMinRowHeight);
  TrackView_ToggleTrackMinimized(ctx, 0);
  EXPECT_EQ(TrackView_GetTrackRowHeight(ctx, Track(0)), kTrackMinRowHeight + groupRow);
  ASSERT_EQ(TrackGroup_SetCollapsed(project, ctx, 0, true, true), S_OK);
  EXPECT_EQ(TrackView_GetTrackRowHeight(ctx, Track(0)), groupRow);
  EXPECT_EQ(TrackView_GetTrackRowHeight(ctx, Track(1)), 0);
  EXPECT_EQ(TrackView_GetTrackRowHeight(ctx, Track(2)), TrackView_TrackRowHeight(2, ctx));
  QZTRACK stranger{};
  EXPECT_EQ(TrackView_GetTrackRowHeight(ctx, &stranger), 0);
  // A hidden track (flag 0x4) takes no row, minimised or not.
  const int32_t shown = TrackView_TrackRowHeight(2, ctx);
  ASSERT_GT(shown, 0);
  Track(2)->flags |= QZTRACK_F_UNNUMBERED;
  EXPECT_EQ(TrackView_TrackRowHeight(2, ctx), 0);
  Track(2)->flags &= ~QZTRACK_F_UNNUMBERED;
  EXPECT_EQ(TrackView_TrackRowHeight(2, ctx), shown);
}

}  // namespace

namespace {

// A hidden track (flag 0x4) takes no room on the screen whatever state the
// rows are in: its row has no height, the row after it starts where it
// would have been, its header has nothing to paint or click, and a point
// there names the next track.
TEST_F(TrackHeightTest, AHiddenTrackTakesNoRoomInEveryRowState) {
  const struct {
    const char* name;
    void (*arrange)(TrackViewContext* ctx);
  } cases[] = {
      {"plain rows", [](TrackViewContext*) {}},
      {"its row minimised", [](TrackViewContext* ctx) { TrackView_ToggleTrackMinimized(ctx, 2); }},
      {"every row minimised", [](TrackViewContext* ctx) { TrackView_SetAllTracksMinimized(ctx, TRUE); }},
      {"one track filling the view", [](TrackViewContext* ctx) { TrackHeight_SetMaximized(ctx, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(ctx);
    ASSERT_EQ(Track_SetFlags(Track(2), QZTRACK_F_UNNUMBERED, QZTRACK_F_UNNUMBERED), S_OK);
    TrackView_UpdateProjectExtent(ctx);
    TrackList_ScrollTrackIntoView(ctx, 3);
    Pump();
    TrackList_LayoutHeaders(ctx);
    ASSERT_GT(RowHeight(3), 0);
    EXPECT_EQ(RowHeight(2), 0);
    EXPECT_EQ(RowTop(3), RowTop(2));
    const HeaderLayout* header = Header(2);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(IsRectEmpty(&header->body));
    EXPECT_TRUE(IsRectEmpty(&header->minimize)) << "the hidden track's minimise button lies over the next row";
    EXPECT_TRUE(IsRectEmpty(&header->mute)) << "the hidden track's mute button lies over the next row";
    EXPECT_EQ(TrackView_TrackIndexAtY(ctx, RowTop(3) + RowHeight(3) / 2), 3);
    ASSERT_EQ(Track_SetFlags(Track(2), 0, QZTRACK_F_UNNUMBERED), S_OK);
    TrackHeight_SetMaximized(ctx, false);
    TrackView_SetAllTracksMinimized(ctx, FALSE);
    if (Minimized(2)) TrackView_ToggleTrackMinimized(ctx, 2);
    TrackView_UpdateProjectExtent(ctx);
    Pump();
  }
}

}  // namespace
