// The time ruler and the marker bars in a real main timeline: mouse messages
// to the strip window drag and scrub the cursor, pan the view and draw time
// selections; commands set the ruler format, re-base its time and mark the
// loop region or the selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "model/core/markers.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/services/audioengine.h"
#include "model/tests/servicefakes.h"
#include "model/services/timelineview.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/modelservices/timelineviewmodelservice.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerripple.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"

namespace {

using edit_test::kSecond;
using edit_test::ScopedModifiers;

// Records what a scrub through the transport asked for.
struct RecordingScrub : ITimelineScrub {
  int begins = 0, ends = 0;
  int64_t samples = 0;
  std::vector<double> rates;
  // -1 until a scrub has ended, which no position in these tests can be mistaken for.
  int64_t endPosition = -1;
  HRESULT BeginScrub(QZPROJECT*, void*, int64_t) override {
    ++begins;
    return S_OK;
  }
  HRESULT ScrubBy(QZPROJECT*, int64_t n, double rate) override {
    // Summed over the whole scrub, so the total shows how far it went however many moves it was
    // split into; the rates are kept one by one.
    samples += n;
    rates.push_back(rate);
    return S_OK;
  }
  HRESULT EndScrub(QZPROJECT*, int64_t position) override {
    ++ends;
    endPosition = position;
    return S_OK;
  }
};

// Counts the reloads of the plug-in tempo host and the offset of the
// program-wide format each one met; installed as the audio engine while it
// lives, and the engine and the program-wide format put back as it goes
// (also when an assertion ends the test early).
class TempoReloads : public QuietAudioEngine {
 public:
  // The engine and the format are taken down before this object installs itself; otherwise the
  // destructor would have nothing earlier to go back to.
  TempoReloads() : before_(ModelServices_GetAudioEngine()), savedFormat_(App_TimeFormat) {
    ModelServices_SetAudioEngine(this);
  }
  ~TempoReloads() {
    ModelServices_SetAudioEngine(before_);
    App_TimeFormat = savedFormat_;
  }
  // A copy would put the engine and the format back a second time, when it goes.
  TempoReloads(const TempoReloads&) = delete;
  TempoReloads& operator=(const TempoReloads&) = delete;
  int reloads = 0;
  const QZTEMPOMAP* map = nullptr;
  int64_t offsetSeen = -1;
  void SyncTempo(const QZTEMPOMAP* reloaded) override {
    ++reloads;
    map = reloaded;
    // Read during the call, so a reload that comes before the new offset is stored shows up as the
    // old offset here.
    offsetSeen = App_TimeFormat.rulerOffset;
  }

 private:
  IModelAudioEngine* before_;
  QZTIMESETTINGS savedFormat_;
};

// A timeline with a recorder in place of the scrubbing transport. The preferences the tests change
// belong to the whole program, so they are saved before and put back after each test.
class RulerPanesTest : public edit_test::MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    savedRuler_ = g_appPrefs.timeRuler;
    savedDrag_ = g_appPrefs.general.dragEditCursor;
    savedBars_ = g_markerBarSettings;
    savedEditing_ = g_appPrefs.editing;
    savedDefault_ = g_appPrefs.defaultTime;
    MakeTimeline({2, 2}, 10 * kSecond);
    TimeRuler_InstallScrub(&scrub_);
  }
  void TearDown() override {
    // The recorder is a member of this fixture, so it is uninstalled before the timeline and the
    // fixture go.
    TimeRuler_InstallScrub(nullptr);
    MainTimelineTest::TearDown();
    g_appPrefs.timeRuler = savedRuler_;
    g_appPrefs.general.dragEditCursor = savedDrag_;
    g_markerBarSettings = savedBars_;
    g_appPrefs.editing = savedEditing_;
    g_appPrefs.defaultTime = savedDefault_;
  }
  int RulerY() { return ctx->panes[kPaneRuler]->rect.top + ctx->panes[kPaneRuler]->height / 2; }
  int BarY() { return ctx->panes[kPaneMarkerBar]->rect.top + 4; }
  // Sent, not posted: the command has been carried out when this returns.
  void Command(UINT id) { SendMessageW(window, WM_COMMAND, id, 0); }
  // A negative length is allowed; the cursor then stands at the end of the selected time.
  void Select(int64_t cursor, int64_t length) { TrackView_SetCursorAndSelection(ctx, cursor, length, 0); }
  // Uses the strip's own format, so the ruler offset set by a test shows in the text.
  std::wstring LabelAt(int64_t t) {
    wchar_t text[64];
    QzNanoTimeToText(&ctx->timeFormat, t, text, 64);
    return text;
  }

  RecordingScrub scrub_;

 private:
  AppTimeRulerPrefs savedRuler_;
  int32_t savedDrag_ = 0;
  MarkerBarSettings savedBars_;
  AppEditingPrefs savedEditing_;
  QZTIMESETTINGS savedDefault_;
};

// A marker or a region placed past the last event reaches the project's
// length as soon as it is inserted.
TEST_F(RulerPanesTest, MarkersPastTheLastEventExtendTheProjectsLength) {
  ModelServices_SetTimelineView(TimelineView_ModelService());
  AddEvent(0, 0, 10 * kSecond);
  ASSERT_EQ(Project_UpdateLength(project, TRUE, FALSE), S_OK);
  // The baseline for both cases: the event alone gives 10 s. The marker at 15 s must then raise it
  // to 15 s and the region, 12 + 6 s, to 18 s.
  ASSERT_EQ(project->length, 10 * kSecond);
  struct Case {
    const char* name;
    UINT key;  // the key that inserts it
    int64_t cursor, selection;
    int64_t length;
  } cases[] = {
      {"a marker", 'M', 15 * kSecond, 0, 15 * kSecond},
      {"a region", 'R', 12 * kSecond, 6 * kSecond, 18 * kSecond},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.loopRegionLink = 0;
    TrackView_SetLoopRegion(ctx, 0, 0);
    Select(k.cursor, k.selection);
    Key(k.key);
    // A project without a marker list counts as having none. This has to be an ASSERT, as the
    // first item is read below.
    ASSERT_EQ(project->markers ? project->markers->count : 0, 1);
    EXPECT_EQ(project->length, k.length);
    // Taken away from outside the bars (as Edit Details and scripts do), the
    // strip's refresh gives the length back.
    _qzmarker* marker = *QzList_Item<_qzmarker*>(project->markers, 0);
    // Taking the entry out of the list does not free the marker, so its pointer is fetched first
    // and freed afterwards.
    ASSERT_EQ(QzList_DeleteList(project->markers, 0, 1, 0), S_OK);
    Marker_Free(marker);
    TrackView_Refresh(ctx);
    EXPECT_EQ(project->length, 10 * kSecond);
  }
}

// From top to bottom the bar, the ruler and the event area may touch but not overlap. The lists
// are compared by address: the strip shows the project's own lists, not copies.
TEST_F(RulerPanesTest, TheMainTimelineShowsTheRulerAndTheBarsWithTheProjectsLists) {
  const TrackViewPane* ruler = ctx->panes[kPaneRuler];
  const TrackViewPane* bar = ctx->panes[kPaneMarkerBar];
  EXPECT_EQ(ruler->handlers, TimeRuler_PaneHandlers());
  EXPECT_EQ(bar->handlers, MarkerBar_PaneHandlers(kPaneMarkerBar));
  EXPECT_GT(ruler->height, 0);
  EXPECT_GT(bar->height, 0);
  EXPECT_LE(bar->rect.top + bar->height, ruler->rect.top);
  EXPECT_LE(ruler->rect.top + ruler->height, ctx->panes[kPaneEventArea]->rect.top);
  EXPECT_EQ(ctx->markerList, project->markers);
  EXPECT_EQ(MarkerBar_GetList(ctx, ctx->panes[kPaneCommandBar]), project->commandMarkers);
  EXPECT_EQ(TrackView_HitPane(TrackView_HitTestPoint(ctx, X(5 * kSecond), RulerY())), kPaneRuler);
  EXPECT_EQ(TrackView_HitPane(TrackView_HitTestPoint(ctx, X(5 * kSecond), BarY())), kPaneMarkerBar);
}

// Each row drags the cursor's handle from 2 to 6 s. The mode is settled at the press from the
// preference, the keys and the button. Move and preview end with the cursor at 6 s; a scrub
// reports 4 s of samples and leaves it at 2 s.
TEST_F(RulerPanesTest, DraggingTheHandleMovesOrScrubsTheCursorByTheHeldKeys) {
  struct Row {
    const char* what;
    int preference;
    bool ctrl, alt, right;
    int expectedMode;
  };
  const Row rows[] = {
      {"plain press, move preference", kRulerCursorMove, false, false, false, kRulerCursorMove},
      {"plain press, preview preference", kRulerCursorPreview, false, false, false, kRulerCursorPreview},
      {"ctrl previews", kRulerCursorMove, true, false, false, kRulerCursorPreview},
      {"alt scrubs against the preference", kRulerCursorMove, false, true, false, kRulerCursorScrub},
      {"ctrl+alt moves with snapping", kRulerCursorScrub, true, true, false, kRulerCursorMove},
      {"right button swaps preview for scrub", kRulerCursorPreview, false, false, true, kRulerCursorScrub},
      {"right button swaps scrub for preview", kRulerCursorScrub, false, false, true, kRulerCursorPreview},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    g_appPrefs.timeRuler.dragMode = row.preference;
    // Assigned in place, so the address installed in SetUp stays valid while the counts start
    // again from zero.
    scrub_ = RecordingScrub{};
    Select(2 * kSecond, 0);
    // Mouse messages carry a flag for Ctrl but none for Alt, so the keys are also held down here.
    ScopedModifiers keys(false, row.ctrl, row.alt);
    const WPARAM held = (row.ctrl ? MK_CONTROL : 0) | (row.right ? MK_RBUTTON : MK_LBUTTON);
    const int x0 = X(2 * kSecond), x1 = X(6 * kSecond);
    // A move before the press, as with a real mouse, so the handle is already under the pointer
    // when the button goes down.
    Mouse(WM_MOUSEMOVE, x0, RulerY());
    Mouse(row.right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, x0, RulerY(), held);
    EXPECT_EQ(ctx->dragMode, kDragModeCursor);
    EXPECT_EQ(TimeRuler_CursorDragMode(), row.expectedMode);
    for (int x = x0 + 8; x <= x1; x += 8) Mouse(WM_MOUSEMOVE, x, RulerY(), held);
    // Steps of 8 pixels may stop up to 7 short of the target; this move reaches it exactly.
    Mouse(WM_MOUSEMOVE, x1, RulerY(), held);
    // At the release the button no longer counts as held, so only the Ctrl flag is left.
    Mouse(row.right ? WM_RBUTTONUP : WM_LBUTTONUP, x1, RulerY(), held & MK_CONTROL);
    EXPECT_EQ(ctx->dragMode, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    if (row.expectedMode == kRulerCursorScrub) {
      EXPECT_EQ(scrub_.begins, 1);
      EXPECT_EQ(scrub_.ends, 1);
      // From 2 to 6 s is 4 s of samples; a twentieth of a second is allowed for pixel rounding.
      EXPECT_NEAR(static_cast<double>(scrub_.samples), 4.0 * project->time.sampleRate, project->time.sampleRate * 0.05);
      EXPECT_EQ(ctx->cursor, 2 * kSecond) << "a scrub leaves the edit cursor to the transport";
    } else {
      EXPECT_EQ(scrub_.begins, 0);
      EXPECT_NEAR(static_cast<double>(ctx->cursor), 6.0 * kSecond, static_cast<double>(PixelTime(1)));
      EXPECT_EQ(ctx->selectionLength, 0);
    }
  }
}

// The rate is the view's time per pixel divided by the reference. A reference 1.2 times the view's
// gives 0.83, near enough to normal to become 1; half of it gives 2. A quarter would give 4 and is
// held at the limit of 3. Twice gives 0.5, too far from 1 to be pulled there. A limit of 0 means
// none.
TEST_F(RulerPanesTest, ScrubRatesNearNormalPlayAtNormalSpeedAndKeepTheLimit) {
  struct Row {
    double unitsPerPixel;  // the scrub reference
    double limit;
    double expected;
  };
  const double viewUnitsPerPixel = static_cast<double>(ctx->visibleDuration) / ctx->width;
  const Row rows[] = {
      {viewUnitsPerPixel * 1.2, 0, 1.0},
      {viewUnitsPerPixel / 2, 0, 2.0},
      {viewUnitsPerPixel / 4, 3.0, 3.0},
      {viewUnitsPerPixel * 2, 0, 0.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    g_appPrefs.timeRuler.scrubUnitsPerPixel = row.unitsPerPixel;
    g_appPrefs.timeRuler.maxScrubRate = row.limit;
    scrub_ = RecordingScrub{};
    Select(2 * kSecond, 0);
    // Alt makes the drag a scrub, whatever mode the preferences hold.
    ScopedModifiers keys(false, false, true);
    Drag(X(2 * kSecond), RulerY(), X(3 * kSecond), RulerY());
    // Without this an empty list would pass, as the loop below would check nothing.
    ASSERT_FALSE(scrub_.rates.empty());
    for (double rate : scrub_.rates) EXPECT_DOUBLE_EQ(rate, row.expected);
  }
}

// A press at 13 s, away from the cursor at 9 s, pans: 100 pixels to the right bring the view's
// start earlier by the time of 100 pixels and leave the cursor alone.
TEST_F(RulerPanesTest, DraggingAwayFromTheHandlePansAndEscapeEndsAScrubAtTheCursor) {
  TrackView_SetVisibleRange(ctx, 8 * kSecond, 10 * kSecond, kRangeKeepFollowing);
  Pump();
  Select(9 * kSecond, 0);
  const int64_t start = ctx->visibleStart;
  ASSERT_EQ(start, 8 * kSecond);
  Drag(X(13 * kSecond), RulerY(), X(13 * kSecond) + 100, RulerY());
  EXPECT_NEAR(static_cast<double>(ctx->visibleStart), static_cast<double>(start - PixelTime(100)),
              static_cast<double>(PixelTime(1)));
  EXPECT_EQ(ctx->cursor, 9 * kSecond);
  EXPECT_EQ(ctx->dragMode, 0);

  // With Alt held, a press away from the handle scrubs too, here from 10 s.
  ScopedModifiers keys(false, false, true);
  Mouse(WM_MOUSEMOVE, X(10 * kSecond), RulerY());
  Mouse(WM_LBUTTONDOWN, X(10 * kSecond), RulerY(), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(12 * kSecond), RulerY(), MK_LBUTTON);
  // The cancel message stands in for Escape and ends the drag without a button release.
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  Pump();
  // One end in all, so the pan before it did not count as a scrub. The end is reported at the
  // cursor's 9 s, not where the mouse was pressed or had got to.
  EXPECT_EQ(scrub_.ends, 1);
  EXPECT_EQ(scrub_.endPosition, 9 * kSecond);
  EXPECT_EQ(ctx->dragMode, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(RulerPanesTest, ClicksAndDragsInEmptyBarSpacePlaceTheCursorOrSelectTime) {
  // Snapping is off so that the clicks land on the pixel's own time; the settings take effect in
  // the strip once they are applied.
  g_appPrefs.editing.enableSnapping = 0;
  g_trackViewSettings.snapCursorToGrid = 0;
  MainTimeline_ApplyGridSettings(ctx);
  // Kept at 8 to 9 s, clear of the 1 to 6 s where the clicks and drags below fall.
  TrackView_SetLoopRegion(ctx, 8 * kSecond, kSecond);
  const int y = BarY();
  // A click places the cursor and clears the selection; Shift extends it.
  Select(1 * kSecond, 2 * kSecond);
  Click(X(4 * kSecond), y);
  EXPECT_NEAR(static_cast<double>(ctx->cursor), 4.0 * kSecond, static_cast<double>(PixelTime(1)));
  EXPECT_EQ(ctx->selectionLength, 0);
  // The earlier click at 4 s stays as the anchor and the cursor goes to 6 s, which makes the
  // length about -2 s; cursor plus length is therefore the anchor.
  Click(X(6 * kSecond), y, MK_SHIFT);
  EXPECT_NEAR(static_cast<double>(ctx->cursor), 6.0 * kSecond, static_cast<double>(PixelTime(1)));
  EXPECT_NEAR(static_cast<double>(ctx->cursor + ctx->selectionLength), 4.0 * kSecond,
              static_cast<double>(PixelTime(1)));
  // A drag beyond the threshold draws a selection.
  Drag(X(2 * kSecond), y, X(5 * kSecond), y);
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  // The anchor takes a grid line within the snap distance.
  EXPECT_EQ(start, TrackView_SnapToGridIfNear(ctx, TrackView_XToTime(ctx, X(2 * kSecond))));
  EXPECT_NEAR(static_cast<double>(start + length), 5.0 * kSecond, static_cast<double>(PixelTime(1)));
  // Escape during a drag puts the selection back.
  const int64_t cursor = ctx->cursor, selection = ctx->selectionLength;
  Mouse(WM_LBUTTONDOWN, X(1 * kSecond), y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, X(3 * kSecond), y, MK_LBUTTON);
  // Makes sure that a drag is under way; otherwise the cancel would have nothing to undo and the
  // checks below would pass by themselves.
  EXPECT_EQ(ctx->dragMode, kDragModeTimeSelection);
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  Pump();
  EXPECT_EQ(ctx->cursor, cursor);
  EXPECT_EQ(ctx->selectionLength, selection);
  EXPECT_EQ(ctx->dragMode, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Between the markers at 2 and 6 s a double click at 4 s selects 4 s. A third press widens that to
// the whole project, 0 to 14 s, the length given by the event.
TEST_F(RulerPanesTest, DoubleClickSelectsBetweenMarkersAndATripleClickSelectsTheProject) {
  AddEvent(0, 0, 14 * kSecond);
  Project_UpdateLength(project, TRUE, FALSE);
  _qzmarker* m = nullptr;
  ASSERT_GE(MarkerBar_InsertMarker(ctx, &m, ctx->panes[kPaneMarkerBar], false, -1, 2 * kSecond, 0, nullptr), 0);
  ASSERT_GE(MarkerBar_InsertMarker(ctx, &m, ctx->panes[kPaneMarkerBar], false, -1, 6 * kSecond, 0, nullptr), 0);
  // Moved away to 9 s, so that the loop region does not lie under the clicks.
  TrackView_SetLoopRegion(ctx, 9 * kSecond, kSecond);
  UpdateWindow(window);
  const int x = X(4 * kSecond), y = BarY();
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  int64_t start = 0, length = 0;
  TrackView_GetSelection(ctx, &start, &length);
  EXPECT_EQ(start, 2 * kSecond);
  EXPECT_EQ(length, 4 * kSecond);
  // Windows has no message for a triple click: the third press arrives as a plain button down, and
  // the bar has to recognise it from the clicks before.
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  TrackView_GetSelection(ctx, &start, &length);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, 14 * kSecond);
}

// With link 0 the commands change the loop and leave the selection; with link 1 or 2 they change
// the selection and the loop takes the same range. For a loop from 5 to 9 s, mark in at 3 s gives
// 3 to 9 s. Mark out at 2 s would move the 4 s loop to -2 s, so it is cut to 0 to 2 s. While
// playing, the play position counts instead of the cursor: mark out at 7 s with the cursor at 2 s
// selects 5 s.
TEST_F(RulerPanesTest, MarkInAndMarkOutSetTheLoopOrTheSelection) {
  struct Row {
    const char* what;
    int link;
    bool playing;
    double cursor, selection, loopStart, loopLength, play;
    UINT command;
    double wantCursor, wantSelection, wantLoopStart, wantLoopLength;
  };
  const Row rows[] = {
      {"in: loop starts at the cursor", 0, false, 3, 0, 5, 4, 0, kCmdMarkIn, 3, 0, 3, 6},
      {"in: after the loop keeps its length", 0, false, 10, 0, 5, 4, 0, kCmdMarkIn, 10, 0, 10, 4},
      {"out: loop ends at the cursor", 0, false, 12, 0, 5, 4, 0, kCmdMarkOut, 12, 0, 5, 7},
      {"out: before the loop moves it, cut at 0", 0, false, 2, 0, 5, 4, 0, kCmdMarkOut, 2, 0, 0, 2},
      {"in: playing moves the selection start", 2, true, 2, 4, 2, 4, 4, kCmdMarkIn, 4, 2, 4, 2},
      {"in: playing without a selection", 2, true, 2, 0, 2, 0, 4, kCmdMarkIn, 4, 0, 4, 0},
      {"in: a reversed selection collapses", 1, false, 6, -4, 2, 4, 0, kCmdMarkIn, 6, 0, 6, 0},
      {"in: a forward selection stays", 1, false, 2, 4, 2, 4, 0, kCmdMarkIn, 2, 4, 2, 4},
      {"out: playing ends the selection at the play position", 2, true, 2, 0, 2, 0, 7, kCmdMarkOut, 2, 5, 2, 5},
      {"out: a forward selection collapses", 1, false, 2, 4, 2, 4, 0, kCmdMarkOut, 2, 0, 2, 0},
  };
  auto units = [](double s) { return static_cast<int64_t>(s * kSecond); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The link is off while cursor and loop are placed, so that neither changes the other; the
    // row's own link is set before its selection.
    g_appPrefs.editing.loopRegionLink = 0;
    ctx->state &= ~(kStatePlaying | kStateFollowSuspended);
    TrackView_SetCursorAndSelection(ctx, units(row.cursor), 0, 0);
    TrackView_SetLoopRegion(ctx, units(row.loopStart), units(row.loopLength));
    g_appPrefs.editing.loopRegionLink = row.link;
    TrackView_SetCursorAndSelection(ctx, units(row.cursor), units(row.selection), kSelectNoHistory);
    // Only the flag and the position are set; no transport runs, so the play position stays at the
    // row's value.
    if (row.playing) ctx->state |= kStatePlaying;
    ctx->playPosition = units(row.play);
    Command(row.command);
    // Cleared before the checks, so that the next row and the teardown find a stopped strip.
    ctx->state &= ~kStatePlaying;
    EXPECT_EQ(ctx->cursor, units(row.wantCursor));
    EXPECT_EQ(ctx->selectionLength, units(row.wantSelection));
    EXPECT_EQ(ctx->loopStart, units(row.wantLoopStart));
    EXPECT_EQ(ctx->loopLength, units(row.wantLoopLength));
  }
}

TEST_F(RulerPanesTest, FormatCommandsSetTheRulerTheProjectAndTheProgramDefault) {
  // A format's command is the first format command plus the format's number. One command has to
  // reach three places: the strip, the project and the default for the program.
  Command(kCmdRulerFormatFirst + kTimeFormatSeconds);
  EXPECT_EQ(ctx->timeFormat.timeFormat, kTimeFormatSeconds);
  EXPECT_EQ(project->time.timeFormat, kTimeFormatSeconds);
  EXPECT_EQ(g_appPrefs.defaultTime.timeFormat, kTimeFormatSeconds);
  // CD time without CD tracks falls back to time and frames.
  Command(kCmdRulerFormatCdTime);
  EXPECT_EQ(ctx->timeFormat.timeFormat, kTimeFormatTimeAndFrames);

  HMENU menu = TimeRuler_CreateFormatMenu(ctx);
  ASSERT_NE(menu, nullptr);
  // The project has no CD tracks, so CD time is grayed, and the check mark stands at the format
  // fallen back to, not the one asked for.
  EXPECT_TRUE(GetMenuState(menu, kCmdRulerFormatCdTime, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, kCmdRulerFormatFirst + kTimeFormatTimeAndFrames, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, kCmdRulerFormatFirst + kTimeFormatSeconds, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, kCmdSetTimeAtCursor, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
}

// The press is at 6 s, away from the cursor at 2 s, because a right press on the cursor's handle
// starts a drag instead of the menu.
TEST_F(RulerPanesTest, TheRulersRightClickMenuPicksTheFormat) {
  Select(2 * kSecond, 0);
  const int x = X(6 * kSecond), y = RulerY();
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
  // The release opens the popup, whose own loop reads the mnemonic of
  // "S&econds" from the queue; a watchdog closes a popup that never sees it.
  PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
  PostMessageW(window, WM_CHAR, L'e', 0);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
  Pump();
  KillTimer(nullptr, watchdog);
  EXPECT_EQ(ctx->timeFormat.timeFormat, kTimeFormatSeconds);
  EXPECT_EQ(ctx->dragMode, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(RulerPanesTest, ANewRulerOffsetReloadsThePluginTempoHostWithIt) {
  TempoReloads engine;
  Command(kCmdRulerFormatFirst + kTimeFormatSeconds);
  Select(3 * kSecond, 0);
  // The text is what the ruler already shows at the cursor, so nothing changes and S_FALSE comes
  // back; text that can't be read is refused. Neither may reach the tempo host.
  EXPECT_EQ(TimeRuler_ApplyOffsetText(ctx, LabelAt(3 * kSecond).c_str()), S_FALSE);
  EXPECT_EQ(TimeRuler_ApplyOffsetText(ctx, L"not a time"), E_INVALIDARG);
  EXPECT_EQ(engine.reloads, 0) << "an offset left as it was reloaded the tempo host";
  ASSERT_EQ(TimeRuler_ApplyOffsetText(ctx, L"100.000"), S_OK);
  EXPECT_EQ(engine.reloads, 1);
  EXPECT_EQ(engine.map, Project_GetTempoMap(project));
  // The new offset must already be in the program-wide format when the host reloads.
  EXPECT_EQ(engine.offsetSeen, ctx->timeFormat.rulerOffset) << "the host met the earlier offset";
  TimeRuler_ResetOffset(ctx);
  EXPECT_EQ(engine.reloads, 2);
  // A reset sets the offset to the cursor's time, 3 s, and not to 0; it is a change as well and
  // reloads the host once more.
  EXPECT_EQ(engine.offsetSeen, 3 * kSecond);
}

// Setting 3 s to read 100.000 shifts all labels by the same 97 s, so 4 s reads 101.000. The
// project keeps the same offset as the strip.
TEST_F(RulerPanesTest, SettingTheTimeAtTheCursorRebasesEveryLabel) {
  Command(kCmdRulerFormatFirst + kTimeFormatSeconds);
  Select(3 * kSecond, 0);
  const std::wstring shown = LabelAt(3 * kSecond);
  EXPECT_EQ(TimeRuler_ApplyOffsetText(ctx, shown.c_str()), S_FALSE);
  EXPECT_EQ(ctx->timeFormat.rulerOffset, 0);
  EXPECT_EQ(TimeRuler_ApplyOffsetText(ctx, L"not a time"), E_INVALIDARG);
  EXPECT_EQ(ctx->timeFormat.rulerOffset, 0);
  ASSERT_EQ(TimeRuler_ApplyOffsetText(ctx, L"100.000"), S_OK);
  EXPECT_EQ(LabelAt(3 * kSecond), L"100.000");
  EXPECT_EQ(LabelAt(4 * kSecond), L"101.000");
  EXPECT_EQ(project->time.rulerOffset, ctx->timeFormat.rulerOffset);
  TimeRuler_ResetOffset(ctx);
  EXPECT_EQ(ctx->timeFormat.rulerOffset, 3 * kSecond);
}

TEST_F(RulerPanesTest, EventEdgesSnapToEveryBarsItems) {
  // The command bar is shown so that its items count as snap points.
  g_appPrefs.editing.commandBarShown = 1;
  g_appPrefs.editing.enableSnapping = 1;
  MainTimeline_ApplyGridSettings(ctx);
  ASSERT_GE(MarkerBar_InsertCommandMarker(ctx, ctx->panes[kPaneCommandBar], 3 * kSecond, L"a", L"URL", L""), 0);
  // Three pixels off the marker is near enough to snap, but far enough that an unsnapped time
  // would differ.
  const int64_t beside = 3 * kSecond + PixelTime(3);
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, nullptr, beside), 3 * kSecond);
  // Tells what the snap just before took, so it has to be read after that call.
  EXPECT_EQ(TrackView_SnapKind(ctx), kSnapCommandMarker);
  // The same marker is found when stepping from 0; the index is optional and not asked for here.
  EXPECT_EQ(MarkerBar_FindSnapPoint(ctx, 0, 1, nullptr), 3 * kSecond);
}

}  // namespace
