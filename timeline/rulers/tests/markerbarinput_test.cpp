// The marker bar in a real strip window: mouse and key messages to the
// window, then the cursor, selection and marker lists checked; bar commands
// as undo steps of a project with a real undo buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "persistence/tests/undo_fixture.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "shell/startup/programservices.h"
#include "framework/appprefs.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/markerbardrag.h"
#include "timeline/rulers/markerbarinput.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/view/keychord.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "ui/tests/dialogdriver.h"

namespace {

using strip_test::kSecond;

// Owns the setup the tests share: a fresh project with an undo buffer, four bar panes installed by
// hand in the strip window, and helpers that turn times into pixels and mouse messages. Tests
// usually add markers, call Relayout and then send input, because hit testing depends on what the
// last paint cached.
class MarkerBarInputTest : public strip_test::StripTest {
 public:
  // The case tables reach the strip through the fixture.
  using StripTest::ctx;
  using StripTest::project;
  MarkerBarInputTest() : folder_(L"tavro-markerbar-") {}
  void SetUp() override {
    StripTest::SetUp();
    // Tests write to these globals, for example the chord time-out and the command bar's shown
    // state, so whole copies are kept and TearDown puts them back even when a test stops at a
    // failed ASSERT.
    savedSettings_ = g_markerBarSettings;
    savedEditing_ = g_appPrefs.editing;
    ProgramServices_InstallTimelineServices();
    UndoFiles_SetFolder(folder_.Path().c_str());
    // The project from the base fixture is replaced, so every pointer to it has to follow:
    // ctx->project and both marker lists are set again below, before the first layout.
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
    ctx->project = project;
    ctx->frameQuantum = 0.0;
    ctx->panes[kPaneRuler]->handlers = TimeRuler_PaneHandlers();
    MarkerBar_InstallPanes(ctx);
    for (int pane : {kPaneMarkerBar, kPaneCommandBar, kPaneKeyframeMarkers, kPaneCdBar})
      ASSERT_EQ(ctx->panes[pane]->handlers->Init(ctx, ctx->panes[pane], 0), 1);
    // Added with an or after Init has run, so the flags Init leaves in place stay set. The loop
    // strip tests depend on kBarLoopStrip.
    Bar()->flags |= kBarClickSelectsTime | kBarLoopStrip | kBarNumberedFlags;
    TrackView_SetMarkerListPtr(ctx, project->markers, true);
    MarkerBar_SetMarkerList(ctx, project->commandMarkers, kBarCommands);
    Relayout();
  }
  void TearDown() override {
    // The window goes first and its remaining messages are pumped while the settings, project and
    // services still exist. Clearing the pointer keeps later teardown code from using a dead
    // handle.
    if (window) DestroyWindow(window);
    window = nullptr;
    Pump();
    g_markerBarSettings = savedSettings_;
    g_appPrefs.editing = savedEditing_;
    StripTest::TearDown();
    UndoFiles_SetFolder(nullptr);
    ProgramServices_UninstallTimelineServices();
  }

  TrackViewPane* Bar() { return ctx->panes[kPaneMarkerBar]; }
  // Needed after markers are added or the loop fields are written directly, since neither Add nor
  // those writes repaint. UpdateWindow paints at once, so the next mouse message already meets the
  // new positions.
  void Relayout() {
    TrackView_RelayoutPanes(ctx);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);  // the paint caches the flags' positions
    Pump();
  }
  // The sign of the length picks the kind: negative makes a plain marker, zero or more a region,
  // so a region of length 0 is possible. Seconds are cut to whole time units. The returned pointer
  // belongs to the list and must not be used after the list is cleared.
  _qzmarker* Add(double seconds, double length = -1, const wchar_t* name = nullptr) {
    _qzmarker* m = nullptr;
    const int index = MarkerBar_InsertMarker(ctx, &m, Bar(), length >= 0, -1, static_cast<int64_t>(seconds * kSecond),
                                             length >= 0 ? static_cast<int64_t>(length * kSecond) : 0, name);
    EXPECT_GE(index, 0);
    return m;
  }
  // A point on the flag of the marker at time t (or a region's end flag).
  POINT FlagPoint(int64_t t, bool endFlag = false) {
    // A start flag extends to the right of its time and an end flag to the left, so the point is
    // moved two pixels inwards to land on the flag and not on its edge.
    const int x = TrackView_TimeToX(ctx, t);
    return {endFlag ? x - 2 : x + 2, Bar()->rect.top + 4};
  }
  // The move comes before the press because the hit code the tests read is set by WM_MOUSEMOVE.
  // The key state goes with all three messages, so Ctrl or Shift counts as held for the whole
  // click.
  void Click(POINT p, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, p.x, p.y, keys);
    Mouse(WM_LBUTTONDOWN, p.x, p.y, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y, keys);
  }
  // Tests compare this count before and after an action, so steps left by the arrangement do not
  // matter.
  int Steps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  // A missing list counts as empty.
  int Count(tQZLIST* list) const { return list ? list->count : 0; }
  // Reads the list without a bounds check, so callers compare the count first.
  int64_t Position(int i) { return (*QzList_Item<_qzmarker*>(project->markers, i))->position; }

  ScratchFolder folder_;
 private:
  MarkerBarSettings savedSettings_;
  AppEditingPrefs savedEditing_;
};

// The rows run in order on one selection. After Ctrl has added b, Shift extends from b to the
// region and drops a, giving {false, true, true}; the plain click on the end flag then leaves the
// region alone selected and puts the cursor at 7 + 1.5 = 8.5 s.
TEST_F(MarkerBarInputTest, ClickingAFlagMovesTheCursorAndSelectsIt) {
  _qzmarker* a = Add(2);
  _qzmarker* b = Add(5);
  _qzmarker* region = Add(7, 1.5);
  Relayout();
  struct Row {
    const char* what;
    POINT point;
    WPARAM keys;
    int64_t cursor;
    std::vector<bool> selected;
  };
  const Row rows[] = {
      {"marker a", FlagPoint(a->position), 0, 2 * kSecond, {true, false, false}},
      {"ctrl adds b", FlagPoint(b->position), MK_CONTROL, 5 * kSecond, {true, true, false}},
      {"shift extends to the region", FlagPoint(region->position), MK_SHIFT, 7 * kSecond, {false, true, true}},
      {"region end flag", FlagPoint(region->position + region->length, true), 0, 85 * kSecond / 10,
       {false, false, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Click(row.point, row.keys);
    EXPECT_EQ(ctx->cursor, row.cursor);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MarkerBar_IsSelected(Bar(), i), row.selected[i]) << i;
  }
  // Empty bar space hits nothing.
  const POINT empty = {TrackView_TimeToX(ctx, 35 * kSecond / 10), Bar()->rect.top + 4};
  // 3.5 s lies between the markers at 2 s and 5 s. The low word is compared because the hit code
  // also carries the pane's hitBase.
  Mouse(WM_MOUSEMOVE, empty.x, empty.y);
  EXPECT_EQ(ctx->hitCode & 0xFFFF, kBarPartNone);
}

// Markers at 1 s and 1.4 s stand close enough for the first label to be cut. Labels are probed
// near the top of the bar and the loop strip three pixels above its bottom, so the two rows are
// tested apart.
TEST_F(MarkerBarInputTest, HitPartsOfFlagsLabelsAndTheLoopStrip) {
  _qzmarker* early = Add(1, -1, L"a label long enough to be cut by the next flag");
  Add(1.4);
  _qzmarker* region = Add(6, 0.01);  // about a pixel: the start flag wins
  ctx->loopStart = 3 * kSecond;
  ctx->loopLength = 2 * kSecond;
  Relayout();
  const int flag = TrackView_TimeToX(ctx, early->position);
  const int next = TrackView_TimeToX(ctx, static_cast<int64_t>(1.4 * kSecond));
  const int labelY = Bar()->rect.top + 4;
  const int stripY = Bar()->rect.top + Bar()->height - 3;
  const int loopStart = TrackView_TimeToX(ctx, ctx->loopStart), loopEnd = TrackView_TimeToX(ctx, 5 * kSecond);
  struct Row {
    const char* what;
    int x, y;
    uint32_t part;
  };
  const Row rows[] = {
      {"flag", flag + 1, labelY, kBarPartMarker},
      {"label", (flag + next) / 2 + 6, labelY, kBarPartMarkerLabel},
      {"cut-off label text", next + 30, labelY, kBarPartNone},
      {"one-pixel region", TrackView_TimeToX(ctx, region->position) + 1, labelY, kBarPartRegionStart},
      {"loop start", loopStart + 1, stripY, kBarPartLoopStart},
      {"loop body", (loopStart + loopEnd) / 2, stripY, kBarPartLoopBody},
      {"loop end", loopEnd - 1, stripY, kBarPartLoopEnd},
  };
  // The whole hit code is compared here, so the pane's base has to be right as well as the part.
  for (const Row& row : rows) {
    Mouse(WM_MOUSEMOVE, row.x, row.y);
    EXPECT_EQ(ctx->hitCode, Bar()->hitBase | row.part) << row.what;
  }
}

// Sends what Windows sends for a double click: a full first click, then WM_LBUTTONDBLCLK in place
// of the second press. The loop runs from 3 s for 2 s, so the cursor is expected at its end, 5 s.
TEST_F(MarkerBarInputTest, DoubleClickOnTheLoopBodySelectsTheLoopRegion) {
  ctx->loopStart = 3 * kSecond;
  ctx->loopLength = 2 * kSecond;
  Relayout();
  const int x = TrackView_TimeToX(ctx, 4 * kSecond), y = Bar()->rect.top + Bar()->height - 3;
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, x, y);
  int64_t start, length;
  TrackView_GetSelection(ctx, &start, &length);
  EXPECT_EQ(start, 3 * kSecond);
  EXPECT_EQ(length, 2 * kSecond);
  EXPECT_EQ(ctx->cursor, 5 * kSecond);
}

TEST_F(MarkerBarInputTest, ArrowKeysMoveTheFocusBetweenMarkers) {
  Add(1);
  Add(2);
  Add(3);
  Relayout();
  TrackView_SetFocusPane(ctx, kPaneMarkerBar);
  // Gives the keys a known start. From index 0 the three presses go to 1, 2 and again 2.
  MarkerBar_FocusMarker(ctx, Bar(), 0, kFocusOnly);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);  // stays on the last
  EXPECT_EQ(MarkerBar_GetFocusedMarker(ctx, Bar())->position, 3 * kSecond);
  {
    // Shift is held just inside this block. Going left from index 2 to 1 extends the selection
    // over both and leaves index 0 out.
    strip_test::ScopedModifiers shift(true, false);
    Key(VK_LEFT);
  }
  EXPECT_EQ(MarkerBar_GetFocusedMarker(ctx, Bar())->position, 2 * kSecond);
  EXPECT_TRUE(MarkerBar_IsSelected(Bar(), 1));
  EXPECT_TRUE(MarkerBar_IsSelected(Bar(), 2));
  EXPECT_FALSE(MarkerBar_IsSelected(Bar(), 0));
}

// Each command is one undo step (none when it changes nothing), and undo
// brings back the list as it was.
TEST_F(MarkerBarInputTest, CommandsAreOneUndoStepEach) {
  // One command with its expected effect. arrange may be empty and runs before the step count is
  // taken, so what it does is not charged to the command.
  struct Case {
    const char* what;
    std::function<void(MarkerBarInputTest*)> arrange, act;
    int steps;
    std::vector<double> after;  // marker positions in seconds
  };
  auto at = [](MarkerBarInputTest* t, double s) { TrackView_MoveCursor(t->ctx, static_cast<int64_t>(s * kSecond), 1); };
  // Each case starts from markers at 1, 3 and 6 s. Positions alone are compared, so the region
  // inserted from the selection of 2 to 3 s shows up as the entry 2 in {1, 2, 3, 6}.
  const Case cases[] = {
      {"insert", [&](MarkerBarInputTest* t) { at(t, 4); },
       [](MarkerBarInputTest* t) { MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdInsertMarker, nullptr, nullptr); }, 1,
       {1, 3, 4, 6}},
      {"insert where one is", [&](MarkerBarInputTest* t) { at(t, 3); },
       [](MarkerBarInputTest* t) { MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdInsertMarker, nullptr, nullptr); }, 0,
       {1, 3, 6}},
      {"insert region from the selection",
       [](MarkerBarInputTest* t) { TrackView_SetCursorAndSelection(t->ctx, 2 * kSecond, kSecond, 0); },
       [](MarkerBarInputTest* t) { MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdInsertRegion, nullptr, nullptr); }, 1,
       {1, 2, 3, 6}},
      {"delete one", nullptr,
       [](MarkerBarInputTest* t) {
         MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdDeleteMarker, nullptr, *QzList_Item<_qzmarker*>(t->project->markers, 1));
       },
       1, {1, 6}},
      {"delete a selected one deletes all selected",
       [](MarkerBarInputTest* t) {
         // The first call selects index 0 alone and the toggles add 2 and 1. The command then
         // names index 1, which is part of the selection, so all three go.
         MarkerBar_FocusMarker(t->ctx, t->Bar(), 0, kFocusOnly);
         MarkerBar_FocusMarker(t->ctx, t->Bar(), 2, kFocusToggle);
         MarkerBar_FocusMarker(t->ctx, t->Bar(), 1, kFocusToggle);
       },
       [](MarkerBarInputTest* t) {
         MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdDeleteMarker, nullptr, *QzList_Item<_qzmarker*>(t->project->markers, 1));
       },
       1, {}},
      {"delete in selection",
       [](MarkerBarInputTest* t) { TrackView_SetCursorAndSelection(t->ctx, 2 * kSecond, 5 * kSecond, 0); },
       [](MarkerBarInputTest* t) {
         // The selection runs from 2 s to 7 s and covers the markers at 3 s and 6 s, leaving the
         // one at 1 s.
         MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdDeleteMarkersInSelection, nullptr, nullptr);
       },
       1, {1}},
      {"delete all keeps texted markers",
       [](MarkerBarInputTest* t) {
         _qzmarker* m = *QzList_Item<_qzmarker*>(t->project->markers, 2);
         // Four characters hold the three letters and the terminator. This text is what makes the
         // marker at 6 s survive the command.
         m->comment = static_cast<wchar_t*>(malloc(4 * sizeof(wchar_t)));
         wcscpy(m->comment, L"txt");
       },
       [](MarkerBarInputTest* t) { MarkerBar_OnCommand(t->ctx, t->Bar(), kCmdDeleteAllMarkers, nullptr, nullptr); },
       1, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is emptied directly, not by a bar command, so every case begins with the same three
    // markers whatever the last one left.
    _qzmarker::MarkerListDeleteAll(project->markers);
    Add(1);
    Add(3);
    Add(6);
    // Clears the cursor and selection of the case before, which would otherwise decide where this
    // one inserts or deletes.
    TrackView_SetCursorAndSelection(ctx, 0, 0, 0);
    if (c.arrange) c.arrange(this);
    // Taken after arrange and before act, so it is exactly the list that undo has to restore.
    std::vector<int64_t> before;
    for (int i = 0; i < project->markers->count; ++i) before.push_back(Position(i));
    const int stepsBefore = Steps();
    c.act(this);
    EXPECT_EQ(Steps(), stepsBefore + c.steps);
    ASSERT_EQ(Count(project->markers), static_cast<int>(c.after.size()));
    for (size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(Position(static_cast<int>(i)), static_cast<int64_t>(c.after[i] * kSecond)) << i;
    // A command that changed nothing left no step of its own, so an undo here would not test it.
    if (c.steps == 0) continue;
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    // Both lists are read from the project again after the undo and handed to the bars, so bars
    // and project agree on the list objects before the next case.
    MarkerBar_SetMarkerList(ctx, project->commandMarkers, kBarCommands);
    TrackView_SetMarkerListPtr(ctx, project->markers, true);
    ASSERT_EQ(Count(project->markers), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Position(static_cast<int>(i)), before[i]) << i;
  }
}

// Numbers do not follow position: with 1 and 2 in use and 1 deleted, the marker added at 5 s gets
// 1, not 3.
TEST_F(MarkerBarInputTest, NewMarkersTakeTheNextFreeNumberAndCommandsTheirText) {
  Add(1);
  Add(2);
  _qzmarker* first = *QzList_Item<_qzmarker*>(project->markers, 0);
  MarkerBar_OnCommand(ctx, Bar(), kCmdDeleteMarker, nullptr, first);
  _qzmarker* added = Add(5);
  EXPECT_EQ(added->number, 1u);

  TrackView_MoveCursor(ctx, 4 * kSecond, 1);
  const int steps = Steps();
  {
    // Its dialog opens with the default command; confirmed as it stands.
    DialogDriver driver({[](HWND d) { DialogDriver::Click(d, IDOK); }});
    // The call runs the dialog and returns when it closes, so the driver must already exist with
    // its click on OK. finished() then proves that the dialog really appeared.
    MarkerBar_OnCommand(ctx, ctx->panes[kPaneCommandBar], kCmdInsertCommandMarker, nullptr, nullptr);
    EXPECT_TRUE(driver.finished());
  }
  EXPECT_EQ(Steps(), steps + 1);
  ASSERT_EQ(Count(project->commandMarkers), 1);
  _qzmarker* command = *QzList_Item<_qzmarker*>(project->commandMarkers, 0);
  EXPECT_EQ(command->position, 4 * kSecond);
  EXPECT_EQ(std::wstring(command->comment), L"URL:");
  // Command markers carry the number 0, so they take none from the numbered markers.
  EXPECT_EQ(command->number, 0u);
  // Inserting a command also turns its bar on in the preferences, which TearDown puts back.
  EXPECT_EQ(g_appPrefs.editing.commandBarShown, 1);
}

// Drags through real mouse messages: limits, group moves, one undo step, cancel.
TEST_F(MarkerBarInputTest, DragsKeepTheirLimitsAndAreOneUndoStep) {
  // Without snapping the result depends on the pointer's distance alone, which the expected times
  // assume.
  g_trackViewSettings.snapping = 0;
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> items;  // position, length (< 0 a marker)
    std::vector<int> selected;
    int grabbed;
    bool regionEnd, alt;
    double toSeconds;  // where the pointer goes, as a time
    std::vector<std::pair<double, double>> after;
  };
  // The group cases show the shared limit. Taking the marker at 3 s to 0.5 s asks for -2.5 s, but
  // the earliest stands at 1 s, so all move by -1 s to 0, 2 and 4. A region's start taken to 6 s
  // stops at its end, 4 s, with length 0.
  const Case cases[] = {
      {"marker moves", {{2, -1}}, {}, 0, false, false, 4, {{4, -1}}},
      {"marker stops at 0", {{2, -1}}, {}, 0, false, false, -3, {{0, -1}}},
      {"region start stops at its end", {{2, 2}}, {}, 0, false, false, 6, {{4, 0}}},
      {"region start with Alt moves the region", {{2, 2}}, {}, 0, false, true, 3, {{3, 2}}},
      {"region end stops at its start", {{2, 2}}, {}, 0, true, false, 1, {{2, 0}}},
      {"three selected move together", {{1, -1}, {3, -1}, {5, -1}}, {0, 1, 2}, 1, false, false, 4,
       {{2, -1}, {4, -1}, {6, -1}}},
      {"the group stops when its earliest reaches 0", {{1, -1}, {3, -1}, {5, -1}}, {0, 1, 2}, 1, false, false, 0.5,
       {{0, -1}, {2, -1}, {4, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _qzmarker::MarkerListDeleteAll(project->markers);
    for (auto [position, length] : c.items) Add(position, length);
    Relayout();
    for (size_t i = 0; i < c.selected.size(); ++i)
      MarkerBar_FocusMarker(ctx, Bar(), c.selected[i], i == 0 ? kFocusOnly : kFocusToggle);
    _qzmarker* m = *QzList_Item<_qzmarker*>(project->markers, c.grabbed);
    // The time the grabbed flag stands for; the drag distance is measured from it.
    const int64_t anchor = c.regionEnd ? m->position + m->length : m->position;
    const POINT from = FlagPoint(anchor, c.regionEnd);
    // The target is the grab point plus a distance, so the two-pixel offset into the flag cancels
    // out. A marker at 2 s taken to 4 s moves by the pixels of 2 s; a target of -3 s asks for 5 s
    // to the left, past the limit at 0.
    const int toX = from.x + TrackView_DurationToPixels(ctx, static_cast<int64_t>(c.toSeconds * kSecond) - anchor);
    const int steps = Steps();
    {
      strip_test::ScopedModifiers keys(false, false, c.alt);
      Mouse(WM_MOUSEMOVE, from.x, from.y);
      Mouse(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
      // A stop halfway makes the drag span two moves, so the check for one step also shows that
      // moves do not each record their own.
      Mouse(WM_MOUSEMOVE, (from.x + toX) / 2, from.y, MK_LBUTTON);
      Mouse(WM_MOUSEMOVE, toX, from.y, MK_LBUTTON);
      Mouse(WM_LBUTTONUP, toX, from.y);
    }
    EXPECT_EQ(Steps(), steps + 1);
    // The time between the two pixels, added to the anchor, is where an unlimited drag lands. Less
    // the wanted time, that is the error of whole pixels, and its size plus one unit is the
    // tolerance below.
    const int64_t moved = TrackView_XToTime(ctx, toX) + (anchor - TrackView_XToTime(ctx, from.x)) -
                          static_cast<int64_t>(c.toSeconds * kSecond);  // the pixel grid's rounding
    ASSERT_EQ(Count(project->markers), static_cast<int>(c.after.size()));
    for (size_t i = 0; i < c.after.size(); ++i) {
      const _qzmarker* a = *QzList_Item<_qzmarker*>(project->markers, static_cast<int>(i));
      const int64_t want = static_cast<int64_t>(c.after[i].first * kSecond);
      EXPECT_NEAR(static_cast<double>(a->position), static_cast<double>(want), std::abs(moved) + 1.0) << i;
      // A negative expected length stands for a plain marker, whose length is not compared.
      if (c.after[i].second >= 0) {
        EXPECT_NEAR(static_cast<double>(a->length), c.after[i].second * kSecond, std::abs(moved) + 1.0) << i;
      }
      // Checked without tolerance, so a slightly negative position or length cannot pass as
      // rounding.
      EXPECT_GE(a->position, 0);
      EXPECT_GE(a->length, 0);
    }
    ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1)));
    // The undo may leave the project with another list object, so the strip is given the current
    // one before positions are read.
    TrackView_SetMarkerListPtr(ctx, project->markers, true);
    for (size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ((*QzList_Item<_qzmarker*>(project->markers, static_cast<int>(i)))->position,
                static_cast<int64_t>(c.items[i].first * kSecond)) << "undo " << i;
  }
}

TEST_F(MarkerBarInputTest, CancelledDragsPutEverythingBack) {
  g_trackViewSettings.snapping = 0;
  Add(2);
  ctx->loopStart = 5 * kSecond;
  ctx->loopLength = 2 * kSecond;
  Relayout();
  const int steps = Steps();
  const POINT flag = FlagPoint(2 * kSecond);
  Mouse(WM_MOUSEMOVE, flag.x, flag.y);
  Mouse(WM_LBUTTONDOWN, flag.x, flag.y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, flag.x + 60, flag.y, MK_LBUTTON);
  // Proves that the drag had already changed the live marker; otherwise the check after the cancel
  // would pass for a drag that did nothing.
  EXPECT_NE((*QzList_Item<_qzmarker*>(project->markers, 0))->position, 2 * kSecond);
  // WM_CANCELMODE arrives with the button still down, so the drag ends without a release. The
  // marker must return to 2 s and no undo step may remain.
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  Pump();
  EXPECT_EQ(Steps(), steps);
  TrackView_SetMarkerListPtr(ctx, project->markers, true);
  EXPECT_EQ((*QzList_Item<_qzmarker*>(project->markers, 0))->position, 2 * kSecond);

  // The middle of the loop, which runs from 5 s to 7 s, well away from its two end grabs.
  const int y = Bar()->rect.top + Bar()->height - 3, x = TrackView_TimeToX(ctx, 6 * kSecond);
  Mouse(WM_MOUSEMOVE, x, y);
  ASSERT_EQ(ctx->hitCode & 0xFFFF, kBarPartLoopBody);
  Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, x + 50, y, MK_LBUTTON);
  // A drag on the body shifts the start and keeps the length, so both are checked in mid-drag and
  // again after the cancel.
  EXPECT_GT(ctx->loopStart, 5 * kSecond);
  EXPECT_EQ(ctx->loopLength, 2 * kSecond);
  SendMessageW(window, WM_CANCELMODE, 0, 0);
  Pump();
  EXPECT_EQ(ctx->loopStart, 5 * kSecond);
  EXPECT_EQ(ctx->loopLength, 2 * kSecond);
}

TEST_F(MarkerBarInputTest, MarkerNumbersTakeTheCursorOrTheSelection) {
  Add(1);         // number 1
  Add(3, 2);      // number 2, a region
  struct Row {
    uint32_t number;
    bool extend;
    int result;
    int64_t start, length;  // the selection afterwards
  };
  // Each row starts from the selection the last one left. The final row extends 3 to 5 s back to
  // marker 1, so the start becomes 1 s and the length 5 - 1 = 4 s.
  const Row rows[] = {
      {1, false, 1, 1 * kSecond, 0},
      {2, false, 1, 3 * kSecond, 2 * kSecond},
      {7, false, 0, 3 * kSecond, 2 * kSecond},  // no such number: nothing changes
      {0, false, 0, 3 * kSecond, 2 * kSecond},
      {1, true, 1, 1 * kSecond, 4 * kSecond},   // the selection reaches back to marker 1
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MarkerBar_GoToMarkerNumber(ctx, Bar(), row.number, row.extend), row.result) << row.number;
    int64_t start, length;
    TrackView_GetSelection(ctx, &start, &length);
    EXPECT_EQ(start, row.start) << row.number;
    EXPECT_EQ(length, row.length) << row.number;
  }
}

// Digit keys go to the marker of that number through the strip's two-key
// chord: two digits before the time-out name a two-digit number; a digit
// alone goes when the time-out comes (0 alone is marker 10); Shift extends
// the selection to the marker.
TEST_F(MarkerBarInputTest, DigitKeysTakeTheCursorToTheMarkerOfTheirNumber) {
  // Marker n is added at n seconds, so the cursor's time in seconds tells which number was
  // reached.
  for (int n = 1; n <= 12; ++n) Add(n);
  Relayout();
  TrackView_SetFocusPane(ctx, kPaneMarkerBar);
  struct Row {
    std::vector<UINT> keys;
    bool timeOut;  // the chord's time-out comes after the keys
    bool shift;
    int64_t cursor;
    int64_t selectionLength;
  };
  // The rows build on each other: Shift+4 starts from the 11 s reached by the row before and
  // selects 11 - 4 = 7 s, and the row with no matching marker must leave that cursor and selection
  // alone.
  const Row rows[] = {
      {{'1', '2'}, false, false, 12 * kSecond, 0},
      {{'3'}, true, false, 3 * kSecond, 0},
      {{'0'}, true, false, 10 * kSecond, 0},
      {{'1', '1'}, false, false, 11 * kSecond, 0},
      {{'4'}, true, true, 4 * kSecond, 7 * kSecond},   // from 11 s back to marker 4
      {{'9', '9'}, false, false, 4 * kSecond, 7 * kSecond},  // no marker 99: nothing moves
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "keys " << row.keys.size() << " first " << char(row.keys[0]));
    const int64_t before = ctx->cursor;
    {
      // The modifiers end with this block, before the time-out message is sent. For Shift+4 the
      // strip therefore has to remember Shift from the key press.
      strip_test::ScopedModifiers modifiers(row.shift, false);
      for (UINT key : row.keys) Key(key);
    }
    if (row.timeOut) {
      EXPECT_EQ(ctx->cursor, before) << "a first digit waits for the second";
      // Sent by hand, so the test need not wait for the real timer.
      SendMessageW(window, WM_TIMER, kTimerDelayedKey, 0);  // the time-out
      Pump();
    }
    int64_t start = 0, length = 0;
    TrackView_GetSelection(ctx, &start, &length);
    EXPECT_EQ(ctx->cursor, row.cursor);
    // The selection may run backwards from the cursor, so its length is compared without the sign.
    EXPECT_EQ(std::llabs(length), row.selectionLength);
    EXPECT_EQ(ctx->pendingKey.flags, 0u) << "no key is left waiting";
  }
}

// The chord waits the stored time-out for the second digit: with a long one
// a lone digit is still waiting after the factory second has passed.
TEST_F(MarkerBarInputTest, TheChordWaitsTheStoredTimeOut) {
  for (int n = 1; n <= 3; ++n) Add(n);
  Relayout();
  TrackView_SetFocusPane(ctx, kPaneMarkerBar);
  const int32_t saved = g_appPrefs.editing.keyChordTimeoutMs;
  // Far longer than the wait below, so the real timer cannot fire during it.
  g_appPrefs.editing.keyChordTimeoutMs = 60000;
  const int64_t before = ctx->cursor;
  Key('3');
  const DWORD start = GetTickCount();
  // Messages are pumped throughout, so a timer set to the factory second would have fired and
  // moved the cursor. The unsigned difference stays right when the tick count wraps.
  while (GetTickCount() - start < 1500) {
    Pump();
    Sleep(20);
  }
  EXPECT_EQ(ctx->cursor, before) << "the digit did not wait for the stored time-out";
  // The digit must still be pending, not dropped, which an unmoved cursor alone would not show.
  EXPECT_NE(ctx->pendingKey.flags, 0u);
  SendMessageW(window, WM_TIMER, kTimerDelayedKey, 0);  // the time-out
  Pump();
  EXPECT_EQ(ctx->cursor, 3 * kSecond);
  g_appPrefs.editing.keyChordTimeoutMs = saved;
}

// The digits count by when they were typed: two handled one after the other
// (the window thread was busy while the user typed them) join only when the
// second was typed within the time-out of the first; else the first goes
// alone and the second waits for a digit of its own.
DWORD g_typedAt = 0;
// Returns the time the test sets, so gaps between key presses are simulated without sleeping. It
// is a global object because the strip is handed a pointer to it.
struct TypedAtClock final : ITypedKeyClock {
  DWORD Now() override { return g_typedAt; }
} g_typedAtClock;

TEST_F(MarkerBarInputTest, DigitsJoinByWhenTheyWereTypedNotWhenTheyAreHandled) {
  for (int n = 1; n <= 12; ++n) Add(n);
  Relayout();
  TrackView_SetFocusPane(ctx, kPaneMarkerBar);
  struct Case {
    int32_t timeoutMs;
    DWORD apart;        // between the two digits' typing
    int64_t afterBoth;  // the cursor once both are handled
    int64_t afterTimeOut;
  };
  // The limit is inclusive: with a time-out of 1000 ms, digits 1000 ms apart still join to 12,
  // while at 1001 ms they go separately to 1 and then 2. The last row joins at 2500 ms because the
  // stored time-out is 60000 ms.
  const Case cases[] = {
      {1000, 100, 12 * kSecond, 12 * kSecond},
      {1000, 1000, 12 * kSecond, 12 * kSecond},
      {1000, 1001, 1 * kSecond, 2 * kSecond},  // marker 1 at once, marker 2 at the second's time-out
      {1000, 2500, 1 * kSecond, 2 * kSecond},
      {60000, 2500, 12 * kSecond, 12 * kSecond},
  };
  const int32_t saved = g_appPrefs.editing.keyChordTimeoutMs;
  TrackView_InstallKeyClock(&g_typedAtClock);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time-out " << c.timeoutMs << " ms, digits " << c.apart << " ms apart");
    g_appPrefs.editing.keyChordTimeoutMs = c.timeoutMs;
    // No case expects 7 s, so a cursor that failed to move cannot pass.
    TrackView_SetCursorAndSelection(ctx, 7 * kSecond, 0, 0);
    g_typedAt = GetTickCount();  // no real time passes: no timer fires meanwhile
    Key('1');
    g_typedAt += c.apart;
    Key('2');
    EXPECT_EQ(ctx->cursor, c.afterBoth);
    // Where the digits joined, nothing is waiting and this message must leave the cursor at 12 s.
    SendMessageW(window, WM_TIMER, kTimerDelayedKey, 0);  // the time-out, if a digit waits
    Pump();
    EXPECT_EQ(ctx->cursor, c.afterTimeOut);
    EXPECT_EQ(ctx->pendingKey.flags, 0u) << "no key is left waiting";
  }
  // The real clock is put back so that later tests do not read the frozen time.
  TrackView_InstallKeyClock(nullptr);
  g_appPrefs.editing.keyChordTimeoutMs = saved;
}

// Where the bar says a region's start takes a click (its answer to a
// program driving the strip from outside), every pixel hit-tests to that
// start: regions narrower than two flags, whose start flag has less room
// than its full width, and a region under the loop strip's grab.
TEST_F(MarkerBarInputTest, TheItemRectOfANarrowRegionsStartIsAllItsStart) {
  // The time one pixel covers at the current zoom. Both max calls guard the arithmetic: the
  // divisor cannot be 0 and the result is at least 1.
  const int64_t perPixel = std::max<int64_t>(1, kSecond / std::max(1, TrackView_TimeToX(ctx, kSecond) - TrackView_TimeToX(ctx, 0)));
  const int origin = TrackView_TimeToX(ctx, 0);
  auto timeOf = [&](int x) { return (x - origin) * perPixel; };
  // A region 200 pixels long, starting 20 pixels in, whose start flag has its full width. It
  // serves as the ruler for the flag width and takes index 0.
  Add(static_cast<double>(timeOf(origin + 20)) / kSecond, static_cast<double>(timeOf(origin + 200)) / kSecond);
  Relayout();
  // The left field carries the item's index into the message and the rectangle comes back in the
  // same struct; the zero here asks for the first region.
  RECT wide{0, 0, 0, 0};
  ASSERT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneMarkerBar, reinterpret_cast<LPARAM>(&wide)), 1);
  const int flag = wide.right - wide.left;
  // Keeps the widths below distinct. With a flag of 5 pixels they are 1, 2, 5, 6, 7, 9 and 10.
  ASSERT_GT(flag, 4);
  // Widths in pixels: under one flag, one flag, between one and two, two.
  const int widths[] = {1, flag / 2, flag, flag + 1, flag + flag / 2, 2 * flag - 1, 2 * flag};
  // The widest region takes two flags, so at least a flag and ten pixels stay free before the next
  // start and neighbours cannot take each other's hits.
  const int spacing = 3 * flag + 10;
  int x = origin + 260;
  for (int width : widths) {
    Add(static_cast<double>(timeOf(x)) / kSecond, static_cast<double>(width * perPixel) / kSecond);
    x += spacing;
  }
  // The loop from a pixel past the last region's start flag: the slack of
  // its grab takes the flag's last column in the rows under the labels.
  ctx->loopStart = timeOf(x - spacing + flag + 1);
  ctx->loopLength = 2 * flag * perPixel;
  Relayout();
  // The loop below pairs the region at index with widths[index - 1], which holds only if all of
  // them were inserted.
  ASSERT_EQ(Count(project->markers), 1 + static_cast<int>(std::size(widths)));
  for (int index = 1; index < Count(project->markers); ++index) {
    SCOPED_TRACE(testing::Message() << "region of " << widths[index - 1] << " pixels, flag " << flag);
    _qzmarker* region = *QzList_Item<_qzmarker*>(project->markers, index);
    RECT r{index, 0, 0, 0};
    ASSERT_EQ(SendMessageW(window, kMsgPaneItemRect, kPaneMarkerBar, reinterpret_cast<LPARAM>(&r)), 1);
    // An empty rectangle would let the pixel loops run zero times and pass without checking
    // anything.
    ASSERT_LT(r.left, r.right);
    ASSERT_LT(r.top, r.bottom);
    for (int px = r.left; px < r.right; ++px)
      for (int py = r.top; py < r.bottom; ++py) {
        Mouse(WM_MOUSEMOVE, px, py);
        ASSERT_EQ(ctx->hitCode & 0xFFFF, kBarPartRegionStart) << px - r.left << "," << py - r.top;
        // The part alone could come from a neighbouring region's start, so the hovered marker must
        // be this very region.
        ASSERT_EQ(MarkerBar_HoveredMarker(ctx), region) << px - r.left << "," << py - r.top;
      }
  }
}

}  // namespace
