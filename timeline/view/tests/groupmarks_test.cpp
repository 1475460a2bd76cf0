// The group header strips of the event area by pixels: where each track's
// bar lies in a strip (a slot each, or spread and overlapping in a low
// strip), and the strip with its marks in a real strip for collapsed and
// expanded groups under each group-header mode.
#include <gtest/gtest.h>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/groupmarks.h"
#include "timeline/view/tests/eventareapaintfixture.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

TEST(GroupMarkPlace, ASlotEachWhenTheStripIsTallElseSpreadBars) {
  struct Case {
    const char* name;
    int stripTop, stripBottom, tracks, markHeight;
    std::vector<std::pair<int, int>> bars;  // top and height per track; empty: no room
  };
  const Case cases[] = {
      {"tall strip: a slot of 12 each, bars one less", 0, 40, 3, 5, {{2, 11}, {14, 11}, {26, 11}}},
      {"low strip: bars of 5 spread from top to bottom", 0, 20, 3, 5, {{2, 5}, {7, 5}, {13, 5}}},
      {"many tracks overlap rather than skip", 10, 30, 8, 5, {{12, 5}, {13, 5}, {15, 5}, {16, 5}, {18, 5}, {19, 5},
                                                            {21, 5}, {23, 5}}},
      {"one track in a low strip stays at the top", 0, 6, 1, 5, {{2, 2}}},
      {"one track in a tall strip fills it", 0, 30, 1, 5, {{2, 26}}},
      {"a strip of 4 pixels leaves no room", 0, 4, 2, 5, {}},
  };
  for (const Case& k : cases) {
    for (int i = 0; i < k.tracks; ++i) {
      int top = -1, height = -1;
      const bool placed = GroupMark_Place(k.stripTop, k.stripBottom, k.tracks, i, k.markHeight, &top, &height);
      if (k.bars.empty()) {
        EXPECT_FALSE(placed) << k.name;
        continue;
      }
      ASSERT_TRUE(placed) << k.name << " track " << i;
      EXPECT_EQ(top, k.bars[size_t(i)].first) << k.name << " track " << i;
      EXPECT_EQ(height, k.bars[size_t(i)].second) << k.name << " track " << i;
      EXPECT_GE(top, k.stripTop + 2) << k.name;
      EXPECT_LE(top + height, k.stripBottom - 2) << k.name;
    }
  }
  int top = 0, height = 0;
  EXPECT_FALSE(GroupMark_Place(0, 40, 3, 3, 5, &top, &height)) << "a position outside the group";
}

class GroupMarksTest : public EventAreaPaintTest {
 protected:
  static constexpr int kTrackPixels = 60;
  // Tracks 0-2 grouped (events t0 [1 s, 3 s), t1 [4 s, 6 s), t2 [2 s, 5 s)),
  // track 3 alone with [0 s, 2 s). Rows of stored heights, a pixel each.
  void SetUp() override {
    StripTest::SetUp();
    savedPaint_ = g_eventPaintSettings;
    g_eventPaintSettings.showXFadeMode = 0;
    ShowRowsOf(kReferenceRowHeight);
    TrackHeight_InstallRows(ctx, true);
    const double spans[4][2] = {{1, 2}, {4, 2}, {2, 3}, {0, 2}};
    for (int i = 0; i < 4; ++i) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"t", FALSE)));
      track->height = kTrackPixels;
      QZEVENT* e = nullptr;
      ASSERT_EQ(Track_AddEvent(&e, project, track, int64_t(spans[i][0] * kSecond), int64_t(spans[i][1] * kSecond)),
                S_OK);
    }
    ASSERT_EQ(TrackGroup_MakeRange(project, 0, 2), S_OK);
  }
  void TearDown() override {
    TrackView_FreeVisibleItems(ctx);
    TrackHeight_InstallRows(ctx, false);
    g_eventPaintSettings = savedPaint_;
    StripTest::TearDown();
  }
  int X(double seconds) const { return TrackView_TimeToX(ctx, int64_t(seconds * kSecond)); }

  EventPaintSettings savedPaint_;
};

TEST_F(GroupMarksTest, StripsShowTheMarksTheModeAsksFor) {
  struct Case {
    const char* name;
    bool collapsed;
    int32_t mode;
    bool marks;
  };
  const Case cases[] = {
      {"collapsed, marks of hidden tracks", true, kGroupMarksHiddenTracks, true},
      {"collapsed, marks of visible tracks only", true, kGroupMarksVisibleTracks, false},
      {"expanded, marks of hidden tracks only", false, kGroupMarksHiddenTracks, false},
      {"expanded, marks of visible tracks", false, kGroupMarksHiddenTracks | kGroupMarksVisibleTracks, true},
      {"no marks at all", true, 0, false},
  };
  const COLORREF strip = g_eventPaintSettings.groupHeaderColor;
  const COLORREF mark = Skin_GetColor(16);
  const double inside[3] = {2.0, 5.0, 3.0};  // a time inside each member's event
  const double outside[3] = {4.5, 2.0, 6.5};  // a time outside it (inside the view)
  for (const Case& k : cases) {
    ASSERT_EQ(TrackGroup_SetCollapsed(project, ctx, 0, true, k.collapsed), S_OK) << k.name;
    g_eventPaintSettings.groupHeaderMode = k.mode;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    TrackRowLayout header{};
    ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &header)) << k.name;
    const RECT& s = header.groupHeader;
    ASSERT_GT(s.bottom - s.top, 6) << k.name;
    // The strip's separator, and the strip's colour where no bar lies.
    EXPECT_EQ(bitmap.At(X(8.0), s.bottom - 1), Skin_GetColor(16)) << k.name;
    EXPECT_EQ(bitmap.At(X(8.0), s.top + 1), strip) << k.name;
    for (int i = 0; i < 3; ++i) {
      int top = 0, height = 0;
      ASSERT_TRUE(GroupMark_Place(s.top, s.bottom - 1, 3, i, g_eventPaintSettings.groupMarkHeight, &top, &height));
      // The bar's middle row (no other bar covers it in a strip this tall)
      // over the track's event, and beside it.
      const int y = top + height / 2;
      EXPECT_EQ(bitmap.At(X(inside[i]), y), k.marks ? mark : strip) << k.name << ": track " << i;
      EXPECT_EQ(bitmap.At(X(outside[i]), y), strip) << k.name << ": track " << i << " beside its event";
    }
    // Track 0's bar has its own rows at the top; at 0.5 s no event lies there.
    EXPECT_EQ(bitmap.At(X(0.5), s.top + 2), strip) << k.name;
    // A collapsed group's events are listed only as pieces for the marks
    // (rows of no height would draw their frames and handles over the next
    // track); every piece of the group links to its header strip.
    int groupPieces = 0, markPieces = 0, headers = 0;
    for (int i = 0; i < ctx->visibleItems->count; ++i) {
      const VisibleItem& item = ctx->visibleItems->items[i];
      if (VisibleItem_IsGroupHeader(item)) {
        ++headers;
        EXPECT_EQ(item.groupLink, 3) << k.name << ": the header counts its tracks";
        EXPECT_EQ((item.flags & kItemGroupCollapsed) != 0, k.collapsed) << k.name;
      }
      if (item.flags & kItemRow) continue;
      const QZTRACK* owner = static_cast<const QZEVENT*>(item.subject)->track;
      bool inGroup = false;
      for (int t = 0; t < 3; ++t) inGroup = inGroup || owner == *QzList_Item<QZTRACK*>(project->tracks, t);
      if (!inGroup) continue;
      if (VisibleItem_IsEventPiece(item)) ++groupPieces;
      if (item.flags & kItemHidden) ++markPieces;
      if (item.flags & kItemInGroup) EXPECT_TRUE(VisibleItem_IsGroupHeader(ctx->visibleItems->items[item.groupLink]));
    }
    EXPECT_EQ(headers, 1) << k.name;
    EXPECT_EQ(groupPieces, k.collapsed ? 0 : 3) << k.name;
    EXPECT_EQ(markPieces, k.collapsed && k.marks ? 3 : 0) << k.name;
    // A collapsed group shows only its strip: the lone track follows right below.
    TrackRowLayout lone{};
    ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 3, &lone)) << k.name;
    if (k.collapsed) EXPECT_EQ(lone.row.top, s.bottom) << k.name;
    else EXPECT_NEAR(lone.row.top, s.top + 3 * kTrackPixels + (s.bottom - s.top), 1) << k.name;
  }
}

}  // namespace
}  // namespace strip_test
