// The vertical layout of the track rows: the zoom box fitting tracks to the
// view, the vertical zoom of the track heights (the vertical bar's zoom
// buttons and the zoom levels), scrolling a track into view, and the rows'
// offsets with collapsed groups.
#include "timeline/headers/tracklistlayout.h"

#include <string>
#include <vector>

#include "timeline/headers/tests/grouplayout.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewbars.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

using namespace tracklist_test;

// The strip's vertical extent that shows 300 pixels of stored track heights.
constexpr int32_t kExtentOf300 = 2259;

// Each test writes track heights, flags and groups straight into the model. The view learns of
// such writes only through Relayout, which therefore comes before anything that reads row
// positions or the vertical bar.
class TrackListLayoutTest : public TrackListTest {
 protected:
  // The flag must be set before the messages are pumped, since the pump is what lets the pending
  // repaint run and lay the list out again.
  void Relayout() {
    state->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 1);
    Pump();
  }
  // Only grows the project: with `total` tracks or more already there it just lays out again. A
  // failed assertion returns from this helper alone, so the calling test runs on.
  void AddTracks(int total) {
    while (project->tracks->count < total) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    }
    Relayout();
  }
  // A minimised track counts as 0 whatever height it still stores, so one comparison checks both
  // the heights and the minimised flags.
  std::vector<int32_t> Heights() {
    std::vector<int32_t> heights;
    for (int i = 0; i < project->tracks->count; ++i)
      heights.push_back((Track(i)->flags & kTrackFlagMinimized) ? 0 : Track(i)->height);
    return heights;
  }
};

// The view's 300 pixels are shared among the covered tracks: three get 300 / 3 = 100, while twenty
// would get 15 each and are minimised instead. A single track is maximised and its stored height
// stays 68.
TEST_F(TrackListLayoutTest, TheZoomBoxFitsTheTracksUnderItIntoTheView) {
  struct Case {
    const char* name;
    int tracks;
    int firstTrack, lastTrack;  // the box covers these rows
    bool maximised;
    int32_t height;  // of each covered track afterwards; 0 minimised
  };
  // The cases share one project and AddTracks never removes a track, so the track counts must not
  // fall from one case to the next.
  const Case cases[] = {
      {"a box over one track maximises it", 4, 1, 1, true, 68},
      {"three tracks of a 300-pixel view get 100 pixels each", 4, 0, 2, false, 100},
      {"twenty tracks of a 300-pixel view are minimised", 20, 0, 19, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddTracks(c.tracks);
    // The case before leaves its tracks resized or minimised, so all of them start again from 68
    // pixels.
    for (int i = 0; i < project->tracks->count; ++i) {
      Track(i)->height = 68;
      Track(i)->flags &= ~kTrackFlagMinimized;
    }
    TrackHeight_SetMaximized(ctx, false);
    TrackView_SetVerticalRange(ctx, 0, kExtentOf300, 4);
    ASSERT_EQ(TrackHeight_VisibleHeight(ctx), 300);
    const int32_t top = TrackList_TrackOffset(ctx, c.firstTrack, nullptr);
    int32_t last = 0;
    // The box height is measured from the first row's top to the last row's bottom, less a
    // twentieth of the last row. For a single track that is 95 percent of its own row.
    const int32_t lastTop = TrackList_TrackOffset(ctx, c.lastTrack, &last);
    // The box ends a little inside the last track's row.
    TrackList_FitTracksToBand(ctx, top, lastTop + last - top - last / 20);
    EXPECT_EQ(TrackView_IsTrackMaximized(ctx), c.maximised);
    for (int i = c.firstTrack; i <= c.lastTrack; ++i) {
      if (c.height == 0) EXPECT_TRUE(Track(i)->flags & kTrackFlagMinimized) << "track " << i;
      else EXPECT_EQ(Track(i)->height, c.height) << "track " << i;
    }
    // The offset is asked for again after the fit, because maximising changes the height of the
    // rows above. The other cases start their box at track 0, so the view stays at the top.
    EXPECT_EQ(ctx->verticalPosition, c.maximised ? TrackList_TrackOffset(ctx, c.firstTrack, nullptr) : 0);
    TrackHeight_SetMaximized(ctx, false);
  }
}

// The same fit reached with the mouse: 300 pixels over two rows give 150 each, and track 2,
// outside the box, keeps its default height.
TEST_F(TrackListLayoutTest, TheZoomToolsBoxOverTwoRowsSharesTheViewBetweenThem) {
  TrackView_SetVerticalRange(ctx, 0, kExtentOf300, 4);
  Relayout();
  TrackView_SetEditTool(ctx, kToolZoom);
  TrackRowLayout a{}, b{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &a));
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &b));
  const int x = ctx->panes[kPaneEventArea]->rect.left + 40;
  // Three pixels of inset at both ends keep the box from touching the neighbouring row.
  Drag(x, a.row.top + 3, x + 60, b.row.bottom - 3);
  EXPECT_EQ(Track(0)->height, 150);
  EXPECT_EQ(Track(1)->height, 150);
  EXPECT_EQ(Track(2)->height, g_appPrefs.defaultAudioTrackHeight);
  EXPECT_FALSE(TrackView_IsTrackMaximized(ctx));
}

TEST_F(TrackListLayoutTest, TheVerticalZoomChangesTrackHeights) {
  TrackView_SetVerticalRange(ctx, 0, kExtentOf300, 4);
  Relayout();
  const int32_t audio = g_appPrefs.defaultAudioTrackHeight, video = g_appPrefs.defaultVideoTrackHeight;
  struct Case {
    const char* name;
    std::vector<int> selected;
    int step;
    std::vector<int32_t> heights;  // 0 minimised
  };
  // Steps count downwards for zooming in, and a level is worth one pixel here: a step of -10 makes
  // a track 10 pixels taller.
  const Case cases[] = {
      {"ten levels in change the selected track", {1}, -10, {audio, video + 10, audio, video}},
      {"without a selection every track changes", {}, -10, {audio + 10, video + 10, audio + 10, video + 10}},
      {"all the way out minimises every track", {}, kZoomFullyOut, {0, 0, 0, 0}},
      {"the default level restores the default heights", {}, kZoomDefault, {audio, video, audio, video}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < project->tracks->count; ++i) {
      Track(i)->height = i % 2 ? video : audio;
      Track(i)->flags &= ~(kTrackFlagMinimized | kTrackFlagMinimizedSaved);
    }
    if (TrackView_AreAllTracksMinimized(ctx)) TrackView_SetAllTracksMinimized(ctx, TRUE);
    // The selection decides which tracks are zoomed, so the one left by the case before has to go
    // first.
    Select(std::initializer_list<int>{});
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    Relayout();
    // The heights were just reset to their defaults, so without this move of seven levels the
    // restoring step would have nothing to change.
    if (c.step == kZoomDefault) TrackList_ZoomView(ctx, 0, -7);  // away from the default first
    EXPECT_EQ(TrackList_ZoomView(ctx, 0, c.step), 1);
    EXPECT_EQ(Heights(), c.heights);
  }
  // The vertical bar's zoom-in button makes the tracks taller.
  for (int i = 0; i < project->tracks->count; ++i) {
    // Video tracks get the audio height too, so a single lower bound serves for every track after
    // the click.
    Track(i)->height = audio;
    Track(i)->flags &= ~(kTrackFlagMinimized | kTrackFlagMinimizedSaved);
  }
  if (TrackView_AreAllTracksMinimized(ctx)) TrackView_SetAllTracksMinimized(ctx, TRUE);
  Select({});
  Relayout();
  const TrackViewPane& bar = *ctx->panes[kPaneVerticalBar];
  const int barX = Mid(bar.rect.left, bar.rect.right);
  Click(barX, bar.data.vertical.zoomInY + 2);
  for (int i = 0; i < project->tracks->count; ++i) EXPECT_GT(Track(i)->height, audio) << "track " << i;
}

// The vertical bar's zoom slider sets the level of the track heights; the
// keyboard's vertical zoom (Shift+Up and Shift+Down in the event area) steps
// the strip's second level, 0 to 24, and leaves the heights alone.
TEST_F(TrackListLayoutTest, TheZoomSliderSetsTheTrackHeightsAndShiftArrowsStepTheSecondLevel) {
  TrackView_SetVerticalRange(ctx, 0, kExtentOf300, 4);
  Relayout();
  const TrackViewPane& bar = *ctx->panes[kPaneVerticalBar];
  // With a limit of zero the slider would have no range to be dragged over.
  ASSERT_GT(bar.data.vertical.zoomLimit, 0);
  const std::vector<int32_t> before = Heights();
  const int x = Mid(bar.rect.left, bar.rect.right);
  const int y = Mid(bar.data.vertical.sliderY, bar.data.vertical.zoomOutY);
  Drag(x, y, x, y - 40);
  const std::vector<int32_t> after = Heights();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_GT(after[i], before[i]) << "track " << i;
  // `bar` is a reference to the live pane, so this reads the level after the drag and checks that
  // bar and track list agree.
  EXPECT_EQ(TrackList_VerticalLevels(ctx).current, bar.data.vertical.zoomLevel);

  struct Press {
    UINT key;
    // The level expected after each press. Presses build on each other, and the last one shows
    // that Shift+Down at 0 stays at 0.
    int32_t level;
  } presses[] = {{VK_UP, 1}, {VK_UP, 2}, {VK_DOWN, 1}, {VK_DOWN, 0}, {VK_DOWN, 0}};
  TrackView_SetFocusPane(ctx, kPaneEventArea);
  for (const Press& k : presses) {
    ScopedModifiers shift(true, false);
    Key(k.key);
    EXPECT_EQ(ctx->secondVerticalLevel, k.level) << (k.key == VK_UP ? "up" : "down");
  }
  EXPECT_EQ(Heights(), after);

  // A positive step lowers the level: 5 by 3 gives 2. Results are held within 0 to 24, so 5 by -30
  // gives 24, not 35. `changed` is 0 when the level ends where it began, as with 24 by -1.
  struct Step {
    int32_t from;
    int step;
    int32_t level;
    int changed;
  } steps[] = {{5, 0, 5, 0},   {5, 3, 2, 1},          {5, -30, 24, 1},         {5, 30, 0, 1},
               {0, 1, 0, 0},   {5, kZoomFullyIn, 24, 1}, {5, kZoomFullyOut, 0, 1}, {5, kZoomDefault, 0, 1},
               {24, -1, 24, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.from << " by " << s.step);
    ctx->secondVerticalLevel = s.from;
    EXPECT_EQ(TrackList_StepSecondLevel(ctx, s.step), s.changed);
    EXPECT_EQ(ctx->secondVerticalLevel, s.level);
  }
}

TEST_F(TrackListLayoutTest, ScrollingATrackIntoViewMovesTheViewOnlyAsFarAsNeeded) {
  AddTracks(10);
  const int32_t row = kRowUnits;  // every track has the reference height
  for (int i = 0; i < project->tracks->count; ++i) Track(i)->height = kReferenceRowHeight;
  struct Case {
    const char* name;
    int32_t from;       // view position before
    int index;
    bool whileDragging;
    bool maximised;
    int32_t expected;   // view position afterwards
  };
  // The view shows four of ten rows. Track 5 ends at row 6, so the view moves to 6 - 4 = 2.
  // Maximised, each track fills the whole view of four rows, which puts track 6 at 6 * 4 = 24
  // rows.
  const Case cases[] = {
      {"the last track with -1 (no focus track)", 0, -1, false, false, 10 * row - 4 * row},
      {"a track below the view: its bottom comes into view", 0, 5, false, false, 2 * row},
      {"a track above the view: its top", 5 * row, 2, false, false, 2 * row},
      {"a track in view: nothing moves", 2 * row, 3, false, false, 2 * row},
      {"asked only when idle while a drag runs: nothing moves", 0, 8, true, false, 0},
      {"a maximised track becomes the one shown", 0, 6, false, true, 6 * (4 * row)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackHeight_SetMaximized(ctx, c.maximised);
    // With no focus track, index -1 falls through to the last track.
    ctx->focusTrack = -1;
    TrackView_SetVerticalRange(ctx, 0, 4 * row, 4);
    TrackView_SetVerticalRange(ctx, c.from, 4 * row, 0);
    // Guards the starting position: had the range call not taken it, a "nothing moves" case would
    // prove nothing.
    ASSERT_EQ(ctx->verticalPosition, c.from);
    ctx->dragMode = c.whileDragging ? kListDragReorder : 0;
    // TRUE asks for scrolling only when idle, which matters just in the case that sets a drag
    // mode.
    TrackList_ScrollTrackIntoView(ctx, c.index, TRUE);
    ctx->dragMode = 0;
    EXPECT_EQ(ctx->verticalPosition, c.expected);
  }
  TrackHeight_SetMaximized(ctx, false);
}

TEST_F(TrackListLayoutTest, RowOffsetsPassOverTheMembersOfCollapsedGroups) {
  AddTracks(6);
  for (int i = 0; i < project->tracks->count; ++i) Track(i)->height = kReferenceRowHeight;
  // Track 1 heads a collapsed group with members 2 and 3. Its row is only as high as the group
  // header and the members take no space, so track 4 follows directly.
  ApplyGroups(project, ".hmm..");
  Relayout();
  const int32_t row = kRowUnits;
  int32_t header = 0;
  // The header height is taken from the layout itself, and the two assertions after it confirm
  // that the group really is collapsed.
  TrackList_TrackOffset(ctx, 1, &header);
  ASSERT_GT(header, 0);
  ASSERT_LT(header, row);
  struct Case {
    const char* name;
    int32_t offset;
    int track;
    int32_t top, height;
  };
  // Past the end the last track is returned: track 5 lies below rows 0 and 4 and the header, at 2
  // * row + header.
  const Case cases[] = {
      {"inside the first row", row / 2, 0, 0, row},
      {"on the collapsed group's header row", row + header / 2, 1, row, header},
      {"just below it: the track after the group", row + header, 4, row + header, row},
      {"past every row: the last track", 100 * row, 5, 2 * row + header, row},
  };
  for (const Case& c : cases) {
    // The offset goes in as a position and comes back as the top of the row found, hence the copy.
    int32_t offset = c.offset, height = 0;
    EXPECT_EQ(TrackList_TrackAtOffset(ctx, &offset, &height), c.track) << c.name;
    EXPECT_EQ(offset, c.top) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
    // The reverse lookup from track to offset has to give the same top.
    EXPECT_EQ(TrackList_TrackOffset(ctx, c.track, nullptr), c.top) << c.name;
  }
}

}  // namespace
