// The CD layout bar: CD frame arithmetic, the rules for new tracks and
// indices, inserts, deletes, renames, edits and drags as one undo step each
// (the stored lists compared byte for byte after undo), its menus as real
// popups, and the command marker and CD item dialogs driven by real input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/services/markerstreams.h"
#include "persistence/markerpersist.h"
#include "persistence/markerstreamsmodelservice.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbardialogs.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/markerbarmenu.h"
#include "model/core/commandmarker.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/tests/dialogdriver.h"
#include "ui/tests/hiddencontrols.h"
#include "framework/tests/streambytes.h"

namespace {

using edit_test::kSecond;

// The value ctx->timeFormat.timeFormat must hold once a CD insert has succeeded; the insert test
// checks it against the format it set beforehand.
constexpr int kCdTimeFormat = 17;

// A comparable copy of one CD list entry. It leaves out name, ISRC and flags, so a test that must
// notice those compares State() instead.
struct Item {
  int64_t position, length;
  bool track;
  bool operator==(const Item& o) const { return position == o.position && length == o.length && track == o.track; }
};
// gtest finds this by argument-dependent lookup and prints readable values when two item lists
// differ; without it the items would show as raw bytes.
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << (i.track ? "track " : "index ") << i.position << "+" << i.length;
}

// Sends a time through the same conversions the layout uses, so expected values carry the same
// rounding. Frames(7.5) is 562.5 frames, which becomes 562 and so a time slightly under 7.5 s.
int64_t Frames(double seconds) { return CDLayout_FramesToTime(CDLayout_TimeToFrames(int64_t(seconds * kSecond))); }

// Fixture with a 120 s timeline of which the first 40 s are in view. Tests fill the lists directly
// with Layout, act through commands or mouse input, then compare Items, UndoSteps and State.
class CdBarTest : public edit_test::MainTimelineTest {
 protected:
  // The base set-up must run first, because the calls after it use ctx. The two settings globals
  // are copied here so that tests may change them freely.
  void SetUp() override {
    MainTimelineTest::SetUp();
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    MakeTimeline({2}, 40 * kSecond);
    AddEvent(0, 0, 60 * kSecond);
    TrackView_SetTimelineLength(ctx, 120 * kSecond);
    TrackView_SetVisibleRange(ctx, 0, 40 * kSecond, kRangeKeepFollowing);
    savedBars_ = g_markerBarSettings;
    savedEditing_ = g_appPrefs.editing;
  }
  // The base is torn down while the marker stream service is still installed. The service and both
  // settings are global, so leaving them changed would carry over into the next test.
  void TearDown() override {
    MainTimelineTest::TearDown();
    ModelServices_SetMarkerStreams(nullptr);
    g_markerBarSettings = savedBars_;
    g_appPrefs.editing = savedEditing_;
  }
  MarkerBarSettings savedBars_;
  AppEditingPrefs savedEditing_;
  TrackViewPane* Cd() { return ctx->panes[kPaneCdBar]; }
  TrackViewPane* Commands() { return ctx->panes[kPaneCommandBar]; }
  // Dereferences the slot directly, so i must be below the list's count.
  _qzmarker* At(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
  _qzmarker* CdItem(int i) { return At(project->cdTracks, i); }

  // Tracks and indices put straight into the list (no undo step), then shown.
  void Layout(const std::vector<Item>& items) {
    // Emptying the list first lets each row of a table start from the same layout, whatever the
    // previous row left behind.
    Project_DeleteAllMarkers(project->cdTracks);
    // The last argument means "is an index", the opposite sense of Item::track. A failing ASSERT
    // returns from Layout only: Show is skipped, but the calling test goes on.
    for (const Item& i : items)
      ASSERT_GE(CDLayout_InsertMarker(ctx, Cd(), i.position, i.length, !i.track), 0) << i;
    Show();
  }
  // Needed after a direct change to a list and before any mouse input. InvalidateRect makes sure
  // there is something to paint, and UpdateWindow then paints before it returns instead of waiting
  // for the message loop.
  void Show() {
    TrackView_RelayoutPanes(ctx);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);  // the paint places the flags that hit testing reads
  }
  // Reads the list in its stored order and asks CDLayout_IsTrack for the kind of each entry, so
  // the result can be compared with a literal table.
  std::vector<Item> Items() {
    std::vector<Item> out;
    for (int i = 0; i < project->cdTracks->count; ++i)
      out.push_back({CdItem(i)->position, CdItem(i)->length, CDLayout_IsTrack(CdItem(i))});
    return out;
  }
  // The stored form of a list, every field of every item.
  static std::string Bytes(const tQZLIST* list) {
    // The markers are written one after another into a single memory stream, so a change of order
    // shows up as well as a change in any field.
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    for (int i = 0; i < list->count; ++i)
      EXPECT_EQ(Marker_PersistToStream(*QzList_Item<_qzmarker*>(list, i), stream, 0), S_OK);
    return StreamBytes(stream);
  }
  // Taken before an action and again after Undo. It holds the base fixture's stored form plus both
  // marker lists, so a leftover in a name, flag or ISRC fails the comparison even where Items()
  // would be equal.
  std::string State() { return Stored() + Bytes(project->cdTracks) + Bytes(project->commandMarkers); }
  // Takes seconds. A negative length makes a backwards selection, which one row of the track rule
  // test relies on.
  void Select(double start, double length) {
    TrackView_SetCursorAndSelection(ctx, int64_t(start * kSecond), int64_t(length * kSecond), 0);
  }
  // Four pixels below the pane's top edge, read anew at each call because a relayout can move the
  // pane.
  int Y(TrackViewPane* pane) { return pane->rect.top + 4; }
  // Opens the bar's menu with a real right click and picks the item by its mnemonic.
  void RightClickAndChoose(TrackViewPane* pane, int x, wchar_t mnemonic) {
    // The move comes first so that the bar knows what lies under the pointer before the button
    // goes down.
    Mouse(WM_MOUSEMOVE, x, Y(pane));
    Mouse(WM_RBUTTONDOWN, x, Y(pane), MK_RBUTTON);
    // The button release and the character are posted, not sent. A popup menu runs its own message
    // loop inside the handler, so a sent release would not return until the menu closed; queued,
    // the character is waiting when that loop starts.
    PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, Y(pane)));
    PostMessageW(window, WM_CHAR, mnemonic, 0);
    // If the mnemonic matches nothing, the menu would stay open and Pump would hang; after 10 s
    // this closes it. With a null window Windows picks the timer id itself, so the returned id is
    // the one to kill.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    Pump();
    KillTimer(nullptr, watchdog);
  }
  // The sequence Windows delivers for a real double click: the second press arrives as
  // WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN, and each press has its release.
  void DoubleClick(int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
  }
};

// The bar's labels number the list as the disc does: tracks from the
// project's first track number, index points by their CD data, an index on
// its track's first frame or on the frame of the index before it invalid.
TEST(CdBarLabels, TheBarNumbersTheListAsTheDiscDoes) {
  // The division truncates, so 75 * kFrame falls slightly short of one second and still has to
  // count as frame 75.
  constexpr int64_t kFrame = kSecond / 25 / 3;  // a hair under 1/75 s: the frame of a time rounds
  // Here the flag marks an index, the reverse of Item::track.
  struct Entry {
    int64_t position, length;
    bool index;
  };
  // The first index inside a track reads "Index 2", because the track's start is itself index 1.
  // In the case of two indices on one frame, 10 s and 10 s plus one unit both become frame 750, so
  // the second is invalid. Numbering that starts at 99 would make the next track 100, which gets
  // "Invalid Track".
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int32_t firstTrack;
    std::vector<std::wstring> labels;
  } const cases[] = {
      {"tracks and an index", {{0, 60 * kSecond, false}, {10 * kSecond, 0, true}, {60 * kSecond, kSecond, false}}, 1,
       {L"Track 1", L"Index 2", L"Track 2"}},
      {"numbered from the first track number", {{0, 60 * kSecond, false}, {60 * kSecond, kSecond, false}}, 5,
       {L"Track 5", L"Track 6"}},
      {"two indices on one frame", {{0, 60 * kSecond, false}, {10 * kSecond, 0, true}, {10 * kSecond + 1, 0, true}}, 1,
       {L"Track 1", L"Index 2", L"Invalid Index"}},
      {"an index on its track's first frame", {{75 * kFrame, 60 * kSecond, false}, {75 * kFrame, 0, true}}, 1,
       {L"Track 1", L"Invalid Index"}},
      {"an index before every track", {{0, 0, true}, {kSecond, 60 * kSecond, false}}, 1,
       {L"Invalid Index", L"Track 1"}},
      {"the 100th track", {{0, kSecond, false}, {kSecond, kSecond, false}}, 99, {L"Track 99", L"Invalid Track"}},
  };
  // One record serves the index entries of all cases; the markers only point at it, so it has to
  // outlive the loop.
  QZCDTRACKEXTRA indexData{kCdItemIndex, {}, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized once and never grown, so the addresses collected in pointers stay valid.
    std::vector<_qzmarker> markers(c.entries.size());
    std::vector<_qzmarker*> pointers;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      markers[i].position = c.entries[i].position;
      markers[i].length = c.entries[i].length;
      // The region flag alone makes an entry a track here: tracks get no tag and no extra data,
      // yet must still be numbered.
      markers[i].flags = static_cast<uint16_t>(c.entries[i].index ? 0u : uint32_t(QZMARKER_F_REGION));
      if (c.entries[i].index) markers[i].tag = QZMARKER_TAG_CDTRACK, markers[i].extra = &indexData;
      pointers.push_back(&markers[i]);
    }
    // The list borrows the array inside pointers and owns nothing, so pointers must not change
    // while the list is in use.
    const tQZLIST list{static_cast<int32_t>(pointers.size()), static_cast<int32_t>(sizeof(_qzmarker*)), pointers.data()};
    std::vector<std::wstring> labels;
    for (const _qzmarker* m : pointers) labels.push_back(MarkerBar_LabelText(kBarCd, m, &list, c.firstTrack));
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(CdFrames, TimesBecomeFramesAndBack) {
  struct Row {
    int64_t time, frames, back;
  };
  // Going back gives the start of the frame: 60 s plus one unit is frame 4500 and returns as
  // exactly 60 s. The result is rounded down for negative frames too, so frame -1 returns -133334
  // and not -133333. The 24 hour row, 6,480,000 frames, covers times too large for 32 bits.
  const Row rows[] = {
      {0, 0, 0},
      {kSecond, 75, kSecond},
      {133333, 1, 133333},          // a hair under one frame still counts as one
      {133330, 0, 0},
      {60 * kSecond + 1, 4500, 60 * kSecond},
      {-1, 0, 0},
      {-133334, -1, -133334},
      {24LL * 3600 * kSecond, 24LL * 3600 * 75, 24LL * 3600 * kSecond},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.time);
    EXPECT_EQ(CDLayout_TimeToFrames(r.time), r.frames);
    EXPECT_EQ(CDLayout_FramesToTime(r.frames), r.back);
  }
  // Snapping goes to the nearest frame, while TimeToFrames mostly cuts off: 100000 still lies in
  // frame 0 but is closer to the start of frame 1. 60000 is less than half a frame and goes back
  // to 0.
  EXPECT_EQ(CDLayout_SnapToCDFrame(100000), 133333);
  EXPECT_EQ(CDLayout_SnapToCDFrame(60000), 0);
}

TEST_F(CdBarTest, ATrackMayComeOnlyFromASelectionTheRulesAllow) {
  // One track from 10 s to 30 s with an index at 12 s; the rows below are measured against these
  // three times.
  Layout({{10 * kSecond, 20 * kSecond, true}, {12 * kSecond, 0, false}});
  struct Row {
    const char* what;
    double start, length;
    bool allowed;
  };
  // No piece may end up shorter than 4 s. Selecting 10 to 27 s leaves 3 s of the old track,
  // starting at 13 s leaves 3 s in front, and starting at 7 s leaves 3 s before the track at 10 s.
  // The selection itself may be short: 1 s at 20 s is allowed, with 10 s on either side.
  const Row rows[] = {
      {"at an index", 12, 5, false},
      {"empty at a track's start", 10, 0, false},
      {"a whole track", 10, 20, false},
      {"under 4 s at a track's start", 10, 3, false},
      {"leaving under 4 s of the track", 10, 17, false},
      {"the first half of a track", 10, 10, true},
      {"3 s into a track", 13, 5, false},
      {"3 s before a track's end", 27, 1, false},
      {"the middle of a track", 20, 1, true},
      {"4 s or more before the next track", 3, 2, true},
      {"3 s before the next track", 7, 1, false},
      {"after every track", 40, 1, true},
      {"a backwards selection", 25, -5, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Select(r.start, r.length);
    // The function gets no range as an argument; it judges the cursor and selection that Select
    // has just put into ctx.
    EXPECT_EQ(CDLayout_CanInsertTrack(ctx), r.allowed);
  }
}

TEST_F(CdBarTest, InsertsKeepTheRulesAndAreOneUndoStepEach) {
  const std::vector<Item> base = {{Frames(10), Frames(30) - Frames(10), true}, {Frames(15), 0, false}};
  struct Row {
    const char* what;
    UINT command;
    double cursor, selection;
    std::vector<Item> expected;  // empty: refused
  };
  // The split ignores the 5 s selection length: the old track is cut at 20 s and the new one runs
  // to the old end at 30 s. The index at 25.001 s is 1875.075 frames and so lands on frame 1875,
  // exactly 25 s.
  const Row rows[] = {
      {"a track splits the one it starts in", kCmdInsertCdTrack, 20, 5,
       {{Frames(10), Frames(20) - Frames(10), true}, {Frames(15), 0, false}, {Frames(20), Frames(30) - Frames(20), true}}},
      {"a 2 s track becomes 4 s", kCmdInsertCdTrack, 40, 2,
       {base[0], base[1], {Frames(40), Frames(44) - Frames(40), true}}},
      {"a track 3 s into another", kCmdInsertCdTrack, 13, 5, {}},
      {"an index inside a track", kCmdInsertCdIndex, 25.001, 0,
       {base[0], base[1], {Frames(25.001), 0, false}}},
      {"an index outside every track", kCmdInsertCdIndex, 5, 0, {}},
      {"an index where one is", kCmdInsertCdIndex, 15, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Layout(base);
    // Puts the ruler into another format before each row, so that both the switch to CD time and
    // its absence after a refusal can be seen.
    TimeRuler_OnCommand(ctx, ctx->panes[kPaneRuler], kTimeFormatCommandTimeAndFrames);
    Select(r.cursor, r.selection);
    const std::string before = State();
    // Counted after Layout and Select, so that only the command under test can add to it.
    const int steps = UndoSteps();
    // The command answers 0 for a refused insert as well, so refusal has to be read from the list,
    // the undo count and the ruler format.
    EXPECT_EQ(MarkerBar_OnCommand(ctx, Cd(), r.command, nullptr, nullptr), 0);
    if (r.expected.empty()) {
      EXPECT_EQ(Items(), base);
      EXPECT_EQ(UndoSteps(), steps);
      EXPECT_EQ(ctx->timeFormat.timeFormat, kTimeFormatCommandTimeAndFrames - kTimeFormatCommandBase);
      continue;
    }
    EXPECT_EQ(Items(), r.expected);
    // The insert also switches the ruler format, but that must not add a second undo step.
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(ctx->timeFormat.timeFormat, kCdTimeFormat);  // the ruler shows CD time
    Undo();
    EXPECT_EQ(State(), before);
  }
}

TEST_F(CdBarTest, DeletingATrackTakesItsIndicesButDeletingARangeDoesNot) {
  const std::vector<Item> base = {{Frames(10), Frames(20), true}, {Frames(15), 0, false}, {Frames(20), 0, false},
                                  {Frames(30), Frames(10), true}, {Frames(35), 0, false}};
  struct Row {
    const char* what;
    UINT command;
    double start, length;
    std::vector<int> left;  // indices of base that remain
  };
  // The first track runs from 10 to 30 s, so deleting it takes the indices at 15 and 20 s and
  // leaves the track at 30 s with its own index. The selection from 9 to 12 s touches only the
  // track's start, so the same indices stay behind without a track.
  const Row rows[] = {
      {"delete the first track", kCmdDeleteMarker, 0, 0, {3, 4}},
      {"delete in a selection over the first track's start", kCmdDeleteMarkersInSelection, 9, 3, {1, 2, 3, 4}},
      {"delete in a selection over two indices", kCmdDeleteMarkersInSelection, 14, 7, {0, 3, 4}},
      {"delete all", kCmdDeleteAllMarkers, 0, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Layout(base);
    Select(r.start, r.length);
    const std::string before = State();
    const int steps = UndoSteps();
    // Each row passes the first track as the hovered marker, but only the plain delete goes by it:
    // the selection from 14 to 21 s leaves that track in place.
    MarkerBar_OnCommand(ctx, Cd(), r.command, nullptr, CdItem(0));
    std::vector<Item> expected;
    for (int i : r.left) expected.push_back(base[i]);
    EXPECT_EQ(Items(), expected);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(State(), before);
  }
}

TEST_F(CdBarTest, ATrackDraggedByTheMouseStopsAtItsNeighbourOnACdFrame) {
  const std::vector<Item> base = {{Frames(4), Frames(12) - Frames(4), true}, {Frames(16), Frames(24) - Frames(16), true}};
  struct Row {
    const char* what;
    double grab, drop;  // seconds
    bool end;           // the end flag, else the start flag
    std::vector<Item> expected;
  };
  // Dragging the second start to 6 s stops at 12 s, where the first track ends; dragging the first
  // end to 20 s stops at 16 s, where the second begins. The third drag meets no neighbour and ends
  // where it is dropped.
  const Row rows[] = {
      {"the second start onto the first", 16, 6, false, {base[0], {Frames(12), Frames(24) - Frames(12), true}}},
      {"the first end into the second", 12, 20, true, {{Frames(4), Frames(16) - Frames(4), true}, base[1]}},
      {"the first start a little", 4, 7.5, false, {{Frames(7.5), Frames(12) - Frames(7.5), true}, base[1]}},
  };
  // With snapping on, the grid or other markers could move the result; off, only the neighbour and
  // the CD frame decide it.
  g_appPrefs.editing.enableSnapping = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Layout(base);
    const std::string before = State();
    const int steps = UndoSteps();
    // Grabs two pixels inside the track, to the right of a start and to the left of an end, so
    // that the intended flag is hit. The drop gets the same offset, which keeps the dragged
    // distance exact.
    const int nudge = r.end ? -2 : 2;
    Drag(X(int64_t(r.grab * kSecond)) + nudge, Y(Cd()), X(int64_t(r.drop * kSecond)) + nudge, Y(Cd()));
    const std::vector<Item> items = Items();
    ASSERT_EQ(items.size(), r.expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
      // Pixel steps are coarser than frames: within a pixel, and on a frame.
      EXPECT_NEAR(double(items[i].position), double(r.expected[i].position), double(PixelTime(1))) << i;
      EXPECT_NEAR(double(items[i].position + items[i].length),
                  double(r.expected[i].position + r.expected[i].length), double(PixelTime(1))) << i;
      EXPECT_EQ(CDLayout_SnapToCDFrame(items[i].position), items[i].position) << i;
    }
    // Checked without any pixel tolerance: the tracks may touch but never overlap.
    EXPECT_LE(items[0].position + items[0].length, items[1].position);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(State(), before);
  }
}

// With snapping to a 1-second grid a track start snaps to the grid, except in
// the first two seconds, where it lands on the nearest CD frame alone.
TEST_F(CdBarTest, ATrackStartInTheFirstTwoSecondsSnapsToCdFramesOnly) {
  const std::vector<Item> base = {{Frames(6), Frames(16) - Frames(6), true}};
  struct Row {
    double drop;       // seconds
    bool onGrid;       // snapped to the grid line drop rounds to
  };
  // Every drop is 0.2 s from a whole second, so the grid would attract each of them: 1.2 s to 1 s
  // and 1.8 s to 2 s if the first two seconds were no exception. 3.2 s goes to 3 s and 4.8 s to 5
  // s.
  const Row rows[] = {{1.2, false}, {1.8, false}, {3.2, true}, {4.8, true}};
  g_appPrefs.editing.enableSnapping = 1;
  g_appPrefs.editing.snapToGrid = 1;
  // Snapping to markers is off so that a start on a whole second can only come from the grid.
  g_appPrefs.editing.snapToMarkers = 0;
  g_appPrefs.editing.gridSpacing = kSecond;
  MainTimeline_ApplyGridSettings(ctx);
  // Without this the first two rows would prove nothing, since a drop beyond the snap width stays
  // off the grid in any case.
  ASSERT_GT(PixelTime(7), kSecond / 4);  // every drop lies within the snap width of a grid line
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "drop at " << r.drop << " s");
    Layout(base);
    Drag(X(6 * kSecond) + 2, Y(Cd()), X(int64_t(r.drop * kSecond)) + 2, Y(Cd()));
    const int64_t start = CdItem(0)->position;
    EXPECT_EQ(CDLayout_SnapToCDFrame(start), start);
    // Dragging a start leaves the end in place, so the length takes up the difference.
    EXPECT_EQ(CdItem(0)->position + CdItem(0)->length, Frames(16));
    if (r.onGrid) {
      EXPECT_EQ(start, int64_t(r.drop + 0.5) * kSecond);
    } else {
      EXPECT_NEAR(double(start), r.drop * kSecond, double(PixelTime(1)));
      // Being within a pixel of the drop is not enough; the start must also not sit on a grid
      // line.
      EXPECT_NE(start % kSecond, 0);
    }
    Undo();
  }
}

TEST_F(CdBarTest, TheEmptyBarMenuInsertsAnIndexAtTheCursor) {
  Layout({{Frames(10), Frames(20), true}});
  // At 27 s the cursor is inside the track, where an index is allowed, but 3 s from its end, where
  // a new track is not.
  Select(27, 0);
  HMENU menu = MarkerBar_BuildMenu(ctx, Cd(), kBarPartNone, nullptr);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(GetMenuState(menu, kCmdInsertCdIndex, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, kCmdInsertCdTrack, MF_BYCOMMAND) & MF_GRAYED);  // 3 s before the track's end
  DestroyMenu(menu);
  const int steps = UndoSteps();
  // The click at 35 s is past the track's end and only opens the menu for empty space. The index
  // must appear at the cursor, 27 s, not under the mouse.
  RightClickAndChoose(Cd(), X(35 * kSecond), L'i');
  ASSERT_EQ(project->cdTracks->count, 2);
  EXPECT_EQ(CdItem(1)->position, Frames(27));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(MarkerBar_LabelText(kBarCd, CdItem(1), project->cdTracks), L"Index 2");
  EXPECT_EQ(MarkerBar_LabelText(kBarCd, CdItem(0), project->cdTracks), L"Track 1");
  // The right click must not leave the mouse captured once the menu has closed.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CdBarTest, EachSpotOfTheCdBarGetsItsMenu) {
  Layout({{Frames(10), Frames(20), true}, {Frames(15), 0, false}});
  // A 0 stands for a separator, because GetMenuItemID returns 0 for one; the lists therefore check
  // grouping and order as well. The end flag of a track offers no rename, unlike its start.
  const std::vector<std::pair<uint32_t, std::vector<UINT>>> rows = {
      {kBarPartMarker, {kCmdGoToMarker, 0, kCmdRenameMarker, kCmdDeleteMarker}},
      {kBarPartRegionStart, {kCmdGoToRegionStart, kCmdGoToRegionEnd, kCmdSelectRegion, 0, kCmdRenameMarker,
                             kCmdDeleteMarker}},
      {kBarPartRegionEnd, {kCmdGoToRegionEnd, kCmdGoToRegionStart, kCmdSelectRegion, 0, kCmdDeleteMarker}},
      {kBarPartNone, {kCmdInsertCdTrack, kCmdInsertCdIndex, kCmdCdLayoutFromEvents, 0, kCmdDeleteAllMarkers,
                      kCmdDeleteMarkersInSelection}},
  };
  for (const auto& [part, ids] : rows) {
    SCOPED_TRACE(part);
    // The marker must suit the part: the index for a single flag, the track for either region
    // flag, and none for empty space.
    const _qzmarker* hovered = part == kBarPartNone ? nullptr : part == kBarPartMarker ? CdItem(1) : CdItem(0);
    HMENU menu = MarkerBar_BuildMenu(ctx, Cd(), part, hovered);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> got;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) got.push_back(GetMenuItemID(menu, i));
    EXPECT_EQ(got, ids);
    DestroyMenu(menu);
  }
}

TEST_F(CdBarTest, RenameAndEditAreOneStepEachAndUndoRestoresTheLists) {
  Layout({{Frames(10), Frames(20), true}});
  _qzmarker* track = CdItem(0);
  const std::string before = State();
  const int steps = UndoSteps();
  ASSERT_EQ(MarkerBar_RenameMarker(ctx, Cd(), track, L"Opening"), S_OK);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(State(), before);

  // The CD item dialog by real keys and clicks: an ISRC, emphasis on, copy protection off.
  std::wstring hiddenCd = L"not shown";
  // The driver has to exist before the command runs: the dialog is modal, so MarkerBar_OnCommand
  // returns only after these steps have worked through it and pressed OK.
  DialogDriver driver({
      [&](HWND d) { hiddenCd = HiddenControls(d); },
      [](HWND d) { DialogDriver::Type(d, kCdDialogIsrc, L"DEA123456789"); },
      [](HWND d) { DialogDriver::Click(d, kCdDialogEmphasis); },
      [](HWND d) { DialogDriver::Click(d, kCdDialogCopyProtection); },
      [](HWND d) { DialogDriver::Click(d, IDOK); },
  });
  // Fetches the item from the list again instead of using track, since an edit and its undo lie in
  // between.
  EXPECT_EQ(MarkerBar_OnCommand(ctx, Cd(), kCmdEditMarker, nullptr, CdItem(0)), 0);
  EXPECT_TRUE(driver.finished());
  EXPECT_FALSE(driver.gaveUp());
  EXPECT_EQ(hiddenCd, L"") << "every control of the CD item dialog shows";
  const auto* extra = static_cast<const QZCDTRACKEXTRA*>(CdItem(0)->extra);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(CdItem(0)->tag, QZMARKER_TAG_CDTRACK);
  // Copy protection is stored the other way round: switching it off sets kCdItemCopyPermitted.
  EXPECT_EQ(extra->flags, kCdItemCopyPermitted | kCdItemEmphasis);
  EXPECT_STREQ(extra->isrc, L"DEA123456789");
  // Still steps + 1 and not + 2, because undoing the rename took its step off the count.
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(State(), before);
}

TEST_F(CdBarTest, ADoubleClickOnACommandMarkerEditsItInItsDialog) {
  ASSERT_GE(MarkerBar_InsertCommandMarker(ctx, Commands(), 2 * kSecond, L"note", L"URL", L"http://a"), 0);
  Show();
  ASSERT_GT(Commands()->height, 0);
  wchar_t position[64];
  // Written in the timeline's current format, so the dialog can read the text back whatever that
  // format is.
  QzNanoTimeToText(&ctx->timeFormat, 4 * kSecond, position, 64);
  const std::wstring positionText = position;
  struct Row {
    const char* what;
    bool confirm;
  };
  // Cancelling comes first because it has to leave the marker as it was; the second pass then
  // finds "URL" in the dialog again.
  for (const Row& r : {Row{"cancelled", false}, Row{"confirmed", true}}) {
    SCOPED_TRACE(r.what);
    const std::string before = State();
    const int steps = UndoSteps();
    std::wstring seenCommand, hidden = L"not shown";
    DialogDriver driver({
        [&](HWND d) {
          // Read before the next step types over it, so this is the command the dialog opened
          // with.
          seenCommand = DialogDriver::TextOf(d, kCommandDialogCommand);
          hidden = HiddenControls(d);
        },
        [](HWND d) { DialogDriver::Type(d, kCommandDialogCommand, L"TEXT"); },
        [](HWND d) { DialogDriver::Type(d, kCommandDialogParameter, L"a: b:c"); },
        [&](HWND d) { DialogDriver::Type(d, kCommandDialogPosition, positionText); },
        [&](HWND d) { DialogDriver::Click(d, r.confirm ? IDOK : IDCANCEL); },
    });
    _qzmarker* m = At(project->commandMarkers, 0);
    DoubleClick(X(m->position) + 2, Y(Commands()));
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
    EXPECT_EQ(seenCommand, L"URL");
    EXPECT_EQ(hidden, L"") << "every control of the command marker dialog shows";
    // Looked up again, as the edit may have put another marker object in the list.
    m = At(project->commandMarkers, 0);
    if (!r.confirm) {
      EXPECT_EQ(State(), before);
      EXPECT_EQ(UndoSteps(), steps);
      continue;
    }
    wchar_t command[64], parameter[64];
    CommandMarker_SplitText(command, 64, parameter, 64, m->comment);
    EXPECT_STREQ(command, L"TEXT");
    // The parameter holds colons of its own and must come back whole; only the first unescaped
    // colon separates it from the command.
    EXPECT_STREQ(parameter, L"a: b:c");
    EXPECT_STREQ(m->name, L"note");
    // The expected position is the typed text parsed back, not 4 s itself, because the text can be
    // coarser than the time it was made from.
    int64_t typed = 0;
    ASSERT_EQ(QzTextToNanoTime(&ctx->timeFormat, positionText.c_str(), &typed), S_OK);
    EXPECT_EQ(m->position, typed);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(State(), before);
  }
}

TEST_F(CdBarTest, ANewCommandMarkerTakesItsTextsFromItsDialog) {
  TrackView_MoveCursor(ctx, 3 * kSecond, 1);
  // Cancelled first, which must leave the list empty; the confirmed pass then adds the one marker
  // examined after the loop.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    const int steps = UndoSteps();
    DialogDriver driver({
        [](HWND d) { DialogDriver::Type(d, kCommandDialogParameter, L"http://example.org/a:b"); },
        [](HWND d) { DialogDriver::Type(d, kCommandDialogComment, L"link"); },
        [confirm](HWND d) { DialogDriver::Click(d, confirm ? IDOK : IDCANCEL); },
    });
    MarkerBar_OnCommand(ctx, Commands(), kCmdInsertCommandMarker, nullptr, nullptr);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(project->commandMarkers->count, confirm ? 1 : 0);
    EXPECT_EQ(UndoSteps(), steps + (confirm ? 1 : 0));
  }
  const _qzmarker* m = At(project->commandMarkers, 0);
  EXPECT_EQ(m->position, 3 * kSecond);
  // The dialog's comment goes into the marker's name, while command and parameter are joined in
  // the marker's comment field.
  EXPECT_STREQ(m->name, L"link");
  EXPECT_EQ(MarkerBar_LabelText(kBarCommands, m), L"URL: http://example.org/a:b");
}

// A new command marker's dialog starts with the stored default command when
// it is longer than one character, else with "URL"; the marker keeps it.
TEST_F(CdBarTest, ANewCommandMarkerStartsWithTheStoredDefaultCommand) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* offered;
  };
  // "X" is one character and gives way to "URL". "a:b" contains the separator itself and must
  // still come back as the whole command after being stored and split.
  const Case cases[] = {{L"", L"URL"}, {L"X", L"URL"}, {L"CHAPTER", L"CHAPTER"}, {L"a:b", L"a:b"}};
  TrackView_MoveCursor(ctx, 3 * kSecond, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored: \"" << c.stored << "\"");
    Project_DeleteAllMarkers(project->commandMarkers);
    // lstrcpynW counts the terminator, so the + 1 leaves room for the full
    // kDefaultMarkerCommandChars characters.
    lstrcpynW(g_appPrefs.editing.defaultMarkerCommand, c.stored, kDefaultMarkerCommandChars + 1);
    std::wstring seen;
    DialogDriver driver({
        [&](HWND d) { seen = DialogDriver::TextOf(d, kCommandDialogCommand); },
        [](HWND d) { DialogDriver::Click(d, IDOK); },
    });
    MarkerBar_OnCommand(ctx, Commands(), kCmdInsertCommandMarker, nullptr, nullptr);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(seen, c.offered);
    ASSERT_EQ(project->commandMarkers->count, 1);
    wchar_t command[64], parameter[64];
    CommandMarker_SplitText(command, 64, parameter, 64, At(project->commandMarkers, 0)->comment);
    EXPECT_STREQ(command, c.offered);
  }
  EXPECT_EQ(g_appPrefs.editing.commandBarShown, 1) << "an inserted command marker shows its bar from then on";
}

TEST_F(CdBarTest, GivenCommandTextsThatDoNotFitAreStoredCutShortAfterTheBox) {
  // 3,980 characters as written; escaping puts a tab before each colon and makes them 5,970.
  std::wstring escaped;  // 1,990 colons to escape: fits as it is, not escaped
  for (int i = 0; i < 1990; ++i) escaped += L"a:";
  // Sixteen escaped pairs and the "a" before the seventeenth colon, 49 characters in all: the
  // stored text ends before an escape, never in the middle of one.
  std::wstring cut;  // what is joined before the escape that does not fit
  for (int i = 0; i < 16; ++i) cut += L"a\t:";
  cut += L"a";
  struct Case {
    const char* what;
    std::wstring command, parameter, stored;
  };
  const Case cases[] = {
      {"too long as they are: stored empty", L"URL", std::wstring(kCommandTextCapacity, L'p'), L""},
      {"too long escaped: the command up to the escape", escaped, L"xy", cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project_DeleteAllMarkers(project->commandMarkers);
    std::wstring boxText;
    DialogDriver driver({[&](HWND box) {
      wchar_t text[512] = {};
      // The callback is a plain function pointer and cannot capture, so the buffer travels through
      // the LPARAM. It receives the child text that contains "too long".
      EnumChildWindows(box, [](HWND child, LPARAM out) {
        wchar_t part[512] = {};
        GetWindowTextW(child, part, 512);
        if (wcsstr(part, L"too long")) wcscpy(reinterpret_cast<wchar_t*>(out), part);
        return TRUE;
      }, reinterpret_cast<LPARAM>(text));
      boxText = text;
      // Posted, so that this step returns before the box starts to close.
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }});
    const int index =
        MarkerBar_InsertCommandMarker(ctx, Commands(), 2 * kSecond, L"note", c.command.c_str(), c.parameter.c_str());
    EXPECT_TRUE(driver.finished()) << "no box";
    EXPECT_NE(boxText.find(L"too long"), std::wstring::npos) << "the box does not say the texts are too long";
    // The box only informs: the marker is inserted all the same, with its text cut short or empty.
    ASSERT_GE(index, 0) << "the marker was refused";
    ASSERT_EQ(project->commandMarkers->count, 1);
    const _qzmarker* m = At(project->commandMarkers, 0);
    // An empty text may be stored as null, and both count as the same here.
    EXPECT_EQ(std::wstring(m->comment ? m->comment : L""), c.stored);
    EXPECT_STREQ(m->name, L"note");
  }
  // Texts that fit show no box.
  Project_DeleteAllMarkers(project->commandMarkers);
  DialogDriver none({});
  ASSERT_GE(MarkerBar_InsertCommandMarker(ctx, Commands(), 2 * kSecond, L"n", L"a:b", L"c"), 0);
  EXPECT_FALSE(none.gaveUp());
  // The tab marks the first colon as part of the command; the bare colon after "b" is the
  // separator.
  EXPECT_STREQ(At(project->commandMarkers, 0)->comment, L"a\t:b:c");
}

TEST_F(CdBarTest, TheMarkerBarMenuChecksSnappingAndGridAndNamesKeys) {
  g_appPrefs.editing.enableSnapping = 1;
  g_appPrefs.editing.snapToGrid = 0;
  // A negative spacing stands for a note value instead of a length of time, and the menu has to
  // check the matching grid item.
  g_appPrefs.editing.gridSpacing = -4;
  HMENU menu = MarkerBar_BuildMenu(ctx, ctx->panes[kPaneMarkerBar], kBarPartNone, nullptr);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(GetMenuState(menu, kCmdEnableSnapping, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, kCmdSnapToGrid, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, kCmdSnapToMarkers, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, MF_BYCOMMAND) & MF_CHECKED);  // quarter notes
  EXPECT_FALSE(GetMenuState(menu, CMD_OPTIONS_SNAP_TO_RULER_MARKS, MF_BYCOMMAND) & MF_CHECKED);
  // GetMenuState returns -1 for an id the menu does not contain, so this proves the item is absent
  // and not just greyed.
  EXPECT_EQ(GetMenuState(menu, kCmdSelectAllMedia, MF_BYCOMMAND), UINT(-1));  // the trimmer's
  wchar_t text[128] = {};
  GetMenuStringW(menu, kCmdEnableSnapping, text, 128, MF_BYCOMMAND);
  // The key name follows a backspace character in the item's text, not the usual tab.
  const wchar_t* keys = wcschr(text, L'\b');
  ASSERT_NE(keys, nullptr) << "no key named in " << std::string(text, text + wcslen(text));
  EXPECT_STREQ(keys + 1, L"F8");
  DestroyMenu(menu);
  // The menu is built again because its checks and greyed items reflect the preferences at the
  // time of building.
  g_appPrefs.editing.enableSnapping = 0;
  menu = MarkerBar_BuildMenu(ctx, ctx->panes[kPaneMarkerBar], kBarPartNone, nullptr);
  EXPECT_TRUE(GetMenuState(menu, kCmdSnapToMarkers, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

}  // namespace

namespace {
// Globals, because the editor is installed as a plain function pointer and gets nothing but a
// window and the record.
CdTrackPropertiesRecord g_cdBarSeenRecord;
HRESULT g_cdBarEditorAnswer = S_OK;
// The installed properties dialog as the bar sees it: the record noted, a
// user's edit (a name, an ISRC, emphasis) given back with its answer.
HRESULT CdBarTestEditor(HWND, CdTrackPropertiesRecord* record) {
  // Copied before the edits below, so the test sees the record as the bar filled it in.
  g_cdBarSeenRecord = *record;
  // The record is changed even when the answer is a cancel, so that pass also shows that the bar
  // ignores the edits unless it gets S_OK.
  wcscpy(record->name, L"Overture");
  wcscpy(record->isrc, L"DEA123456789");
  record->preEmphasis = TRUE;
  return g_cdBarEditorAnswer;
}
}  // namespace

// The strip answers where a bar item takes a click, as a program driving it
// from outside asks: the hit test there finds the item, a track's start or
// an index's flag; an item off the bar's list or past the view answers 0.
TEST_F(CdBarTest, TheStripTellsWhereEachItemOfTheBarTakesAClick) {
  Layout({{Frames(2), Frames(20), true}, {Frames(8), 0, false}, {Frames(22), Frames(10), true},
          {Frames(50), Frames(10), true}});
  ASSERT_GT(Cd()->height, 0);
  const uint32_t parts[] = {kBarPartRegionStart, kBarPartMarker, kBarPartRegionStart};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The rectangle works both ways: its left field carries the item's index in, and the strip
    // overwrites it with the item's area in window coordinates.
    RECT r{i, 0, 0, 0};
    ASSERT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneCdBar, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(r.left, X(CdItem(i)->position));
    EXPECT_GE(r.top, Cd()->rect.top);
    EXPECT_LE(r.bottom, Cd()->rect.bottom);
    // Both extreme corners and the middle must hit. Right and bottom lie just outside a RECT,
    // hence the - 1.
    for (POINT at : {POINT{r.left, r.top}, POINT{r.right - 1, r.bottom - 1}, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}}) {
      Mouse(WM_MOUSEMOVE, at.x, at.y);
      // The low 16 bits of the hit test result hold the part of the bar that was hit.
      EXPECT_EQ(TrackView_HitTest(ctx, at.x, at.y) & 0xFFFF, parts[i]) << at.x << "," << at.y;
      EXPECT_EQ(MarkerBar_HoveredMarker(ctx), CdItem(i));
    }
  }
  for (int index : {3, 4, -1}) {  // past the 40 s shown, past the list, no item
    RECT r{index, 0, 0, 0};
    EXPECT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneCdBar, reinterpret_cast<LPARAM>(&r)), 0) << index;
  }
  // The pane count is one past the last pane, so the strip has to turn down an unknown pane too.
  RECT r{0, 0, 0, 0};
  EXPECT_EQ(SendMessageW(window, kMsgPaneItemRect, kTrackViewPaneCount, reinterpret_cast<LPARAM>(&r)), 0);
}

TEST_F(CdBarTest, ADoubleClickOnATrackStartEditsItThroughTheInstalledDialogInOneStep) {
  Layout({{Frames(2), Frames(4), true}});
  Show();
  ASSERT_GT(Cd()->height, 0);
  CdTrackProperties_InstallEditor(&CdBarTestEditor);
  // The cancelled pass must leave the lists untouched, so the confirmed one edits the same track
  // from the same starting state.
  for (HRESULT answer : {QZ_E_CANCELLED, S_OK}) {
    SCOPED_TRACE(answer);
    g_cdBarEditorAnswer = answer;
    const std::string before = State();
    const int steps = UndoSteps();
    DoubleClick(X(CdItem(0)->position) + 1, Y(Cd()));
    EXPECT_EQ(g_cdBarSeenRecord.position, Frames(2));
    EXPECT_EQ(g_cdBarSeenRecord.length, Frames(4));
    EXPECT_FALSE(g_cdBarSeenRecord.isIndex);
    EXPECT_TRUE(g_cdBarSeenRecord.copyProtection);
    if (answer != S_OK) {
      EXPECT_EQ(State(), before);
      EXPECT_EQ(UndoSteps(), steps);
      continue;
    }
    EXPECT_STREQ(CdItem(0)->name, L"Overture");
    const auto* extra = static_cast<const QZCDTRACKEXTRA*>(CdItem(0)->extra);
    ASSERT_NE(extra, nullptr);
    EXPECT_STREQ(extra->isrc, L"DEA123456789");
    // Only emphasis is set: the record arrived with copy protection on and the editor left it so,
    // which keeps kCdItemCopyPermitted clear.
    EXPECT_EQ(extra->flags, kCdItemEmphasis);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(State(), before);
  }
  // The installed editor is global; left in place, it would answer for the built-in dialog in
  // later tests.
  CdTrackProperties_InstallEditor(nullptr);
}
