// The visible item list: what a paint lists, and that its cost follows the
// view rather than the project size.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/paint/visibleitems.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace strip_test {
namespace {

constexpr int kRowPixels = 40;

class VisibleItemsTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    ctx->verticalPosition = 0;
    // The extent counts row units over the strip's height, so dividing by the wanted pixels sets
    // the zoom: 400 pixels at 40 a row show 10 rows.
    ctx->verticalExtent = ctx->height * kRowUnits / kRowPixels;
    ctx->firstRow = 0;
  }
  void TearDown() override {
    TrackView_FreeVisibleItems(ctx);
    TrackView_FreeSelectedEventList(ctx);
    StripTest::TearDown();
  }
  QZTRACK* AddTrack() {
    QZTRACK* track = nullptr;
    // EXPECT and not ASSERT, because a gtest ASSERT can only stand in a function that returns
    // void.
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"t", FALSE)));
    return track;
  }
  QZEVENT* AddEvent(QZTRACK* track, int64_t start, int64_t length) {
    QZEVENT* e = nullptr;
    EXPECT_TRUE(SUCCEEDED(Track_AddEvent(&e, project, track, start, length)));
    return e;
  }
  // Tracks of evenly spaced one-second events with half-second gaps.
  void FillProject(int tracks, int eventsPerTrack) {
    for (int t = 0; t < tracks; ++t) {
      QZTRACK* track = AddTrack();
      for (int i = 0; i < eventsPerTrack; ++i) AddEvent(track, i * 3 * kSecond / 2, kSecond);
    }
  }
  VisibleItemList* Build() {
    RECT clip = ctx->panes[kPaneEventArea]->rect;
    clip.right = clip.left + ctx->panes[kPaneEventArea]->width;
    clip.bottom = clip.top + ctx->panes[kPaneEventArea]->height;
    // The old list goes in and the returned one replaces it, so the context never keeps a pointer
    // to a block the call has freed. With no project the result is null, and the context's pointer
    // becomes null with it.
    ctx->visibleItems = TrackView_BuildVisibleItems(ctx, nullptr, &clip, ctx->visibleItems);
    return ctx->visibleItems;
  }
  // A set of subjects without the row items: an event listed in several pieces counts once, and
  // the order of the list plays no part.
  static std::set<const void*> Pieces(const VisibleItemList* list) {
    std::set<const void*> out;
    for (int i = 0; i < list->count; ++i)
      if (!(list->items[i].flags & kItemRow)) out.insert(list->items[i].subject);
    return out;
  }
};

TEST_F(VisibleItemsTest, CostFollowsTheViewNotTheProjectSize) {
  struct Case {
    int eventsPerTrack;
  };
  int64_t examinedSmall = -1;
  size_t piecesSmall = 0;
  for (const Case& c : {Case{250}, Case{25000}}) {
    SCOPED_TRACE(c.eventsPerTrack);
    // The list goes before the project whose tracks and events it points at, and the context gets
    // the new project before the next build.
    TrackView_FreeVisibleItems(ctx);
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ctx->project = project;
    FillProject(4, c.eventsPerTrack);
    TrackView_SetTimelineLength(ctx, int64_t(c.eventsPerTrack) * 2 * kSecond);
    TrackView_SetVisibleRange(ctx, 100 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    // A view moved by the timeline's end would hold other events and spoil the comparison. 250
    // events reach about 375 s, so 100 s to 110 s is filled in both projects.
    ASSERT_EQ(ctx->visibleStart, 100 * kSecond);
    VisibleItemList* list = Build();
    ASSERT_NE(list, nullptr);
    const size_t pieces = Pieces(list).size();
    EXPECT_GE(pieces, 4u * 6);
    // The look-back passes the events that start within the longest event's
    // length before the window, the forward walk one beyond the window.
    EXPECT_LE(list->eventsExamined, static_cast<int64_t>(pieces + 4 * (kVisibleLookBack + 2)));
    if (examinedSmall < 0) {
      examinedSmall = list->eventsExamined;
      piecesSmall = pieces;
    } else {
      // A hundred times as many events must cost exactly the same, not just stay under the bound.
      EXPECT_EQ(list->eventsExamined, examinedSmall);
      EXPECT_EQ(pieces, piecesSmall);
    }
  }
}

TEST_F(VisibleItemsTest, ListsExactlyTheEventsReachingIntoTheWindowOnRandomTracks) {
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    TrackView_FreeVisibleItems(ctx);
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ctx->project = project;
    // mt19937 gives the same numbers on every platform for a given seed, so a failing seed can be
    // run again.
    std::mt19937 random(seed);
    std::vector<QZEVENT*> all;
    for (int t = 0; t < 3; ++t) {
      QZTRACK* track = AddTrack();
      int64_t at = 0;
      for (int i = 0; i < 300; ++i) {
        at += static_cast<int64_t>(random() % (2 * kSecond));
        const int64_t length = random() % 8 == 0 ? 0 : 1 + static_cast<int64_t>(random() % (3 * kSecond));
        all.push_back(AddEvent(track, at, length));
      }
    }
    TrackView_SetTimelineLength(ctx, 400 * kSecond);
    const int64_t start = static_cast<int64_t>(random() % 200) * kSecond;
    TrackView_SetVisibleRange(ctx, start, 7 * kSecond, kRangeKeepFollowing);
    VisibleItemList* list = Build();
    ASSERT_NE(list, nullptr);
    const int left = ctx->panes[kPaneEventArea]->rect.left;
    // The list covers a margin on both sides of the pane, so the expected set has to use the
    // widened window.
    const int64_t w0 = TrackView_XToTime(ctx, left - kVisibleMarginPixels);
    const int64_t w1 = TrackView_XToTime(ctx, left + ctx->panes[kPaneEventArea]->width + kVisibleMarginPixels);
    std::set<const void*> expected;
    for (const QZEVENT* e : all) {
      // The window is half-open. An event that ends exactly at w0 is out, but an empty one that
      // starts at w0 is in; the general rule would drop it, since start + 0 is not above w0. Hence
      // the separate case.
      const bool in = e->length <= 0 ? (e->start >= w0 && e->start < w1) : (e->start < w1 && e->start + e->length > w0);
      if (in) expected.insert(e);
    }
    EXPECT_EQ(Pieces(list), expected);
    for (int i = 0; i < list->count; ++i) {
      const VisibleItem& item = list->items[i];
      EXPECT_GE(item.rect.right - item.rect.left, 1) << "item " << i;
    }
  }
}

// A long event far before the view, with hundreds of short ones after it,
// still reaches in; the look back stops at the earliest start that could.
TEST_F(VisibleItemsTest, LongEventsFromFarBeforeTheViewAreListed) {
  struct Case {
    const char* what;
    int64_t longStart, longLength;
    bool listed;
  };
  // The view runs from 900 s to 910 s: 1000 s lies beyond it, 10 + 895 = 905 s inside it and 850 s
  // before it.
  const Case cases[] = {
      {"reaches across the whole view", 0, 1000 * kSecond, true},
      {"ends inside the view", 10 * kSecond, 895 * kSecond, true},
      {"ends well before the view", 0, 850 * kSecond, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrackView_FreeVisibleItems(ctx);
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ctx->project = project;
    QZTRACK* track = AddTrack();
    // The last short event starts at 20 + 399 * 2 = 818 s, so all 400 end before the view, yet
    // fewer than 20 events may be examined.
    for (int i = 0; i < 400; ++i) AddEvent(track, 20 * kSecond + i * 2 * kSecond, kSecond);
    TrackView_SetTimelineLength(ctx, 2000 * kSecond);
    TrackView_SetVisibleRange(ctx, 900 * kSecond, 10 * kSecond, kRangeKeepFollowing);
    // This first build is part of the test: if the strip kept the longest length found here, 1 s,
    // it would stop looking back too early and miss the long event.
    ASSERT_NE(Build(), nullptr);
    EXPECT_LT(ctx->visibleItems->eventsExamined, 20);
    // Added after the first paint: the strip measures the track again.
    QZEVENT* longEvent = AddEvent(track, c.longStart, c.longLength);
    VisibleItemList* list = Build();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Pieces(list).count(longEvent), c.listed ? 1u : 0u);
  }
}

TEST_F(VisibleItemsTest, PieceFlagsClippingAndRows) {
  QZTRACK* shown = AddTrack();
  QZTRACK* hidden = AddTrack();
  hidden->flags |= QZTRACK_F_UNNUMBERED;
  QZEVENT* early = AddEvent(shown, 0, 5 * kSecond);
  QZEVENT* tiny = AddEvent(shown, 6 * kSecond, 1);
  AddEvent(hidden, 6 * kSecond, kSecond);
  TrackView_SetVisibleRange(ctx, 2 * kSecond, 10 * kSecond, kRangeKeepFollowing);
  VisibleItemList* list = Build();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);  // one row, two pieces: the hidden track is never listed
  EXPECT_EQ(list->items[0].subject, shown);
  EXPECT_EQ(list->items[0].flags & kItemRow, kItemRow);
  const VisibleItem& a = list->items[1];
  EXPECT_EQ(a.subject, early);
  // clippedAway is a time, not pixels: from the event's start at 0 to the left end of the listed
  // window, margin included.
  EXPECT_EQ(a.clippedAway, TrackView_XToTime(ctx, AreaLeft() - kVisibleMarginPixels) - 0);
  EXPECT_EQ(a.flags & kItemStartVisible, 0u);
  EXPECT_NE(a.flags & kItemEndVisible, 0u);
  EXPECT_NE(a.flags & kItemCutLeft, 0u);
  const VisibleItem& b = list->items[2];
  EXPECT_EQ(b.subject, tiny);
  EXPECT_EQ(b.rect.right - b.rect.left, 1);
  EXPECT_EQ(b.flags & (kItemStartVisible | kItemEndVisible | kItemFirstPiece),
            kItemStartVisible | kItemEndVisible | kItemFirstPiece);
}

TEST_F(VisibleItemsTest, WithSelectedEventsOnlyTheyShowTheTimeSelection) {
  QZTRACK* track = AddTrack();
  QZEVENT* selected = AddEvent(track, 1 * kSecond, 2 * kSecond);
  QZEVENT* other = AddEvent(track, 4 * kSecond, 2 * kSecond);
  struct Case {
    bool selectEvent;
    bool expectOther;
  };
  // The plain case has to run first, since the flag set in the second is not taken back.
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.selectEvent);
    if (c.selectEvent) {
      selected->flags |= QZEVENT_F_SELECTED;
      // The flag is set straight on the event, so the strip's list of selected events has to be
      // created and synced to learn of it.
      ASSERT_TRUE(SUCCEEDED(TrackView_CreateSelectedEventList(ctx)));
      ASSERT_TRUE(SUCCEEDED(TrackView_SyncSelectedEvents(ctx)));
      ASSERT_EQ(TrackView_GetSelectedEventCount(ctx), 1);
    }
    // The time selection covers both events, 1 s to 3 s and 4 s to 6 s, so a difference comes from
    // the event selection alone.
    TrackView_SetCursorAndSelection(ctx, 0, 8 * kSecond, 0);
    VisibleItemList* list = Build();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count; ++i) {
      const VisibleItem& item = list->items[i];
      if (item.subject == selected) EXPECT_NE(item.flags & kItemInSelection, 0u);
      if (item.subject == other) EXPECT_EQ((item.flags & kItemInSelection) != 0, c.expectOther);
    }
  }
}

TEST_F(VisibleItemsTest, NoProjectGivesNoListAndAnEmptyTrackListNoItems) {
  VisibleItemList* list = Build();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 0);
  ctx->project = nullptr;
  EXPECT_EQ(Build(), nullptr);  // the previous block is freed, not lost
  ctx->project = project;
}

TEST(TrackRowSplit, LanesOfARow) {
  struct Case {
    uint32_t flags;
    int keyframeRows, rowHeight, lane, offset, height;
  };
  // Font 13 high: a transition strip of min(20, (H - e) / 4).
  const Case cases[] = {
      {kTrackFlagKeyframesExpanded, 3, 60, kLaneKeyframes, 43, 17},  // 3 x 14 + 1 leaves under 43: e = 17
      {0, 0, 60, kLaneUpper, 0, 60},
      {0, 0, 60, kLaneLower, 0, 60},
      {0, 0, 60, kLaneTransition, 0, 60},
      {kTrackFlagLayersExpanded, 0, 100, kLaneUpper, 0, 40},
      {kTrackFlagLayersExpanded, 0, 100, kLaneTransition, 40, 20},
      {kTrackFlagLayersExpanded, 0, 100, kLaneLower, 60, 40},
      {kTrackFlagLayersExpanded | kTrackFlagMinimized, 0, 100, kLaneLower, 0, 100},
      {kTrackFlagKeyframesExpanded | kTrackFlagMinimized, 3, 100, kLaneKeyframes, 86, 14},
      {0, 0, 60, 9, 0, 60},
  };
  for (const Case& c : cases) {
    int o = -1, h = -1;
    // 14 is the height of a keyframe row and 13 that of the font. With layers expanded at 100
    // pixels, a quarter is 25, cut to a strip of 20; the other 80 are halved, so the lanes are 0
    // to 40, 40 to 60 and 60 to 100. A minimised row is not split for its layers, and an unknown
    // lane such as 9 gets the whole row.
    Track_SplitRowHeightFor(c.flags, c.keyframeRows, 14, 13, c.rowHeight, c.lane, &o, &h);
    EXPECT_EQ(o, c.offset) << "flags " << c.flags << " lane " << c.lane;
    EXPECT_EQ(h, c.height) << "flags " << c.flags << " lane " << c.lane;
  }
  // y = 45 lies in the transition strip of 40 to 60. With the last argument true the strip is
  // shared out at its middle: 45 goes to the upper lane, 55 to the lower.
  EXPECT_EQ(Track_PartAtYFor(kTrackFlagLayersExpanded, 0, 14, 13, 100, 45, false), kLaneTransition);
  EXPECT_EQ(Track_PartAtYFor(kTrackFlagLayersExpanded, 0, 14, 13, 100, 45, true), kLaneUpper);
  EXPECT_EQ(Track_PartAtYFor(kTrackFlagLayersExpanded, 0, 14, 13, 100, 55, true), kLaneLower);
  EXPECT_EQ(Track_PartAtYFor(0, 0, 14, 13, 60, 30, false), kLaneUpper);
  EXPECT_EQ(Track_PartAtYFor(0, 0, 14, 13, 60, 70, false), kLaneNone);
}

TEST(TrackRowColours, Adjustments) {
  EXPECT_EQ(ColorRef_Lighten(RGB(0, 0, 0)), RGB(127, 127, 127));
  EXPECT_EQ(ColorRef_Halve(RGB(255, 255, 255)), RGB(127, 127, 127));
  // Without saturation the colour becomes the grey midway between its largest and smallest
  // channel: (200 + 40) / 2 = 120.
  EXPECT_EQ(ColorRef_ScaleSaturation(RGB(200, 40, 40), 0.0), RGB(120, 120, 120));
  EXPECT_EQ(ColorRef_ScaleSaturation(RGB(200, 40, 40), 1.0), RGB(200, 40, 40));
  // A comparison by subtraction would overflow here and could give the wrong sign.
  EXPECT_EQ(Int64_Compare(INT64_MIN, INT64_MAX), -1);
  EXPECT_EQ(Int64_Compare(5, 5), 0);
}

TEST_F(VisibleItemsTest, PaintConversionsAgreeWithTheStripAndClampFarTimes) {
  for (int64_t t : {int64_t(0), 3 * kSecond + 17, 9 * kSecond + 999}) {
    EXPECT_EQ(Paint_TimeToX(t, ctx), TrackView_TimeToX(ctx, t)) << t;
    EXPECT_EQ(Paint_TimeToXCeil(t, ctx), TrackView_TimeToXCeil(ctx, t)) << t;
  }
  for (int x : {AreaLeft(), AreaLeft() + 13, AreaLeft() + 400}) EXPECT_EQ(Paint_XToTime(x, ctx), TrackView_XToTime(ctx, x));
  EXPECT_EQ(Paint_TimeToX(int64_t(1) << 50, ctx), kTimeToXMax);
  EXPECT_EQ(Paint_TimeToX(-(int64_t(1) << 50), ctx), kTimeToXMin);
}

}  // namespace
}  // namespace strip_test

namespace strip_test {
namespace {

// The FX button of an audio piece: by the piece's height (and the room the
// take labels take), never on events 28 pixels wide or less.
TEST(AudioEventButtons, TheFxButtonTakesItsSlotByHeightAndWidth) {
  const int32_t savedLabels = g_appPrefs.editing.showActiveTakeInfo;
  // The cases sit on both sides of the limits: height 24 fails and 25 passes, width 28 fails and
  // 29 passes. Take labels push the button up by 8 pixels, from 17 to 25 above the bottom, so a
  // height of 25 is too low with them and 33 is enough.
  const struct {
    int height, width;
    bool labels;
    bool shown;
    int yAboveBottom;
  } cases[] = {
      {24, 100, false, false, 0}, {25, 100, false, true, 17}, {25, 29, false, true, 17},
      {25, 28, false, false, 0},  {25, 100, true, false, 0},  {33, 100, true, true, 25},
      {80, 100, false, true, 17},
  };
  const int32_t savedButtons = g_appPrefs.editing.showEventButtons;
  g_appPrefs.editing.showEventButtons = 1;
  QZTAKE take{};
  QZEVENT event{};
  event.type = QZTRACK_AUDIO;
  event.activeTake = &take;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " high, " << c.width << " wide, labels " << c.labels);
    g_appPrefs.editing.showActiveTakeInfo = c.labels;
    // The rectangle is 100 wide in all cases; the width under test comes from the view's startX
    // and endX.
    const RECT piece = {40, 10, 140, 10 + c.height};
    EventViewState view{};
    view.startX = 40;
    view.endX = 40 + c.width;
    view.viewFlags = kViewLaidOut | kViewButton4;  // an earlier paint's button goes
    view.buttons[3] = POINT{5, 5};
    TrackView_PlaceAudioEventButtons(&event, &piece, &view);
    EXPECT_EQ((view.viewFlags & kViewButton1) != 0, c.shown);
    EXPECT_EQ(view.viewFlags & kViewButton4, 0u);
    EXPECT_EQ(view.buttons[3].x, 0);
    EXPECT_NE(view.viewFlags & kViewLaidOut, 0u);
    if (c.shown) {
      // For the case 25 high and 100 wide this is 140 - 11 = 129 across and 35 - 17 = 18 down.
      EXPECT_EQ(view.buttons[0].x, view.endX - 11);
      EXPECT_EQ(view.buttons[0].y, piece.bottom - c.yAboveBottom);
    }
  }
  // A plain TEST has no TearDown, so the preferences are put back by hand. The loop uses EXPECT
  // throughout, because a failing ASSERT would return before this line.
  g_appPrefs.editing.showActiveTakeInfo = savedLabels;
  g_appPrefs.editing.showEventButtons = savedButtons;
}

}  // namespace
}  // namespace strip_test
